#pragma once
// The old forms of the style records (fonts, pen styles and pens, patterns and fills) as their
// owners hold them inline, field by field; lengths at half resolution, as stored.
//
//   ArchiveWriter w;
//   PenForm pen;
//   pen.dashLengths = {1, 2, 3, 0, 0, 0, 0, 0, 0, 0};
//   WritePen(w, pen);

#include <array>
#include <cstdint>
#include <string>

#include "lib/ArchiveWriter.h"

namespace qxtools {

struct FontForm {
  int32_t version = 2;
  int16_t pointSize = 100;
  int32_t weight = 0;
  int16_t flags = 0;
  uint8_t charSet = 0;
  uint8_t pitch = 0;
  std::string face = "Arial";  // 8-bit characters; zero bytes fill the rest of the 32
  uint32_t color = 0;
};
// The version, then the 46-byte record.
void WriteFont(ArchiveWriter& w, const FontForm& form);

struct PenForm {
  int32_t version = 1;
  std::u16string name;
  std::array<int32_t, 10> dashLengths{};
  int32_t width = 1;
  uint32_t color = 0;
};
// Version, name and dash lengths.
void WritePenStyle(ArchiveWriter& w, const PenForm& form);
// The style, then width and colour.
void WritePen(ArchiveWriter& w, const PenForm& form);

struct FillForm {
  int32_t version = 1;
  std::u16string name;
  int16_t patternType = 0;
  std::array<int16_t, 8> rows{};
  uint32_t foreColor = 0;
  uint32_t backColor = 0xFFFFFF;
  int16_t backMode = 0;
};
// Version, name, pattern type and rows.
void WritePattern(ArchiveWriter& w, const FillForm& form);
// The pattern, then fore colour, back colour and back mode.
void WriteFill(ArchiveWriter& w, const FillForm& form);

}  // namespace qxtools
