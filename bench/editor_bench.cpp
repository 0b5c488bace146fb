// SPDX-License-Identifier: GPL-3.0-or-later

// The window's two commands on the largest set the editor holds, against
// what Qt itself needs for the same work, measured in the same run:
//   paste: the paste command into the shown editor, against the editor's own
//          setPlainText of the text the paste ends with;
//   write: the write command from the editor to a new file, against a loop
//          over the document's blocks that writes their UTF-8 bytes.
// Each is timed until the event loop is idle again, median of the runs.
//
// Usage: editor_bench [runs]   (on the offscreen platform unless one is set)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBlock>

#include "bench_window.h"
#include "fr_speed_button.h"
#include "frm_set.h"
#include "sample_set.h"
#include "set_document.h"
#include "set_editor.h"
#include "setconv/set_text.h"

namespace {

using namespace pellamar::bench;
using Clock = std::chrono::steady_clock;

// The largest sample set that fits the editor: a set of 16 MiB is, line
// breaks and all, a few characters over its 16,777,215.
const std::size_t kSetBytes = TSetEditor::kMaxLength - 64;

class TQuietBoxes : public TMessageBoxes {
 public:
  void ShowInformation(QWidget*, const QString&) override {}
  void ShowError(QWidget*, const QString&, const QString& text) override {
    std::fprintf(stderr, "error: %s\n", qPrintable(text));
    std::exit(1);
  }
};

// Milliseconds from the call to an idle event loop.
double TimeMs(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  WaitUntilIdle();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// What Qt needs to write a document's lines: each block's text in UTF-8
// and CR LF, through stdio, closed.
void WriteBlocks(const QTextDocument& document, const QString& fileName) {
  FILE* file = std::fopen(QFile::encodeName(fileName).constData(), "wb");
  if (file == nullptr) std::exit(1);
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QByteArray bytes = block.text().toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), file);
    std::fwrite("\r\n", 1, 2, file);
  }
  if (std::fclose(file) != 0) std::exit(1);
}

void Report(const char* what, double ours, double qt, double goal) {
  const double ratio = ours / qt;
  std::printf("%-6s %8.0f ms   Qt alone %8.0f ms   ratio %.2f (goal at most %.1f: %s)\n", what,
              ours, qt, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

  const std::string text = setconv::bench::MakeSetText(kSetBytes);
  const QString editorText =
      QString::fromStdString(std::string(TSetText(setconv::ParseSetText(text)).Utf8()));
  QTemporaryDir folder;
  auto chooser = std::make_shared<TNamedFileChooser>();
  chooser->FileName = folder.filePath(QStringLiteral("bench.set"));
  const auto window = ShowWindow(text, chooser, std::make_shared<TQuietBoxes>());
  TfrmSet& frmSet = *window;
  TSetEditor& editor = *frmSet.reSet;

  std::vector<double> paste, setPlainText, write, writeBlocks;
  for (int run = 0; run < runs; ++run) {
    editor.clear();
    WaitUntilIdle();
    setPlainText.push_back(TimeMs([&] { editor.setPlainText(editorText); }));
    editor.clear();
    WaitUntilIdle();
    paste.push_back(TimeMs([&] { frmSet.frsbCopyFromClip->click(); }));

    QFile::remove(chooser->FileName);
    write.push_back(TimeMs([&] { frmSet.frsbWriteSet->click(); }));
    const qint64 written = QFileInfo(chooser->FileName).size();
    const QString plain = folder.filePath(QStringLiteral("blocks.set"));
    QFile::remove(plain);
    writeBlocks.push_back(TimeMs([&] { WriteBlocks(*editor.document(), plain); }));
    if (run == 0) {
      std::printf("set: %zu bytes, %zu editor lines, %lld characters; file: %lld bytes\n",
                  text.size(), editor.LineCount(), static_cast<long long>(editor.Length()),
                  static_cast<long long>(written));
    }
  }
  std::printf("median of %d runs on the %s platform\n", runs,
              qPrintable(QGuiApplication::platformName()));
  Report("paste", Median(paste), Median(setPlainText), 1.3);
  Report("write", Median(write), Median(writeBlocks), 2.0);
  return 0;
}
