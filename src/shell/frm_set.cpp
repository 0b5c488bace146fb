// SPDX-License-Identifier: GPL-3.0-or-later

#include "frm_set.h"

#include <optional>
#include <string>
#include <utility>

#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QFile>
#include <QFontDatabase>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>

#include "busy_cursor.h"
#include "dpi_scale.h"
#include "error_guard.h"
#include "fr_speed_button.h"
#include "open_dialog.h"
#include "panel.h"
#include "progress_bar.h"
#include "set_document.h"
#include "set_editor.h"
#include "setconv/set_file.h"
#include "setconv/set_text.h"
#include "svg_picture.h"

namespace {

// The window's font is 11 pixels high at 96 dots per inch, in the desktop's
// own sans font.
constexpr int kFontPixelsAt96 = 11;

// Lays out a panel's children one after another without gaps, inside its
// bevels.
template <class Layout>
Layout* PanelLayout(QWidget* panel) {
  auto* layout = new Layout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

QString RefusedSetText() { return QStringLiteral("Неправильные данные \r\nв буфере обмена"); }

QString SetWrittenText(const QString& fileName) {
  return QStringLiteral("Сет записан в файл \r\n") + fileName;
}

// Qt takes a plain widget for a part of a window even when it is the
// window; a screen reader must find the program's window as one.
QAccessibleInterface* WindowAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String("TfrmSet") || !object->isWidgetType()) {
    return nullptr;
  }
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

// What the button does and its key, as its tooltip says it.
QString CommandTip(const QString& what, const QKeySequence& key) {
  return QStringLiteral("%1 (%2)").arg(what, key.toString(QKeySequence::NativeText));
}

}  // namespace

TfrmSet::TfrmSet(TShellServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
  // First: Qt keeps the first accessible interface it makes for an
  // object, and the controls' creation may already ask for the window's.
  static const bool windowAccessibleInstalled =
      (QAccessible::installFactory(WindowAccessible), true);
  Q_UNUSED(windowAccessibleInstalled);
  CreateControls();
  ConnectHandlers();
  CreateCommandKeys();
  NameForScreenReaders();
  Guarded(&TfrmSet::FormCreate);
}

TfrmSet::~TfrmSet() { Guarded(&TfrmSet::FormDestroy); }

int TfrmSet::ScaleFrom96(int pixels) const { return ::ScaleFrom96(*this, pixels); }

