// SPDX-License-Identifier: GPL-3.0-or-later

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QThread>
#include <QtTest>

#include "fakes.h"
#include "open_dialog.h"
#include "panel.h"
#include "platform/qt/system_clipboard.h"
#include "platform/x11/xkb_layout_switch.h"
#include "progress_bar.h"
#include "set_editor.h"
#include "setconv/errors.h"

namespace {

// Opens the editor's paste and drop path to the test.
class TTestEditor : public TSetEditor {
 public:
  // Exposes the protected insertFromMimeData, so a test can paste without going through the system
  // clipboard.
  TTestEditor() : TSetEditor(nullptr) {}
  using TSetEditor::insertFromMimeData;
};

// An editor holding kMaxLength - missing characters, in lines of 100.
void FillUpTo(TSetEditor& editor, qsizetype missing) {
  // Whole lines of 99 x and a line break, 100 characters each, while they fit; then y pads to the
  // exact size: for 250 wanted, two lines give 200 and 50 y follow.
  const qsizetype wanted = TSetEditor::kMaxLength - missing;
  const QString line = QString(99, u'x') + u'\n';
  QString text;
  text.reserve(wanted);
  while (text.size() + line.size() <= wanted) text += line;
  text += QString(wanted - text.size(), u'y');
  editor.setPlainText(text);
  QCOMPARE(editor.Length(), wanted);
}

// Calls back on every event of a type that reaches a widget.
class TEventWatch : public QObject {
 public:
  // Installs itself as a filter on the watched object when it is built.
  TEventWatch(QObject* watched, QEvent::Type type, std::function<void()> call)
      : type_(type), call_(std::move(call)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) call_();
    // Returning false lets every event reach the widget as usual.
    return false;
  }

 private:
  QEvent::Type type_;
  std::function<void()> call_;
};

}  // namespace

class TestControls : public QObject {
  Q_OBJECT

 private slots:
  void editorSettings();
  void editorKeepsAtLeastHundredUndoSteps();
  void editorRefusesInputBeyondItsLimit();
  void progressBarStartsAtZeroOfHundred();
  void progressBarScale_data();
  void progressBarScale();
  void progressBarTouchesQtOnlyOnVisibleChange();
  void progressBarKeepsRangeRules();
  void progressBarPaintsWhileItMoves();
  void panelDrawsBothBevels();
  void openDialogRemembersConfirmedChoice();
  void russianGroupFromRulesNames_data();
  void russianGroupFromRulesNames();
  void russianGroupNames_data();
  void russianGroupNames();
  void layoutSwitchDoesNothingOffscreen();
  void clipboardTextEndsAtNul();
};

