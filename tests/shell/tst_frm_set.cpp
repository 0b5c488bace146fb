// SPDX-License-Identifier: GPL-3.0-or-later

#include <memory>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QClipboard>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "application.h"
#include "error_guard.h"
#include "fakes.h"
#include "fr_speed_button.h"
#include "frm_set.h"
#include "open_dialog.h"
#include "panel.h"
#include "progress_bar.h"
#include "set_editor.h"
#include "setconv/errors.h"
#include "svg_picture.h"

namespace {

// The logical DPI that the test's screen has; the window's sizes are given
// at 96 dpi and scale with it.
int ScreenDpi() {
  // Tests the main window TfrmSet, built before each test over a fresh TFakeServices whose fakes
  // record clipboard reads, chooser offers, layout switches and message boxes. The checks cover
  // the named control tree and its geometry scaled from 96 dpi to the test screen, creation order,
  // focus, and command keys sent as X11 delivers them in either layout group. They also cover
  // accessibility, window size and state, the order of steps when the window shows, error boxes
  // and ending the program. ScreenDpi, At96 and NamedParent turn expected values into what the
  // shown window has; Strike and TClickLog drive and watch the buttons.
  const int dpi = qEnvironmentVariableIntValue("PELLAMAR_TEST_DPI");
  // qEnvironmentVariableIntValue gives 0 for an unset or non-numeric variable, so 96 is used then
  // and for any value of zero or below.
  return dpi > 0 ? dpi : 96;
}

// Rounds the scaled value: at 144 dpi, 35 becomes 52.5 and qRound gives 53; at 96 dpi every value
// passes unchanged.
int At96(int pixels) { return qRound(pixels * ScreenDpi() / 96.0); }

QRect At96(const QRect& rect) {
  // x, y, width and height are each scaled on their own, so the expected right edge is the scaled
  // width added to the scaled x.
  return QRect(At96(rect.x()), At96(rect.y()), At96(rect.width()), At96(rect.height()));
}

// The nearest ancestor that is one of ours, past Qt's inner widgets such as
// the tab widget's page stack.
QString NamedParent(const QWidget* widget) {
  for (QWidget* parent = widget->parentWidget(); parent != nullptr;
       parent = parent->parentWidget()) {
    // Any name without the qt_ prefix, even an empty one, ends the walk; with no such ancestor the
    // result is an empty string.
    if (!parent->objectName().startsWith(QLatin1String("qt_"))) {
      return parent->objectName();
    }
  }
  return QString();
}

}  // namespace

// A key press and release as Qt's X11 input delivers them: with Control
// held, the key is the one of the first, Latin layout whatever the group,
// while the native key symbol is the group's own.
struct TKeyStroke {
  int Key = 0;
  Qt::KeyboardModifiers Modifiers;
  quint32 ScanCode = 0;     // the X key code
  quint32 KeySymbol = 0;    // the X key symbol in the active group
  quint32 NativeState = 0;  // the X modifier state, group in bits 13 and 14
  QString Text;
};
// Registers TKeyStroke with Qt's meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(TKeyStroke)

namespace {

// X's Shift and Control modifier masks; kXSecondGroup sets bit 13, putting the group field at 1,
// the second group.
constexpr quint32 kXShift = 0x1;
constexpr quint32 kXControl = 0x4;
constexpr quint32 kXSecondGroup = 0x2000;

void Strike(QWidget* target, const TKeyStroke& stroke) {
  // Each stroke is a press followed by a release with the same fields, sent straight to the target
  // rather than through the window system.
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent event(type, stroke.Key, stroke.Modifiers, stroke.ScanCode, stroke.KeySymbol,
                    stroke.NativeState, stroke.Text);
    QApplication::sendEvent(target, &event);
  }
}

// The buttons whose click signal was emitted, by name.
class TClickLog {
 public:
  explicit TClickLog(std::initializer_list<QAbstractButton*> buttons) {
    for (QAbstractButton* button : buttons) {
      // The button is the connection's context, so the connection ends with the button; Clicked
      // lists names in the order the signals came, once per emission.
      QObject::connect(button, &QAbstractButton::clicked, button,
                       [this, button] { Clicked << button->objectName(); });
    }
  }
  QStringList Clicked;
};

}  // namespace

