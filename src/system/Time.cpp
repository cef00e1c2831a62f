/*
 * Converts between time values (seconds since 1970), file-time ticks and local calendar fields,
 * and formats calendar fields by picture letters. TimeToLocal, through localtime_r and the
 * process's TZ, is the one path to local fields: RuntimeTimeToLocal, LocalNow and FileTimeToLocal
 * narrow or shift their input to seconds, call it, then set the milliseconds it leaves at zero.
 * The two Format functions check the fields first, then walk the picture once, copying each quoted
 * literal and taking each run of one letter as a single field.
 */
#include "system/Time.h"

#include <ctime>

namespace platform {
namespace {

// Ten million ticks of 100 ns make one second.
constexpr uint64_t kTicksPerSecond = 10000000;
// Seconds from 1601-01-01 to 1970-01-01; adding it moves a time value onto the file-time epoch.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
// The platform's calendar range for dates it formats.
constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;

constexpr const char16_t* kMonthNames[12] = {u"January",   u"February", u"March",    u"April",
                                             u"May",       u"June",     u"July",     u"August",
                                             u"September", u"October",  u"November", u"December"};
constexpr const char16_t* kMonthAbbreviations[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                     u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
constexpr const char16_t* kDayNames[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                          u"Thursday", u"Friday", u"Saturday"};
constexpr const char16_t* kDayAbbreviations[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
constexpr const char16_t* kEra = u"A.D.";

// Years since 1900 and months from 0 become SystemTime fields; a year a uint16_t cannot hold is
// refused before anything is written, so out stays untouched on failure.
bool FillFromTm(const std::tm& tm, SystemTime& out) {
  const long year = static_cast<long>(tm.tm_year) + 1900;
  if (year < 0 || year > 0xFFFF) return false;
  out.year = static_cast<uint16_t>(year);
  out.month = static_cast<uint16_t>(tm.tm_mon + 1);
  out.dayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  out.day = static_cast<uint16_t>(tm.tm_mday);
  out.hour = static_cast<uint16_t>(tm.tm_hour);
  out.minute = static_cast<uint16_t>(tm.tm_min);
  out.second = static_cast<uint16_t>(tm.tm_sec);
  out.milliseconds = 0;
  return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12; FormatDatePicture checks it before calling.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// 0 = Sunday, for a date of the Gregorian calendar.
int DayOfWeek(int year, int month, int day) {
  static constexpr int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) --year;
  // January and February count as months of the previous year, so the leap day falls at the end of
  // the counted year. For 2024-03-01: 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5,
  // Friday.
  return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

// Digits are collected lowest first, then written reversed after left zero padding up to
// minDigits; longer values are never cut, so 7 with 2 gives "07" and 2024 with 2 gives "2024".
void AppendNumber(std::u16string& out, unsigned value, int minDigits) {
  char16_t digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = n; i < minDigits; ++i) out.push_back(u'0');
  while (n > 0) out.push_back(digits[--n]);
}

// Copies a quoted literal starting at the opening quote; two quotes inside stand for one. Returns
// the position after the closing quote (or the end of an unterminated literal).
size_t AppendQuoted(std::u16string& out, std::u16string_view picture, size_t pos) {
  ++pos;
  while (pos < picture.size()) {
    if (picture[pos] == u'\'') {
      ++pos;
      // A doubled quote is one literal quote; a single one closes the literal, so 'o''clock' gives
      // o'clock.
      if (pos >= picture.size() || picture[pos] != u'\'') break;
    }
    out.push_back(picture[pos]);
    ++pos;
  }
  return pos;
}

// At least 1 while pos is inside the picture, so the callers always advance.
size_t RunLength(std::u16string_view picture, size_t pos) {
  size_t end = pos;
  while (end < picture.size() && picture[end] == picture[pos]) ++end;
  return end - pos;
}

}  // namespace

int64_t CurrentTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec);
}

bool TimeToLocal(int64_t seconds, SystemTime& out) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return false;
  return FillFromTm(tm, out);
}

bool IsRuntimeTime(int64_t seconds) { return seconds >= 0 && seconds <= kLastRuntimeTime; }

bool RuntimeTimeToLocal(int64_t seconds, SystemTime& out) {
  return IsRuntimeTime(seconds) && TimeToLocal(seconds, out);
}

