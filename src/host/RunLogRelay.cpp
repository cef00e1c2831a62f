#include "host/RunLogRelay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "archive/ValueHelpers.h"
#include "host/VisibleText.h"
#include "system/ConverterInterface.h"
#include "system/KnownFolders.h"
#include "system/Paths.h"
#include "system/RegionalSettings.h"
#include "system/Text.h"
#include "system/Time.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// The converter writes its catalogue and conversion log into the data folder but never creates
// it; the main application's installation does. Without them no conversion can succeed: a folder
// that cannot be made ends the run before anything is written. False then (said on standard error).
bool PrepareDataFolder() {
  const std::u16string folder = platform::DataFolder();
  if (platform::IsFolder(folder)) return true;
  const std::string shown = platform::NativePath(folder);
  std::error_code error;
  fs::create_directories(shown, error);
  if (!error && !platform::IsFolder(folder)) error = std::make_error_code(std::errc::not_a_directory);
  if (error) {
    std::fprintf(stderr, "qxconvert: cannot create the data folder %s: %s; nothing was converted\n",
                 Visible(shown).c_str(), error.message().c_str());
    return false;
  }
  std::printf("qxconvert: created the data folder %s\n", Visible(shown).c_str());
  std::fflush(stdout);
  return true;
}

FileMark MarkOf(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  return {true, status.st_dev, status.st_ino, status.st_size};
}

// The bytes a regular file gained since the mark (all of it when it is another file or shorter
// now), never through a symbolic link; at most the last kMostShown of them.
std::string AddedSince(const std::string& path, const FileMark& mark) {
  constexpr off_t kMostShown = 64 * 1024;
  const UniqueFd file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  const int fd = file.Get();
  if (fd < 0) return {};
  std::string bytes;
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    const bool grown =
        mark.exists && mark.device == status.st_dev && mark.inode == status.st_ino && mark.size <= status.st_size;
    const off_t from = std::max(grown ? mark.size : 0, status.st_size - kMostShown);
    bytes.resize(static_cast<size_t>(status.st_size - from));
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = pread(fd, bytes.data() + got, bytes.size() - got, from + static_cast<off_t>(got));
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
  }
  return bytes;
}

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

// The blanks before a conversion log line's message. The converter writes "<date> <time>
// <message>" in the user's short-date and time pictures, which may hold blanks and ": " of their
// own; the texts of the pictures' fields (numbers, month names, AM and PM) hold none, so the date
// and time of any moment have as many as every line's.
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

bool RunLog::Take() {
  if (lines.Get() < 0) return false;
  bool got = false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(lines.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    got = true;
  }
  // A flood of lines keeps the last ones, as the tail of a log would.
  constexpr size_t kMostKept = 64 * 1024;
  if (bytes.size() > 2 * kMostKept) {
    const size_t lineEnd = bytes.find('\n', bytes.size() - kMostKept);
    bytes.erase(0, lineEnd == std::string::npos ? bytes.size() - kMostKept : lineEnd + 1);
    cut = true;
  }
  return got;
}

// The data folder made, the code page set and the SQL error log marked, before the converter
// starts.
std::optional<Logs> PrepareDataFolderAndLogs(const HostOptions& options, const HostDocuments& documents) {
  if (!PrepareDataFolder()) return std::nullopt;
  // The logs are 8-bit text in the user's code page.
  platform::ApplyRegionalCodePage();
  Logs logs;
  logs.logPath = platform::NativePath(platform::DataFolder() + std::u16string(platform::kConversionLogName));
  logs.sqlLogPath = options.interactive ? "" : documents.destination + ".log";
  logs.sqlLogMark = MarkOf(logs.sqlLogPath);
  return logs;
}

// What the run came to: where the new document is and what it left out, or why it failed.
void ReportEnd(int exitCode, double seconds, const HostDocuments& documents, const Logs& logs, const RunLog& runLog) {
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
