#include "archive/XMLValueText.h"

#include <algorithm>
#include <charconv>

#include "archive/ValueHelpers.h"
#include "system/Text.h"

namespace {

// A character that is no hexadecimal digit reads as 0.
int HexValue(char16_t c) { return std::max(0, platform::HexDigitValue(c)); }

bool StartsWithHexPrefix(std::u16string_view text) { return text.substr(0, 2) == u"0x"; }

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// A decimal number as the C library converts one in its default locale: leading blanks, a sign,
// the number, anything after it ignored; 0 when there is none.
double DecimalDouble(std::u16string_view text) {
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  if (start < text.size() && text[start] == u'+') {
    ++start;
    if (start < text.size() && text[start] == u'-') return 0.0;
  }
  // Only ASCII can belong to a number.
  std::string narrow;
  for (size_t i = start; i < text.size() && text[i] < 0x80; ++i) {
    narrow.push_back(static_cast<char>(text[i]));
  }
  double value = 0.0;
  std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  return value;
}

std::optional<unsigned long long> ScanDecimal(std::u16string_view text, size_t& pos) {
  size_t i = pos;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const bool negative = i < text.size() && text[i] == u'-';
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
  if (i >= text.size() || text[i] < u'0' || text[i] > u'9') return std::nullopt;
  unsigned long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + static_cast<unsigned>(text[i] - u'0');
  }
  pos = i;
  return negative ? 0 - value : value;
}

}  // namespace

std::string TextToUtf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

std::u16string Utf8ToText(std::string_view text) {
  std::u16string result = platform::Utf8ToUtf16(text);
  if (result.ends_with(kTrailingSpaceMark)) result.resize(result.size() - kTrailingSpaceMark.size());
  return result;
}

std::u16string ToHexText(const void* bytes, size_t count) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::u16string text;
  text.reserve(2 + 2 * count);
  text += u"0x";
  for (size_t i = 0; i < count; ++i) {
    text.push_back(platform::kHexDigits[p[i] >> 4]);
    text.push_back(platform::kHexDigits[p[i] & 0x0F]);
  }
  return text;
}

bool FromHexText(std::u16string_view text, void* buffer, size_t count) {
  if (text.size() < 2 || (text.size() - 2) / 2 < count) return false;
  auto* p = static_cast<unsigned char*>(buffer);
  for (size_t i = 0; i < count; ++i) {
    p[i] = static_cast<unsigned char>(HexValue(text[2 + 2 * i]) << 4 | HexValue(text[3 + 2 * i]));
  }
  return true;
}

std::optional<float> FloatFromText(std::u16string_view text) {
  if (!StartsWithHexPrefix(text)) return static_cast<float>(DecimalDouble(text));
  float value;
  if (!FromHexText(text, &value, sizeof value)) return std::nullopt;
  return value;
}

std::optional<double> DoubleFromText(std::u16string_view text) {
  if (!StartsWithHexPrefix(text)) return DecimalDouble(text);
  if (text.size() == 2 + 2 * sizeof(double)) {
    double value;
    FromHexText(text, &value, sizeof value);
    return value;
  }
  const std::optional<float> single = FloatFromText(text);
  if (!single) return std::nullopt;
  return WidenFloat(*single);
}

int ScanNumbers(std::u16string_view text, std::u16string_view pattern, unsigned long long* numbers) {
  size_t pos = 0;
  int count = 0;
  for (char16_t p : pattern) {
    if (p == u'#') {
      const auto number = ScanDecimal(text, pos);
      if (!number) break;
      numbers[count++] = *number;
    } else if (IsBlank(p)) {
      while (pos < text.size() && IsBlank(text[pos])) ++pos;
    } else if (pos < text.size() && text[pos] == p) {
      ++pos;
    } else {
      break;
    }
  }
  return count;
}

unsigned long long DecimalFromText(std::u16string_view text) {
  unsigned long long value = 0;
  ScanNumbers(text, u"#", &value);
  return value;
}
