// SPDX-License-Identifier: GPL-3.0-or-later

#include "test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace setconv::testing {

// Provides helpers for the setconv tests: a private folder under /tmp deleted with its contents on
// destruction, whole-file binary read and write, lstat that throws, a progress object that logs
// each setting before passing it on, and a drop to nobody for a forked child. Setup failures throw
// std::runtime_error so the calling test stops.
TempFolder::TempFolder() {
  char pattern[] = "/tmp/setconv-test-XXXXXX";
  // mkdtemp fills in the XXXXXX in place and creates the folder with mode 0700, hence the chmod
  // below.
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // Children dropped to nobody must reach into it.
  chmod(path_.c_str(), 0755);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

struct stat StatOf(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + path);
  return status;
}

// The call is logged before the base checks it, so a refused setting still appears in calls.
void RecordingProgress::SetMin(std::int64_t value) {
  calls.push_back("min " + std::to_string(value));
  RangedProgress::SetMin(value);
}

void RecordingProgress::SetMax(std::int64_t value) {
  calls.push_back("max " + std::to_string(value));
  RangedProgress::SetMax(value);
}

void RecordingProgress::SetPosition(std::int64_t value) {
  calls.push_back("pos " + std::to_string(value));
  RangedProgress::SetPosition(value);
}

// Groups and gid are dropped before the uid, since once the uid is nobody the process may no
// longer change them; && stops at the first failure.
bool BecomeNobody() {
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

}  // namespace setconv::testing
