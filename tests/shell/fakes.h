#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "shell_services.h"

class TFakeLayoutSwitch : public TKeyboardLayoutSwitch {
 public:
  void SwitchToRussian() override {
    ++Calls;
    if (OnSwitch) OnSwitch();
  }
  int Calls = 0;
  std::function<void()> OnSwitch;
};

class TFakeClipboard : public TClipboard {
 public:
  std::string ReadText() override { return Text; }
  std::string Text;
};

class TFakeFileChooser : public TFileChooser {
 public:
  std::optional<TChosenFile> Choose(QWidget*,
                                    const TFileChoice& choice) override {
    Offered.push_back(choice);
    return Answer;
  }
  std::vector<TFileChoice> Offered;
  std::optional<TChosenFile> Answer;
};

struct TShownBox {
  QString Kind;  // "information" or "error"
  QString Title;
  QString Text;
};

class TFakeMessageBoxes : public TMessageBoxes {
 public:
  void ShowInformation(QWidget*, const QString& text) override {
    Shown.push_back({QStringLiteral("information"), QString(), text});
  }
  void ShowError(QWidget*, const QString& title, const QString& text) override {
    Shown.push_back({QStringLiteral("error"), title, text});
  }
  std::vector<TShownBox> Shown;
};

// Fakes for every service, and the TShellServices that hands them out.
struct TFakeServices {
  std::shared_ptr<TFakeLayoutSwitch> Layout =
      std::make_shared<TFakeLayoutSwitch>();
  std::shared_ptr<TFakeFileChooser> Chooser =
      std::make_shared<TFakeFileChooser>();
  std::shared_ptr<TFakeMessageBoxes> Boxes =
      std::make_shared<TFakeMessageBoxes>();
  std::shared_ptr<int> ClipboardsCreated = std::make_shared<int>(0);

  TShellServices Services() const {
    TShellServices services;
    services.KeyboardLayout = Layout;
    services.CreateClipboard = [created = ClipboardsCreated] {
      ++*created;
      return std::make_unique<TFakeClipboard>();
    };
    services.FileChooser = Chooser;
    services.MessageBoxes = Boxes;
    return services;
  }
};
