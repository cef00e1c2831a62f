/*
 * Implements the test helpers: a sandbox that points the converter's folders and environment into
 * a temporary root, runners that start a program on a pseudo-terminal and collect its output and
 * exit code, and text and byte helpers for checking output, files and sealed settings blocks. The
 * paths of the built programs come from QX_BINARY_DIR, or from the current folder if it is unset.
 */
#include "AppTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "support/SealedBlock.h"

extern char** environ;

namespace apptest {
namespace {

namespace fs = std::filesystem;

// A normal exit gives its status; a signal gives 128 plus the signal number, as shells report it,
// so SIGKILL (9) gives 137.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

std::string BinaryDir() {
  const char* dir = getenv("QX_BINARY_DIR");
  return dir != nullptr ? dir : ".";
}

}  // namespace

// The display variables get no value here, so child processes see no window platform and
// HasWindowPlatform is false in them.
Sandbox::Sandbox() {
  for (const char* sub : {"programdata", "config", "windows", "tmp"}) fs::create_directories(m_root + "/" + sub);
  m_env.push_back(std::make_unique<ScopedEnv>("QX_PROGRAMDATA", (m_root + "/programdata").c_str()));
  m_env.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (m_root + "/config").c_str()));
  m_env.push_back(std::make_unique<ScopedEnv>("QX_WINDOWS_DIR", (m_root + "/windows").c_str()));
  m_env.push_back(std::make_unique<ScopedEnv>("TMPDIR", (m_root + "/tmp").c_str()));
  m_env.push_back(std::make_unique<ScopedEnv>("DISPLAY", nullptr));
  m_env.push_back(std::make_unique<ScopedEnv>("WAYLAND_DISPLAY", nullptr));
  m_env.push_back(std::make_unique<ScopedEnv>("QT_QPA_PLATFORM", nullptr));
  fs::create_directories(DataFolder());
}

std::string Sandbox::DataFolder() const { return m_root + "/programdata/Korrin-Tal Software/QXWin3/"; }

// Creates the folder and its parents on every call; folders that already exist are left as they
// are.
std::string Sandbox::Folder(const std::string& relative) const {
  const std::string path = m_root + "/" + relative;
  fs::create_directories(path);
  return path;
}

namespace {

// Runs the program on a new pseudo-terminal in the mode given (none: the usual cooked one). While
// `interrupt` says no, it is asked again between reads; once it says yes, the terminal's interrupt
// character is typed.
RunResult RunOnPseudoTerminal(const std::vector<std::string>& arguments, const termios* mode, unsigned short columns,
                              const std::function<bool()>& interrupt) {
  RunResult result;
  // execve needs mutable char pointers with a terminating null, so the arguments are copied and
  // the pointers point into the copies.
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, mode, &size);
  if (child < 0) return result;
  // The child runs the program with the terminal as its standard streams; exit status 127 reports
  // an exec that failed.
  if (child == 0) {
    execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  // Reading ends with an error once the last process holding the terminal has gone; a program
  // silent for a minute is taken for hung.
  bool typed = !interrupt;
  pollfd fd = {terminal, POLLIN, 0};
  for (int silent = 0;;) {
    // While waiting to interrupt, each poll lasts 10 ms so the callback is asked often; quiet time
    // adds up across polls, so 6000 quiet 10 ms polls reach the 60000 ms limit.
    const int waitMs = typed ? 60000 : 10;
    const int ready = poll(&fd, 1, waitMs);
    silent = ready == 0 ? silent + waitMs : 0;
    if (silent >= 60000) {
      kill(child, SIGKILL);
      break;
    }
    if (!typed && interrupt()) {
      termios current{};
      tcgetattr(terminal, &current);
      // Writes the terminal's own interrupt character, read from its current settings; if the
      // write fails, typed stays false and the write is tried again on the next pass.
      typed = write(terminal, &current.c_cc[VINTR], 1) == 1;
    }
    if (ready < 0) break;
    if (ready == 0) continue;
    char buffer[4096];
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    // A read error or end of data means the child side of the terminal has closed.
    if (n <= 0) break;
    result.out.append(buffer, static_cast<size_t>(n));
  }
  close(terminal);
  // The child is waited for only after the terminal is closed.
  result.exitCode = ExitCodeOf(testsupport::WaitForChild(child));
  return result;
}

}  // namespace

