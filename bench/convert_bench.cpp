// SPDX-License-Identifier: GPL-3.0-or-later

// The whole converter process against tr on the same 16 MiB input, in one
// run: pellamar-convert < in > out beside tr ';' '\n' < in > out, best of
// several rounds each, with the converter's peak memory.
//
// With --memory, the converter's peak memory instead on inputs of GIB GiB
// (2 by default) made on the fly into a pipe, so that none is stored: one
// single field, and ordinary fields, each written with -o FILE and to
// standard output.
//
// Usage: convert_bench [ROUNDS] | convert_bench --memory [GIB]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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

// Feeds head, then size bytes of repeated piece, then tail into the
// converter's standard input; its peak memory in KiB, or -1 if it failed.
long PeakThroughPipe(const std::vector<const char*>& argv, const std::string& head,
                     const std::string& piece, std::uint64_t size, const std::string& tail) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()),
                  environ) != 0) {
    return -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[0]);
  const auto send = [fd = pipeFds[1]](const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
    }
    return true;
  };
  bool open = send(head);
  for (std::uint64_t sent = 0; open && sent < size; sent += piece.size()) open = send(piece);
  open = open && send(tail);
  close(pipeFds[1]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return open && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

int MeasureMemory(std::uint64_t gib) {
  const std::string folder = "/tmp/convert-bench-" + std::to_string(getpid());
  if (mkdir(folder.c_str(), 0700) != 0) return 1;
  const std::string file = folder + "/out.set";
  std::string fields;
  for (int i = 0; fields.size() < (std::size_t{1} << 20); ++i) {
    fields += "Name" + std::to_string(i % 100000) + "=value;";
  }
  const std::string oneField(std::size_t{1} << 20, 'x');
  const struct {
    const char* what;
    const std::string& piece;
  } inputs[] = {{"one field", oneField}, {"ordinary fields", fields}};
  const std::vector<const char*> toFile = {PELLAMAR_CONVERT, "-o", file.c_str(), nullptr};
  const std::vector<const char*> toOutput = {PELLAMAR_CONVERT, nullptr};
  int failed = 0;
  std::printf("converter peak memory, %llu GiB through a pipe (goal under 64 MiB)\n",
              static_cast<unsigned long long>(gib));
  for (const auto& input : inputs) {
    for (const auto* argv : {&toFile, &toOutput}) {
      const auto start = std::chrono::steady_clock::now();
      const long peak = PeakThroughPipe(*argv, "main_setting;", input.piece, gib << 30, ";");
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      unlink(file.c_str());
      if (peak < 0) ++failed;
      std::printf("  %-16s %-16s %6.1f MiB  (%.1f s)\n", input.what,
                  argv == &toFile ? "-o FILE" : "standard output", peak / 1024.0, seconds);
    }
  }
  rmdir(folder.c_str());
  return failed == 0 ? 0 : 1;
}

int main(int argc, char* argv[]) {
  if (argc > 1 && std::string(argv[1]) == "--memory") {
    return MeasureMemory(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2);
  }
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
