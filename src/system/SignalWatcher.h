#pragma once
// SIGINT, SIGTERM and SIGHUP taken by a thread of the process's own, so that the work files of
// the claims held (FileClaim) are removed and the end is reported before a signal ends the
// process.

#include <functional>
#include <string>

namespace platform {

// From the first call on, SIGINT, SIGTERM and SIGHUP (those the process does not ignore) are
// blocked and taken by a thread of their own: it removes the work files of the claims held, calls
// the reporter and ends the process as the signal would. Called at start-up before any other
// thread is made (threads made later inherit the block); the first claim calls it too.
void WatchTerminationSignals();
// Runs on the watching thread, with the work files gone, just before a signal ends the process.
void SetTerminationReporter(void (*reporter)(int signal));
// From the rename of a successful Commit the signals are only noted, until EndSignalHold: the
// new file is then recorded and reported before a signal takes effect.
bool TerminationSignalHeld();
// Ends the hold: 0, or the signal noted meanwhile, which the caller then acts on (EndBySignal).
int EndSignalHold();
// Ends the process as the signal does by default.
[[noreturn]] void EndBySignal(int signal);

// The files the watching thread removes before a signal ends the process.
class SignalWatcher {
 public:
  // Starts the watching (WatchTerminationSignals) and runs make, which makes a file of that name in
  // the folder open on folder and returns its descriptor (-1 with errno set when it could not).
  // From its making on, a signal removes that file (as long as the name leads to it): no signal
  // can come between. The descriptor; *slot is the file's slot, or -1 when every slot is taken.
  // The folder stays open until the slot is forgotten.
  static int MakeWatched(int folder, const std::string& name, const std::function<int()>& make, int* slot);
  // The file of the slot is no longer removed; -1 is no slot.
  static void Forget(int slot);
  // Runs rename where no signal can come between: 0, with the slot forgotten and the signals
  // held from then on (EndSignalHold), or the errno it returned.
  static int RenameHeld(int slot, const std::function<int()>& rename);
};

}  // namespace platform
