#include "measure/MeasureValues.h"

#include <locale.h>
#include <clocale>
#include <cstdlib>
#include <string>
#include <utility>

#include "system/Time.h"

namespace measure {

namespace {

std::function<int64_t()>& ClockSource() {
  static std::function<int64_t()> source = platform::CurrentTime;
  return source;
}

}  // namespace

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
