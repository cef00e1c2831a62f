// A stand-in for the converter, started by the host through QX_CONVERTER: it posts the progress
// messages listed in QX_STANDIN_PROGRESS ("wParam lParam" pairs, blank-separated) to the window
// named by its -HWND= option, in order, and exits with 0. The host cannot tell it from a
// conversion whose document has that many steps.

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/Window.h"

int main(int argc, char** argv) {
  platform::WindowHandle window = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-HWND=", 6) == 0) window = static_cast<platform::WindowHandle>(std::strtoul(argv[i] + 6, nullptr, 16));
  }
  const char* list = std::getenv("QX_STANDIN_PROGRESS");
  if (window == 0 || list == nullptr) return 2;
  const uint32_t message = platform::RegisterWindowMessage(u"648A3537-2C6A-4236-9833-BCA84D7A5E74");
  std::istringstream pairs(list);
  uint64_t wParam = 0;
  int64_t lParam = 0;
  while (pairs >> wParam >> lParam) {
    if (!platform::PostMessage(window, message, wParam, lParam)) return 1;
  }
  return 0;
}