void TestControls::editorSettings() {
  TSetEditor editor(nullptr);
  QCOMPARE(editor.lineWrapMode(), QPlainTextEdit::WidgetWidth);
  QCOMPARE(editor.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QVERIFY(editor.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
  QVERIFY(editor.document()->isEmpty());
  QCOMPARE(editor.Length(), 0);
  QVERIFY(!editor.isReadOnly());

  // A long line without blanks wraps too, and the editor never scrolls
  // sideways.
  editor.resize(300, 200);
  // Wrapping is checked on a shown widget of a fixed size.
  editor.show();
  QVERIFY(QTest::qWaitForWindowExposed(&editor));
  editor.setPlainText(QString(500, u'w'));
  QVERIFY(editor.document()->firstBlock().layout()->lineCount() > 1);
  QVERIFY(!editor.horizontalScrollBar()->isVisible());
}

void TestControls::editorKeepsAtLeastHundredUndoSteps() {
  TSetEditor editor(nullptr);
  for (int i = 0; i < 120; ++i) {
    // A fresh cursor for each insertion makes each one its own undo step.
    QTextCursor cursor(editor.document());
    cursor.insertText(QStringLiteral("line\n"));  // each at the start
  }
  QVERIFY(editor.document()->availableUndoSteps() >= 100);
  // All 120 steps can be undone, so the editor keeps more than 100.
  for (int i = 0; i < 120; ++i) editor.undo();
  QVERIFY(editor.document()->isEmpty());
}

void TestControls::editorRefusesInputBeyondItsLimit() {
  TTestEditor editor;
  // One character short of the limit, with the cursor at the end.
  FillUpTo(editor, 1);
  editor.moveCursor(QTextCursor::End);

  QTest::keyClick(&editor, Qt::Key_A);
  // The one missing character fits exactly.
  QCOMPARE(editor.Length(), TSetEditor::kMaxLength);
  QTest::keyClick(&editor, Qt::Key_B);
  QTest::keyClick(&editor, Qt::Key_Return);
  QTest::keyClick(&editor, Qt::Key_Tab);
  // B, Return and Tab would each go past the limit, so none of them is inserted.
  QCOMPARE(editor.Length(), TSetEditor::kMaxLength);
  QVERIFY(editor.document()->lastBlock().text().endsWith(u'a'));

  QMimeData two;
  two.setText(QStringLiteral("cd"));
  editor.insertFromMimeData(&two);
  // A two-character paste into one free place is refused whole.
  QCOMPARE(editor.Length(), TSetEditor::kMaxLength);

  // Replacing a selection by as many characters fits; deleting works.
  editor.moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor);
  // Selects the last two characters, y and a; replacing them with cd keeps the length, so it fits.
  editor.moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor);
  editor.insertFromMimeData(&two);
  QVERIFY(editor.document()->lastBlock().text().endsWith(QStringLiteral("cd")));
  QTest::keyClick(&editor, Qt::Key_Backspace);
  // Deleting works at the limit and frees one place for E.
  QCOMPARE(editor.Length(), TSetEditor::kMaxLength - 1);
  QTest::keyClick(&editor, Qt::Key_E);
  QCOMPARE(editor.Length(), TSetEditor::kMaxLength);
}

void TestControls::progressBarStartsAtZeroOfHundred() {
  TProgressBar bar(nullptr);
  QCOMPARE(bar.Min(), 0);
  QCOMPARE(bar.Max(), 100);
  QCOMPARE(bar.Position(), 0);
  QCOMPARE(bar.value(), 0);
  // The percentage text is hidden.
  QVERIFY(!bar.isTextVisible());
}

// Scale rows with the full value 1000: half way maps (256 501 − 1) / (513 001 − 1) to 500,
// positions outside the range clamp to 0 or 1000, an empty range at its end is full, and int64
// extremes give 500 for 0.
void TestControls::progressBarScale_data() {
  using Int = std::int64_t;
  QTest::addColumn<Int>("min");
  QTest::addColumn<Int>("max");
  QTest::addColumn<Int>("position");
  QTest::addColumn<int>("shown");
  constexpr Int kLow = std::numeric_limits<Int>::min();
  constexpr Int kHigh = std::numeric_limits<Int>::max();
  QTest::addRow("one line written") << Int(1) << Int(1) << Int(1) << 1000;
  QTest::addRow("one line, before") << Int(1) << Int(1) << Int(0) << 0;
  QTest::addRow("empty range") << Int(0) << Int(0) << Int(0) << 1000;
  QTest::addRow("half way") << Int(1) << Int(513001) << Int(256501) << 500;
  QTest::addRow("below the range") << Int(0) << Int(100) << Int(-5) << 0;
  QTest::addRow("above the range") << Int(0) << Int(100) << Int(150) << 1000;
  QTest::addRow("widest range") << kLow << kHigh << Int(0) << 500;
}

void TestControls::progressBarScale() {
  QFETCH(std::int64_t, min);
  QFETCH(std::int64_t, max);
  QFETCH(std::int64_t, position);
  QFETCH(int, shown);
  QCOMPARE(TProgressBar::ScaledPosition(min, max, position), shown);
}

