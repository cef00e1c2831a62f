#pragma once
// Message boxes of the platform. Without a display, or while no interactive window has installed
// its dialog, the text goes to standard error and the call answers OK at once: it never blocks.

#include <string_view>

namespace platform {

constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr int IDOK = 1;

// The interactive window shows a real modal dialog through this; it returns the button pressed.
using MessageBoxHandler = int (*)(std::u16string_view text, unsigned type);
void SetMessageBoxHandler(MessageBoxHandler handler);

// True when DISPLAY or WAYLAND_DISPLAY names a display.
bool HasDisplay();

int MessageBox(std::u16string_view text, unsigned type = MB_OK);

}  // namespace platform