class TestFrmSet : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void screenHasTheExpectedDpi();
  void controlTree_data();
  void controlTree();
  void siblingsKeepTheirDeclarationOrder();
  void pageControlHasOnePage();
  void alignedControlsFillTheirParents();
  void buttonsNeverTakeTheFocus();
  void editorHasFocusAtStartAndOnActivation();
  void commandKeysInEitherLayoutGroup_data();
  void commandKeysInEitherLayoutGroup();
  void keysThatRunNoCommand_data();
  void keysThatRunNoCommand();
  void screenReaderNamesAndRoles_data();
  void screenReaderNamesAndRoles();
  void smallestWindowShowsTheWholeCommandColumn();
  void opensMaximizedAndRestoresCentred();
  void formCreateCreatesTheClipboardOnce();
  void formShowSwitchesLayoutThenResetsBar();
  void errorInHandlerShowsErrorBoxAndWindowGoesOn();
  void programIdentity();
  void closeBoxClosesWithoutQuestion();
  void exitButtonEndsTheEventLoop();

 private:
  void ShowWindow();
  void ShowActiveWindow();

  TFakeServices fakes_;
  std::unique_ptr<TfrmSet> frm_;
};

void TestFrmSet::init() {
  // Fresh fakes and a fresh window for every test, so nothing one test records carries over to the
  // next.
  fakes_ = TFakeServices();
  frm_ = std::make_unique<TfrmSet>(fakes_.Services());
}

// The window is destroyed here, while the fakes it was built over still exist, before init
// replaces them.
void TestFrmSet::cleanup() { frm_.reset(); }

void TestFrmSet::ShowWindow() {
  frm_->show();
  QVERIFY(QTest::qWaitForWindowExposed(frm_.get()));
}

// Geometry checks need only an exposed window; focus and key tests need it active, since focus and
// keys go to the active window.
void TestFrmSet::ShowActiveWindow() {
  frm_->show();
  QVERIFY(QTest::qWaitForWindowActive(frm_.get()));
}

// Every At96 comparison rests on the screen having the DPI that ScreenDpi expects, so a mismatch
// is reported on its own.
void TestFrmSet::screenHasTheExpectedDpi() { QCOMPARE(frm_->logicalDpiY(), ScreenDpi()); }

void TestFrmSet::controlTree_data() {
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QRect>("geometry");   // at 96 dpi; null: placed by alignment
  QTest::addColumn<QSize>("fixedSize");  // at 96 dpi; 0: follows the parent
  QTest::addColumn<QString>("caption");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<QString>("tip");

  // A null QRect marks a control placed by alignment, whose geometry is not compared; each row's
  // tag is the object name controlTree looks up.
  const QRect aligned;
  QTest::addRow("Panel1") << "frmSet" << aligned << QSize(0, 35) << "" << true << "";
  QTest::addRow("Panel2") << "Panel1" << aligned << QSize(185, 0) << "" << true << "";
  // The exit caption keeps its trailing spaces; the screen-reader test expects the name without
  // them.
  QTest::addRow("frsbExit") << "Panel2" << QRect(42, 1, 140, 31) << QSize() << "Выход      " << true
                            << "Выйти из программы (Ctrl+Q)";
  QTest::addRow("PageControl1") << "frmSet" << aligned << QSize() << "" << true << "";
  QTest::addRow("TabSheet2") << "PageControl1" << aligned << QSize() << "" << true << "";
  QTest::addRow("Panel3") << "TabSheet2" << aligned << QSize() << "" << true << "";
  QTest::addRow("Panel4") << "TabSheet2" << aligned << QSize(192, 0) << "" << true << "";
  // The write button starts disabled; the key tests enable it where they need it.
  QTest::addRow("frsbWriteSet") << "Panel4" << QRect(21, 115, 147, 90) << QSize()
                                << "Записать *.set файл" << false
                                << "Записать сет в *.set файл (Ctrl+S)";
  QTest::addRow("frsbCopyFromClip")
      << "Panel4" << QRect(21, 12, 150, 90) << QSize() << "Вставить сет из буфера" << true
      << "Вставить сет из буфера обмена (Ctrl+Shift+V)";
  QTest::addRow("Panel5") << "Panel4" << aligned << QSize(0, 41) << "" << true << "";
  QTest::addRow("pbWriteFile") << "Panel5" << aligned << QSize() << "" << true << "";
  QTest::addRow("reSet") << "Panel3" << aligned << QSize() << "" << true << "";
}

