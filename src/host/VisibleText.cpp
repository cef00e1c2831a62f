#include "host/VisibleText.h"

#include <algorithm>
#include <cstdio>

#include "system/Text.h"

namespace host {

std::string Visible(std::string_view text) {
  // The system's decoder carries each byte that is no part of valid UTF-8 as U+DC80 + byte.
  constexpr char16_t kFirstCarried = 0xDC80;
  constexpr char16_t kLastCarried = 0xDCFF;
  std::string shown;
  shown.reserve(text.size());
  const auto octal = [&](unsigned byte) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\%03o", byte);
    shown += escape;
  };
  // The decoder stops at a NUL: the text is decoded a NUL at a time.
  for (size_t begin = 0; begin <= text.size();) {
    const size_t nul = std::min(text.find('\0', begin), text.size());
    const std::u16string units = platform::SystemToUtf16(text.substr(begin, nul - begin));
    for (size_t i = 0; i < units.size(); ++i) {
      const char16_t unit = units[i];
      if (unit >= kFirstCarried && unit <= kLastCarried) {
        octal(0x80 + (unit - kFirstCarried));
      } else if (unit < 0x80) {
        constexpr std::string_view kNamed = "\a\b\t\n\v\f\r";
        constexpr std::string_view kLetters = "abtnvfr";
        const char c = static_cast<char>(unit);
        if (c == '\\')
          shown += "\\\\";
        else if (const size_t named = kNamed.find(c); named != std::string_view::npos)
          shown += std::string("\\") + kLetters[named];
        else if (unit < 0x20 || unit == 0x7F)
          octal(unit);
        else
          shown += c;
      } else {
        // A character beyond the BMP comes as a pair of surrogates.
        const size_t length = unit >= 0xD800 && unit <= 0xDBFF ? 2 : 1;
        const std::string character = platform::Utf16ToUtf8(std::u16string_view(units).substr(i, length));
        if (unit <= 0x9F) {
          // A C1 control: its UTF-8 bytes.
          for (const char byte : character) octal(static_cast<unsigned char>(byte));
        } else {
          shown += character;
        }
        i += length - 1;
      }
    }
    if (nul < text.size()) octal(0);
    begin = nul + 1;
  }
  return shown;
}

std::string Narrow(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

}  // namespace host
