#include "app/programs/VisibleText.h"

#include <algorithm>
#include <cstdio>

#include "system/Text.h"

namespace host {
namespace {

// The length of the UTF-8 sequence that text begins with, 0 when it begins with none, and the
// character it codes.
size_t Utf8Sequence(std::string_view text, char32_t& character) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    character = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    character = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  }
  if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 1; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    character = character << 6 | (byte(i) & 0x3F);
  }
  return length;
}

}  // namespace

std::string Visible(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  const auto octal = [&](unsigned char c) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(c));
    shown += escape;
  };
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      constexpr std::string_view kNamed = "\a\b\t\n\v\f\r";
      constexpr std::string_view kLetters = "abtnvfr";
      if (c == '\\')
        shown += "\\\\";
      else if (const size_t named = kNamed.find(static_cast<char>(c)); named != std::string_view::npos)
        shown += std::string("\\") + kLetters[named];
      else if (c < 0x20 || c == 0x7F)
        octal(c);
      else
        shown += static_cast<char>(c);
      ++i;
      continue;
    }
    char32_t character = 0;
    const size_t length = Utf8Sequence(text.substr(i), character);
    if (length == 0 || (character >= 0x80 && character <= 0x9F)) {
      for (size_t k = 0; k < std::max<size_t>(length, 1); ++k) octal(static_cast<unsigned char>(text[i + k]));
    } else {
      shown.append(text.substr(i, length));
    }
    i += std::max<size_t>(length, 1);
  }
  return shown;
}

std::string Narrow(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

}  // namespace host
