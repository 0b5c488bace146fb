// SPDX-License-Identifier: GPL-3.0-or-later

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>
#include <QtGlobal>

#include "application.h"
#include "frm_set.h"
#include "platform/qt/message_boxes.h"

namespace {

constexpr char kProgram[] = "pellamar";

constexpr char kUsage[] =
    "Usage: pellamar [--help | --version]\n"
    "Opens the Pellamar window: it takes an EA set copied to the clipboard\n"
    "(fields separated by ';', beginning with main_setting), shows it one\n"
    "field per line in an editor, and writes the non-blank lines to a set\n"
    "file. Every other argument is ignored.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Without a display, pellamar-convert does the same job from a file.\n";

// --help and --version are answered before Qt starts, so that they need no
// display.
std::optional<int> AnswerInformationRequest(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return EXIT_SUCCESS;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", kProgram, PELLAMAR_VERSION);
      return EXIT_SUCCESS;
    }
  }
  return std::nullopt;
}

// The one line that replaces Qt's abort when its platform cannot start.
std::string NoDisplayText(const QString& qtText) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool hasX11 = x11 != nullptr && *x11 != '\0';
  const bool hasWayland = wayland != nullptr && *wayland != '\0';
  if (!qtText.contains(QLatin1String("platform plugin"))) {
    return qtText.section(QLatin1Char('\n'), 0, 0).toStdString();
  }
  if (!hasX11 && !hasWayland) {
    return "no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set";
  }
  std::string named;
  if (hasX11) named = std::string("DISPLAY=") + x11;
  if (hasWayland) named += std::string(hasX11 ? " or " : "") + "WAYLAND_DISPLAY=" + wayland;
  return "cannot open the window on " + named +
         ": no display server answers there, or Qt lacks the platform plugin for it";
}

// Qt ends the process with abort() and a core dump when no platform plugin
// can start, which is what happens without a display. Its messages during
// start-up are held back: a fatal one becomes our one line and exit
// status 1, the others are passed on once the start succeeded.
class StartupMessages {
 public:
  StartupMessages() { previous_ = qInstallMessageHandler(&StartupMessages::Hold); }
  StartupMessages(const StartupMessages&) = delete;
  StartupMessages& operator=(const StartupMessages&) = delete;

  ~StartupMessages() {
    qInstallMessageHandler(previous_);
    if (previous_ == nullptr) return;
    for (const auto& [type, text] : held_) {
      const QMessageLogContext context;
      previous_(type, context, text);
    }
    held_.clear();
  }

 private:
  static void Hold(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
      std::fprintf(stderr, "%s: %s\n", kProgram, NoDisplayText(text).c_str());
      std::fflush(stderr);
      // Qt is half started: no destructor may run now.
      std::_Exit(EXIT_FAILURE);
    }
    held_.emplace_back(type, text);
  }

  static inline QtMessageHandler previous_ = nullptr;
  static inline std::vector<std::pair<QtMsgType, QString>> held_;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (const std::optional<int> status = AnswerInformationRequest(argc, argv)) return *status;
  auto boxes = std::make_shared<TStandardMessageBoxes>();
  std::optional<StartupMessages> startup(std::in_place);
  TGuardedApplication app(argc, argv, boxes);
  startup.reset();
  SetApplicationIdentity(PELLAMAR_VERSION);
  TShellServices services = RealShellServices();
  services.MessageBoxes = boxes;
  TfrmSet frmSet(std::move(services));
  frmSet.setWindowTitle(QStringLiteral("Pellamar"));
  frmSet.show();
  return app.exec();
}
