#pragma once
// The converter program run as a child under a parent window that reads every progress message
// and prints it as a line, as qxconvert does when its output is not a terminal (to /dev/null):
// its time, its peak resident memory and the lines printed. Every message is checked to come in
// order. A benchmark that includes this defines bench::Fail.

#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "system/Progress.h"
#include "system/Window.h"

extern char** environ;

namespace bench {

// Says what went wrong, clears up and ends the benchmark.
[[noreturn]] void Fail(const std::string& what);

struct Run {
  double seconds = 0;
  long peakKb = 0;
  uint64_t lines = 0;  // progress lines printed
};

// The parent's side of the progress: every message read and printed as a line, as the host
// program does when its output is not a terminal. The lines go to /dev/null.
class ProgressReader {
 public:
  explicit ProgressReader(platform::MessageWindow& window)
      : m_window(window),
        m_message(platform::RegisterWindowMessage(platform::kProgressMessageName)),
        m_out(std::fopen("/dev/null", "w")) {
    if (m_out == nullptr) Fail("cannot open /dev/null");
  }
  ~ProgressReader() { std::fclose(m_out); }
  ProgressReader(const ProgressReader&) = delete;
  ProgressReader& operator=(const ProgressReader&) = delete;

  // What has arrived; false when nothing had.
  bool Read(int timeoutMs) {
    std::vector<platform::PostedMessage> messages;
    m_window.Receive(messages, timeoutMs);
    for (const platform::PostedMessage& message : messages) {
      if (message.message != m_message) continue;
      // Every message in order: a start, steps that never go back, an end.
      if ((m_lines == 0) != (message.wParam == platform::kProgressMessageStart) || m_ended ||
          message.wParam > platform::kProgressMessageEnd)
        Fail("progress out of order");
      if (message.wParam == platform::kProgressMessageStart) {
        m_total = message.lParam;
        std::fprintf(m_out, "progress start %lld\n", static_cast<long long>(m_total));
      } else if (message.wParam == platform::kProgressMessageStep) {
        if (message.lParam < m_done) Fail("progress went back");
        m_done = message.lParam;
        std::fprintf(m_out, "progress %lld/%lld\n", static_cast<long long>(m_done), static_cast<long long>(m_total));
      } else {
        m_ended = true;
        std::fputs("progress end\n", m_out);
      }
      std::fflush(m_out);
      ++m_lines;
    }
    return !messages.empty();
  }
  uint64_t Lines() const { return m_lines; }
  bool Ended() const { return m_ended; }

 private:
  platform::MessageWindow& m_window;
  uint32_t m_message;
  std::FILE* m_out;
  uint64_t m_lines = 0;
  int64_t m_total = 0;
  int64_t m_done = 0;
  bool m_ended = false;
};

inline Run RunConverter(const std::string& converter, const std::string& source, const std::string& destination,
                        platform::MessageWindow& window) {
  std::filesystem::remove(destination);
  char handle[32];
  std::snprintf(handle, sizeof handle, "-HWND=%08X", window.Handle());
  std::vector<std::string> arguments = {converter, "-SRC=\"" + source + "\"", "-DST=\"" + destination + "\"", handle,
                                        "-SEC=0"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ProgressReader reader(window);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, converter.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    Fail("cannot start " + converter);
  // The converter's end is seen at once through its process descriptor; without one, the window
  // is read in short turns.
  const int exited = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  for (;;) {
    pollfd fds[2] = {{window.Descriptor(), POLLIN, 0}, {exited, POLLIN, 0}};
    if (::poll(fds, exited >= 0 ? 2 : 1, exited >= 0 ? -1 : 10) < 0 && errno != EINTR) Fail("poll");
    if ((fds[0].revents & POLLIN) != 0) reader.Read(0);
    if (exited >= 0) {
      if ((fds[1].revents & POLLIN) != 0) break;
    } else {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0) break;
    }
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) Fail("lost the converter");
  Run run{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), usage.ru_maxrss};
  if (exited >= 0) ::close(exited);
  while (reader.Read(0)) {
  }
  run.lines = reader.Lines();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("the conversion failed");
  if (!reader.Ended()) Fail("the progress did not end");
  return run;
}

}  // namespace bench
