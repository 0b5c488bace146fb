// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <csignal>
#include <string>

namespace setconv::detail {

// While it lives, a SIGINT, SIGTERM or SIGHUP that ends the process first
// removes the named file from the folder, then takes the signal's earlier
// action (the default one: the process ends by the signal, as it would have
// without us). A named temporary file would otherwise stay behind, full
// size, whenever Ctrl+C, a shutdown or a closed terminal ends a write.
// Handlers are installed only while some name is armed; a signal that the
// process ignores stays ignored. The folder descriptor must stay open, and
// the name no longer than 255 bytes, while the guard lives.
class NamedTemporaryGuard {
 public:
  NamedTemporaryGuard(int folder, const std::string& name);
  ~NamedTemporaryGuard();
  NamedTemporaryGuard(const NamedTemporaryGuard&) = delete;
  NamedTemporaryGuard& operator=(const NamedTemporaryGuard&) = delete;

 private:
  int slot_ = -1;  // -1 when every slot was taken: the name goes unguarded
};

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread while it lives,
// so that a name can be created and armed with no moment between.
class CleanupSignalsBlocked {
 public:
  CleanupSignalsBlocked();
  ~CleanupSignalsBlocked();
  CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
  CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace setconv::detail
