#pragma once
// Running a program from a test: no shell, so no path or argument passes through one.

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
  int exitCode = -1;  // 128 + the signal when one ended the program
  std::string out;
  std::string err;
};

// Runs a program to its end with the given arguments (the first is the program, looked up on PATH
// when it has no slash); both outputs are read as they come. With a limit, a program still running
// after it is killed (its exit code is then 137).
RunResult RunProgram(const std::vector<std::string>& arguments, std::chrono::seconds limit = {});

}  // namespace testsupport
