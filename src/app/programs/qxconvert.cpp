// qxconvert: runs the converter the way the main application does. It prepares the data folder as
// the main application's installation does, opens a window for the progress messages, starts
// ConvertQxwToQZ3 with the source, the destination, the window handle and the secured flag (or,
// with --window, without a document: the converter's own window), shows the progress, and exits
// with the converter's exit code. After a conversion it says where the new document is and how
// long it took, with the parts of the document that were not converted, or, when it failed, what
// this run added to the conversion log and the SQL error log.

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

volatile std::sig_atomic_t g_signal = 0;

void RememberSignal(int number) { g_signal = number; }

constexpr const char* kUsage =
    "usage: qxconvert [--secured] [--] SOURCE.qxw [DESTINATION.qx3]\n"
    "       qxconvert --window [--secured]\n"
    "       qxconvert -h | --help\n"
    "Converts an old document into a new one (DESTINATION defaults to SOURCE with .qx3), or opens\n"
    "the converter's window.\n"
    "  --secured   write secured new documents\n"
    "  --window    open the converter's window instead of converting one document\n"
    "  -h, --help  show this text\n"
    "  --          end of the options: the arguments after it are documents, even when they begin\n"
    "              with -\n";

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
  std::fprintf(stderr, "qxconvert: %s\n%s", complaint.c_str(), kUsage);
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

// Draws the progress: a bar on a terminal, one line per message otherwise. A line is printed, or
// the bar redrawn, only when what it shows changes: the converter posts the same value many times
// when it halved a large total. The bar is full only for a conversion that succeeded, and is not
// drawn again once the converter said that the conversion failed.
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
        m_barActive = m_terminal;
        m_cells = m_terminal ? BarCells(TerminalColumns()) : 0;
        if (m_terminal)
          DrawBar(0);
        else
          std::printf("progress start %lld\n", static_cast<long long>(message.lParam));
        break;
      case platform::kProgressMessageStep:
        if (message.lParam == m_done) break;
        m_done = message.lParam;
        if (m_terminal)
          DrawBar(Percent());
        else
          std::printf("progress %lld/%lld\n", static_cast<long long>(m_done), static_cast<long long>(m_total));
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

  // Passes on what the converter wrote to its standard error, each message on its own line.
  void Relay(const char* bytes, size_t size) {
    if (size == 0) return;
    if (m_barDrawn && m_sharesTerminal) EndLine();
    std::fwrite(bytes, 1, size, stderr);
    std::fflush(stderr);
    // The converter sends its progress before its failure line: what comes after it is the end.
    constexpr std::string_view kFailed = "Conversion failed: ";
    for (size_t i = 0; i < size; ++i) {
      if (bytes[i] == '\n') {
        m_errLine.clear();
      } else if (m_errLine.size() < kFailed.size()) {
        m_errLine.push_back(bytes[i]);
        if (m_errLine == kFailed) m_failed = true;
      }
    }
  }

 private:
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

  void DrawBar(long long percent) {
    if (m_failed || m_cells == 0 || (percent == m_shown && m_barDrawn)) return;
    const int filled = static_cast<int>(percent * m_cells / 100);
    // A message of the converter that did not end its line must not be drawn over.
    if (!m_errLine.empty() && m_sharesTerminal) std::putchar('\n');
    m_errLine.clear();
    std::printf("\r[%s%s] %3lld%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                std::string(static_cast<size_t>(m_cells - filled), ' ').c_str(), percent);
    m_barDrawn = true;
    m_shown = percent;
  }

  bool m_terminal;
  bool m_deferEnd;
  // Standard error writes onto the bar's terminal.
  bool m_sharesTerminal = isatty(STDERR_FILENO) != 0;
  bool m_barActive = false;  // a conversion's bar began and has not been finished
  bool m_barDrawn = false;   // the bar is the last thing on the terminal's current line
  bool m_failed = false;     // the converter wrote its failure line
  int m_cells = 0;           // of the bar; 0 when the terminal is too narrow for one
  // The start of the converter's last line on standard error, while that line is open.
  std::string m_errLine;
  long long m_shown = -1;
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
    std::printf("qxconvert: created the data folder %s\n", shown.c_str());
    std::fflush(stdout);
  } else {
    std::fprintf(stderr,
                 "qxconvert: cannot create the data folder %s; the conversion runs without the catalogue and the "
                 "conversion log\n",
                 shown.c_str());
  }
}

