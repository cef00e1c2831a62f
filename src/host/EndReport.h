#pragma once
// What a one-document run came to, said once the converter has ended: where the new document is,
// with the parts of the document that were not converted as warnings, or, when it failed, how the
// converter ended, this run's lines of the conversion log and what the SQL error log gained.

#include "host/HostCommandLine.h"
#include "host/LogFiles.h"
#include "host/RunLog.h"

namespace host {

void ReportEnd(int exitCode, double seconds, const HostDocuments& documents, const LogFiles& logs,
               const RunLog& runLog);

}  // namespace host
