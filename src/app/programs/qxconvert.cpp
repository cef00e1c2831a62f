// qxconvert: runs the converter the way the main application does. It prepares the data folder as
// the main application's installation does, opens a window for the progress messages, starts
// ConvertQxwToQZ3 with the source, the destination, the window handle and the secured flag (or,
// with --window, without a document: the converter's own window), shows the progress, and exits
// with the converter's exit code. After a conversion it says where the new document is and how
// long it took, with the parts of the document that were not converted, or, when it failed, the
// lines this run's converter added to the conversion log and what the SQL error log gained.
// Names and the converter's lines come from outside: they are shown escaped, never sent to the
// terminal as they are.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "system/ConverterInterface.h"
#include "system/KnownFolders.h"
#include "system/Paths.h"
#include "system/Progress.h"
#include "system/RegionalSettings.h"
#include "system/Text.h"
#include "system/Window.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kConversionFailed = 1;
constexpr int kUsageError = 2;
constexpr int kStartError = 127;

// The descriptor the converter writes the lines of its conversion log to.
constexpr int kRunLogDescriptor = 3;

volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_resized = 0;

void RememberSignal(int number) { g_signal = number; }
void RememberResize(int) { g_resized = 1; }

// Every line fits a terminal of 80 columns.
constexpr const char* kUsage =
    "usage: qxconvert [--secured] [--] SOURCE.qxw [DESTINATION.qx3]\n"
    "       qxconvert --window [--secured]\n"
    "       qxconvert -h | --help\n"
    "Converts an old document into a new one (DESTINATION defaults to SOURCE with\n"
    ".qx3), or opens the converter's window.\n"
    "  --secured   write secured new documents\n"
    "  --window    open the converter's window instead of converting one document\n"
    "  -h, --help  show this text\n"
    "  --          end of the options: the arguments after it are documents, even\n"
    "              when they begin with -\n";

std::string Narrow(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

// The length of the UTF-8 sequence that text begins with, 0 when it begins with none, and the
// character it codes.
size_t Utf8Sequence(std::string_view text, char32_t& character) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    character = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    character = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  }
  if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 1; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    character = character << 6 | (byte(i) & 0x3F);
  }
  return length;
}

// Text from outside (a name, a line of the converter or of a log) as it is printed: control
// characters, C1 controls included, bytes that are no UTF-8 and the backslash itself in the C
// escapes that `ls -b` uses (ESC as \033), so that such text cannot drive the terminal.
std::string Visible(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  const auto octal = [&](unsigned char c) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(c));
    shown += escape;
  };
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      constexpr std::string_view kNamed = "\a\b\t\n\v\f\r";
      constexpr std::string_view kLetters = "abtnvfr";
      if (c == '\\')
        shown += "\\\\";
      else if (const size_t named = kNamed.find(static_cast<char>(c)); named != std::string_view::npos)
        shown += std::string("\\") + kLetters[named];
      else if (c < 0x20 || c == 0x7F)
        octal(c);
      else
        shown += static_cast<char>(c);
      ++i;
      continue;
    }
    char32_t character = 0;
    const size_t length = Utf8Sequence(text.substr(i), character);
    if (length == 0 || (character >= 0x80 && character <= 0x9F)) {
      for (size_t k = 0; k < std::max<size_t>(length, 1); ++k) octal(static_cast<unsigned char>(text[i + k]));
    } else {
      shown.append(text.substr(i, length));
    }
    i += std::max<size_t>(length, 1);
  }
  return shown;
}

// Closes the descriptor it holds when it goes.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : m_fd(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.m_fd, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return m_fd; }
  void Reset(int fd = -1) {
    if (m_fd >= 0) close(m_fd);
    m_fd = fd;
  }

 private:
  int m_fd;
};

int Usage(const std::string& complaint) {
  std::fprintf(stderr, "qxconvert: %s\n%s", Visible(complaint).c_str(), kUsage);
  return kUsageError;
}

// The absolute path without "." and ".." parts, so that the converter, its catalogue and its
// messages see one spelling of each file. Symbolic links are left as they are.
std::string CleanPath(const std::string& path) { return fs::absolute(path).lexically_normal().string(); }

