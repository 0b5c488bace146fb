// SPDX-License-Identifier: GPL-3.0-or-later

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
  return QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layouts}) == 0;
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

// A window of another program: a connection of its own, as another client
// has.
class TOtherProgramWindow {
 public:
  TOtherProgramWindow() : display_(XOpenDisplay(DisplayString(QtX11Display()))) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 200, 0, 0, 0);
    XSelectInput(display_, window_, StructureNotifyMask);
    XMapWindow(display_, window_);
    XEvent event;
    // Only a mapped window can take the focus.
    do {
      XWindowEvent(display_, window_, StructureNotifyMask, &event);
    } while (event.type != MapNotify);
  }
  ~TOtherProgramWindow() { XCloseDisplay(display_); }
  TOtherProgramWindow(const TOtherProgramWindow&) = delete;
  TOtherProgramWindow& operator=(const TOtherProgramWindow&) = delete;

  void Activate() {
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

 private:
  Display* display_;
  Window window_ = None;
};

// Gives our window the focus as a window manager does; the fixture's
// server has none.
bool ActivateAndWait(QWidget& window) {
  XSetInputFocus(QtX11Display(), static_cast<Window>(window.winId()), RevertToParent, CurrentTime);
  XSync(QtX11Display(), False);
  return QTest::qWaitFor(
      [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; });
}

}  // namespace

class TestXkbLayoutSwitch : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void showingWindowLocksRussianGroup_data();
  void showingWindowLocksRussianGroup();
  void groupNamesServeWhenRulesNamesAreMissing();
  void otherProgramsKeepTheirLayout();
  void userChoiceInTheWindowStays();
  void cleanupTestCase();

 private:
  // Shows a window with the real layout switch; true when no error box
  // appeared.
  bool ShowWindow();
};

void TestXkbLayoutSwitch::initTestCase() {
  if (QGuiApplication::platformName() != QLatin1String("xcb") || QtX11Display() == nullptr) {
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

void TestXkbLayoutSwitch::otherProgramsKeepTheirLayout() {
  QVERIFY(SetLayouts(QStringLiteral("us,ru")));
  LockGroup(0);
  TFakeServices fakes;
  TShellServices services = RealShellServices();
  services.MessageBoxes = fakes.Boxes;
  TfrmSet frmSet(services);
  frmSet.show();
  QVERIFY(QTest::qWaitForWindowExposed(&frmSet));
  QVERIFY(ActivateAndWait(frmSet));
  QCOMPARE(LockedGroup(), 1);

  TOtherProgramWindow other;
  other.Activate();
  QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationInactive);
  QTRY_COMPARE(LockedGroup(), 0);

  QVERIFY(ActivateAndWait(frmSet));
  QTRY_COMPARE(LockedGroup(), 1);
  QVERIFY(fakes.Boxes->Shown.empty());
}

void TestXkbLayoutSwitch::userChoiceInTheWindowStays() {
  QVERIFY(SetLayouts(QStringLiteral("us,ru")));
  LockGroup(0);
  TShellServices services = RealShellServices();
  TfrmSet frmSet(services);
  frmSet.show();
  QVERIFY(QTest::qWaitForWindowExposed(&frmSet));
  QVERIFY(ActivateAndWait(frmSet));
  LockGroup(0);  // the user's own switch, made in this window

  TOtherProgramWindow other;
  other.Activate();
  QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationInactive);
  QVERIFY(ActivateAndWait(frmSet));
  QCOMPARE(LockedGroup(), 0);
}

void TestXkbLayoutSwitch::cleanupTestCase() {
  // Leaves the server with a whole keymap description again, the
  // fixture's.
  QVERIFY(SetLayouts(QStringLiteral("us,ru")));
}

QTEST_MAIN(TestXkbLayoutSwitch)
#include "tst_xkb_layout_switch.moc"