void TestControls::progressBarTouchesQtOnlyOnVisibleChange() {
  TProgressBar bar(nullptr);
  QSignalSpy changes(&bar, &QProgressBar::valueChanged);
  constexpr int kLines = 100'000;
  // Min before Max: with min 1, max may go to 100 000, and setting a max below min throws.
  bar.SetMin(1);
  bar.SetMax(kLines);
  bar.SetPosition(0);
  for (int i = 0; i <= kLines; ++i) bar.SetPosition(i);
  QCOMPARE(bar.value(), TProgressBar::kScale);
  // 100 001 position updates give at most kScale + 1 valueChanged signals, because Qt's value is
  // only set when the scaled value changes.
  QVERIFY(changes.count() <= TProgressBar::kScale + 1);
}

void TestControls::progressBarKeepsRangeRules() {
  TProgressBar bar(nullptr);
  bar.SetMin(1);
  // A max below min throws setconv::Error and leaves Max at its old 100.
  QVERIFY_THROWS_EXCEPTION(setconv::Error, bar.SetMax(0));
  QCOMPARE(bar.Max(), 100);
}

void TestControls::progressBarPaintsWhileItMoves() {
  TProgressBar bar(nullptr);
  bar.resize(200, 20);
  bar.show();
  QVERIFY(QTest::qWaitForWindowExposed(&bar));
  QList<int> painted;
  // Records the bar's value at each paint it receives.
  TEventWatch paints(&bar, QEvent::Paint, [&] { painted << bar.value(); });

  // A write of 100 lines of 5 ms each, with no event processing meanwhile,
  // as on the user-interface thread.
  bar.SetMin(1);
  // The test expects paints from within SetPosition itself, since the loop never runs the event
  // loop.
  bar.SetMax(100);
  bar.SetPosition(0);
  for (int i = 0; i <= 100; ++i) {
    bar.SetPosition(i);
    QThread::msleep(5);
  }
  QVERIFY2(painted.size() >= 5, qPrintable(QString::number(painted.size())));
  // The painted values may skip steps, but they never go back.
  QVERIFY(std::is_sorted(painted.begin(), painted.end()));
  // What was not painted yet is when the event loop runs.
  QTRY_COMPARE(painted.last(), TProgressBar::kScale);
}

// A 50 by 41 panel with two one-pixel bevels: the outer, lowered one is dark at the top left and
// light at the bottom right, the inner, raised one the other way round, and the contents are inset
// by 2.
void TestControls::panelDrawsBothBevels() {
  TPanel panel(nullptr, TBevel::Lowered, TBevel::Raised);
  panel.resize(50, 41);
  QCOMPARE(panel.contentsRect(), panel.rect().adjusted(2, 2, -2, -2));
  const QImage look = panel.grab().toImage();
  const QPalette& palette = panel.palette();
  QCOMPARE(look.pixel(0, 0), palette.color(QPalette::Dark).rgb());
  QCOMPARE(look.pixel(49, 40), palette.color(QPalette::Light).rgb());
  QCOMPARE(look.pixel(1, 1), palette.color(QPalette::Light).rgb());
  QCOMPARE(look.pixel(48, 39), palette.color(QPalette::Dark).rgb());
  QCOMPARE(look.pixel(25, 20), palette.color(QPalette::Button).rgb());
}