// The destination beside the source: the old extension, in any case, replaced by ".qx3".
std::string DefaultDestination(const std::string& source) {
  const size_t n = source.size();
  if (n > 4 && strcasecmp(source.c_str() + n - 4, ".qxw") == 0) return source.substr(0, n - 4) + ".qx3";
  return source + ".qx3";
}

// Why the destination must be left as it is, or empty. Only a new document (an SQLite database)
// or an empty file is written over: any other regular file, or a link to one, may be an old
// document or the user's work. What is no regular file is left to the converter, which refuses
// it; such a file is never opened here (a FIFO would block).
std::string DestinationRefusal(const std::string& path) {
  // An SQLite database's first 16 bytes, the terminating zero included.
  constexpr char kHeader[] = "SQLite format 3";
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  // It may have been replaced since: the open does not block, and what it opened is checked.
  const UniqueFd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  const int fd = file.Get();
  if (fd < 0) return std::strerror(errno);
  char head[sizeof kHeader];
  size_t got = 0;
  int error = 0;
  bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  while (regular && got < sizeof head) {
    const ssize_t n = read(fd, head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (!regular) return {};
  if (error != 0) return std::strerror(error);
  if (got == 0 || (got == sizeof head && std::memcmp(head, kHeader, sizeof head) == 0)) return {};
  return "not a QX3 document";
}

// The columns of the terminal on standard output: its window size, else $COLUMNS, else 80.
int TerminalColumns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  const char* text = std::getenv("COLUMNS");
  char* end = nullptr;
  const long columns = text != nullptr ? std::strtol(text, &end, 10) : 0;
  if (text != nullptr && end != text && *end == '\0' && columns > 0 && columns <= 100000)
    return static_cast<int>(columns);
  return 80;
}

// The converter beside this program, unless QX_CONVERTER names another.
std::string ConverterPath() {
  if (const char* path = std::getenv("QX_CONVERTER"); path != nullptr && *path != '\0') return path;
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return (error ? fs::path("ConvertQxwToQZ3") : self.parent_path() / "ConvertQxwToQZ3").string();
}

// Draws the progress: a bar on a terminal, lines otherwise. The bar is redrawn only when what it
// shows changes (the converter posts the same value many times when it halved a large total) and
// follows the terminal's width; a line is printed at most once per whole percent. The bar is full
// only for a conversion that succeeded, and is not drawn again once the converter said that the
// conversion failed.
class ProgressView {
 public:
  // deferEnd: the bar is filled only once the conversion is known to have succeeded (Finish), so
  // that a failed one leaves it where it stopped.
  ProgressView(bool terminal, bool deferEnd) : m_terminal(terminal), m_deferEnd(deferEnd) {}

  void Show(const platform::PostedMessage& message) {
    switch (message.wParam) {
      case platform::kProgressMessageStart:
        if (m_terminal) EndLine();
        m_total = message.lParam;
        m_done = 0;
        m_shown = -1;
        m_printed = 0;
        m_barActive = m_terminal;
        if (m_terminal)
          DrawBar(0);
        else
          std::printf("progress start %lld\n", static_cast<long long>(message.lParam));
        break;
      case platform::kProgressMessageStep:
        if (message.lParam == m_done) break;
        m_done = message.lParam;
        if (m_terminal) {
          DrawBar(Percent());
        } else if (const long long whole = WholePercent(); whole != m_printed) {
          m_printed = whole;
          std::printf("progress %lld/%lld\n", static_cast<long long>(m_done), static_cast<long long>(m_total));
        }
        break;
      case platform::kProgressMessageEnd:
        if (!m_terminal)
          std::puts("progress end");
        else if (!m_deferEnd)
          Finish(true);
        break;
      default: break;
    }
    std::fflush(stdout);
  }

  // The terminal changed its size: the bar is drawn again to its new width.
  void Resized() {
    if (m_barActive && m_shown >= 0) DrawBar(m_shown);
    std::fflush(stdout);
  }

  // The end of the conversion: a successful one fills the bar; then the line ends.
  void Finish(bool succeeded) {
    if (succeeded && m_barActive) DrawBar(100);
    m_barActive = false;
    EndLine();
  }

  // Ends a drawn bar, so that what follows starts on a line of its own.
  void EndLine() {
    if (m_barDrawn) std::putchar('\n');
    m_barDrawn = false;
    std::fflush(stdout);
  }

  // Passes on what the converter wrote to its standard error, a whole line at a time, escaped.
  void Relay(const char* bytes, size_t size) {
    // A line that never ends is passed on in parts.
    constexpr size_t kLongestLine = 64 * 1024;
    m_errLine.append(bytes, size);
    size_t begin = 0;
    for (size_t end; (end = m_errLine.find('\n', begin)) != std::string::npos; begin = end + 1)
      RelayLine(std::string_view(m_errLine).substr(begin, end - begin));
    m_errLine.erase(0, begin);
    if (m_errLine.size() >= kLongestLine) EndRelay();
  }

  // The converter has ended: the rest of its last line.
  void EndRelay() {
    if (!m_errLine.empty()) RelayLine(m_errLine);
    m_errLine.clear();
  }

 private:
  void RelayLine(std::string_view line) {
    if (m_barDrawn && m_sharesTerminal) EndLine();
    // The converter sends its progress before its failure line: what comes after it is the end.
    if (line.starts_with(m_failedWords)) m_failed = true;
    const std::string shown = Visible(line) + "\n";
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    std::fflush(stderr);
  }

  // The bar's cells on a terminal of the given width: "[", the cells, "] 100%" and the last
  // column left free, as a terminal may wrap on it. 0, no bar, when too few cells would fit.
  static int BarCells(int columns) {
    constexpr int kMostCells = 40;
    constexpr int kFewestCells = 10;
    const int cells = std::min(kMostCells, columns - 8);
    return cells >= kFewestCells ? cells : 0;
  }

  // Steps may run past the total; until the conversion has succeeded the bar stops short of
  // full. Any window can post any value: nothing outside 0 to 100 may reach the drawing.
  long long Percent() const {
    if (m_total <= 0 || m_done <= 0) return 0;
    if (m_done >= m_total) return 99;
    return std::min(99LL,
                    static_cast<long long>(static_cast<long double>(m_done) * 100 / static_cast<long double>(m_total)));
  }

  // The whole percent a line shows, past 100 for steps beyond the total; the steps themselves
  // without a total.
  long long WholePercent() const {
    if (m_total <= 0) return m_done;
    const long double percent = static_cast<long double>(m_done) * 100 / static_cast<long double>(m_total);
    return static_cast<long long>(std::clamp(percent, -1e15L, 1e15L));
  }

  void DrawBar(long long percent) {
    if (m_failed) return;
    // The width now, of the terminal the bar is drawn on: it may have changed since the last.
    const int cells = BarCells(TerminalColumns());
    if (percent == m_shown && cells == m_cells && m_barDrawn) return;
    if (cells == 0) {
      // Too narrow now: a bar drawn before is wiped rather than left to wrap.
      if (m_barDrawn) std::fputs("\r\033[K", stdout);
      m_barDrawn = false;
    } else {
      const int filled = static_cast<int>(percent * cells / 100);
      std::printf("\r[%s%s] %3lld%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                  std::string(static_cast<size_t>(cells - filled), ' ').c_str(), percent);
      m_barDrawn = true;
    }
    m_cells = cells;
    m_shown = percent;
  }

  const std::string m_failedWords = Narrow(platform::kConversionFailed);
  bool m_terminal;
  bool m_deferEnd;
  // Standard error writes onto the bar's terminal.
  bool m_sharesTerminal = isatty(STDERR_FILENO) != 0;
  bool m_barActive = false;  // a conversion's bar began and has not been finished
  bool m_barDrawn = false;   // the bar is the last thing on the terminal's current line
  bool m_failed = false;     // the converter wrote its failure line
  int m_cells = 0;           // of the bar last drawn; 0 when the terminal was too narrow for one
  // The converter's line on standard error that has not ended yet.
  std::string m_errLine;
  long long m_shown = -1;   // the percentage the bar shows
  long long m_printed = 0;  // the whole percent of the last line printed
  int64_t m_total = 0;
  int64_t m_done = 0;
};

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return kStartError;
}

// The converter writes its catalogue and conversion log into the data folder but never creates
// it; the main application's installation does. A folder that cannot be made is reported, and
// the conversion runs without them, as the converter does.
void PrepareDataFolder() {
  const std::u16string folder = platform::DataFolder();
  if (platform::IsFolder(folder)) return;
  const std::string shown = platform::NativePath(folder);
  if (platform::CreateFolders(folder)) {
    std::printf("qxconvert: created the data folder %s\n", Visible(shown).c_str());
    std::fflush(stdout);
  } else {
    std::fprintf(stderr,
                 "qxconvert: cannot create the data folder %s; the conversion runs without the catalogue and the "
                 "conversion log\n",
                 Visible(shown).c_str());
  }
}

// Where the SQL error log ended before the run, so that only what the run added is shown. Only the
// conversion that holds the destination writes it.
struct FileMark {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
};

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

// The run's lines "<date> <time> Not converted: <what>: <reason>" of the conversion log, as
// warnings. The date and time pictures hold no ": ", so a path in another line that happens to
// hold "Not converted: " is never taken for one.
void ShowNotConverted(const std::string& runLog) {
  const std::string mark = Narrow(platform::kNotConverted);
  ForEachLine(runLog, [&](std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const size_t at = line.find(mark);
    if (at == std::string::npos || at == 0 || line[at - 1] != ' ' || line.find(": ") != at + mark.size() - 2 ||
        line.find(": ", at + mark.size()) == std::string::npos)
      return;
    std::fprintf(stderr, "qxconvert: warning: %s\n", ShownLogLine(line.substr(at)).c_str());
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

// What the command line asks for.
struct Options {
  std::vector<std::string> paths;
  bool secured = false;
  bool interactive = false;
};

// The options and the documents named; the exit code when the run ends here (help, a usage error).
std::optional<int> ParseOptions(int argc, char** argv, Options& parsed) {
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (options && (argument == "--help" || argument == "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (options && argument == "--")
      options = false;
    else if (options && argument == "--secured")
      parsed.secured = true;
    else if (options && argument == "--window")
      parsed.interactive = true;
    else if (options && argument.size() > 1 && argument[0] == '-')
      return Usage("unknown option " + argument);
    else if (argument.empty())
      return Usage("an empty argument names no document");
    else
      parsed.paths.push_back(argument);
  }
  if (parsed.interactive && !parsed.paths.empty())
    return Usage("--window converts no document given on the command line");
  if (!parsed.interactive && parsed.paths.empty()) return Usage("no document given");
  if (parsed.paths.size() > 2) return Usage("more than a source and a destination given");
  return std::nullopt;
}

// The source and the destination as the converter is given them; both empty with --window.
struct Documents {
  std::string source;
  std::string destination;
};

// The exit code when the documents cannot be passed to the converter or the destination must be
// left as it is.
std::optional<int> CheckDocuments(const Options& options, Documents& documents) {
  const bool interactive = options.interactive;
  const std::vector<std::string>& paths = options.paths;
  documents.source = interactive ? "" : CleanPath(paths[0]);
  documents.destination =
      interactive ? "" : CleanPath(paths.size() == 2 ? paths[1] : DefaultDestination(documents.source));
  const std::string& source = documents.source;
  const std::string& destination = documents.destination;
  // The converter reads a path option up to the next double quote.
  if (source.find('"') != std::string::npos || destination.find('"') != std::string::npos) {
    std::fputs("qxconvert: paths holding a double quote cannot be passed to the converter\n", stderr);
    return kUsageError;
  }

  // Given a source that it cannot find, the converter would open its interactive window instead.
  // Only a missing file is "no such file": a folder on the way that cannot be searched, or a name
  // too long, is said as the system says it.
  struct stat status {};
  if (!interactive && stat(source.c_str(), &status) != 0) {
    const int error = errno;
    std::fprintf(stderr, "qxconvert: %s: %s\n", Visible(source).c_str(),
                 error == ENOENT || error == ENOTDIR ? "no such file" : std::strerror(error));
    return kConversionFailed;
  }
  if (const std::string refusal = interactive ? "" : DestinationRefusal(destination); !refusal.empty()) {
    std::fprintf(stderr, "qxconvert: %s: %s; it is left as it is\n", Visible(destination).c_str(), refusal.c_str());
    return kUsageError;
  }
  return std::nullopt;
}

// The logs a run shows from: the conversion log (this run's lines come from its converter) and
// the SQL error log with where it ended before the run.
struct Logs {
  std::string logPath;
  std::string sqlLogPath;
  FileMark sqlLogMark;
};

// The data folder made, the code page set and the SQL error log marked, before the converter
// starts.
Logs PrepareDataFolderAndLogs(const Options& options, const Documents& documents) {
  PrepareDataFolder();
  // The logs are 8-bit text in the user's code page.
  platform::ApplyRegionalCodePage();
  Logs logs;
  logs.logPath = platform::NativePath(platform::DataFolder() + std::u16string(platform::kConversionLogName));
  logs.sqlLogPath = options.interactive ? "" : documents.destination + ".log";
  logs.sqlLogMark = MarkOf(logs.sqlLogPath);
  return logs;
}

// Stop on a signal only once the converter has ended, so that the window is removed. A signal
// we were told to ignore (nohup) stays ignored, here and in the converter.
void DeferEndSignals() {
  struct sigaction action {};
  action.sa_handler = RememberSignal;
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
  }
  // A reader of our output that went away must not end us before the converter (its standard
  // error is our pipe, and it inherits this): a write then just fails.
  std::signal(SIGPIPE, SIG_IGN);
  // A terminal that changes its size gets the bar drawn to its new width; a write the signal
  // comes in is carried on.
  struct sigaction resize {};
  resize.sa_handler = RememberResize;
  resize.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &resize, nullptr);
}

// The window the converter posts its progress to.
struct ProgressWindow {
  platform::MessageWindow window;
  const uint32_t progressMessage = platform::RegisterWindowMessage(platform::kProgressMessageName);

  // Shows the progress messages that arrived; false when nothing did.
  bool ShowReceived(ProgressView& view) {
    std::vector<platform::PostedMessage> messages;
    window.Receive(messages, 0);
    for (const auto& message : messages)
      if (message.message == progressMessage) view.Show(message);
    return !messages.empty();
  }
};

// The lines the converter adds to the conversion log, handed over while it runs: this run's lines
// only, whatever other conversions write into the same log meanwhile.
struct RunLog {
  UniqueFd lines;     // the read end; none with --window
  std::string bytes;  // the last of them, whole lines
  bool cut = false;   // whether earlier ones were let go

  // Takes what arrived; false when nothing did.
  bool Take() {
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
};

// A converter that started: its process, the read ends of its standard error and of its run's
// log lines, and when it started.
struct RunningConverter {
  pid_t child = 0;
  UniqueFd errors;
  UniqueFd logLines;
  std::chrono::steady_clock::time_point started;
};

// A pipe whose ends go to no program started later; its write end lies past the descriptors
// that a started program is given (0 to kRunLogDescriptor).
std::pair<UniqueFd, UniqueFd> MakePipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  if (writeEnd.Get() <= kRunLogDescriptor) {
    writeEnd.Reset(fcntl(ends[1], F_DUPFD_CLOEXEC, kRunLogDescriptor + 1));
    if (writeEnd.Get() < 0) throw std::system_error(errno, std::generic_category(), "pipe");
  }
  fcntl(readEnd.Get(), F_SETFL, O_NONBLOCK);
  return {std::move(readEnd), std::move(writeEnd)};
}

// Starts the converter for the documents with the window's handle. Nothing when it could not be
// started (said on standard error); throws std::system_error when the pipe cannot be made.
std::optional<RunningConverter> StartConverter(const Options& options, const Documents& documents,
                                               const platform::MessageWindow& window) {
  char handle[16];
  std::snprintf(handle, sizeof handle, "%08X", window.Handle());
  const std::string converter = ConverterPath();
  std::vector<std::string> arguments = {converter, Narrow(platform::kParentWindowOption) + handle,
                                        Narrow(platform::kSecuredOption) + (options.secured ? "1" : "0")};
  if (!options.interactive)
    arguments.insert(arguments.begin() + 1,
                     {Narrow(platform::kSourceOption) + "\"" + documents.source + "\"",
                      Narrow(platform::kDestinationOption) + "\"" + documents.destination + "\""});
  std::vector<char*> argvOut;
  for (auto& argument : arguments) argvOut.push_back(argument.data());
  argvOut.push_back(nullptr);

  // The converter's standard error comes through a pipe, so that its messages can be placed
  // on lines of their own when a bar is drawn.
  RunningConverter running;
  auto [errors, errorsWriteEnd] = MakePipe();
  running.errors = std::move(errors);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, errorsWriteEnd.Get(), STDERR_FILENO);
  // A document's converter hands over the lines it adds to the conversion log through a pipe of
  // its own: only they are this run's, whatever else the shared log gains meanwhile.
  UniqueFd logWriteEnd;
  if (!options.interactive) {
    auto [lines, writeEnd] = MakePipe();
    running.logLines = std::move(lines);
    logWriteEnd = std::move(writeEnd);
    posix_spawn_file_actions_adddup2(&actions, logWriteEnd.Get(), kRunLogDescriptor);
    setenv(platform::kRunLogVariable, std::to_string(kRunLogDescriptor).c_str(), 1);
  } else {
    unsetenv(platform::kRunLogVariable);
  }
  running.started = std::chrono::steady_clock::now();
  const int spawnError = posix_spawn(&running.child, converter.c_str(), &actions, nullptr, argvOut.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Only the converter writes into the pipes.
  errorsWriteEnd.Reset();
  logWriteEnd.Reset();
  if (spawnError != 0) {
    std::fprintf(stderr, "qxconvert: cannot start %s: %s\n", Visible(converter).c_str(), std::strerror(spawnError));
    return std::nullopt;
  }
  return running;
}

// Passes on what the converter wrote to its standard error since; false when it wrote nothing.
bool RelayErrors(int errors, ProgressWindow& progress, ProgressView& view) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(errors, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  if (text.empty()) return false;
  // What the converter posted before it wrote this is in the window by now: shown first.
  progress.ShowReceived(view);
  view.Relay(text.data(), text.size());
  return true;
}

// Shows the converter's progress and messages until it has ended, passes a signal on to it and
// takes its run's log lines. Its wait status; nothing when it cannot be waited for (said on
// standard error). The pipes are closed once everything in them is out.
std::optional<int> RelayProgress(RunningConverter converter, ProgressWindow& progress, ProgressView& view,
                                 RunLog& runLog) {
  const int errors = converter.errors.Get();
  runLog.lines = std::move(converter.logLines);
  int status = 0;
  bool forwarded = false;
  for (;;) {
    pollfd fds[3] = {{progress.window.Descriptor(), POLLIN, 0}, {errors, POLLIN, 0}, {runLog.lines.Get(), POLLIN, 0}};
    poll(fds, 3, 100);
    if (g_resized != 0) {
      g_resized = 0;
      view.Resized();
    }
    // Messages first: the converter posts its progress before it writes what follows it.
    progress.ShowReceived(view);
    RelayErrors(errors, progress, view);
    runLog.Take();
    if (g_signal != 0 && !forwarded) {
      kill(converter.child, g_signal);
      forwarded = true;
    }
    const pid_t done = waitpid(converter.child, &status, WNOHANG);
    if (done == converter.child) break;
    if (done < 0 && errno != EINTR) {
      std::perror("qxconvert: waitpid");
      return std::nullopt;
    }
  }
  while (progress.ShowReceived(view) || RelayErrors(errors, progress, view) || runLog.Take()) {
  }
  view.EndRelay();
  return status;
}

// What the run came to: where the new document is and what it left out, or why it failed.
void ReportEnd(int exitCode, double seconds, const Documents& documents, const Logs& logs, const RunLog& runLog) {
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

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::optional<int> ended = ParseOptions(argc, argv, options)) return *ended;
  Documents documents;
  if (const std::optional<int> ended = CheckDocuments(options, documents)) return *ended;
  const Logs logs = PrepareDataFolderAndLogs(options, documents);
  DeferEndSignals();

  try {
    ProgressWindow progress;
    std::optional<RunningConverter> converter = StartConverter(options, documents, progress.window);
    if (!converter) return kStartError;
    const auto started = converter->started;
    ProgressView view(isatty(STDOUT_FILENO) != 0, !options.interactive);
    RunLog runLog;
    const std::optional<int> status = RelayProgress(std::move(*converter), progress, view, runLog);
    if (!status) return kStartError;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;

    const int exitCode = ExitCodeOf(*status);
    view.Finish(exitCode == 0);
    if (!options.interactive) ReportEnd(exitCode, took.count(), documents, logs, runLog);
    return exitCode;
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "qxconvert: %s\n", error.what());
    return kStartError;
  }
}
