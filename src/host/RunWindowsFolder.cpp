#include "host/RunWindowsFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "system/Window.h"

namespace host {

RunWindowsFolder::RunWindowsFolder() {
  if (!platform::WindowsGoToTheFallbackFolder()) return;
  const std::string fallback = platform::WindowsFolder();
  if (platform::MakePrivateFolder(fallback)) return;
  std::string made = fallback + "-XXXXXX";
  if (mkdtemp(made.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "cannot create a windows folder beside " + fallback);
  m_made = made;
  // The converter inherits it.
  setenv("QX_WINDOWS_DIR", m_made.c_str(), 1);
}

RunWindowsFolder::~RunWindowsFolder() {
  // The window is gone by now, and nobody else can have put anything in the folder.
  if (!m_made.empty()) rmdir(m_made.c_str());
}

}  // namespace host
