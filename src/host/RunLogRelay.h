#pragma once
// The run's lines of the logs: the data folder the converter writes its conversion log into, the
// lines its converter hands over as it adds them to that log, and what the run came to, with the
// parts of the document that were not converted as warnings, or, when it failed, this run's lines
// of the conversion log and what the SQL error log gained.

#include <sys/types.h>

#include <optional>
#include <string>

#include "host/HostCommandLine.h"
#include "host/UniqueFd.h"

namespace host {

// The lines the converter adds to the conversion log, handed over while it runs: this run's lines
// only, whatever other conversions write into the same log meanwhile.
struct RunLog {
  UniqueFd lines;     // the read end; none with --window
  std::string bytes;  // the last of them, whole lines
  bool cut = false;   // whether earlier ones were let go

  // Takes what arrived; false when nothing did.
  bool Take();
};

// Where the SQL error log ended before the run, so that only what the run added is shown. Only the
// conversion that holds the destination writes it.
struct FileMark {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
};

// The logs a run shows from: the conversion log (this run's lines come from its converter) and
// the SQL error log with where it ended before the run.
struct Logs {
  std::string logPath;
  std::string sqlLogPath;
  FileMark sqlLogMark;
};

// The data folder made, the code page set and the SQL error log marked, before the converter
// starts; nothing when the data folder cannot be made (said on standard error).
std::optional<Logs> PrepareDataFolderAndLogs(const HostOptions& options, const HostDocuments& documents);

// What the run came to: where the new document is and what it left out, or why it failed.
void ReportEnd(int exitCode, double seconds, const HostDocuments& documents, const Logs& logs, const RunLog& runLog);

}  // namespace host
