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

int main(int argc, char** argv) {
  using namespace host;
  HostOptions options;
  if (const std::optional<int> ended = ParseOptions(argc, argv, options)) return *ended;
  HostDocuments documents;
  if (const std::optional<int> ended = CheckDocuments(options, documents)) return *ended;
  const std::optional<LogFiles> logs = PrepareDataFolderAndLogs(options, documents);
  if (!logs) return kExitFailure;
  DeferEndSignals();

  try {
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
    std::fprintf(stderr, "qxconvert: %s\n", error.what());
    return kExitNotStarted;
  }
}
