#pragma once
// Running a program from a test: no shell, so no path or argument passes through one.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
  int exitCode = -1;  // 128 + the signal when one ended the program
  std::string out;
  std::string err;
};

// How long a test waits for a child process before it gives up on it.
constexpr int kChildSeconds = 300;

// Runs a program to its end with the given arguments (the first is the program, looked up on PATH
// when it has no slash); both outputs are read as they come. A program still running after the
// limit is killed, and the test fails.
RunResult RunProgram(const std::vector<std::string>& arguments,
                     std::chrono::seconds limit = std::chrono::seconds(kChildSeconds));

// Waits for a child process at most that many seconds; one still running then is killed (SIGKILL)
// and reaped, and the test fails. Its wait status (with its resource use in *usage when given).
int WaitForChild(pid_t child, int seconds = kChildSeconds, rusage* usage = nullptr);

}  // namespace testsupport
