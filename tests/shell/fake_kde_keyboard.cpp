// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for Plasma's keyboard service on the session bus, for
// tst_kde_layouts. Usage: fake_kde_keyboard [--slow] short:variant:long...
// It answers as org.kde.keyboard /Layouts org.kde.KeyboardLayouts, starts
// with the first layout and prints "ready" once its name is on the bus.
// --slow: every answer comes two seconds late.
#include <cstdio>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QThread>

// Serves a list of keyboard layouts on the session bus, each given on the command line as
// short:variant:long, through slots that list them, read the active index and switch it.
// TLayoutNames travels as a structure of three strings through the streaming operators registered
// in main. The active index starts at 0 and changes only through setLayout. main prints ready only
// once both the object and the bus name are registered, so a test can wait for that line.
struct TLayoutNames {
  QString ShortName;
  QString Variant;
  QString LongName;
};
Q_DECLARE_METATYPE(TLayoutNames)

QDBusArgument& operator<<(QDBusArgument& argument, const TLayoutNames& names) {
  argument.beginStructure();
  argument << names.ShortName << names.Variant << names.LongName;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TLayoutNames& names) {
  argument.beginStructure();
  argument >> names.ShortName >> names.Variant >> names.LongName;
  argument.endStructure();
  return argument;
}

class TFakeKeyboardLayouts : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.KeyboardLayouts")

 public:
  TFakeKeyboardLayouts(QList<TLayoutNames> layouts, bool slow)
      : layouts_(std::move(layouts)), slow_(slow) {}

 public slots:
  QList<TLayoutNames> getLayoutsList() {
    Delay();
    return layouts_;
  }
  uint getLayout() {
    Delay();
    return active_;
  }
  bool setLayout(uint index) {
    Delay();
    if (index >= static_cast<uint>(layouts_.size())) return false;
    active_ = index;
    return true;
  }

 private:
  void Delay() {
    // The sleep runs on the only thread, so the event loop answers no other call meanwhile.
    if (slow_) QThread::sleep(2);
  }

  QList<TLayoutNames> layouts_;
  bool slow_;
  uint active_ = 0;
};

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  qDBusRegisterMetaType<TLayoutNames>();
  qDBusRegisterMetaType<QList<TLayoutNames>>();
  QStringList arguments = app.arguments().mid(1);
  const bool slow = arguments.removeAll(QStringLiteral("--slow")) > 0;
  QList<TLayoutNames> layouts;
  for (const QString& layout : arguments) {
    const QStringList fields = layout.split(u':');
    // A wrong field count exits with 2: us::English is three fields with an empty variant, while
    // a:b:c:d is four.
    if (fields.size() != 3) return 2;
    layouts.append({fields[0], fields[1], fields[2]});
  }
  TFakeKeyboardLayouts service(layouts, slow);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject(QStringLiteral("/Layouts"), &service, QDBusConnection::ExportAllSlots) ||
      !bus.registerService(QStringLiteral("org.kde.keyboard"))) {
    return 1;
  }
  // Flushed at once because stdout into a pipe is fully buffered and the reader waits for this
  // line.
  std::puts("ready");
  std::fflush(stdout);
  return app.exec();
}

#include "fake_kde_keyboard.moc"
