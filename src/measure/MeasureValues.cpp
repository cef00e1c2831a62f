#include "measure/MeasureValues.h"

#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <random>
#include <string>
#include <utility>

#include "archive/ValueHelpers.h"
#include "platform/CArchive.h"
#include "platform/Time.h"

namespace measure {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

platform::Guid RandomGuid() {
  static std::random_device device;
  platform::Guid guid;
  for (uint8_t& byte : guid.bytes) byte = static_cast<uint8_t>(device());
  // Version 4, variant 1.
  guid.bytes[7] = static_cast<uint8_t>((guid.bytes[7] & 0x0F) | 0x40);
  guid.bytes[8] = static_cast<uint8_t>((guid.bytes[8] & 0x3F) | 0x80);
  return guid;
}

std::function<platform::Guid()>& GuidSource() {
  static std::function<platform::Guid()> source = RandomGuid;
  return source;
}

std::function<int64_t()>& ClockSource() {
  static std::function<int64_t()> source = platform::CurrentTime;
  return source;
}

}  // namespace

double ReadWidenedFloat(CArchive& ar) { return WidenFloat(ar.ReadFloat()); }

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

platform::Guid NewGuid() { return GuidSource()(); }
int64_t CurrentTime() { return ClockSource()(); }

ScopedSources::ScopedSources(std::function<platform::Guid()> guids, std::function<int64_t()> clock)
    : m_guids(GuidSource()), m_clock(ClockSource()) {
  if (guids) GuidSource() = std::move(guids);
  if (clock) ClockSource() = std::move(clock);
}

ScopedSources::~ScopedSources() {
  GuidSource() = std::move(m_guids);
  ClockSource() = std::move(m_clock);
}

}  // namespace measure
