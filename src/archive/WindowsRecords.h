#pragma once
// The record types of the drawing platform that model objects keep and write: points, sizes,
// rectangles, colours, logical fonts and pens, with the platform's field widths.

#include <cstdint>

#include "classlib/ColorRef.h"

struct POINT {
  int32_t x = 0;
  int32_t y = 0;
};

struct SIZE {
  int32_t cx = 0;
  int32_t cy = 0;
};

struct RECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

inline constexpr int LF_FACESIZE = 32;

struct LOGFONT {
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 0;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  char16_t lfFaceName[LF_FACESIZE] = {};
};
static_assert(sizeof(LOGFONT) == 92);

struct LOGPEN {
  uint32_t lopnStyle = 0;
  POINT lopnWidth;  // only x is the width
  COLORREF lopnColor{};
};
static_assert(sizeof(LOGPEN) == 16);