void TestFrmSet::controlTree() {
  QFETCH(QString, parent);
  QFETCH(QRect, geometry);
  QFETCH(QSize, fixedSize);
  QFETCH(QString, caption);
  QFETCH(bool, enabled);
  QFETCH(QString, tip);
  ShowWindow();

  // findChild searches all descendants, so the direct parent is checked separately through
  // NamedParent.
  const auto* control = frm_->findChild<QWidget*>(QTest::currentDataTag());
  QVERIFY(control != nullptr);
  QCOMPARE(NamedParent(control), parent);
  if (!geometry.isNull()) QCOMPARE(control->geometry(), At96(geometry));
  // QSize() is -1 by -1, so rows without a fixed size skip both checks, as do rows with 0 in a
  // dimension.
  if (fixedSize.width() > 0) QCOMPARE(control->width(), At96(fixedSize.width()));
  if (fixedSize.height() > 0) {
    QCOMPARE(control->height(), At96(fixedSize.height()));
  }
  // Only buttons have a caption to compare; the other rows' empty caption is not checked.
  if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
    QCOMPARE(button->text(), caption);
  }
  QCOMPARE(control->isEnabled(), enabled);
  QCOMPARE(control->toolTip(), tip);
}

void TestFrmSet::siblingsKeepTheirDeclarationOrder() {
  // Qt stacks siblings in the order they were created.
  const auto inOrder = [](const QObject* parent, std::initializer_list<const QObject*> children) {
    // Indices must rise strictly; a child missing from parent gives -1, which fails at once
    // because last starts at -1.
    qsizetype last = -1;
    for (const QObject* child : children) {
      const qsizetype index = parent->children().indexOf(child);
      if (index <= last) return false;
      last = index;
    }
    return true;
  };
  QVERIFY(inOrder(frm_.get(), {frm_->Panel1, frm_->PageControl1, frm_->SaveSetDialog}));
  QVERIFY(inOrder(frm_->TabSheet2, {frm_->Panel3, frm_->Panel4}));
  QVERIFY(inOrder(frm_->Panel4, {frm_->frsbWriteSet, frm_->frsbCopyFromClip, frm_->Panel5}));
  QCOMPARE(frm_->SaveSetDialog->objectName(), QStringLiteral("SaveSetDialog"));
  // SaveSetDialog is a plain QObject child of the window, created after PageControl1, not a
  // widget.
  QVERIFY(!frm_->SaveSetDialog->isWidgetType());
}

void TestFrmSet::pageControlHasOnePage() {
  QCOMPARE(frm_->PageControl1->count(), 1);
  QCOMPARE(frm_->PageControl1->currentWidget(), frm_->TabSheet2);
  QCOMPARE(frm_->PageControl1->tabText(0), QStringLiteral("EA Set"));
  QVERIFY(frm_->PageControl1->tabIcon(0).isNull());
}

void TestFrmSet::alignedControlsFillTheirParents() {
  ShowWindow();
  const TfrmSet& f = *frm_;
  // Bevels are one pixel at any DPI, while panel sizes scale with At96.
  const int bevel = 1;
  QCOMPARE(f.Panel1->geometry(), QRect(0, 0, f.width(), At96(35)));
  QCOMPARE(f.Panel2->geometry(),
           QRect(f.Panel1->width() - bevel - At96(185), bevel, At96(185), At96(35) - 2 * bevel));
  QCOMPARE(f.PageControl1->geometry(), QRect(0, At96(35), f.width(), f.height() - At96(35)));
  const QSize page = f.TabSheet2->size();
  // Panel4 keeps a fixed 192-pixel column at the page's right and Panel3 takes the rest, with
  // reSet filling Panel3.
  QCOMPARE(f.Panel3->geometry(), QRect(0, 0, page.width() - At96(192), page.height()));
  QCOMPARE(f.Panel4->geometry(), QRect(page.width() - At96(192), 0, At96(192), page.height()));
  QCOMPARE(f.reSet->geometry(), f.Panel3->rect());
  // Panel5 sits at the bottom of Panel4 inside its bevel, 41 high and 2 pixels narrower than the
  // column.
  QCOMPARE(f.Panel5->geometry(),
           QRect(bevel, f.Panel4->height() - bevel - At96(41), At96(192) - 2 * bevel, At96(41)));
  // Panel5 has two bevels, a lowered outer and a raised inner one.
  QCOMPARE(f.pbWriteFile->geometry(), f.Panel5->rect().adjusted(2, 2, -2, -2));
}

