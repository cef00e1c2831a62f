// A stand-in for the converter, started by the host through QX_CONVERTER: it posts the progress
// messages listed in QX_STANDIN_PROGRESS ("wParam lParam" pairs, blank-separated) to the window
// named by its -HWND= option, in order, and exits with 0. The host cannot tell it from a
// conversion whose document has that many steps.
// Optional, after the messages: QX_STANDIN_STDERR is written to standard error, a moment later
// the terminal on its standard output is made QX_STANDIN_COLUMNS wide (as by a user narrowing the
// window), a moment later the messages of QX_STANDIN_AFTER are posted (as by a converter that sent
// its queue late), and the exit code becomes QX_STANDIN_EXIT (a negative one: it ends by that
// signal); with QX_STANDIN_READY set it writes its process id into that file and waits until a
// signal ends it (as a conversion that runs long), or, with QX_STANDIN_OUTLIVE set too, until a
// signal comes, whose number it then writes on a line of that file, and then SIGUSR1, after which
// it goes on to its exit code (as a converter that outlives the signal, or ends only later by it).
// With QX_STANDIN_HOLD_HOST set, the host (its parent) is stopped while the messages are posted
// and QX_STANDIN_STDERR written, so that it finds both at once, and the stand-in ends only once
// the host has read its standard error. With QX_STANDIN_HOLD_OUTPUT set, the output of the
// terminal on its standard output is suspended while it posts the first message, until the host,
// having read that message, is held writing what it draws for it; the other messages and
// QX_STANDIN_STDERR follow, and then the output goes on: the host, between the progress it read
// and the rest, finds both the rest and the lines written after it.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "system/Progress.h"
#include "system/Window.h"

namespace {

// The state letter of a process, as /proc shows it ('S': asleep, as in a write that waits).
char ProcessState(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string text;
  std::getline(stat, text);
  const size_t end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() ? text[end + 2] : '?';
}

// Waits, 20 s at most, until the host has read every message in the window and then sleeps: on a
// terminal whose output is suspended, that is in the write of what it draws.
void WaitUntilHostHeld(platform::WindowHandle window) {
  const int fifo = open(platform::WindowFifoPath(window).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  bool read = false;
  for (int i = 0; fifo >= 0 && i < 20000; ++i) {
    int unread = 1;
    if (!read) read = ioctl(fifo, FIONREAD, &unread) == 0 && unread == 0;
    if (read && ProcessState(getppid()) == 'S') break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (fifo >= 0) close(fifo);
}

}  // namespace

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
  // Posts the messages of the pairs, all or the first ones.
  const auto post = [&](std::istream& pairs, size_t most = SIZE_MAX) {
    uint64_t wParam = 0;
    int64_t lParam = 0;
    for (size_t posted = 0; posted < most && pairs >> wParam >> lParam; ++posted) {
      if (!platform::PostMessage(window, message, wParam, lParam)) return false;
    }
    return true;
  };
  const bool holdHost = std::getenv("QX_STANDIN_HOLD_HOST") != nullptr;
  const bool holdOutput = std::getenv("QX_STANDIN_HOLD_OUTPUT") != nullptr;
  if (holdHost) kill(getppid(), SIGSTOP);
  std::istringstream pairs(list);
  if (holdOutput) {
    if (tcflow(STDOUT_FILENO, TCOOFF) != 0 || !post(pairs, 1)) return 1;
    WaitUntilHostHeld(window);
  }
  if (!post(pairs)) return 1;
  if (const char* text = std::getenv("QX_STANDIN_STDERR"); text != nullptr) {
    std::fputs(text, stderr);
    std::fflush(stderr);
  }
  if (holdOutput && tcflow(STDOUT_FILENO, TCOON) != 0) return 1;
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
    std::istringstream later(after);
    if (!post(later)) return 1;
  }
  if (const char* ready = std::getenv("QX_STANDIN_READY"); ready != nullptr) {
    const bool outlive = std::getenv("QX_STANDIN_OUTLIVE") != nullptr;
    // Taken by sigwait, and so blocked before the file says that it waits.
    sigset_t waited;
    sigset_t previous;
    sigemptyset(&waited);
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) sigaddset(&waited, number);
    if (outlive) sigprocmask(SIG_BLOCK, &waited, &previous);
    const auto note = [&](const char* mode, int number) {
      if (FILE* file = std::fopen(ready, mode); file != nullptr) {
        std::fprintf(file, "%d\n", number);
        std::fclose(file);
      }
    };
    note("w", static_cast<int>(getpid()));
    if (!outlive) {
      for (;;) pause();
    }
    int received = 0;
    sigwait(&waited, &received);
    note("a", received);
    while (received != SIGUSR1) sigwait(&waited, &received);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
  }
  const char* exitText = std::getenv("QX_STANDIN_EXIT");
  const int exitCode = exitText != nullptr ? std::atoi(exitText) : 0;
  if (exitCode < 0) {
    std::signal(-exitCode, SIG_DFL);
    raise(-exitCode);
  }
  return exitCode;
}
