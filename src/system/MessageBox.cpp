#include "system/MessageBox.h"

#include <algorithm>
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
  // Names in the text come from outside: on a terminal they must not drive it. Only the text's
  // line breaks stay (a caller blanks those of a name where it puts the name in).
  std::u16string shown;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find(u'\n', start), text.size());
    shown += BlankControlCharacters(text.substr(start, end - start)) + u"\n";
    start = end + 1;
  }
  const std::string line = Utf16ToUtf8(shown);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return IDOK;
}

}  // namespace platform