void TestFrmSet::buttonsNeverTakeTheFocus() {
  for (const TfrSpeedButton* button :
       {frm_->frsbExit, frm_->frsbCopyFromClip, frm_->frsbWriteSet}) {
    // Command keys therefore cannot reach these buttons through QAbstractButton's own shortcut,
    // and clicking them leaves the focus where it was.
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QVERIFY(button->shortcut().isEmpty());
  }
}

void TestFrmSet::editorHasFocusAtStartAndOnActivation() {
  frm_->show();
  QVERIFY(QTest::qWaitForWindowActive(frm_.get()));
  QCOMPARE(QApplication::focusWidget(), frm_->reSet);

  // Another window takes activation, and the tab bar is focused while this window is inactive,
  // which only records it as the window's focus widget.
  QWidget other;
  other.show();
  other.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&other));
  frm_->PageControl1->tabBar()->setFocus();
  QCOMPARE(frm_->focusWidget(), frm_->PageControl1->tabBar());

  frm_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(frm_.get()));
  // Activation must move the focus back to the editor; QTRY waits for the activation events to be
  // processed.
  QTRY_COMPARE(QApplication::focusWidget(), frm_->reSet);
}

void TestFrmSet::commandKeysInEitherLayoutGroup_data() {
  QTest::addColumn<TKeyStroke>("stroke");
  QTest::addColumn<bool>("fromTabBar");  // else from the editor
  QTest::addColumn<QString>("button");

  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  // Each ru row differs from its us row only in the key symbol and the second-group bit; Key and
  // Modifiers stay those of the Latin key, as TKeyStroke describes.
  const quint32 ru = kXSecondGroup;
  QTest::addRow("Ctrl+Shift+V, us group")
      << TKeyStroke{Qt::Key_V, ctrlShift, 55, 0x56, kXControl | kXShift, "\x16"} << false
      << "frsbCopyFromClip";
  QTest::addRow("Ctrl+Shift+V, ru group")
      << TKeyStroke{Qt::Key_V, ctrlShift, 55, 0x6ed, ru | kXControl | kXShift, "\x16"} << false
      << "frsbCopyFromClip";
  QTest::addRow("Ctrl+S, us group")
      << TKeyStroke{Qt::Key_S, ctrl, 39, 0x73, kXControl, "\x13"} << false << "frsbWriteSet";
  QTest::addRow("Ctrl+S, ru group")
      << TKeyStroke{Qt::Key_S, ctrl, 39, 0x6d9, ru | kXControl, "\x13"} << false << "frsbWriteSet";
  // The same stroke sent to the tab bar must still reach the write command.
  QTest::addRow("Ctrl+S, ru group, tab bar focused")
      << TKeyStroke{Qt::Key_S, ctrl, 39, 0x6d9, ru | kXControl, "\x13"} << true << "frsbWriteSet";
  QTest::addRow("Ctrl+Q, us group")
      << TKeyStroke{Qt::Key_Q, ctrl, 24, 0x71, kXControl, "\x11"} << false << "frsbExit";
  QTest::addRow("Ctrl+Q, ru group")
      << TKeyStroke{Qt::Key_Q, ctrl, 24, 0x6ca, ru | kXControl, "\x11"} << false << "frsbExit";
}

void TestFrmSet::commandKeysInEitherLayoutGroup() {
  QFETCH(TKeyStroke, stroke);
  QFETCH(bool, fromTabBar);
  QFETCH(QString, button);
  // The write button starts disabled, and a disabled button runs no command, so it is enabled for
  // every row.
  frm_->frsbWriteSet->setEnabled(true);
  ShowActiveWindow();
  if (fromTabBar) frm_->PageControl1->tabBar()->setFocus();
  QWidget* focused = QApplication::focusWidget();
  // The stroke goes to whichever widget has focus, as a real key would.
  QCOMPARE(focused, fromTabBar ? static_cast<QWidget*>(frm_->PageControl1->tabBar()) : frm_->reSet);
  TClickLog log({frm_->frsbCopyFromClip, frm_->frsbWriteSet, frm_->frsbExit});

  Strike(focused, stroke);
  // Exactly one button, the row's own, emitted clicked, and only once.
  QCOMPARE(log.Clicked, QStringList{button});
  // The button's own command ran.
  QCOMPARE(fakes_.Clipboard->Reads, button == "frsbCopyFromClip" ? 1 : 0);
  // The chooser was offered once only for the write command, only the exit command hid the window,
  // and the stroke's text never reached the editor.
  QCOMPARE(fakes_.Chooser->Offered.size(), std::size_t{button == "frsbWriteSet"});
  QCOMPARE(frm_->isVisible(), button != "frsbExit");
  QCOMPARE(frm_->reSet->toPlainText(), QString());
}

