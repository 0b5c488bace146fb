// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "setconv/set_file.h"
#include "setconv/write_progress.h"

namespace setconv::testing {

// A fresh folder under /tmp, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
  // The names in the folder, sorted, so a test can see that no temporary
  // file was left behind.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
struct stat StatOf(const std::string& path);

// Lines held as strings, for WriteSetFile.
class VectorLines : public LineSource {
 public:
  VectorLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::size_t Count() const override { return lines_.size(); }
  std::string_view Line(std::size_t index) const override { return lines_[index]; }

 private:
  std::vector<std::string> lines_;
};

// Records every setting in order: "min 1", "max 3", "pos 0", ...
class RecordingProgress : public RangedProgress {
 public:
  void SetMin(std::int64_t value) override;
  void SetMax(std::int64_t value) override;
  void SetPosition(std::int64_t value) override;
  std::vector<std::string> calls;
};

// The result of a function run in a child process.
struct ChildResult {
  int exitCode = -1;   // -1 when the child died of a signal
  std::string output;  // what the child wrote to its report pipe
};

// Runs body in a forked child that reports through the string it returns;
// the child exits 0 after it. Keeps root's tests from sharing state.
template <class Body>
ChildResult RunInChild(Body body);

// The uid and gid of "nobody", for tests of refusals that root would not get.
constexpr unsigned kNobody = 65534;

// Drops to nobody in the calling (child) process; false when it cannot.
bool BecomeNobody();

template <class Body>
ChildResult RunInChild(Body body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    std::string report;
    try {
      report = body();
    } catch (const std::exception& e) {
      report = std::string("exception: ") + e.what();
    }
    const char* data = report.data();
    std::size_t left = report.size();
    while (left > 0) {
      const ssize_t n = write(pipeFds[1], data, left);
      if (n <= 0) break;
      data += n;
      left -= static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(pipeFds[1]);
  ChildResult result;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace setconv::testing

namespace setconv {
namespace {

// Names a table row by its name in the test listing instead of by its bytes.
// It lives in the anonymous namespace of the including test file, the
// namespace of the rows, so that GoogleTest finds it.
template <class Row>
requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

}  // namespace
}  // namespace setconv
