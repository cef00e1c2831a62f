#pragma once
// The logs a run shows from, prepared before the converter starts: the conversion log in the data
// folder (this run's lines of it come from the converter) and the SQL error log beside the
// destination, with where it ended before the run.

#include <optional>
#include <string>

#include "host/FileMark.h"
#include "host/HostCommandLine.h"

namespace host {

struct LogFiles {
  std::string logPath;
  std::string sqlLogPath;  // empty with --window
  FileMark sqlLogMark;
};

// Makes the data folder when it is missing (said on standard output), sets the user's code page,
// in which the logs are written, and marks the SQL error log. Nothing when the data folder cannot
// be made (said on standard error): no conversion could be catalogued there.
std::optional<LogFiles> PrepareDataFolderAndLogs(const HostOptions& options, const HostDocuments& documents);

}  // namespace host