void TestFrmSet::keysThatRunNoCommand_data() {
  QTest::addColumn<TKeyStroke>("stroke");
  QTest::addColumn<bool>("writeEnabled");
  QTest::addColumn<QString>("editorText");

  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  const quint32 ru = kXSecondGroup;
  // Ctrl+V without Shift is the editor's own paste: it inserts the system clipboard's raw text and
  // does not read the fake clipboard behind the paste command.
  QTest::addRow("Ctrl+V pastes raw text into the editor")
      << TKeyStroke{Qt::Key_V, ctrl, 55, 0x76, kXControl, "\x16"} << true << "main_setting;raw";
  QTest::addRow("Ctrl+V, ru group")
      << TKeyStroke{Qt::Key_V, ctrl, 55, 0x6ed, ru | kXControl, "\x16"} << true
      << "main_setting;raw";
  // With writing disabled, Ctrl+S runs nothing and types nothing.
  QTest::addRow("Ctrl+S while writing is disabled")
      << TKeyStroke{Qt::Key_S, ctrl, 39, 0x6d9, ru | kXControl, "\x13"} << false << "";
  // Without Ctrl the stroke is plain typing and inserts its text into the editor.
  QTest::addRow("S key without Ctrl, ru group")
      << TKeyStroke{0x42b, Qt::NoModifier, 39, 0x6d9, ru, "ы"} << true << "ы";
  // Ctrl+Q with Shift added is not the exit combination and does nothing.
  QTest::addRow("Ctrl+Q with Shift")
      << TKeyStroke{Qt::Key_Q, ctrl | Qt::ShiftModifier, 24, 0x51, kXControl | kXShift, "\x11"}
      << true << "";
}

void TestFrmSet::keysThatRunNoCommand() {
  QFETCH(TKeyStroke, stroke);
  QFETCH(bool, writeEnabled);
  QFETCH(QString, editorText);
  // The system clipboard holds raw text for the editor's own paste; the fake clipboard's read
  // count shows whether the paste command ran.
  QGuiApplication::clipboard()->setText(QStringLiteral("main_setting;raw"));
  frm_->frsbWriteSet->setEnabled(writeEnabled);
  ShowActiveWindow();
  TClickLog log({frm_->frsbCopyFromClip, frm_->frsbWriteSet, frm_->frsbExit});

  Strike(frm_->reSet, stroke);
  // No button clicked, no clipboard read, no chooser offer and the window still open: no command
  // ran.
  QCOMPARE(log.Clicked, QStringList());
  QCOMPARE(frm_->reSet->toPlainText(), editorText);
  QCOMPARE(fakes_.Clipboard->Reads, 0);
  QVERIFY(fakes_.Chooser->Offered.empty());
  QVERIFY(frm_->isVisible());
}

void TestFrmSet::screenReaderNamesAndRoles_data() {
  QTest::addColumn<QAccessible::Role>("role");
  QTest::addColumn<QString>("name");
  QTest::addRow("frmSet") << QAccessible::Window << "Pellamar";
  QTest::addRow("frsbCopyFromClip") << QAccessible::Button << "Вставить сет из буфера";
  QTest::addRow("frsbWriteSet") << QAccessible::Button << "Записать *.set файл";
  // The accessible name is the exit caption without its trailing spaces.
  QTest::addRow("frsbExit") << QAccessible::Button << "Выход";
  QTest::addRow("pbWriteFile") << QAccessible::ProgressBar << "Ход записи";
}

