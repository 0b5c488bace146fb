// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QSize>
#include <QString>
#include <QWidget>

#include "shell_services.h"

class QTabWidget;
class TfrSpeedButton;
class TOpenDialog;
class TPanel;
class TProgressBar;
class TSetEditor;
class TSetText;

// The program's one window: the set editor, the command column with the
// paste and write buttons, the write progress and the exit button.
class TfrmSet : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmSet(TShellServices services = RealShellServices(), QWidget* parent = nullptr);
  ~TfrmSet() override;

  // The window's size when it is not maximized, at 96 dots per inch.
  static constexpr QSize kNormalSizeAt96{870, 640};

  // The controls, in their declaration order; the window owns them all.
  TPanel* Panel1 = nullptr;
  TPanel* Panel2 = nullptr;
  TfrSpeedButton* frsbExit = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet2 = nullptr;
  TOpenDialog* SaveSetDialog = nullptr;
  TPanel* Panel3 = nullptr;
  TPanel* Panel4 = nullptr;
  TfrSpeedButton* frsbWriteSet = nullptr;
  TfrSpeedButton* frsbCopyFromClip = nullptr;
  TPanel* Panel5 = nullptr;
  TProgressBar* pbWriteFile = nullptr;
  TSetEditor* reSet = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The event handlers; each runs through Guarded.
  void frsbExitClick();
  void FormCreate();
  void frsbPasteClick();
  void frsbWriteSetClick();
  void FormShow();
  void FormDestroy();

  // The editor text of the clipboard's set; none when the clipboard holds
  // no set text. Throws when the set would not fit the editor.
  std::optional<TSetText> ClipboardSetText();
  void WriteSetTo(const QString& fileName);

  void CreateControls();
  void ConnectHandlers();
  void CreateCommandKeys();
  void NameForScreenReaders();
  void KeepCommandColumnWhole();
  void PlaceCentred();
  int ScaleFrom96(int pixels) const;
  void Guarded(void (TfrmSet::*handler)());

  TShellServices services_;
  std::unique_ptr<TClipboard> clipboard_;
};
