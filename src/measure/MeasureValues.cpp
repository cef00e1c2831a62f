#include "measure/MeasureValues.h"

#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>
#include <utility>

#include "platform/Time.h"

namespace measure {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

std::function<int64_t()>& ClockSource() {
  static std::function<int64_t()> source = platform::CurrentTime;
  return source;
}

}  // namespace

int32_t TextToInt(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = std::min<int64_t>(value * 10 + (text[i] - u'0'), int64_t{std::numeric_limits<int32_t>::max()} + 1);
  }
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

double TextToDouble(std::u16string_view text) {
  // Only ASCII characters can be part of a number; the conversion stops at anything else.
  std::string narrow;
  for (char16_t c : text) {
    if (c == 0 || c > 0x7F) break;
    narrow.push_back(static_cast<char>(c));
  }
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
  return strtod_l(narrow.c_str(), nullptr, cLocale);
}

int64_t CurrentTime() { return ClockSource()(); }

ScopedClock::ScopedClock(std::function<int64_t()> clock) : m_previous(ClockSource()) {
  ClockSource() = std::move(clock);
}

ScopedClock::~ScopedClock() { ClockSource() = std::move(m_previous); }

}  // namespace measure