void TestFrmSet::screenReaderNamesAndRoles() {
  QFETCH(QAccessible::Role, role);
  QFETCH(QString, name);
  frm_->setWindowTitle(QStringLiteral("Pellamar"));  // as the program's start
  ShowWindow();
  // The window is not its own child, so its row takes it directly.
  QWidget* widget = QTest::currentDataTag() == QLatin1String("frmSet")
                        ? frm_.get()
                        : frm_->findChild<QWidget*>(QTest::currentDataTag());
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  QVERIFY(accessible != nullptr);
  QCOMPARE(accessible->role(), role);
  QCOMPARE(accessible->text(QAccessible::Name), name);

  if (role == QAccessible::Button) {
    QAccessibleActionInterface* actions = accessible->actionInterface();
    QVERIFY(actions != nullptr);
    // Qt offers no action on a disabled button: a screen reader says it is
    // unavailable.
    QCOMPARE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()),
             widget->isEnabled());
    // A button's accessible description is its tooltip, which names its key combination.
    QCOMPARE(accessible->text(QAccessible::Description), widget->toolTip());
  }
  if (role == QAccessible::ProgressBar) {
    QAccessibleValueInterface* value = accessible->valueInterface();
    QVERIFY(value != nullptr);
    // The bar starts at its minimum; with a minimum of 0, position 25 over a maximum of 100 gives
    // 0.25.
    QCOMPARE(value->currentValue().toInt(), value->minimumValue().toInt());
    frm_->pbWriteFile->SetPosition(25);  // of 0 to 100
    QCOMPARE(value->currentValue().toDouble() / value->maximumValue().toDouble(), 0.25);
  }
}

void TestFrmSet::smallestWindowShowsTheWholeCommandColumn() {
  // The window starts maximized; only in the normal state can it be made smaller.
  frm_->setWindowState(Qt::WindowNoState);
  ShowWindow();
  frm_->resize(1, 1);
  // resize is bounded below by the minimum size; QTRY waits until the window has reached it.
  QTRY_COMPARE(frm_->size(), frm_->minimumSize());
  QVERIFY(frm_->minimumWidth() > 1 && frm_->minimumHeight() > 1);

  const auto inWindow = [this](const QWidget* control) {
    // Window coordinates of a control nested at any depth.
    return QRect(control->mapTo(frm_.get(), QPoint(0, 0)), control->size());
  };
  QVERIFY(frm_->rect().contains(inWindow(frm_->Panel4)));
  // Both command buttons must fit in Panel4's contents, inside its bevel, and stay clear of the
  // progress panel at its bottom.
  const QRect column = frm_->Panel4->contentsRect();
  for (const TfrSpeedButton* button : {frm_->frsbCopyFromClip, frm_->frsbWriteSet}) {
    QVERIFY2(column.contains(button->geometry()), qPrintable(button->objectName()));
    QVERIFY2(!button->geometry().intersects(frm_->Panel5->geometry()),
             qPrintable(button->objectName()));
  }
  QCOMPARE(frm_->Panel5->height(), At96(41));
  QVERIFY(frm_->Panel2->rect().contains(frm_->frsbExit->geometry()));
  QVERIFY(frm_->rect().contains(inWindow(frm_->frsbExit)));
}

void TestFrmSet::opensMaximizedAndRestoresCentred() {
  // The window is maximized at construction, before it is shown.
  QVERIFY(frm_->windowState() & Qt::WindowMaximized);
  ShowWindow();
  const QRect available = frm_->screen()->availableGeometry();
  // Maximized, the window with its frame fills the screen's available area.
  QCOMPARE(frm_->frameGeometry().size(), available.size());

  frm_->setWindowState(Qt::WindowNoState);
  // 870 by 640 at 96 dpi; at 192 dpi that is 1740 by 1280, which does not fit an area 1040 high,
  // so the else branch checks only the top-left corner.
  const QSize normal(At96(870), At96(640));
  QTRY_COMPARE(frm_->size(), normal);
  const QRect restored = frm_->geometry();
  if (normal.width() <= available.width() && normal.height() <= available.height()) {
    QVERIFY(qAbs(restored.center().x() - available.center().x()) <= 1);
    QVERIFY(qAbs(restored.center().y() - available.center().y()) <= 1);
  } else {
    // Too large to centre: the top-left corner stays on the screen.
    QVERIFY(available.contains(restored.topLeft()));
  }
}

void TestFrmSet::formCreateCreatesTheClipboardOnce() {
  // The clipboard service is created once, during construction, and showing the window creates no
  // other.
  QCOMPARE(*fakes_.ClipboardsCreated, 1);
  ShowWindow();
  QCOMPARE(*fakes_.ClipboardsCreated, 1);
}