// Where a log ended before the run, so that only what the run added is shown.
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

// Control characters of logged text are shown as blanks.
void BlankControls(std::string& line) {
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
}

// The logs' 8-bit lines, indented on standard error, in UTF-8; control characters are shown as
// blanks, and blank lines (the SQL error log's sections begin with one) are left out.
void ShowLogLines(const std::string& heading, const std::string& bytes) {
  bool headed = false;
  ForEachLine(bytes, [&](std::string line) {
    BlankControls(line);
    const size_t last = line.find_last_not_of(' ');
    if (last == std::string::npos) return;
    line.resize(last + 1);
    if (!headed) std::fprintf(stderr, "qxconvert: %s\n", heading.c_str());
    headed = true;
    std::fprintf(stderr, "  %s\n", platform::Utf16ToUtf8(platform::AnsiToUtf16(line)).c_str());
  });
}

// The conversion log's lines "<date> <time> Not converted: <what>: <reason>" that the run added,
// as warnings. The date and time pictures hold no ": ", so a path in another line that happens
// to hold "Not converted: " is never taken for one.
void ShowNotConverted(const std::string& bytes) {
  constexpr std::string_view kMark = "Not converted: ";
  ForEachLine(bytes, [&](std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const size_t mark = line.find(kMark);
    if (mark == std::string::npos || mark == 0 || line[mark - 1] != ' ' || line.find(": ") != mark + kMark.size() - 2 ||
        line.find(": ", mark + kMark.size()) == std::string::npos)
      return;
    line.erase(0, mark);
    BlankControls(line);
    std::fprintf(stderr, "qxconvert: warning: %s\n", platform::Utf16ToUtf8(platform::AnsiToUtf16(line)).c_str());
  });
}

// What the run's logs hold about a failed conversion, after the converter's own message.
void ExplainFailure(int exitCode, const std::string& logPath, const FileMark& logMark, const std::string& sqlLogPath,
                    const FileMark& sqlLogMark) {
  if (exitCode > 128) {
    std::fprintf(stderr, "qxconvert: the converter was ended by signal %d (%s)\n", exitCode - 128,
                 strsignal(exitCode - 128));
  } else {
    std::fprintf(stderr, "qxconvert: the conversion failed (exit code %d)\n", exitCode);
  }
  ShowLogLines("this run's lines of the conversion log " + logPath + ":", AddedSince(logPath, logMark));
  ShowLogLines("the SQL error log " + sqlLogPath + ":", AddedSince(sqlLogPath, sqlLogMark));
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

  // Given a source that does not exist, the converter would open its interactive window instead.
  std::error_code statError;
  if (!interactive && !fs::exists(source, statError)) {
    std::fprintf(stderr, "qxconvert: %s: no such file\n", source.c_str());
    return kConversionFailed;
  }
  if (const std::string refusal = interactive ? "" : DestinationRefusal(destination); !refusal.empty()) {
    std::fprintf(stderr, "qxconvert: %s: %s; it is left as it is\n", destination.c_str(), refusal.c_str());
    return kUsageError;
  }
  return std::nullopt;
}

// The logs a failed run shows from, with where each ended before the run.
struct Logs {
  std::string logPath;
  std::string sqlLogPath;
  FileMark logMark;
  FileMark sqlLogMark;
};