void TfrmSet::CreateControls() {
  setObjectName(QStringLiteral("frmSet"));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  QFont windowFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  windowFont.setPixelSize(ScaleFrom96(kFontPixelsAt96));
  setFont(windowFont);
  setWindowIcon(ProgramIcon());

  auto* frmSetLayout = PanelLayout<QVBoxLayout>(this);

  Panel1 = new TPanel(this, TBevel::Lowered);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(ScaleFrom96(35));
  frmSetLayout->addWidget(Panel1);
  auto* panel1Layout = PanelLayout<QHBoxLayout>(Panel1);
  panel1Layout->addStretch();

  Panel2 = new TPanel(Panel1);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFixedWidth(ScaleFrom96(185));
  panel1Layout->addWidget(Panel2);

  frsbExit = new TfrSpeedButton(Panel2);
  frsbExit->setObjectName(QStringLiteral("frsbExit"));
  frsbExit->setGeometry(ScaleFrom96(42), ScaleFrom96(1), ScaleFrom96(140), ScaleFrom96(31));
  frsbExit->setText(QStringLiteral("Выход      "));
  frsbExit->SetPicture(QStringLiteral(":/icons/exit.svg"), QSize(32, 32));
  frsbExit->SetLayout(TGlyphLayout::Right);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  frmSetLayout->addWidget(PageControl1, 1);

  TabSheet2 = new QWidget(PageControl1);
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  PageControl1->addTab(TabSheet2, QStringLiteral("EA Set"));
  PageControl1->setCurrentWidget(TabSheet2);
  auto* tabSheet2Layout = PanelLayout<QHBoxLayout>(TabSheet2);

  SaveSetDialog = new TOpenDialog(services_.FileChooser, this);
  SaveSetDialog->setObjectName(QStringLiteral("SaveSetDialog"));
  SaveSetDialog->SetTitle(QStringLiteral("Выбор имени *.set файла"));
  SaveSetDialog->SetFilter(QStringLiteral("Set файлы|*.set|TXT файлы|*.txt|Все файлы|*.*"));
  SaveSetDialog->SetDefaultExt(QStringLiteral("*.set"));

  Panel3 = new TPanel(TabSheet2);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  tabSheet2Layout->addWidget(Panel3, 1);

  Panel4 = new TPanel(TabSheet2, TBevel::Lowered);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  Panel4->setFixedWidth(ScaleFrom96(192));
  tabSheet2Layout->addWidget(Panel4);
  auto* panel4Layout = PanelLayout<QVBoxLayout>(Panel4);
  panel4Layout->addStretch();

  frsbWriteSet = new TfrSpeedButton(Panel4);
  frsbWriteSet->setObjectName(QStringLiteral("frsbWriteSet"));
  frsbWriteSet->setGeometry(ScaleFrom96(21), ScaleFrom96(115), ScaleFrom96(147), ScaleFrom96(90));
  frsbWriteSet->setText(QStringLiteral("Записать *.set файл"));
  frsbWriteSet->SetPicture(QStringLiteral(":/icons/write-set.svg"), QSize(24, 24));
  frsbWriteSet->SetLayout(TGlyphLayout::Top);
  frsbWriteSet->setEnabled(false);

  frsbCopyFromClip = new TfrSpeedButton(Panel4);
  frsbCopyFromClip->setObjectName(QStringLiteral("frsbCopyFromClip"));
  frsbCopyFromClip->setGeometry(ScaleFrom96(21), ScaleFrom96(12), ScaleFrom96(150),
                                ScaleFrom96(90));
  frsbCopyFromClip->setText(QStringLiteral("Вставить сет из буфера"));
  frsbCopyFromClip->SetPicture(QStringLiteral(":/icons/paste-set.svg"), QSize(24, 24));
  frsbCopyFromClip->SetLayout(TGlyphLayout::Top);

  Panel5 = new TPanel(Panel4, TBevel::Lowered, TBevel::Raised);
  Panel5->setObjectName(QStringLiteral("Panel5"));
  Panel5->setFixedHeight(ScaleFrom96(41));
  panel4Layout->addWidget(Panel5);

  pbWriteFile = new TProgressBar(Panel5);
  pbWriteFile->setObjectName(QStringLiteral("pbWriteFile"));
  PanelLayout<QVBoxLayout>(Panel5)->addWidget(pbWriteFile);
  KeepCommandColumnWhole();

  reSet = new TSetEditor(Panel3);
  reSet->setObjectName(QStringLiteral("reSet"));
  PanelLayout<QVBoxLayout>(Panel3)->addWidget(reSet);
  setFocusProxy(reSet);

  PlaceCentred();
  setWindowState(Qt::WindowMaximized);
}

void TfrmSet::KeepCommandColumnWhole() {
  // The buttons sit at fixed places in the column, outside its layout, so
  // the layout alone would let the progress panel slide over them; through
  // the layouts this also becomes the window's minimum size.
  const int buttonsBottom =
      qMax(frsbCopyFromClip->geometry().bottom(), frsbWriteSet->geometry().bottom()) + 1;
  Panel4->setMinimumHeight(buttonsBottom + Panel5->minimumHeight() + Panel4->BevelsWidth());
}

void TfrmSet::PlaceCentred() {
  const QSize normalSize(ScaleFrom96(kNormalSizeAt96.width()),
                         ScaleFrom96(kNormalSizeAt96.height()));
  const QScreen* screen = this->screen();
  if (screen == nullptr) {
    resize(normalSize);
    return;
  }
  const QRect available = screen->availableGeometry();
  QRect placed = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, normalSize, available);
  // A screen smaller than the window: keep its top-left corner, and so its
  // title bar, on the screen.
  placed.moveTopLeft(
      QPoint(qMax(placed.left(), available.left()), qMax(placed.top(), available.top())));
  setGeometry(placed);
}

