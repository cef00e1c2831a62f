// qxconvert: runs the converter the way the main application does. It prepares the data folder as
// the main application's installation does, opens a window for the progress messages, starts
// ConvertQxwToQZ3 with the source, the destination, the window handle and the secured flag (or,
// with --window, without a document: the converter's own window), shows the progress, and exits
// with the converter's exit code. After a conversion it says where the new document is and how
// long it took, or, when it failed, what this run added to the conversion log and the SQL error
// log.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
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
#include <string>
#include <system_error>
#include <vector>

#include "platform/KnownFolders.h"
#include "platform/Paths.h"
#include "platform/RegionalSettings.h"
#include "platform/Text.h"
#include "platform/Window.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kConversionFailed = 1;
constexpr int kUsageError = 2;
constexpr int kStartError = 127;

volatile std::sig_atomic_t g_signal = 0;

void RememberSignal(int number) { g_signal = number; }

constexpr const char* kUsage =
    "usage: qxconvert SOURCE.qxw [DESTINATION.qx3] [--secured]\n"
    "       qxconvert --window [--secured]\n"
    "       qxconvert --help\n"
    "Converts an old document into a new one (DESTINATION defaults to SOURCE with .qx3), or opens\n"
    "the converter's window.\n"
    "  --secured  write secured new documents\n"
    "  --window   open the converter's window instead of converting one document\n"
    "  --help     show this text\n";

int Usage(const std::string& complaint) {
  std::fprintf(stderr, "qxconvert: %s\n%s", complaint.c_str(), kUsage);
  return kUsageError;
}

// The destination beside the source: the old extension replaced by ".qx3".
std::string DefaultDestination(const std::string& source) {
  const size_t n = source.size();
  if (n > 4 && strcasecmp(source.c_str() + n - 4, ".qxw") == 0) return source.substr(0, n - 4) + ".qx3";
  return source + ".qx3";
}

// The converter beside this program, unless QX_CONVERTER names another.
std::string ConverterPath() {
  if (const char* path = std::getenv("QX_CONVERTER"); path != nullptr && *path != '\0') return path;
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return (error ? fs::path("ConvertQxwToQZ3") : self.parent_path() / "ConvertQxwToQZ3").string();
}

// Draws the progress: a bar on a terminal, one line per message otherwise.
class ProgressView {
 public:
  explicit ProgressView(bool terminal) : terminal_(terminal) {}

  void Show(const platform::PostedMessage& message) {
    switch (message.wParam) {
      case 0:
        total_ = message.lParam;
        done_ = 0;
        if (terminal_) DrawBar(0);
        else std::printf("progress start %lld\n", static_cast<long long>(message.lParam));
        break;
      case 1:
        done_ = message.lParam;
        if (terminal_) DrawBar(Percent());
        else std::printf("progress %lld/%lld\n", static_cast<long long>(done_), static_cast<long long>(total_));
        break;
      case 2:
        if (terminal_) {
          DrawBar(100);
          EndLine();
        } else {
          std::puts("progress end");
        }
        break;
      default:
        break;
    }
    std::fflush(stdout);
  }

  // Ends a bar the converter left drawn, so that what follows starts on a line of its own.
  void EndLine() {
    if (barDrawn_) std::putchar('\n');
    barDrawn_ = false;
    std::fflush(stdout);
  }

 private:
  // Steps may run past the total; the bar stops full.
  long long Percent() const { return total_ > 0 ? std::min<long long>(100, done_ * 100 / total_) : 0; }

