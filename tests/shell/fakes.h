// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "setconv/errors.h"
#include "shell_services.h"

// Counts each call to SwitchToRussian and runs OnSwitch inside the call, so a test can look at the
// window at the moment of switching, such as the editor lines still there before a paste changes
// them.
class TFakeLayoutSwitch : public TKeyboardLayoutSwitch {
 public:
  void SwitchToRussian() override {
    ++Calls;
    if (OnSwitch) OnSwitch();
  }
  int Calls = 0;
  std::function<void()> OnSwitch;
};

// What the fake clipboard holds; every clipboard object the window creates
// reads the same content.
struct TFakeClipboardContent {
  std::string Text;
  bool Unreadable = false;  // throws "Cannot open clipboard"
  // Runs on each read before the Unreadable check, so it also fires for reads that throw.
  std::function<void()> OnRead;
  // Counts every read attempt, the failed ones included, across all clipboard objects that share
  // this content.
  int Reads = 0;
};

// Shares its content through a pointer, so content the test changes after the window was built is
// what the next read returns.
class TFakeClipboard : public TClipboard {
 public:
  explicit TFakeClipboard(
      std::shared_ptr<TFakeClipboardContent> content = std::make_shared<TFakeClipboardContent>())
      : Content(std::move(content)) {}
  // Counts the read, runs the hook, then throws or returns the text; the hook fires even when the
  // read fails.
  std::string ReadText() override {
    ++Content->Reads;
    if (Content->OnRead) Content->OnRead();
    if (Content->Unreadable) throw setconv::Error("Cannot open clipboard");
    return Content->Text;
  }
  std::shared_ptr<TFakeClipboardContent> Content;
};

class TFakeFileChooser : public TFileChooser {
 public:
  // Records every choice the window offers, cancelled ones too, and returns the same Answer each
  // time until the test changes it.
  std::optional<TChosenFile> Choose(QWidget*, const TFileChoice& choice) override {
    Offered.push_back(choice);
    return Answer;
  }
  std::vector<TFileChoice> Offered;
  std::optional<TChosenFile> Answer;  // none: the user cancels
};

struct TShownBox {
  // Information boxes get an empty Title, since ShowInformation takes no title.
  QString Kind;  // "information" or "error"
  QString Title;
  QString Text;
};

class TFakeMessageBoxes : public TMessageBoxes {
 public:
  void ShowInformation(QWidget*, const QString& text) override {
    Show({QStringLiteral("information"), QString(), text});
  }
  void ShowError(QWidget*, const QString& title, const QString& text) override {
    Show({QStringLiteral("error"), title, text});
  }
  std::vector<TShownBox> Shown;
  // Called while the box would be on the screen.
  std::function<void(const TShownBox&)> OnShow;

 private:
  // Records the box before calling OnShow, so the hook already finds it in Shown.
  void Show(const TShownBox& box) {
    Shown.push_back(box);
    if (OnShow) OnShow(box);
  }
};

// Fakes for every service, and the TShellServices that hands them out.
struct TFakeServices {
  // Held through shared pointers, so the services handed to the window and the test's own members
  // are the same objects.
  std::shared_ptr<TFakeLayoutSwitch> Layout = std::make_shared<TFakeLayoutSwitch>();
  std::shared_ptr<TFakeFileChooser> Chooser = std::make_shared<TFakeFileChooser>();
  std::shared_ptr<TFakeMessageBoxes> Boxes = std::make_shared<TFakeMessageBoxes>();
  std::shared_ptr<TFakeClipboardContent> Clipboard = std::make_shared<TFakeClipboardContent>();
  // Shared with the factory lambda, which adds one for each clipboard it creates.
  std::shared_ptr<int> ClipboardsCreated = std::make_shared<int>(0);

  // May be called more than once; every result hands out the same fakes, and the factory keeps its
  // own copies of the counter and content pointers alive.
  TShellServices Services() const {
    TShellServices services;
    services.KeyboardLayout = Layout;
    services.CreateClipboard = [created = ClipboardsCreated, content = Clipboard] {
      ++*created;
      return std::make_unique<TFakeClipboard>(content);
    };
    services.FileChooser = Chooser;
    services.MessageBoxes = Boxes;
    return services;
  }
};
