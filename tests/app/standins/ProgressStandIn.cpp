// A stand-in for the converter, started by the host through QX_CONVERTER: it posts the progress
// messages listed in QX_STANDIN_PROGRESS ("wParam lParam" pairs, blank-separated) to the window
// named by its -HWND= option, in order, and exits with 0. The host cannot tell it from a
// conversion whose document has that many steps.
// Optional, after the messages: QX_STANDIN_STDERR is written to standard error, a moment later
// the terminal on its standard output is made QX_STANDIN_COLUMNS wide (as by a user narrowing the
// window), a moment later the messages of QX_STANDIN_AFTER are posted (as by a converter that sent
// its queue late), and the exit code becomes QX_STANDIN_EXIT (a negative one: it ends by that
// signal); with QX_STANDIN_READY set it writes its process id into that file and waits until a
// signal ends it (as a conversion that runs long). With QX_STANDIN_HOLD_HOST set, the host (its
// parent) is stopped while the messages are posted and QX_STANDIN_STDERR written, so that it finds
// both at once, and the stand-in ends only once the host has read its standard error.

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "system/Progress.h"
#include "system/Window.h"

int main(int argc, char** argv) {
  // A signal the host passes on must end it, even when the test's shell ignores that signal.
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) std::signal(number, SIG_DFL);
  platform::WindowHandle window = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-HWND=", 6) == 0)
      window = static_cast<platform::WindowHandle>(std::strtoul(argv[i] + 6, nullptr, 16));
  }
  const char* list = std::getenv("QX_STANDIN_PROGRESS");
  if (window == 0 || list == nullptr) return 2;
  const uint32_t message = platform::RegisterWindowMessage(platform::kProgressMessageName);
  const auto post = [&](const char* messages) {
    std::istringstream pairs(messages);
    uint64_t wParam = 0;
    int64_t lParam = 0;
    while (pairs >> wParam >> lParam) {
      if (!platform::PostMessage(window, message, wParam, lParam)) return false;
    }
    return true;
  };
  const bool holdHost = std::getenv("QX_STANDIN_HOLD_HOST") != nullptr;
  if (holdHost) kill(getppid(), SIGSTOP);
  if (!post(list)) return 1;
  if (const char* text = std::getenv("QX_STANDIN_STDERR"); text != nullptr) {
    std::fputs(text, stderr);
    std::fflush(stderr);
  }
  if (holdHost) {
    kill(getppid(), SIGCONT);
    for (int unread = 1, i = 0; unread > 0 && i < 2000; ++i) {
      if (ioctl(STDERR_FILENO, FIONREAD, &unread) != 0) break;
      if (unread > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (const char* columns = std::getenv("QX_STANDIN_COLUMNS"); columns != nullptr) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 1;
    size.ws_col = static_cast<unsigned short>(std::atoi(columns));
    if (ioctl(STDOUT_FILENO, TIOCSWINSZ, &size) != 0) return 1;
  }
  if (const char* after = std::getenv("QX_STANDIN_AFTER"); after != nullptr) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!post(after)) return 1;
  }
  if (const char* ready = std::getenv("QX_STANDIN_READY"); ready != nullptr) {
    if (FILE* file = std::fopen(ready, "w"); file != nullptr) {
      std::fprintf(file, "%d\n", static_cast<int>(getpid()));
      std::fclose(file);
    }
    for (;;) pause();
  }
  const char* exitText = std::getenv("QX_STANDIN_EXIT");
  const int exitCode = exitText != nullptr ? std::atoi(exitText) : 0;
  if (exitCode < 0) {
    std::signal(-exitCode, SIG_DFL);
    raise(-exitCode);
  }
  return exitCode;
}
