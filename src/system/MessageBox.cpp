#include "system/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "system/Text.h"

namespace platform {
namespace {

MessageBoxHandler g_handler = nullptr;

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { g_handler = handler; }

bool HasDisplay() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

int MessageBox(std::u16string_view text, unsigned type) {
  if (g_handler != nullptr && HasDisplay()) return g_handler(text, type);
  const std::string line = Utf16ToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return IDOK;
}

}  // namespace platform
