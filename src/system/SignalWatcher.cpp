#include "system/SignalWatcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace platform {
namespace {

// SIGINT, SIGTERM and SIGHUP are blocked in every thread and taken by a watching thread of their
// own with sigwait. It runs no signal handler, so it may remove the work files, let the reporter
// write its log line and only then end the process as the signal would. The mutex keeps it from
// seeing a slot half-changed or the rename half-done.

constexpr int kSlots = 8;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct Slot {
  bool used = false;
  int folder = -1;
  std::string name;
  dev_t device = 0;  // the file made: its name may lead to another one by the time a signal comes
  ino_t inode = 0;
};
std::mutex g_mutex;
Slot g_slots[kSlots];
bool g_watching = false;
sigset_t g_watched;      // the signals the watching thread takes
bool g_holding = false;  // from the rename of a commit until the driver ends the hold
int g_held = 0;          // the signal that came while held
std::atomic<int> g_heldNow{0};
void (*g_reporter)(int) = nullptr;

// Whether the name of the slot still leads to the file made: another claim's file under that name
// is left alone.
bool StillMade(const Slot& slot) {
  struct stat now {};
  return ::fstatat(slot.folder, slot.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == slot.device &&
         now.st_ino == slot.inode;
}

void OnSignal(int signal) {
  std::unique_lock lock(g_mutex);
  if (g_holding) {
    if (g_held == 0) g_held = signal;
    g_heldNow = g_held;
    return;
  }
  for (const Slot& slot : g_slots) {
    if (slot.used && StillMade(slot)) ::unlinkat(slot.folder, slot.name.c_str(), 0);
  }
  if (g_reporter != nullptr) g_reporter(signal);
  EndBySignal(signal);
}

void StartWatching() {
  if (g_watching) return;
  g_watching = true;
  sigset_t watched;
  sigemptyset(&watched);
  for (const int signal : kSignals) {
    struct sigaction current {};
    // A signal the process was told to ignore (nohup) stays ignored.
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&watched, signal);
  }
  g_watched = watched;
  ::pthread_sigmask(SIG_BLOCK, &watched, nullptr);
  // A child made by fork has no watching thread: the signals reach it as before, until its first
  // claim starts one.
  static const bool forkHandled = [] {
    ::pthread_atfork([] { g_mutex.lock(); }, [] { g_mutex.unlock(); },
                     [] {
                       g_mutex.unlock();
                       ::pthread_sigmask(SIG_UNBLOCK, &g_watched, nullptr);
                       g_watching = false;
                       g_holding = false;
                       g_held = 0;
                       g_heldNow = 0;
                     });
    return true;
  }();
  (void)forkHandled;
  std::thread([watched] {
    for (;;) {
      int signal = 0;
      if (::sigwait(&watched, &signal) == 0) OnSignal(signal);
    }
  }).detach();
}

}  // namespace

void WatchTerminationSignals() {
  const std::lock_guard lock(g_mutex);
  StartWatching();
}

void SetTerminationReporter(void (*reporter)(int signal)) {
  const std::lock_guard lock(g_mutex);
  g_reporter = reporter;
}

bool TerminationSignalHeld() { return g_heldNow != 0; }

int EndSignalHold() {
  const std::lock_guard lock(g_mutex);
  // The process ends on a held signal: later ones have nothing more to do.
  if (g_held == 0) g_holding = false;
  return g_held;
}

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

int SignalWatcher::MakeWatched(int folder, const std::string& name, const std::function<int()>& make, int* slot) {
  *slot = -1;
  WatchTerminationSignals();
  // A signal that comes while the file is made waits here until it is watched, and then removes it.
  const std::lock_guard lock(g_mutex);
  const int fd = make();
  struct stat made {};
  if (fd < 0 || ::fstat(fd, &made) != 0) return fd;
  for (int i = 0; i < kSlots; ++i) {
    if (g_slots[i].used) continue;
    g_slots[i] = {true, folder, name, made.st_dev, made.st_ino};
    *slot = i;
    break;
  }
  return fd;
}

void SignalWatcher::Forget(int slot) {
  if (slot < 0) return;
  const std::lock_guard lock(g_mutex);
  g_slots[slot].used = false;
}

int SignalWatcher::RenameHeld(int slot, const std::function<int()>& rename) {
  // The watching thread must not remove a name that is the destination's now; from the rename
  // on, a signal waits until the driver has recorded the new file (EndSignalHold).
  const std::lock_guard lock(g_mutex);
  const int error = rename();
  if (error != 0) return error;
  g_holding = true;
  if (slot >= 0) g_slots[slot].used = false;
  return 0;
}

}  // namespace platform
