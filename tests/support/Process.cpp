/*
 * Spawns a program without a shell, with its standard output and error on two pipes, and drains
 * both with poll until both close or the time limit passes. It then waits for the exit through
 * WaitForChild, which polls without blocking and kills a process that outlives its deadline. The
 * pipes are close-on-exec, so only the ends duplicated onto 1 and 2 reach the child.
 */
#include "Process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

// Passed to posix_spawnp so the child inherits the test's environment, PATH included.
extern char** environ;

namespace testsupport {

RunResult RunProgram(const std::vector<std::string>& arguments, std::chrono::seconds limit) {
  RunResult result;
  int outPipe[2];
  int errPipe[2];
  // On a pipe failure the result keeps exit code -1 and empty outputs.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  // The argument vector needs non-const char pointers, so it points into copies of the arguments.
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write ends so that each read sees end of file once the child's ends
  // close.
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned == 0) {
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Milliseconds left to the deadline, rounded up and never below 0. A poll with 0 that finds
    // nothing returns 0, which ends the loop.
    const auto left = [&] {
      return static_cast<int>(std::max<int64_t>(
          0, std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count()));
    };
    while (open > 0 && poll(fds, 2, left()) > 0) {
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        // A read of 0 (end of file) or an error retires that pipe; poll ignores the negative
        // descriptor from then on.
        if (n > 0) {
          sinks[i]->append(buffer, static_cast<size_t>(n));
        } else {
          fds[i].fd = -1;
          --open;
        }
      }
    }
    // The time left is rounded up to whole seconds, so 1500 ms gives 2 s. With none left the child
    // gets 0 s, and one still running is killed at once.
    const int status = WaitForChild(child, (left() + 999) / 1000);
    // A child ended by a signal gives 128 plus the signal, so SIGKILL (9) gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else {
    result.err = "cannot start " + arguments.at(0);
  }
  close(outPipe[0]);
  close(errPipe[0]);
  return result;
}

int WaitForChild(pid_t child, int seconds, rusage* usage) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    // With WNOHANG, wait4 returns 0 while the child still runs; an EINTR is simply retried.
    const pid_t done = wait4(child, &status, WNOHANG, usage);
    if (done == child) return status;
    if (done < 0 && errno != EINTR) {
      ADD_FAILURE() << "cannot wait for process " << child;
      return -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ADD_FAILURE() << "process " << child << " still ran after " << seconds << " s: killed";
  kill(child, SIGKILL);
  // The blocking wait reaps the killed child so it leaves no zombie, and the status it returns
  // tells of the signal.
  wait4(child, &status, 0, usage);
  return status;
}

}  // namespace testsupport
