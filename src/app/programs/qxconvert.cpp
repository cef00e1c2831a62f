// qxconvert: runs the converter the way the main application does. It opens a window for the
// progress messages, starts ConvertQxwToQZ3 with the source, the destination, the window handle
// and the secured flag (or, with --window, without a document: the converter's own window),
// shows the progress, and exits with the converter's exit code.

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Window.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kConversionFailed = 1;
constexpr int kUsageError = 2;
constexpr int kStartError = 127;

volatile std::sig_atomic_t g_signal = 0;

void RememberSignal(int number) { g_signal = number; }

int Usage() {
  std::fputs(
      "usage: qxconvert SOURCE.qxw [DESTINATION.qx3] [--secured]\n"
      "       qxconvert --window [--secured]\n",
      stderr);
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
          std::putchar('\n');
        } else {
          std::puts("progress end");
        }
        break;
      default:
        break;
    }
    std::fflush(stdout);
  }

 private:
  // Steps may run past the total; the bar stops full.
  long long Percent() const { return total_ > 0 ? std::min<long long>(100, done_ * 100 / total_) : 0; }

  static void DrawBar(long long percent) {
    constexpr int kWidth = 40;
    const int filled = static_cast<int>(percent * kWidth / 100);
    std::printf("\r[%s%s] %3lld%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                std::string(static_cast<size_t>(kWidth - filled), ' ').c_str(), percent);
  }

  bool terminal_;
  int64_t total_ = 0;
  int64_t done_ = 0;
};

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return kStartError;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths;
  bool secured = false;
  bool interactive = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--secured") secured = true;
    else if (argument == "--window") interactive = true;
    else if (argument.starts_with("--") || argument.empty()) return Usage();
    else paths.push_back(argument);
  }
  if (interactive ? !paths.empty() : paths.empty() || paths.size() > 2) return Usage();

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
    return ExitCodeOf(status);
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "qxconvert: %s\n", error.what());
    return kStartError;
  }
}
