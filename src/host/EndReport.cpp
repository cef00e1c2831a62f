#include "host/EndReport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "archive/ValueHelpers.h"
#include "host/FileMark.h"
#include "host/VisibleText.h"
#include "system/ConverterInterface.h"
#include "system/Text.h"
#include "system/Time.h"

namespace host {
namespace {

// Each line of a log's bytes, without its line feed.
template <typename Visit>
void ForEachLine(const std::string& bytes, Visit visit) {
  size_t begin = 0;
  while (begin < bytes.size()) {
    size_t end = bytes.find('\n', begin);
    if (end == std::string::npos) end = bytes.size();
    visit(bytes.substr(begin, end - begin));
    begin = end + 1;
  }
}

// A log's 8-bit line in UTF-8, without the blanks and the carriage return that end it, escaped.
std::string ShownLogLine(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return Visible(platform::Utf16ToUtf8(platform::AnsiToUtf16(line)));
}

// The logs' lines, indented on standard error; blank lines (the SQL error log's sections begin
// with one) are left out.
void ShowLogLines(const std::string& heading, const std::string& bytes) {
  bool headed = false;
  ForEachLine(bytes, [&](const std::string& line) {
    const std::string shown = ShownLogLine(line);
    if (shown.empty()) return;
    if (!headed) std::fprintf(stderr, "qxconvert: %s\n", heading.c_str());
    headed = true;
    std::fprintf(stderr, "  %s\n", shown.c_str());
  });
}

// How many blanks come before a conversion log line's message. Each line is "<date> <time>
// <message>", the date and time in the user's pictures, which may hold blanks of their own. The
// values of the pictures' fields (numbers, month names, AM and PM) hold none, so the date and
// time of now hold as many blanks as those of any line.
size_t BlanksBeforeMessage() {
  const std::u16string dateAndTime = FormatFileTimeText(platform::TimeToFileTime(platform::CurrentTime()));
  return static_cast<size_t>(std::count(dateAndTime.begin(), dateAndTime.end(), u' ')) + 1;
}

// The run's lines "<date> <time> Not converted: <what>: <reason>" of the conversion log, as
// warnings: only those whose message begins so, never another line whose path happens to hold
// "Not converted: ".
void ShowNotConverted(const std::string& runLog) {
  const std::string mark = Narrow(platform::kNotConverted);
  const size_t blanks = BlanksBeforeMessage();
  ForEachLine(runLog, [&](std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    size_t message = 0;
    for (size_t blank = 0; blank < blanks && message != std::string::npos; ++blank) {
      message = line.find(' ', message);
      if (message != std::string::npos) ++message;
    }
    if (message == std::string::npos || line.compare(message, mark.size(), mark) != 0 ||
        line.find(": ", message + mark.size()) == std::string::npos)
      return;
    std::fprintf(stderr, "qxconvert: warning: %s\n", ShownLogLine(line.substr(message)).c_str());
  });
}

// How the converter ended, when it failed; the lines of the logs follow.
void ExplainFailure(int exitCode) {
  if (exitCode > 128) {
    std::fprintf(stderr, "qxconvert: the converter was ended by signal %d (%s)\n", exitCode - 128,
                 strsignal(exitCode - 128));
  } else {
    std::fprintf(stderr, "qxconvert: the conversion failed (exit code %d)\n", exitCode);
  }
}

}  // namespace

void ReportEnd(int exitCode, double seconds, const HostDocuments& documents, const LogFiles& logs,
               const RunLog& runLog) {
  if (exitCode == 0) {
    std::printf("qxconvert: new document %s (converted in %.3f s)\n", Visible(documents.destination).c_str(), seconds);
    std::fflush(stdout);
  } else {
    ExplainFailure(exitCode);
  }
  // Only the last of very many lines are kept here; the log has them all.
  if (runLog.cut)
    std::fprintf(stderr, "qxconvert: the first lines of this run are left out here; %s holds them all\n",
                 Visible(logs.logPath).c_str());
  if (exitCode == 0) {
    ShowNotConverted(runLog.bytes);
  } else {
    ShowLogLines("this run's lines of the conversion log " + Visible(logs.logPath) + ":", runLog.bytes);
    ShowLogLines("the SQL error log " + Visible(logs.sqlLogPath) + ":", AddedSince(logs.sqlLogPath, logs.sqlLogMark));
  }
}

}  // namespace host
