#pragma once
// Text forms shared by the value nodes of the XML archive: model text to and from element text,
// and the hexadecimal form of floats, doubles and byte blocks ("0x", then two upper-case digits
// per byte in memory order).

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Appended to a value that ends in a blank, so that the blank survives a reader that trims it.
inline constexpr std::u16string_view kTrailingSpaceMark = u"_TRSP#@";

// UTF-8 bytes of the text up to its first NUL.
std::string TextToUtf8(std::u16string_view text);
// Model text of an element's UTF-8 text, without a final trailing-space mark.
std::u16string Utf8ToText(std::string_view text);

// "%d" of a signed and "%u" of an unsigned integer.
template <class Integer>
std::u16string DecimalText(Integer value) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::u16string(digits, end);
}

std::u16string ToHexText(const void* bytes, size_t count);
// Fills count bytes from a hexadecimal text; false, leaving the buffer as it was, when the text
// holds fewer digits than that.
bool FromHexText(std::u16string_view text, void* buffer, size_t count);

// A hexadecimal text of 4 bytes, else a decimal number. Empty when the hex digits run short.
std::optional<float> FloatFromText(std::u16string_view text);
// A hexadecimal text of 8 bytes (18 characters), a hexadecimal float of any other length
// (widened), else a decimal number. Empty when the hex digits run short.
std::optional<double> DoubleFromText(std::u16string_view text);

// Scans decimal integers as the C library's scanf does with "%d" at each '#' of the pattern
// (leading blanks, a sign, digits; wrapping modulo 2^64): a blank in the pattern matches any run
// of blanks, any other character only itself. Returns how many numbers were read.
int ScanNumbers(std::u16string_view text, std::u16string_view pattern, unsigned long long* numbers);
// The decimal integer at the start of the text, 0 when there is none.
unsigned long long DecimalFromText(std::u16string_view text);
