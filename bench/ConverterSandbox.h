#pragma once
// The folder a benchmark runs the converter in: its data folder, settings, windows and temporary
// files all lie inside it, and no display is named, so the converter converts one document and
// ends.

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace bench {

// Makes "<temporary folder>/<name>-XXXXXX" with the converter's folders and points the
// environment at them; empty when it cannot be made.
inline std::string MakeConverterSandbox(const std::string& name) {
  namespace fs = std::filesystem;
  std::string folder = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
  if (::mkdtemp(folder.data()) == nullptr) return {};
  for (const char* sub : {"programdata/Korrin-Tal Software/QXWin3", "config", "windows", "tmp"}) {
    fs::create_directories(folder + "/" + sub);
  }
  ::setenv("QX_PROGRAMDATA", (folder + "/programdata").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  ::setenv("QX_WINDOWS_DIR", (folder + "/windows").c_str(), 1);
  ::setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  return folder;
}

}  // namespace bench