SystemTime LocalNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  SystemTime out;
  if (TimeToLocal(static_cast<int64_t>(now.tv_sec), out)) {
    // Set only when the conversion succeeded; otherwise every field stays 0.
    out.milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
  }
  return out;
}

bool FileTimeToLocal(uint64_t fileTime, SystemTime& out) {
  // The platform refuses file times with the top bit set.
  if (fileTime >= (uint64_t{1} << 63)) return false;
  // Example: 116444736000000000 ticks give 0 seconds, 1970-01-01 00:00:00 UTC.
  const auto seconds = static_cast<int64_t>(fileTime / kTicksPerSecond) - kSecondsFrom1601To1970;
  if (!TimeToLocal(seconds, out)) return false;
  // The ticks below one second in whole milliseconds: a remainder of 2345678 gives 234.
  out.milliseconds = static_cast<uint16_t>(fileTime % kTicksPerSecond / 10000);
  return true;
}

uint64_t TimeToFileTime(int64_t seconds) {
  // Times before 1601 have no file time and give 0.
  if (seconds < -kSecondsFrom1601To1970) return 0;
  return static_cast<uint64_t>(seconds + kSecondsFrom1601To1970) * kTicksPerSecond;
}

uint32_t TickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
  // Keeping the low 32 bits makes the count wrap to 0 about every 49.7 days.
  return static_cast<uint32_t>(ms);
}

std::u16string FormatDatePicture(const SystemTime& date, std::u16string_view picture) {
  const int year = date.year;
  const int month = date.month;
  const int day = date.day;
  // Invalid fields give the empty text that signals failure; dayOfWeek is ignored and computed
  // anew.
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    return {};
  }
  const int weekday = DayOfWeek(year, month, day);
  std::u16string out;
  size_t pos = 0;
  while (pos < picture.size()) {
    const char16_t c = picture[pos];
    if (c == u'\'') {
      pos = AppendQuoted(out, picture, pos);
      continue;
    }
    const size_t run = RunLength(picture, pos);
    switch (c) {
      case u'd':
        if (run >= 4)
          out += kDayNames[weekday];
        else if (run == 3)
          out += kDayAbbreviations[weekday];
        else
          AppendNumber(out, static_cast<unsigned>(day), static_cast<int>(run));
        break;
      case u'M':
        if (run >= 4)
          out += kMonthNames[month - 1];
        else if (run == 3)
          out += kMonthAbbreviations[month - 1];
        else
          AppendNumber(out, static_cast<unsigned>(month), static_cast<int>(run));
        break;
      case u'y':
        if (run >= 3)
          AppendNumber(out, static_cast<unsigned>(year), 1);
        else
          AppendNumber(out, static_cast<unsigned>(year % 100), static_cast<int>(run));
        break;
      // A run of any length writes the era once.
      case u'g': out += kEra; break;
      // Other characters are copied unchanged, the whole run.
      default: out.append(run, c); break;
    }
    pos += run;
  }
  // Example: "dddd, MMMM d yyyy" for 2024-03-01 gives "Friday, March 1 2024".
  return out;
}

std::u16string FormatTimePicture(const SystemTime& time, std::u16string_view picture) {
  if (time.hour > 23 || time.minute > 59 || time.second > 59 || time.milliseconds > 999) return {};
  const bool morning = time.hour < 12;
  std::u16string out;
  size_t pos = 0;
  while (pos < picture.size()) {
    const char16_t c = picture[pos];
    if (c == u'\'') {
      pos = AppendQuoted(out, picture, pos);
      continue;
    }
    const size_t run = RunLength(picture, pos);
    // Time fields take at most two digits, so "hhh" acts as "hh".
    const int digits = run >= 2 ? 2 : 1;
    switch (c) {
      case u'h': {
        // Hours 0 and 12 both show as 12, so 00:30 with "h:mm" gives "12:30".
        const unsigned hour12 = time.hour % 12 == 0 ? 12u : time.hour % 12u;
        AppendNumber(out, hour12, digits);
        break;
      }
      case u'H': AppendNumber(out, time.hour, digits); break;
      case u'm': AppendNumber(out, time.minute, digits); break;
      case u's': AppendNumber(out, time.second, digits); break;
      case u't':
        if (run >= 2)
          out += morning ? u"AM" : u"PM";
        else
          out.push_back(morning ? u'A' : u'P');
        break;
      default: out.append(run, c); break;
    }
    pos += run;
  }
  return out;
}

}  // namespace platform