  void DrawBar(long long percent) {
    constexpr int kWidth = 40;
    const int filled = static_cast<int>(percent * kWidth / 100);
    std::printf("\r[%s%s] %3lld%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                std::string(static_cast<size_t>(kWidth - filled), ' ').c_str(), percent);
    barDrawn_ = true;
  }

  bool terminal_;
  bool barDrawn_ = false;
  int64_t total_ = 0;
  int64_t done_ = 0;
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
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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
  close(fd);
  return bytes;
}

// The logs' 8-bit lines, indented on standard error, in UTF-8; control characters are shown as
// blanks, and blank lines (the SQL error log's sections begin with one) are left out.
void ShowLogLines(const std::string& heading, const std::string& bytes) {
  bool headed = false;
  size_t begin = 0;
  while (begin < bytes.size()) {
    size_t end = bytes.find('\n', begin);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(begin, end - begin);
    begin = end + 1;
    for (char& c : line)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    const size_t last = line.find_last_not_of(' ');
    if (last == std::string::npos) continue;
    line.resize(last + 1);
    if (!headed) std::fprintf(stderr, "qxconvert: %s\n", heading.c_str());
    headed = true;
    std::fprintf(stderr, "  %s\n", platform::Utf16ToUtf8(platform::AnsiToUtf16(line)).c_str());
  }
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths;
  bool secured = false;
  bool interactive = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--secured") secured = true;
    else if (argument == "--window") interactive = true;
    else if (argument.starts_with("--")) return Usage("unknown option " + argument);
    else if (argument.empty()) return Usage("an empty argument names no document");
    else paths.push_back(argument);
  }
  if (interactive && !paths.empty()) return Usage("--window converts no document given on the command line");
  if (!interactive && paths.empty()) return Usage("no document given");
  if (paths.size() > 2) return Usage("more than a source and a destination given");

  const std::string source = interactive ? "" : fs::absolute(paths[0]).string();
  const std::string destination =
      interactive ? "" : fs::absolute(paths.size() == 2 ? paths[1] : DefaultDestination(paths[0])).string();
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

  PrepareDataFolder();
  // The logs are 8-bit text in the user's code page.
  platform::ApplyRegionalCodePage();
  const std::string logPath = platform::NativePath(platform::DataFolder() + u"ConvertQxwToQZ3.log");
  const std::string sqlLogPath = interactive ? "" : destination + ".log";
  const FileMark logMark = MarkOf(logPath);
  const FileMark sqlLogMark = MarkOf(sqlLogPath);

  // Stop on a signal only once the converter has ended, so that the window is removed.
  struct sigaction action {};
  action.sa_handler = RememberSignal;
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);

  try {
    platform::MessageWindow window;
    const uint32_t progressMessage = platform::RegisterWindowMessage(u"648A3537-2C6A-4236-9833-BCA84D7A5E74");

    char handle[16];
    std::snprintf(handle, sizeof handle, "%08X", window.Handle());
    const std::string converter = ConverterPath();
    std::vector<std::string> arguments = {converter, std::string("-HWND=") + handle, secured ? "-SEC=1" : "-SEC=0"};
    if (!interactive) arguments.insert(arguments.begin() + 1, {"-SRC=\"" + source + "\"", "-DST=\"" + destination + "\""});
    std::vector<char*> argvOut;
    for (auto& argument : arguments) argvOut.push_back(argument.data());
    argvOut.push_back(nullptr);

    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (const int error = posix_spawn(&child, converter.c_str(), nullptr, nullptr, argvOut.data(), environ); error != 0) {
      std::fprintf(stderr, "qxconvert: cannot start %s: %s\n", converter.c_str(), std::strerror(error));
      return kStartError;
    }

    ProgressView view(isatty(STDOUT_FILENO) != 0);
    const auto showReceived = [&](int timeoutMs) {
      std::vector<platform::PostedMessage> messages;
      window.Receive(messages, timeoutMs);
      for (const auto& message : messages)
        if (message.message == progressMessage) view.Show(message);
      return !messages.empty();
    };

    int status = 0;
    bool forwarded = false;
    for (;;) {
      showReceived(100);
      if (g_signal != 0 && !forwarded) {
        kill(child, g_signal);
        forwarded = true;
      }
      const pid_t done = waitpid(child, &status, WNOHANG);
      if (done == child) break;
      if (done < 0 && errno != EINTR) {
        std::perror("qxconvert: waitpid");
        return kStartError;
      }
    }
    while (showReceived(0)) {
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    view.EndLine();

    const int exitCode = ExitCodeOf(status);
    if (interactive) return exitCode;
    if (exitCode == 0) {
      std::printf("qxconvert: new document %s (converted in %.3f s)\n", destination.c_str(), took.count());
    } else {
      ExplainFailure(exitCode, logPath, logMark, sqlLogPath, sqlLogMark);
    }
    return exitCode;
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "qxconvert: %s\n", error.what());
    return kStartError;
  }
}
