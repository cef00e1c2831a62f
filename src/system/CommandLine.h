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

  const std::u16string& Raw() const { return m_raw; }
  const std::vector<std::u16string>& Arguments() const { return m_arguments; }
  // Where argument i begins in Raw().
  size_t ArgumentStart(size_t i) const { return m_starts[i]; }

 private:
  std::vector<std::u16string> m_arguments;
  std::vector<size_t> m_starts;
  std::u16string m_raw;
};

// The command line that main() received; empty until it is set.
void SetProcessCommandLine(int argc, const char* const* argv);
const CommandLine& ProcessCommandLine();

}  // namespace platform
