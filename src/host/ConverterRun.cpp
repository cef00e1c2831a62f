#include "host/ConverterRun.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "host/HostExitCodes.h"
#include "host/VisibleText.h"
#include "system/ConverterInterface.h"

extern char** environ;

namespace host {
namespace {

namespace fs = std::filesystem;

// The descriptor the converter writes the lines of its conversion log to.
constexpr int kRunLogDescriptor = 3;

volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_resized = 0;

// The first signal is the one passed on.
void RememberSignal(int number) {
  if (g_signal == 0) g_signal = number;
}
void RememberResize(int) { g_resized = 1; }

// The converter beside this program, unless QX_CONVERTER names another.
std::string ConverterPath() {
  if (const char* path = std::getenv("QX_CONVERTER"); path != nullptr && *path != '\0') return path;
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return (error ? fs::path("ConvertQxwToQZ3") : self.parent_path() / "ConvertQxwToQZ3").string();
}

// A pipe whose ends are closed in any program started later. Its write end is numbered above the
// descriptors the converter is given (0 to kRunLogDescriptor), so that placing another pipe's end
// on one of those numbers never closes it before it is placed itself.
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

}  // namespace

void DeferEndSignals() {
  struct sigaction action {};
  action.sa_handler = RememberSignal;
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
  }
  // The converter is waited for: a launcher that left SIGCHLD ignored would have it reaped unseen,
  // here and in whatever the converter starts.
  std::signal(SIGCHLD, SIG_DFL);
  // A reader of our output that went away must not end us before the converter (its standard
  // error is our pipe, and it inherits this): a write then just fails.
  std::signal(SIGPIPE, SIG_IGN);
  // A terminal that changes its size gets the bar drawn to its new width; a write that the signal
  // interrupts is restarted.
  struct sigaction resize {};
  resize.sa_handler = RememberResize;
  resize.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &resize, nullptr);
}

int ReceivedEndSignal() { return g_signal; }

bool ProgressWindow::ShowReceived(ProgressView& view) {
  std::vector<platform::PostedMessage> messages;
  window.Receive(messages, 0);
  for (const auto& message : messages)
    if (message.message == progressMessage) view.Show(message);
  return !messages.empty();
}

std::optional<RunningConverter> StartConverter(const HostOptions& options, const HostDocuments& documents,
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
    // Whether the converter has ended is asked before its pipes are read: what it wrote before it
    // ended is then still in them, and the loop below reads it all.
    const pid_t done = waitpid(converter.child, &status, WNOHANG);
    if (done == converter.child) break;
    if (done < 0 && errno != EINTR) {
      std::perror("qxconvert: waitpid");
      return std::nullopt;
    }
    // Messages first: the converter posts its progress before it writes what follows it.
    progress.ShowReceived(view);
    RelayErrors(errors, progress, view);
    runLog.Take();
    if (g_signal != 0 && !forwarded) {
      kill(converter.child, g_signal);
      forwarded = true;
    }
  }
  // What it posted and wrote since the last read, and its last line even when it did not end it
  // (a converter killed mid-line).
  while (progress.ShowReceived(view) || RelayErrors(errors, progress, view) || runLog.Take()) {
  }
  view.EndRelay();
  return status;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return kExitNotStarted;
}

}  // namespace host