// The data folder made, the code page set and the logs marked, before the converter starts.
Logs PrepareDataFolderAndLogs(const Options& options, const Documents& documents) {
  PrepareDataFolder();
  // The logs are 8-bit text in the user's code page.
  platform::ApplyRegionalCodePage();
  Logs logs;
  logs.logPath = platform::NativePath(platform::DataFolder() + u"ConvertQxwToQZ3.log");
  logs.sqlLogPath = options.interactive ? "" : documents.destination + ".log";
  logs.logMark = MarkOf(logs.logPath);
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

// A converter that started: its process, the read end of its standard error and when it started.
struct RunningConverter {
  pid_t child = 0;
  UniqueFd errors;
  std::chrono::steady_clock::time_point started;
};

// Starts the converter for the documents with the window's handle. Nothing when it could not be
// started (said on standard error); throws std::system_error when the pipe cannot be made.
std::optional<RunningConverter> StartConverter(const Options& options, const Documents& documents,
                                               const platform::MessageWindow& window) {
  char handle[16];
  std::snprintf(handle, sizeof handle, "%08X", window.Handle());
  const std::string converter = ConverterPath();
  std::vector<std::string> arguments = {converter, std::string("-HWND=") + handle,
                                        options.secured ? "-SEC=1" : "-SEC=0"};
  if (!options.interactive)
    arguments.insert(arguments.begin() + 1,
                     {"-SRC=\"" + documents.source + "\"", "-DST=\"" + documents.destination + "\""});
  std::vector<char*> argvOut;
  for (auto& argument : arguments) argvOut.push_back(argument.data());
  argvOut.push_back(nullptr);

  // The converter's standard error comes through a pipe, so that its messages can be placed
  // on lines of their own when a bar is drawn.
  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  RunningConverter running;
  running.errors.Reset(errPipe[0]);
  UniqueFd writeEnd(errPipe[1]);
  fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  running.started = std::chrono::steady_clock::now();
  const int spawnError = posix_spawn(&running.child, converter.c_str(), &actions, nullptr, argvOut.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Only the converter writes into the pipe.
  writeEnd.Reset();
  if (spawnError != 0) {
    running.errors.Reset();
    std::fprintf(stderr, "qxconvert: cannot start %s: %s\n", converter.c_str(), std::strerror(spawnError));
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

// Shows the converter's progress and messages until it has ended, and passes a signal on to it.
// Its wait status; nothing when it cannot be waited for (said on standard error). The pipe is
// closed once everything in it is out.
std::optional<int> RelayProgress(RunningConverter converter, ProgressWindow& progress, ProgressView& view) {
  const int errors = converter.errors.Get();
  int status = 0;
  bool forwarded = false;
  for (;;) {
    pollfd fds[2] = {{progress.window.Descriptor(), POLLIN, 0}, {errors, POLLIN, 0}};
    poll(fds, 2, 100);
    // Messages first: the converter posts its progress before it writes what follows it.
    progress.ShowReceived(view);
    RelayErrors(errors, progress, view);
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
  while (progress.ShowReceived(view) || RelayErrors(errors, progress, view)) {
  }
  return status;
}

// What the run came to: where the new document is and what it left out, or why it failed.
void ReportEnd(int exitCode, double seconds, const Documents& documents, const Logs& logs) {
  if (exitCode == 0) {
    std::printf("qxconvert: new document %s (converted in %.3f s)\n", documents.destination.c_str(), seconds);
    std::fflush(stdout);
    ShowNotConverted(AddedSince(logs.logPath, logs.logMark));
  } else {
    ExplainFailure(exitCode, logs.logPath, logs.logMark, logs.sqlLogPath, logs.sqlLogMark);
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
    const std::optional<int> status = RelayProgress(std::move(*converter), progress, view);
    if (!status) return kStartError;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;

    const int exitCode = ExitCodeOf(*status);
    view.Finish(exitCode == 0);
    if (!options.interactive) ReportEnd(exitCode, took.count(), documents, logs);
    return exitCode;
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "qxconvert: %s\n", error.what());
    return kStartError;
  }
}
