// SPDX-License-Identifier: GPL-3.0-or-later

// Hostile and huge clipboard texts through the shown window, each case in a
// process of its own so that its peak memory is its own: the time of every
// step that keeps the event loop from running (the paste, the first paint,
// a scroll to the end, a key typed at the end, a resize that wraps the text
// anew, the write) and the growth of the peak resident memory, against the
// clipboard text's size.
//
// Usage: paste_stress [case...]   (every case when none is named; on the
//                                  offscreen platform unless one is set)

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include "bench_window.h"
#include "fr_speed_button.h"
#include "frm_set.h"
#include "sample_set.h"
#include "set_editor.h"

namespace {

using namespace pellamar::bench;
using Clock = std::chrono::steady_clock;

struct TCase {
  const char* name;
  std::function<std::string()> text;
};

std::string Repeated(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Sample fields up to exactly that many characters in the editor: the
// largest set of short lines it holds.
std::string AtEditorLimit(qsizetype characters) {
  std::string text = setconv::bench::MakeSetText(std::size_t(characters) - 200);
  text.resize(text.rfind(';') + 1);
  // ASCII fields without blanks or quotes: as many characters as bytes,
  // each semicolon a line break.
  const auto left = std::size_t(characters) - text.size();
  return text + "Pad=" + std::string(left - 5, 'p') + ';';
}

const std::vector<TCase>& Cases() {
  static const std::vector<TCase> cases = {
      {"limit", [] { return AtEditorLimit(TSetEditor::kMaxLength); }},
      {"limit+1", [] { return AtEditorLimit(TSetEditor::kMaxLength + 1); }},
      {"empty-fields", [] { return "main_setting" + std::string(1'000'000, ';'); }},
      {"blank-fields", [] { return "main_setting;" + Repeated(" ;", 1'000'000); }},
      {"field-4MiB", [] { return "main_setting;" + std::string(4 << 20, 'x') + ';'; }},
      {"field-4MiB-words",
       [] { return "main_setting;Comment=" + Repeated("word ", (4 << 20) / 5) + ';'; }},
      {"field-16MiB", [] { return "main_setting;" + std::string(16'777'000, 'x') + ';'; }},
      {"separators", [] { return "main_setting;" + Repeated("\u2029", 1'000'000) + ';'; }},
  };
  return cases;
}

class TPrintedBoxes : public TMessageBoxes {
 public:
  void ShowInformation(QWidget*, const QString&) override {}
  void ShowError(QWidget*, const QString&, const QString& text) override {
    std::printf("  error box: %s\n", qPrintable(text));
  }
};

long StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

class TSteps {
 public:
  explicit TSteps(std::size_t textSize) : textSize_(double(textSize)) {
    malloc_trim(0);
    start_ = StatusKiB("VmRSS");
    // Starts the peak again from the current size.
    std::ofstream("/proc/self/clear_refs") << "5";
  }

  void Run(const char* what, const std::function<void()>& work) const {
    const auto start = Clock::now();
    work();
    WaitUntilIdle();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double peak = double(StatusKiB("VmHWM") - start_) * 1024;
    std::printf("  %-12s %7.0f ms   peak growth so far %6.1f MiB, %5.1f times the text\n", what, ms,
                peak / (1 << 20), peak / textSize_);
    std::fflush(stdout);
  }

 private:
  double textSize_;
  long start_;
};

void RunCase(const TCase& stress) {
  const std::string text = stress.text();
  QTemporaryDir folder;
  auto chooser = std::make_shared<TNamedFileChooser>();
  chooser->FileName = folder.filePath(QStringLiteral("stress.set"));
  const auto window = ShowWindow(text, chooser, std::make_shared<TPrintedBoxes>());
  TfrmSet& frmSet = *window;
  TSetEditor& editor = *frmSet.reSet;

  std::printf("%s: %zu bytes\n", stress.name, text.size());
  const TSteps steps(text.size());
  steps.Run("paste", [&] { frmSet.frsbCopyFromClip->click(); });
  steps.Run("first paint", [&] { frmSet.grab(); });
  steps.Run("scroll end", [&] {
    editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum());
    frmSet.grab();
  });
  steps.Run("type at end", [&] {
    editor.moveCursor(QTextCursor::End);
    editor.moveCursor(QTextCursor::PreviousCharacter);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    QApplication::sendEvent(&editor, &press);
    frmSet.grab();
  });
  steps.Run("resize", [&] {
    frmSet.showNormal();
    frmSet.resize(frmSet.width() - 200, frmSet.height());
    frmSet.grab();
  });
  steps.Run("write", [&] { frmSet.frsbWriteSet->click(); });
  std::printf("  editor: %zu lines, %lld characters, %d blocks; file %lld bytes\n",
              editor.LineCount(), static_cast<long long>(editor.Length()),
              editor.document()->blockCount(),
              static_cast<long long>(QFileInfo(chooser->FileName).size()));
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  if (argc == 1) {
    int failed = 0;
    for (const TCase& stress : Cases()) {
      failed += QProcess::execute(QString::fromLocal8Bit(argv[0]),
                                  {QString::fromLatin1(stress.name)}) != 0;
    }
    return failed == 0 ? 0 : 1;
  }
  QApplication app(argc, argv);
  for (int i = 1; i < argc; ++i) {
    bool known = false;
    for (const TCase& stress : Cases()) {
      if (qstrcmp(stress.name, argv[i]) != 0) continue;
      RunCase(stress);
      known = true;
    }
    if (!known) {
      std::fprintf(stderr, "no case named %s\n", argv[i]);
      return 2;
    }
  }
  return 0;
}