// The filter string is read as pairs of text and pattern; the default extension loses its *. and
// dot, and FilterIndex is offered counting from 0 but reported counting from 1.
void TestControls::openDialogRemembersConfirmedChoice() {
  auto chooser = std::make_shared<TFakeFileChooser>();
  TOpenDialog dialog(chooser, nullptr);
  dialog.SetTitle(QStringLiteral("Выбор имени *.set файла"));
  dialog.SetFilter(QStringLiteral("Set файлы|*.set|TXT файлы|*.txt|Все файлы|*.*"));
  dialog.SetDefaultExt(QStringLiteral("*.set"));

  chooser->Answer = TChosenFile{QStringLiteral("/tmp/a.txt"), 1};
  QVERIFY(dialog.Execute(nullptr));
  const TFileChoice& first = chooser->Offered.at(0);
  QCOMPARE(first.Title, QStringLiteral("Выбор имени *.set файла"));
  QCOMPARE(first.NameFilters,
           QStringList({"Set файлы (*.set)", "TXT файлы (*.txt)", "Все файлы (*.*)"}));
  QCOMPARE(first.FilterIndex, 0);
  QCOMPARE(first.DefaultSuffix, QStringLiteral("set"));
  QVERIFY(first.FileName.isEmpty());
  QCOMPARE(dialog.FileName(), QStringLiteral("/tmp/a.txt"));
  // The chooser answered 1, so the dialog reports 2.
  QCOMPARE(dialog.FilterIndex(), 2);

  chooser->Answer.reset();
  // A cancel returns false and keeps the last confirmed name and filter, which are offered again.
  QVERIFY(!dialog.Execute(nullptr));
  QCOMPARE(chooser->Offered.at(1).FileName, QStringLiteral("/tmp/a.txt"));
  QCOMPARE(chooser->Offered.at(1).FilterIndex, 1);
  QCOMPARE(dialog.FileName(), QStringLiteral("/tmp/a.txt"));
}

// The expected group is the zero-based place of ru in the comma list; a fifth place gives none, as
// do rus, an empty property and one with too few fields.
void TestControls::russianGroupFromRulesNames_data() {
  QTest::addColumn<QByteArray>("property");
  QTest::addColumn<int>("group");  // -1: none
  const auto names = [](const char* layouts) {
    QByteArray property("evdev\0pc105\0", 12);
    property += layouts;
    property += QByteArray(",phonetic\0grp:alt_shift_toggle\0", 31);
    return property;
  };
  QTest::addRow("us,ru") << names("us,ru") << 1;
  QTest::addRow("ru alone") << names("ru") << 0;
  QTest::addRow("third") << names("us,de,ru") << 2;
  QTest::addRow("fourth") << names("us,de,fr,ru") << 3;
  QTest::addRow("fifth is no group") << names("us,de,fr,gb,ru") << -1;
  QTest::addRow("no russian") << names("us,de") << -1;
  QTest::addRow("other layout starting ru") << names("us,rus") << -1;
  QTest::addRow("empty") << QByteArray() << -1;
  QTest::addRow("cut short") << QByteArray("evdev\0pc105", 11) << -1;
}

void TestControls::russianGroupFromRulesNames() {
  QFETCH(QByteArray, property);
  QFETCH(int, group);
  const std::optional<int> found =
      RussianGroupFromRulesNames(std::string_view(property.constData(), property.size()));
  QCOMPARE(found.value_or(-1), group);
}

// The rows show that a name matches as Russian alone or followed by a bracketed variant, but not
// as a mere prefix.
void TestControls::russianGroupNames_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("russian");
  QTest::addRow("Russian") << "Russian" << true;
  QTest::addRow("phonetic") << "Russian (phonetic)" << true;
  QTest::addRow("English") << "English (US)" << false;
  QTest::addRow("prefix only") << "Russians" << false;
  QTest::addRow("empty") << "" << false;
}

void TestControls::russianGroupNames() {
  QFETCH(QString, name);
  QFETCH(bool, russian);
  QCOMPARE(IsRussianGroupName(name.toStdString()), russian);
}

void TestControls::layoutSwitchDoesNothingOffscreen() {
  TXkbLayoutSelector selector;  // no display: nothing to do, no failure
  // With no display, Read and Select return false instead of failing.
  QVERIFY(!selector.Read());
  QVERIFY(!selector.Select({{QString(), 1}}));
}

void TestControls::clipboardTextEndsAtNul() {
  // A string with an embedded NUL is set as the clipboard text.
  QGuiApplication::clipboard()->setText(QString::fromUtf8("main_setting;Параметр;\0rest", 31));
  TSystemClipboard clipboard;
  // ReadText stops at the NUL and returns the text before it as UTF-8.
  QCOMPARE(clipboard.ReadText(), std::string("main_setting;Параметр;"));
}

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