void TfrmSet::ConnectHandlers() {
  connect(frsbExit, &QAbstractButton::clicked, this, [this] { Guarded(&TfrmSet::frsbExitClick); });
  connect(frsbCopyFromClip, &QAbstractButton::clicked, this,
          [this] { Guarded(&TfrmSet::frsbPasteClick); });
  connect(frsbWriteSet, &QAbstractButton::clicked, this,
          [this] { Guarded(&TfrmSet::frsbWriteSetClick); });
}

void TfrmSet::CreateCommandKeys() {
  // Ctrl+V stays the editor's own paste of raw text; Ctrl+Shift+V is the
  // paste of a set, as terminals have it.
  const struct {
    TfrSpeedButton* Button;
    QKeySequence Key;
    QString What;
  } commands[] = {
      {frsbCopyFromClip, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
       QStringLiteral("Вставить сет из буфера обмена")},
      {frsbWriteSet, QKeySequence(Qt::CTRL | Qt::Key_S),
       QStringLiteral("Записать сет в *.set файл")},
      {frsbExit, QKeySequence(Qt::CTRL | Qt::Key_Q), QStringLiteral("Выйти из программы")},
  };
  for (const auto& command : commands) {
    auto* shortcut = new QShortcut(command.Key, this);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(false);
    // click() does nothing while the button is disabled, so the key runs
    // the command exactly when the button would.
    connect(shortcut, &QShortcut::activated, command.Button, &QAbstractButton::click);
    command.Button->setToolTip(CommandTip(command.What, command.Key));
  }
}

void TfrmSet::NameForScreenReaders() {
  // The blanks only push the caption away from the picture.
  frsbExit->setAccessibleName(frsbExit->text().trimmed());
  pbWriteFile->setAccessibleName(QStringLiteral("Ход записи"));
}

void TfrmSet::Guarded(void (TfrmSet::*handler)()) {
  RunGuarded(*services_.MessageBoxes, this, [&] { (this->*handler)(); });
}

void TfrmSet::showEvent(QShowEvent* event) {
  // Qt sends a show request's event before the window is mapped; the
  // spontaneous ones come from the window system, after a restore from
  // minimized for instance, and are no new show.
  if (!event->spontaneous()) Guarded(&TfrmSet::FormShow);
  QWidget::showEvent(event);
}

void TfrmSet::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    reSet->setFocus(Qt::ActiveWindowFocusReason);
  }
  QWidget::changeEvent(event);
}

void TfrmSet::frsbExitClick() { close(); }

void TfrmSet::FormCreate() { clipboard_ = services_.CreateClipboard(); }

void TfrmSet::frsbPasteClick() {
  std::optional<TBusyCursor> busy(std::in_place);
  const std::optional<TSetText> text = ClipboardSetText();
  if (!text) {
    busy.reset();  // the message waits for the user
    services_.MessageBoxes->ShowInformation(this, RefusedSetText());
    frsbWriteSet->setEnabled(false);
    return;
  }
  services_.KeyboardLayout->SwitchToRussian();
  pbWriteFile->SetPosition(0);
  // Clears the editor and appends the lines, in one go that an undo takes
  // back.
  reSet->Load(*text);
  frsbWriteSet->setEnabled(true);
  pbWriteFile->SetPosition(0);
}

std::optional<TSetText> TfrmSet::ClipboardSetText() {
  const std::string text = clipboard_->ReadText();
  if (!setconv::IsSetText(text)) return std::nullopt;
  // Here, so that a set too large for the editor changes nothing at all.
  return TSetText(setconv::ParseSetText(text));
}

void TfrmSet::frsbWriteSetClick() {
  if (SaveSetDialog->Execute(this)) {
    WriteSetTo(SaveSetDialog->FileName());
    services_.MessageBoxes->ShowInformation(this, SetWrittenText(SaveSetDialog->FileName()));
  }
  pbWriteFile->SetPosition(0);
}

void TfrmSet::WriteSetTo(const QString& fileName) {
  TBusyCursor busy;
  setconv::WriteSetFile(QFile::encodeName(fileName).toStdString(),
                        TSetDocument::TUtf8Lines(reSet->Document()), *pbWriteFile);
}

void TfrmSet::FormShow() {
  services_.KeyboardLayout->SwitchToRussian();
  pbWriteFile->SetPosition(0);
}

void TfrmSet::FormDestroy() {}
