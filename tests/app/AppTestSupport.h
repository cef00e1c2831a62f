#pragma once
// Helpers of the application's tests: a private set of the folders the converter touches, and
// running the converter's programs as child processes.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/SealedBlock.h"
#include "support/SqlQuery.h"
#include "support/TestEnvironment.h"
#include "system/Window.h"

namespace apptest {

using testsupport::ScopedEnv;

// A temporary root with the program-data, settings, windows and temporary folders below it,
// made the process's environment (children inherit it). The data folder exists.
class Sandbox {
 public:
  Sandbox();

  const std::string& Root() const { return m_root; }
  // ".../Korrin-Tal Software/QXWin3/", where the log and the catalogue live.
  std::string DataFolder() const;
  std::string LogPath() const { return DataFolder() + "ConvertQxwToQZ3.log"; }
  std::string CataloguePath() const { return DataFolder() + "QX3Base.sqlite"; }
  // A folder below the root for documents; made on first use.
  std::string Folder(const std::string& relative) const;

 private:
  testsupport::TempFolder m_folder;  // outlives the environment it is named in
  std::string m_root = m_folder.Path();
  std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

using testsupport::RunProgram;
using testsupport::RunResult;
// The same with a pseudo-terminal in raw mode (bytes pass unchanged) as its standard input and
// outputs, `columns` wide (0: a size that tells nothing); `out` gets everything written to it.
RunResult RunOnTerminal(const std::vector<std::string>& arguments, unsigned short columns = 80);
// The same on a pseudo-terminal in its usual mode, 80 columns wide: once `ready` says so (it is
// asked again and again while the output is read), the terminal's interrupt character (Ctrl-C) is
// typed, which sends SIGINT to every process of the terminal's foreground group.
RunResult InterruptOnTerminal(const std::vector<std::string>& arguments, const std::function<bool()>& ready);

// The text of a host program's run without the host's own lines: those beginning with
// "qxconvert: " and the indented lines that follow them. What remains is the converter's.
std::string WithoutHostLines(const std::string& text);

// The text as a regular expression that matches it literally.
std::string RegexEscaped(const std::string& text);

// Programs of the build.
std::string ConverterPath();
std::string HostPath();
// A stand-in of tests/app/standins by its file name.
std::string StandInPath(const std::string& name);

// A stand-in library of tests/app/standins preloaded into the programs started while this lives.
// Sanitized builds are told not to insist on being loaded first.
class PreloadedStandIn {
 public:
  explicit PreloadedStandIn(const std::string& name);

 private:
  ScopedEnv m_preload;
  ScopedEnv m_asan;
};

// Every message waiting in the window now.
std::vector<platform::PostedMessage> Drain(platform::MessageWindow& window);

std::string ReadFile(const std::string& path);

// The text's UTF-16 little-endian bytes, as the catalogue stores keywords.
std::string Utf16Bytes(const std::u16string& text);

using testsupport::Query;

// "-HWND=XXXXXXXX" for a window.
std::string HandleOption(platform::WindowHandle handle);

// The main application's settings block holding the password, sealed by hand with the key and
// layout the converter uses by default, or with the ones given.
std::vector<uint8_t> SettingsBlock(const std::string& password);
std::vector<uint8_t> SettingsBlock(const std::string& password, const testsupport::BlockKey& key, int start,
                                   int stride);

}  // namespace apptest
