// The keyboard-layout switch against a real X server. Run it under
// "Xvfb -noreset": a plain Xvfb resets when its last client leaves and
// forgets the keymap that setxkbmap gave it.
#include <memory>

#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

#include "fakes.h"
#include "frm_set.h"
#include "platform/x11/x11_display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

bool SetLayouts(const QString& layouts) {
  return QProcess::execute(QStringLiteral("setxkbmap"),
                           {QStringLiteral("-layout"), layouts}) == 0;
}

void LockGroup(unsigned group) {
  XkbLockGroup(QtX11Display(), XkbUseCoreKbd, group);
  XSync(QtX11Display(), False);
}

int LockedGroup() {
  XkbStateRec state{};
  XkbGetState(QtX11Display(), XkbUseCoreKbd, &state);
  return state.locked_group;
}

}  // namespace

class TestXkbLayoutSwitch : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void showingWindowLocksRussianGroup_data();
  void showingWindowLocksRussianGroup();
  void groupNamesServeWhenRulesNamesAreMissing();
  void cleanupTestCase();

 private:
  // Shows a window with the real layout switch; true when no error box
  // appeared.
  bool ShowWindow();
};

void TestXkbLayoutSwitch::initTestCase() {
  if (QGuiApplication::platformName() != QLatin1String("xcb") ||
      QtX11Display() == nullptr) {
    QSKIP("needs an X server");
  }
}

bool TestXkbLayoutSwitch::ShowWindow() {
  TFakeServices fakes;
  TShellServices services = RealShellServices();
  services.MessageBoxes = fakes.Boxes;
  TfrmSet frmSet(services);
  frmSet.show();
  if (!QTest::qWaitForWindowExposed(&frmSet)) return false;
  return fakes.Boxes->Shown.empty();
}

void TestXkbLayoutSwitch::showingWindowLocksRussianGroup_data() {
  QTest::addColumn<QString>("layouts");
  QTest::addColumn<int>("startGroup");
  QTest::addColumn<int>("lockedGroup");
  QTest::addRow("us,ru") << "us,ru" << 0 << 1;
  QTest::addRow("ru,us") << "ru,us" << 1 << 0;
  QTest::addRow("de,us,ru") << "de,us,ru" << 0 << 2;
  QTest::addRow("no russian: nothing changes") << "us,de" << 1 << 1;
  QTest::addRow("us alone") << "us" << 0 << 0;
}

void TestXkbLayoutSwitch::showingWindowLocksRussianGroup() {
  QFETCH(QString, layouts);
  QFETCH(int, startGroup);
  QFETCH(int, lockedGroup);
  QVERIFY(SetLayouts(layouts));
  LockGroup(static_cast<unsigned>(startGroup));
  QCOMPARE(LockedGroup(), startGroup);
  QVERIFY(ShowWindow());
  QCOMPARE(LockedGroup(), lockedGroup);
}

void TestXkbLayoutSwitch::groupNamesServeWhenRulesNamesAreMissing() {
  QVERIFY(SetLayouts(QStringLiteral("us,ru")));
  Display* display = QtX11Display();
  XDeleteProperty(display, DefaultRootWindow(display),
                  XInternAtom(display, "_XKB_RULES_NAMES", False));
  LockGroup(0);
  QVERIFY(ShowWindow());
  QCOMPARE(LockedGroup(), 1);
}

void TestXkbLayoutSwitch::cleanupTestCase() {
  // Leaves the server with a whole keymap description again.
  QVERIFY(SetLayouts(QStringLiteral("us")));
}

QTEST_MAIN(TestXkbLayoutSwitch)
#include "tst_xkb_layout_switch.moc"
