#pragma once
// Upper halves (bytes 0x80-0xFF) of the 8-bit code pages the converter knows; the lower half is ASCII.

namespace platform::detail {

extern const char16_t kCodePage1250High[128];
extern const char16_t kCodePage1251High[128];
extern const char16_t kCodePage1252High[128];

}  // namespace platform::detail
