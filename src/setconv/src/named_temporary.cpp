// SPDX-License-Identifier: GPL-3.0-or-later
#include "named_temporary.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace setconv::detail {
namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSlots = 8;
constexpr std::size_t kNameBytes = 256;

// Read by the signal handler, so plain lock-free atomics and fixed arrays:
// nothing there may allocate or take a lock.
struct Slot {
  std::atomic<int> folder{-1};
  char name[kNameBytes] = {};
};
std::array<Slot, kSlots> slots;

struct Installed {
  bool active = false;
  struct sigaction previous {};
};
std::array<Installed, kSignals.size()> installed;

std::mutex armMutex;  // arming and disarming only, never in the handler
int armedCount = 0;

void RemoveNamedTemporaries(int signalNumber) {
  const int savedErrno = errno;
  for (Slot& slot : slots) {
    const int folder = slot.folder.load(std::memory_order_acquire);
    if (folder >= 0) unlinkat(folder, slot.name, 0);
  }
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (kSignals[i] == signalNumber && installed[i].active) {
      sigaction(signalNumber, &installed[i].previous, nullptr);
    }
  }
  // Delivered as soon as this handler returns, with the earlier action.
  raise(signalNumber);
  // A handler of the program's own may return here, and the program go on.
  // cppcheck-suppress unreachableCode ; raise returns once the signal is handled
  errno = savedErrno;
}

void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = RemoveNamedTemporaries;
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : kSignals) sigaddset(&action.sa_mask, signalNumber);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction previous {};
    if (sigaction(kSignals[i], nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
      continue;
    }
    installed[i].previous = previous;
    installed[i].active = sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

void RestoreHandlers() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (!installed[i].active) continue;
    sigaction(kSignals[i], &installed[i].previous, nullptr);
    installed[i].active = false;
  }
}

sigset_t CleanupSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signalNumber : kSignals) sigaddset(&set, signalNumber);
  return set;
}

}  // namespace

NamedTemporaryGuard::NamedTemporaryGuard(int folder, const std::string& name) {
  if (name.size() >= kNameBytes) return;
  const std::lock_guard lock(armMutex);
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (slots[i].folder.load(std::memory_order_relaxed) >= 0) continue;
    std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
    slots[i].folder.store(folder, std::memory_order_release);
    slot_ = static_cast<int>(i);
    if (armedCount++ == 0) InstallHandlers();
    return;
  }
}

NamedTemporaryGuard::~NamedTemporaryGuard() {
  if (slot_ < 0) return;
  const std::lock_guard lock(armMutex);
  slots[static_cast<std::size_t>(slot_)].folder.store(-1, std::memory_order_release);
  if (--armedCount == 0) RestoreHandlers();
}

CleanupSignalsBlocked::CleanupSignalsBlocked() {
  const sigset_t set = CleanupSignals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

CleanupSignalsBlocked::~CleanupSignalsBlocked() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace setconv::detail
