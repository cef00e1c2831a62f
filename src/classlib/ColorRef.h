#pragma once
// A colour of the drawing platform: red in the low byte, then green, then blue; the high byte is
// not a colour. A type of its own, so that no number is taken for a colour (or written as one) by
// accident: COLORREF{value} and ColorValue(color) convert on purpose.

#include <cstdint>

enum class COLORREF : uint32_t {};

constexpr uint32_t ColorValue(COLORREF color) { return static_cast<uint32_t>(color); }
constexpr uint8_t GetRValue(COLORREF color) { return static_cast<uint8_t>(ColorValue(color)); }
constexpr uint8_t GetGValue(COLORREF color) { return static_cast<uint8_t>(ColorValue(color) >> 8); }
constexpr uint8_t GetBValue(COLORREF color) { return static_cast<uint8_t>(ColorValue(color) >> 16); }
constexpr COLORREF RGB(uint8_t red, uint8_t green, uint8_t blue) {
  return COLORREF{uint32_t{red} | (uint32_t{green} << 8) | (uint32_t{blue} << 16)};
}