void TestFrmSet::formShowSwitchesLayoutThenResetsBar() {
  QCOMPARE(frm_->pbWriteFile->Position(), 0);
  frm_->pbWriteFile->SetPosition(7);
  std::int64_t positionAtSwitch = -1;
  bool mappedAtSwitch = true;
  // The fake switch runs inside FormShow and records the bar's position and whether the native
  // window was visible at that moment.
  fakes_.Layout->OnSwitch = [&] {
    positionAtSwitch = frm_->pbWriteFile->Position();
    mappedAtSwitch = frm_->windowHandle() && frm_->windowHandle()->isVisible();
  };
  ShowWindow();
  QCOMPARE(fakes_.Layout->Calls, 1);
  // 7 at the switch and 0 after the show: the layout switch comes first, the bar reset after.
  QCOMPARE(positionAtSwitch, 7);
  QVERIFY(!mappedAtSwitch);  // FormShow runs before the window appears
  QCOMPARE(frm_->pbWriteFile->Position(), 0);

  // Each later show runs FormShow again and switches the layout again.
  frm_->hide();
  frm_->show();
  QCOMPARE(fakes_.Layout->Calls, 2);
  QVERIFY(fakes_.Boxes->Shown.empty());
}

void TestFrmSet::errorInHandlerShowsErrorBoxAndWindowGoesOn() {
  // The error is thrown from the layout switch, inside FormShow.
  fakes_.Layout->OnSwitch = [] { throw setconv::Error("Keyboard layout unavailable"); };
  frm_->pbWriteFile->SetPosition(7);
  ShowWindow();

  QCOMPARE(fakes_.Boxes->Shown.size(), std::size_t{1});
  const TShownBox& box = fakes_.Boxes->Shown.front();
  QCOMPARE(box.Kind, QStringLiteral("error"));
  QCOMPARE(box.Title, ApplicationTitle());
  // The box text is the error's message with a full stop added, under the program's title.
  QCOMPARE(box.Text, QStringLiteral("Keyboard layout unavailable."));
  // The error ended FormShow where it was raised: the bar was not reset.
  QCOMPARE(frm_->pbWriteFile->Position(), 7);

  // The window stays shown and usable: the exit button still closes it.
  QVERIFY(frm_->isVisible());
  QTest::mouseClick(frm_->frsbExit, Qt::LeftButton);
  QVERIFY(!frm_->isVisible());
}

void TestFrmSet::programIdentity() {
  // Sets the application name, the version passed in, and the desktop file name.
  SetApplicationIdentity("1.2.3");
  QCOMPARE(QApplication::applicationName(), QStringLiteral("pellamar"));
  QCOMPARE(QApplication::applicationVersion(), QStringLiteral("1.2.3"));
  QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.pellamar.Pellamar"));
  // The pictures are linked into the program and render.
  const QImage icon = frm_->windowIcon().pixmap(QSize(32, 32)).toImage();
  QVERIFY(!icon.isNull());
  QVERIFY(qAlpha(icon.pixel(16, 16)) > 0);
}

void TestFrmSet::closeBoxClosesWithoutQuestion() {
  ShowWindow();
  // close() on the native window returns true when the close is accepted; no box appears, so no
  // question was asked.
  QVERIFY(frm_->windowHandle()->close());
  QVERIFY(!frm_->isVisible());
  QVERIFY(fakes_.Boxes->Shown.empty());
}

void TestFrmSet::exitButtonEndsTheEventLoop() {
  ShowWindow();
  // The click is queued to run once exec starts the event loop; with the window as context it is
  // dropped if the window is destroyed first.
  QTimer::singleShot(0, frm_.get(), [this] { QTest::mouseClick(frm_->frsbExit, Qt::LeftButton); });
  QTimer safety;
  safety.setSingleShot(true);
  // If the exit button never ends the loop, the safety timer ends it with 99 after 10 seconds,
  // which fails the comparison instead of hanging the test.
  connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  safety.start(10'000);
  // exec returns 0 only when the loop was ended with code 0 rather than by the safety timer.
  QCOMPARE(QCoreApplication::exec(), 0);
  QVERIFY(!frm_->isVisible());
  QVERIFY(fakes_.Boxes->Shown.empty());
}

QTEST_MAIN(TestFrmSet)
#include "tst_frm_set.moc"
