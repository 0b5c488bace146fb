// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The window of the benches: shown, its services stand-ins that answer at
// once, its clipboard a text the bench holds and its file one it names.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <QCoreApplication>
#include <QString>

#include "frm_set.h"
#include "shell_services.h"

namespace pellamar::bench {

class TTextClipboard : public TClipboard {
 public:
  explicit TTextClipboard(const std::string& text) : text_(text) {}
  std::string ReadText() override { return text_; }

 private:
  const std::string& text_;
};

class TNamedFileChooser : public TFileChooser {
 public:
  std::optional<TChosenFile> Choose(QWidget*, const TFileChoice&) override {
    return TChosenFile{FileName, 0};
  }
  QString FileName;
};

class TNoLayoutSwitch : public TKeyboardLayoutSwitch {
 public:
  void SwitchToRussian() override {}
};

inline void WaitUntilIdle() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The shown window, pasting the text and writing to the chooser's file.
inline std::unique_ptr<TfrmSet> ShowWindow(const std::string& text,
                                           std::shared_ptr<TNamedFileChooser> chooser,
                                           std::shared_ptr<TMessageBoxes> boxes) {
  TShellServices services;
  services.KeyboardLayout = std::make_shared<TNoLayoutSwitch>();
  services.CreateClipboard = [&text] { return std::make_unique<TTextClipboard>(text); };
  services.FileChooser = std::move(chooser);
  services.MessageBoxes = std::move(boxes);
  auto frmSet = std::make_unique<TfrmSet>(std::move(services));
  frmSet->show();
  WaitUntilIdle();
  return frmSet;
}

}  // namespace pellamar::bench
