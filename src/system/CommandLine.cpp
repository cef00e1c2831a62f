/*
 * Builds a CommandLine from UTF-16 arguments, or from argv converted with SystemToUtf16, and keeps
 * one process-wide instance that SetProcessCommandLine replaces and ProcessCommandLine returns.
 */
#include "system/CommandLine.h"

#include <utility>

#include "system/Text.h"

namespace platform {
namespace {

std::vector<std::u16string> Widen(int argc, const char* const* argv) {
  std::vector<std::u16string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(SystemToUtf16(argv[i]));
  return arguments;
}

CommandLine g_processCommandLine;

}  // namespace

CommandLine::CommandLine(std::vector<std::u16string> arguments) : m_arguments(std::move(arguments)) {
  // The blank goes in before the start is recorded: for example, arguments "a" and "bc" give raw
  // "a bc" with starts 0 and 2.
  for (size_t i = 0; i < m_arguments.size(); ++i) {
    if (i > 0) m_raw += u' ';
    m_starts.push_back(m_raw.size());
    m_raw += m_arguments[i];
  }
}

CommandLine::CommandLine(int argc, const char* const* argv) : CommandLine(Widen(argc, argv)) {}

void SetProcessCommandLine(int argc, const char* const* argv) { g_processCommandLine = CommandLine(argc, argv); }

const CommandLine& ProcessCommandLine() { return g_processCommandLine; }

}  // namespace platform
