#pragma once
// The process's command line: the argument vector (the program's own path first) and the raw
// command line, which is the arguments joined by single blanks, verbatim.

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

class CommandLine {
 public:
  CommandLine() = default;
  explicit CommandLine(std::vector<std::u16string> arguments);
  // Arguments are taken as UTF-8.
  CommandLine(int argc, const char* const* argv);

  const std::u16string& Raw() const { return raw_; }
  const std::vector<std::u16string>& Arguments() const { return arguments_; }
  // Where argument i begins in Raw().
  size_t ArgumentStart(size_t i) const { return starts_[i]; }

 private:
  std::vector<std::u16string> arguments_;
  std::vector<size_t> starts_;
  std::u16string raw_;
};

// The command line that main() received; empty until it is set.
void SetProcessCommandLine(int argc, const char* const* argv);
const CommandLine& ProcessCommandLine();

}  // namespace platform
