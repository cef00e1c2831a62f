// qxconvert: runs the converter the way the main application does. It prepares the data folder as
// the main application's installation does, opens a window for the progress messages, starts
// ConvertQxwToQZ3 with the source, the destination, the window handle and the secured flag (or,
// with --window, without a document: the converter's own window), shows the progress, and exits
// with the converter's exit code. After a conversion it says where the new document is and how
// long it took, with the parts of the document that were not converted, or, when it failed, the
// lines this run's converter added to the conversion log and what the SQL error log gained.
// Names and the converter's lines come from outside: they are shown escaped, never sent to the
// terminal as they are.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

#include "host/ConverterRun.h"
#include "host/EndReport.h"
#include "host/HostCommandLine.h"
#include "host/HostExitCodes.h"
#include "host/LogFiles.h"
#include "host/ProgressView.h"
#include "host/RunLog.h"
#include "host/RunWindowsFolder.h"
#include "host/VisibleText.h"
#include "system/SignalWatcher.h"

namespace {

// The run up to its exit code.
int Run(int argc, char** argv) {
  using namespace host;
  HostOptions options;
  if (const std::optional<int> ended = ParseOptions(argc, argv, options)) return *ended;
  HostDocuments documents;
  if (const std::optional<int> ended = CheckDocuments(options, documents)) return *ended;
  const std::optional<LogFiles> logs = PrepareDataFolderAndLogs(options, documents);
  if (!logs) return kExitFailure;
  DeferEndSignals();

  try {
    const RunWindowsFolder windowsFolder;
    ProgressWindow progress;
    std::optional<RunningConverter> converter = StartConverter(options, documents, progress.window);
    if (!converter) return kExitNotStarted;
    const auto started = converter->started;
    ProgressView view(isatty(STDOUT_FILENO) != 0, !options.interactive);
    RunLog runLog;
    const std::optional<int> status = RelayProgress(std::move(*converter), progress, view, runLog);
    if (!status) return kExitNotStarted;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;

    const int exitCode = ExitCodeOf(*status);
    view.Finish(exitCode == 0);
    if (!options.interactive) ReportEnd(exitCode, took.count(), documents, *logs, runLog);
    return exitCode;
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "qxconvert: %s\n", Visible(error.what()).c_str());
    return kExitNotStarted;
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const int exitCode = Run(argc, argv);
    // The window is gone by now. A shell that runs qxconvert in a loop ends the loop on Ctrl-C
    // only when its child was ended by the signal: qxconvert ends so when the converter did.
    if (const int signal = host::ReceivedEndSignal(); signal != 0 && exitCode == 128 + signal) {
      std::fflush(nullptr);
      platform::EndBySignal(signal);
    }
    return exitCode;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qxconvert: %s\n", host::Visible(error.what()).c_str());
    return host::kExitFailure;
  }
}