RunResult RunOnTerminal(const std::vector<std::string>& arguments, unsigned short columns) {
  termios raw{};
  // Raw mode passes bytes unchanged, with no echo and no newline translation.
  cfmakeraw(&raw);
  return RunOnPseudoTerminal(arguments, &raw, columns, nullptr);
}

RunResult InterruptOnTerminal(const std::vector<std::string>& arguments, const std::function<bool()>& ready) {
  return RunOnPseudoTerminal(arguments, nullptr, 80, ready);
}

// Example: "qxconvert: x\n  y\nz\n" keeps only "z\n"; an indented line that follows a kept line
// also stays. A last line without a newline runs to the end of the text, because substr clamps the
// count.
std::string WithoutHostLines(const std::string& text) {
  std::string kept;
  bool hostLine = false;
  for (size_t begin = 0; begin < text.size();) {
    const size_t end = std::min(text.find('\n', begin), text.size());
    const std::string line = text.substr(begin, end + 1 - begin);
    hostLine = line.starts_with("qxconvert: ") || (hostLine && line.starts_with("  "));
    if (!hostLine) kept += line;
    begin = end + 1;
  }
  return kept;
}

// $& stands for the whole match, so each special character gets a backslash before it: "a.b" gives
// "a\.b".
std::string RegexEscaped(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

std::string ConverterPath() { return BinaryDir() + "/bin/ConvertQxwToQZ3"; }
std::string HostPath() { return BinaryDir() + "/bin/qxconvert"; }
std::string StandInPath(const std::string& name) { return BinaryDir() + "/standins/" + name; }

namespace {

std::string AsanOptionsWithoutLinkOrder() {
  const char* options = getenv("ASAN_OPTIONS");
  // Keeps any options already set, joined by a colon, and adds the link-order setting last.
  return (options != nullptr && *options != '\0' ? std::string(options) + ":" : "") + "verify_asan_link_order=0";
}

}  // namespace

PreloadedStandIn::PreloadedStandIn(const std::string& name)
    : m_preload("LD_PRELOAD", StandInPath(name).c_str()),
      m_asan("ASAN_OPTIONS", AsanOptionsWithoutLinkOrder().c_str()) {}

std::vector<platform::PostedMessage> Drain(platform::MessageWindow& window) {
  std::vector<platform::PostedMessage> messages;
  // Loops while Receive reports a message; the zero timeout means it never waits.
  while (window.Receive(messages, 0)) {
  }
  return messages;
}

// Writes the low byte first, then the high byte, so u"A" gives 0x41, 0x00.
std::string Utf16Bytes(const std::u16string& text) {
  std::string bytes;
  for (const char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string HandleOption(platform::WindowHandle handle) {
  char text[32];
  // Prints eight upper-case hex digits, zero-padded: handle 0x1A2B gives "-HWND=00001A2B".
  std::snprintf(text, sizeof text, "-HWND=%08X", handle);
  return text;
}

std::vector<uint8_t> SettingsBlock(const std::string& password) {
  namespace layout = testsupport::settingsblock;
  // Uses the default key and layout from testsupport::settingsblock.
  return SettingsBlock(password, layout::kKey, layout::kPasswordStart, layout::kPasswordStride);
}

std::vector<uint8_t> SettingsBlock(const std::string& password, const testsupport::BlockKey& key, int start,
                                   int stride) {
  // Fills a block, places the password text at start with the given stride, then seals the whole
  // block with the key.
  std::vector<uint8_t> block = testsupport::BlockFiller();
  testsupport::PlaceBlockText(block, start, stride, password);
  return testsupport::SealBlock(block, key);
}

}  // namespace apptest
