#pragma once
// The fixed records of the drawing model that the XML archive exchanges as structures: a point of
// floats, and the font, pen and fill records through which CKTFont, CKTPen and CKTFill write
// themselves. Field order and widths are part of the format.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "archive/WindowsRecords.h"

struct KT_FPOINT {
  float x = 0.0f;
  float y = 0.0f;
};

inline constexpr int KT_FACESIZE = 32;
inline constexpr int KT_NAMESIZE = 64;

struct KT_FONT {
  int16_t pointSize = 0;
  int32_t weight = 0;
  int16_t flags = 0;
  uint8_t charSet = 0;
  uint8_t pitch = 0;
  char16_t faceName[KT_FACESIZE] = {};  // NUL-terminated
  COLORREF color{};
};

struct KT_PEN {
  char16_t styleName[KT_NAMESIZE] = {};  // NUL-terminated
  int32_t dashLengths[10] = {};
  uint32_t width = 0;
};

struct KT_FILL {
  char16_t fillName[KT_NAMESIZE] = {};  // NUL-terminated
  int16_t pattern[8] = {};              // the eight rows of the pattern
  int16_t patternType = 0;
  COLORREF foreColor{};
  COLORREF backColor{};
  int16_t backMode = 0;
};

// Fixed-width names of the records: the text up to the first NUL.
template <size_t N>
std::u16string_view FixedText(const char16_t (&buffer)[N]) {
  const std::u16string_view all(buffer, N);
  return all.substr(0, all.find(u'\0'));
}

// Copies a name into a fixed-width buffer of `size` characters, cut to size - 1 characters, the rest
// filled with NULs. A cut never splits a surrogate pair: half a character would be written as
// U+FFFD.
void CopyFixedText(char16_t* buffer, size_t size, std::u16string_view text);
template <size_t N>
void SetFixedText(char16_t (&buffer)[N], std::u16string_view text) {
  CopyFixedText(buffer, N, text);
}
