// The whole converter process against tr on the same 16 MiB input, in one
// run: pellamar-convert < in > out beside tr ';' '\n' < in > out, best of
// several rounds each, with the converter's peak memory.
//
// Usage: convert_bench [ROUNDS]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "sample_set.h"

extern char** environ;

namespace {

struct Run {
  double seconds = 0;
  long peakKiB = 0;
};

// Runs argv with standard input from in and standard output to out.
Run RunProcess(const std::vector<const char*>& argv, const std::string& in,
               const std::string& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()),
                  environ) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    std::exit(1);
  }
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

void WriteInput(const std::string& path) {
  const std::string text = setconv::bench::MakeSetText(setconv::bench::kLargeSet);
  std::ofstream(path, std::ios::binary)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

int main(int argc, char* argv[]) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  const std::string folder = "/tmp/convert-bench-" + std::to_string(getpid());
  const std::string in = folder + "/in.txt", out = folder + "/out";
  if (mkdir(folder.c_str(), 0700) != 0) return 1;
  // The text is made in a child of its own: a spawned process's peak
  // memory counts this process's peak before its exec.
  const pid_t maker = fork();
  if (maker == 0) {
    WriteInput(in);
    _exit(0);
  }
  waitpid(maker, nullptr, 0);
  struct stat input {};
  stat(in.c_str(), &input);
  const double inputBytes = static_cast<double>(input.st_size);

  const std::vector<const char*> tr = {"/usr/bin/tr", ";", "\n", nullptr};
  const std::vector<const char*> convert = {PELLAMAR_CONVERT, nullptr};
  Run bestTr{1e9, 0}, bestConvert{1e9, 0};
  for (int round = 0; round < rounds; ++round) {
    const Run a = RunProcess(tr, in, out), b = RunProcess(convert, in, out);
    bestTr.seconds = std::min(bestTr.seconds, a.seconds);
    bestConvert.seconds = std::min(bestConvert.seconds, b.seconds);
    bestConvert.peakKiB = std::max(bestConvert.peakKiB, b.peakKiB);
  }
  unlink(in.c_str());
  unlink(out.c_str());
  rmdir(folder.c_str());

  const double ratio = bestConvert.seconds / bestTr.seconds;
  const double memory = bestConvert.peakKiB * 1024.0 / inputBytes;
  std::printf("input                  %.1f MiB, best of %d rounds\n", inputBytes / 1048576.0,
              rounds);
  std::printf("tr ';' '\\n'            %.1f ms\n", bestTr.seconds * 1e3);
  std::printf("pellamar-convert       %.1f ms  (%.2f x tr; goal at most 1.5)\n",
              bestConvert.seconds * 1e3, ratio);
  std::printf("converter peak memory  %.1f MiB  (%.2f x input; goal under 4)\n",
              bestConvert.peakKiB / 1024.0, memory);
  return 0;
}
