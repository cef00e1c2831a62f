#include "archive/CKTAXMLDataNode.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "archive/XMLValueText.h"
#include "classlib/CException.h"
#include "system/Text.h"
#include "system/Time.h"

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

int64_t FieldsAsUtc(int64_t year, int month, int day, int hour, int minute, int second) {
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// The time value of a local time, the daylight saving in force found by the platform's own
// conversion; empty where the platform cannot convert.
std::optional<int64_t> LocalToTime(int year, int month, int day, int hour, int minute, int second) {
  const int64_t wanted = FieldsAsUtc(year, month, day, hour, minute, second);
  int64_t guess = wanted;
  // The offset at the first guess may differ from the one at the answer across a change of
  // daylight saving; the second round settles it.
  for (int round = 0; round < 2; ++round) {
    platform::SystemTime local;
    if (!platform::TimeToLocal(guess, local)) return std::nullopt;
    const int64_t offset =
        FieldsAsUtc(local.year, local.month, local.day, local.hour, local.minute, local.second) - guess;
    guess = wanted - offset;
  }
  return guess;
}

}  // namespace

std::u16string CKTAXMLDataNode_int::ToText() const { return DecimalText(m_value); }
void CKTAXMLDataNode_int::FromText(std::u16string_view text) const {
  m_value = static_cast<int32_t>(DecimalFromText(text));
}

std::u16string CKTAXMLDataNode_uint64::ToText() const { return DecimalText(m_value); }
void CKTAXMLDataNode_uint64::FromText(std::u16string_view text) const { m_value = DecimalFromText(text); }

std::u16string CKTAXMLDataNode_DWORD::ToText() const { return DecimalText(m_value); }
void CKTAXMLDataNode_DWORD::FromText(std::u16string_view text) const {
  unsigned long long value;
  if (ScanNumbers(text, u"#", &value) == 1) m_value = static_cast<uint32_t>(value);
}

std::u16string CKTAXMLDataNode_WORD::ToText() const { return DecimalText(m_value); }
void CKTAXMLDataNode_WORD::FromText(std::u16string_view text) const {
  m_value = static_cast<uint16_t>(DecimalFromText(text));
}

std::u16string CKTAXMLDataNode_BYTE::ToText() const { return DecimalText(m_value); }
void CKTAXMLDataNode_BYTE::FromText(std::u16string_view text) const {
  m_value = static_cast<uint8_t>(DecimalFromText(text));
}

std::u16string CKTAXMLDataNode_float::ToText() const { return ToHexText(&m_value, sizeof m_value); }
void CKTAXMLDataNode_float::FromText(std::u16string_view text) const {
  if (const auto value = FloatFromText(text)) m_value = *value;
}

std::u16string CKTAXMLDataNode_double::ToText() const { return ToHexText(&m_value, sizeof m_value); }
void CKTAXMLDataNode_double::FromText(std::u16string_view text) const {
  if (const auto value = DoubleFromText(text)) m_value = *value;
}

std::u16string CKTAXMLDataNode_CString::ToText() const {
  std::u16string text;
  text.reserve(m_value.size());
  for (size_t i = 0; i < m_value.size(); ++i) {
    if (m_value[i] == u'\r' && i + 1 < m_value.size() && m_value[i + 1] == u'\n') continue;
    text.push_back(m_value[i]);
  }
  return text;
}
void CKTAXMLDataNode_CString::FromText(std::u16string_view text) const {
  std::u16string value;
  value.reserve(text.size());
  for (char16_t c : text) {
    if (c == u'\n') value.push_back(u'\r');
    value.push_back(c);
  }
  m_value = std::move(value);
}

std::u16string CKTAXMLDataNode_CTime::ToText() const {
  platform::SystemTime local;
  if (!platform::RuntimeTimeToLocal(m_value, local)) return {};
  std::tm fields{};
  fields.tm_year = local.year - 1900;
  fields.tm_mon = local.month - 1;
  fields.tm_mday = local.day;
  fields.tm_hour = local.hour;
  fields.tm_min = local.minute;
  fields.tm_sec = local.second;
  char buffer[128];
  const size_t length = std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &fields);
  return platform::Widen(std::string_view(buffer, length));
}
void CKTAXMLDataNode_CTime::FromText(std::u16string_view text) const {
  unsigned long long numbers[6];
  if (ScanNumbers(text, u"#/#/# #:#:#", numbers) < 6) {
    m_value = 0;
    return;
  }
  const int year = std::max(static_cast<int>(numbers[0]), 1970);
  const int month = static_cast<int>(numbers[1]);
  const int day = static_cast<int>(numbers[2]);
  const int hour = static_cast<int>(numbers[3]);
  const int minute = static_cast<int>(numbers[4]);
  const int second = static_cast<int>(numbers[5]);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59) {
    throw std::runtime_error("time fields out of range");
  }
  const auto value = LocalToTime(year, month, day, hour, minute, second);
  if (!value || !platform::IsRuntimeTime(*value)) throw CInvalidArgException();
  m_value = *value;
}

std::u16string CKTAXMLDataNode_COLORREF::ToText() const {
  return DecimalText(GetRValue(m_value)) + u',' + DecimalText(GetGValue(m_value)) + u',' +
         DecimalText(GetBValue(m_value));
}
void CKTAXMLDataNode_COLORREF::FromText(std::u16string_view text) const {
  unsigned long long parts[3];
  m_value = ScanNumbers(text, u"#,#,#", parts) == 3
                ? RGB(static_cast<uint8_t>(parts[0]), static_cast<uint8_t>(parts[1]), static_cast<uint8_t>(parts[2]))
                : COLORREF{};
}

std::u16string CKTAXMLDataNode_BinaryBlock::ToText() const { return ToHexText(m_data, m_length); }
void CKTAXMLDataNode_BinaryBlock::FromText(std::u16string_view text) const { FromHexText(text, m_data, m_length); }
