// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>
#include <QStringList>

class QWidget;

// The platform services the window uses, each behind a narrow interface so
// that tests can put a fake in its place.

// Switches the keyboard input to the Russian layout.
class TKeyboardLayoutSwitch {
 public:
  virtual ~TKeyboardLayoutSwitch() = default;
  virtual void SwitchToRussian() = 0;
};

// The window's own clipboard object.
class TClipboard {
 public:
  virtual ~TClipboard() = default;
  // The clipboard's plain text as UTF-8 bytes, as its owner gave them (a
  // byte-order mark and invalid sequences stay for the acceptance test and
  // the editor to judge), cut at a first NUL; empty when it holds no text.
  // Throws setconv::Error("Cannot open clipboard") when the clipboard cannot
  // be read: among others when its owner said it holds text and nothing
  // arrived in time, or when the owner vanished during the transfer.
  virtual std::string ReadText() = 0;
};

// One run of an open-file chooser.
struct TFileChoice {
  QString Title;
  QStringList NameFilters;  // "Set файлы (*.set)", ...
  int FilterIndex = 0;      // 0-based index into NameFilters
  QString DefaultSuffix;    // added to a bare name while filter 0 is selected
  QString FileName;         // what the file-name field starts with
};

struct TChosenFile {
  QString FileName;
  int FilterIndex = 0;
};

class TFileChooser {
 public:
  virtual ~TFileChooser() = default;
  // Empty when the user cancels.
  virtual std::optional<TChosenFile> Choose(QWidget* parent, const TFileChoice& choice) = 0;
};

// The modal message boxes: the program's information box and the standard
// error box.
class TMessageBoxes {
 public:
  virtual ~TMessageBoxes() = default;
  virtual void ShowInformation(QWidget* parent, const QString& text) = 0;
  virtual void ShowError(QWidget* parent, const QString& title, const QString& text) = 0;
};

struct TShellServices {
  std::shared_ptr<TKeyboardLayoutSwitch> KeyboardLayout;
  // The window creates its clipboard object once, when it is created.
  std::function<std::unique_ptr<TClipboard>()> CreateClipboard;
  std::shared_ptr<TFileChooser> FileChooser;
  std::shared_ptr<TMessageBoxes> MessageBoxes;
};

// The services of the desktop the program runs on, each chosen once, in
// platform/platform_services.cpp.
TShellServices RealShellServices();
