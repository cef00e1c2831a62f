#pragma once
// Time of the platform: seconds since 1970 for time values, 100 ns ticks since 1601 (UTC) for file
// times, local time through the process's TZ, and a 32-bit millisecond tick count.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Calendar fields as the platform's SYSTEMTIME holds them.
struct SystemTime {
  uint16_t year = 0;
  uint16_t month = 0;      // 1..12
  uint16_t dayOfWeek = 0;  // 0 = Sunday
  uint16_t day = 0;        // 1..31
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
};

// Seconds since 1970-01-01 00:00:00 UTC.
int64_t CurrentTime();
// Local calendar fields of a time value; false where the platform cannot convert it.
bool TimeToLocal(int64_t seconds, SystemTime& out);
// The range of time values that the old documents' C runtime converts to and from local time:
// none before 1970, none after 3001-01-01 07:59:59 UTC.
constexpr int64_t kLastRuntimeTime = 0x793406FFF;
bool IsRuntimeTime(int64_t seconds);
// TimeToLocal, refusing what that runtime refuses.
bool RuntimeTimeToLocal(int64_t seconds, SystemTime& out);
// Local calendar fields of the current moment, with milliseconds.
SystemTime LocalNow();

// File times: 100 ns ticks since 1601-01-01 UTC.
bool FileTimeToLocal(uint64_t fileTime, SystemTime& out);
uint64_t TimeToFileTime(int64_t seconds);

// CLOCK_MONOTONIC in milliseconds, modulo 2^32.
uint32_t TickCount();

// Date and time texts from the platform's picture letters (d dd ddd dddd M MM MMM MMMM y yy yyyy
// g gg; h hh H HH m mm s ss t tt; quoted literals), English month and day names. An empty result
// means the date could not be formatted (out of the platform's range).
std::u16string FormatDatePicture(const SystemTime& date, std::u16string_view picture);
std::u16string FormatTimePicture(const SystemTime& time, std::u16string_view picture);

}  // namespace platform
