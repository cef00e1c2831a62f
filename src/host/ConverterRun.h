#pragma once
// The converter's run as the main application starts it: the window it posts its progress to, its
// command line, the pipes of its standard error and of its run's lines of the conversion log, the
// signals that end it, and its wait status.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "host/HostCommandLine.h"
#include "host/ProgressView.h"
#include "host/RunLog.h"
#include "host/UniqueFd.h"
#include "system/Progress.h"
#include "system/Window.h"

namespace host {

// Stop on a signal only once the converter has ended, so that the window is removed. A signal
// we were told to ignore (nohup) stays ignored, here and in the converter; SIGCHLD is taken back
// to its default, whatever we were started with, so that the converter can be waited for.
void DeferEndSignals();

// The first of those signals that came, which was passed on to the converter; 0 when none came.
int ReceivedEndSignal();

// The window the converter posts its progress to.
struct ProgressWindow {
  platform::MessageWindow window;
  const uint32_t progressMessage = platform::RegisterWindowMessage(platform::kProgressMessageName);

  // Shows the progress messages that arrived; false when nothing did.
  bool ShowReceived(ProgressView& view);
};

// A converter that started: its process, the read ends of its standard error and of its run's
// log lines, and when it started.
struct RunningConverter {
  pid_t child = 0;
  UniqueFd errors;
  UniqueFd logLines;
  std::chrono::steady_clock::time_point started;
};

// Starts the converter for the documents with the window's handle. Nothing when it could not be
// started (said on standard error); throws std::system_error when the pipe cannot be made.
std::optional<RunningConverter> StartConverter(const HostOptions& options, const HostDocuments& documents,
                                               const platform::MessageWindow& window);

// Shows the converter's progress and messages until it has ended, passes a signal on to it and
// takes its run's log lines. Its wait status; nothing when it cannot be waited for (said on
// standard error). The pipes are closed once everything in them is out.
std::optional<int> RelayProgress(RunningConverter converter, ProgressWindow& progress, ProgressView& view,
                                 RunLog& runLog);

// The exit code that a wait status stands for: the converter's own, or 128 + the signal that ended it.
int ExitCodeOf(int status);

}  // namespace host
