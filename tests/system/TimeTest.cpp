/*
 * Checks the time helpers under the Rome zone. It covers local calendar fields from seconds since
 * 1970, file times counted in 100-nanosecond ticks from 1601, and the running clocks. It also
 * covers dates and times formatted from pictures, where letters are replaced and quoted text is
 * copied.
 */
#include "system/Time.h"

#include <gtest/gtest.h>

// These tests run with TZ=Europe/Rome.
namespace platform {
namespace {

// Only the date fields are set; the others keep SystemTime's defaults.
SystemTime Date(int year, int month, int day) {
  SystemTime t;
  t.year = static_cast<uint16_t>(year);
  t.month = static_cast<uint16_t>(month);
  t.day = static_cast<uint16_t>(day);
  return t;
}

SystemTime Clock(int hour, int minute, int second) {
  SystemTime t;
  t.hour = static_cast<uint16_t>(hour);
  t.minute = static_cast<uint16_t>(minute);
  t.second = static_cast<uint16_t>(second);
  return t;
}

TEST(Time, ConvertsToLocalCalendarFields) {
  struct Case {
    int64_t seconds;
    int year, month, day, dayOfWeek, hour, minute, second;
  };
  // 0 is midnight UTC and shows as 01:00. 1719835200 is 19905.5 days, so it is noon UTC and shows
  // as 14:00. -3772526400 is -43663.5 days, also noon UTC, and shows 49 min 56 s later. dayOfWeek
  // gives Thursday 1 Jan 1970 as 4.
  const Case cases[] = {
      {0, 1970, 1, 1, 4, 1, 0, 0},                // winter time, UTC+1
      {1719835200, 2024, 7, 1, 1, 14, 0, 0},      // summer time, UTC+2
      {-3772526400, 1850, 6, 15, 6, 12, 49, 56},  // local mean time of Rome
  };
  for (const auto& c : cases) {
    SystemTime t;
    ASSERT_TRUE(TimeToLocal(c.seconds, t)) << c.seconds;
    EXPECT_EQ(t.year, c.year);
    EXPECT_EQ(t.month, c.month);
    EXPECT_EQ(t.day, c.day);
    EXPECT_EQ(t.dayOfWeek, c.dayOfWeek);
    EXPECT_EQ(t.hour, c.hour);
    EXPECT_EQ(t.minute, c.minute);
    EXPECT_EQ(t.second, c.second);
    EXPECT_EQ(t.milliseconds, 0);
  }
}

TEST(Time, FileTimesCountFrom1601) {
  // 1601 lies 11644473600 s before 1970 and a second is 10^7 ticks, so 0 gives 11644473600 × 10^7.
  // Earlier instants clamp to 0, and -3772526400 gives (11644473600 − 3772526400) × 10^7.
  EXPECT_EQ(TimeToFileTime(0), 116444736000000000u);
  EXPECT_EQ(TimeToFileTime(-11644473600), 0u);
  EXPECT_EQ(TimeToFileTime(-11644473601), 0u);
  EXPECT_EQ(TimeToFileTime(-3772526400), 78719472000000000u);

  SystemTime t;
  // 133643088001234567 ticks is 1719835200 s after 1970 plus 123.4567 ms, which is the summer case
  // above; the milliseconds are truncated to 123.
  ASSERT_TRUE(FileTimeToLocal(133643088001234567u, t));
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.hour, 14);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.milliseconds, 123);

  ASSERT_TRUE(FileTimeToLocal(78719472000000000u, t));
  EXPECT_EQ(t.year, 1850);
  EXPECT_FALSE(FileTimeToLocal(uint64_t{1} << 63, t));
}

TEST(Time, ClocksMove) {
  const int64_t before = CurrentTime();
  const SystemTime now = LocalNow();
  EXPECT_GE(now.year, 2024);
  EXPECT_LT(now.milliseconds, 1000);
  EXPECT_GE(CurrentTime(), before);
  const uint32_t t0 = TickCount();
  // Unsigned subtraction gives the elapsed ticks even if the counter wraps between the two calls.
  EXPECT_LT(TickCount() - t0, 1000u);
}

TEST(FormatDatePicture, FollowsThePictureLetters) {
  struct Case {
    SystemTime date;
    std::u16string picture;
    std::u16string text;
  };
  // d to dddd run from the bare day to the full weekday, and five letters act like four. y is the
  // year modulo 100 without padding, and g is the era. In quotes, '' gives one quote, and an
  // unclosed quote runs to the end. Dates before 1601 or that are not real give empty text.
  const Case cases[] = {
      {Date(2024, 7, 1), u"dd/MM/yyyy", u"01/07/2024"},
      {Date(2024, 7, 1), u"d/M/yy", u"1/7/24"},
      {Date(2024, 7, 1), u"dddd, MMMM d, yyyy", u"Monday, July 1, 2024"},
      {Date(2024, 7, 1), u"ddd dd MMM y", u"Mon 01 Jul 24"},
      {Date(2024, 7, 1), u"ddddd MMMMM", u"Monday July"},
      {Date(2005, 3, 9), u"y|yy|yyyy", u"5|05|2005"},
      {Date(2024, 7, 1), u"g yyyy", u"A.D. 2024"},
      {Date(2024, 7, 1), u"'day' d 'of' MMMM", u"day 1 of July"},
      {Date(2024, 7, 1), u"d 'o''clock'", u"1 o'clock"},
      {Date(2024, 7, 1), u"d 'unterminated", u"1 unterminated"},
      {Date(2024, 7, 1), u"dd h:mm t", u"01 h:mm t"},  // time letters are plain text here
      {Date(1601, 1, 1), u"ddd", u"Mon"},
      {Date(1900, 1, 1), u"ddd", u"Mon"},
      {Date(2000, 1, 1), u"dddd", u"Saturday"},
      {Date(2024, 2, 29), u"dd/MM/yyyy", u"29/02/2024"},
      {Date(2024, 12, 31), u"MMMM", u"December"},
      // Dates the platform refuses give an empty text.
      {Date(0, 0, 0), u"dd/MM/yyyy", u""},
      {Date(1600, 12, 31), u"dd/MM/yyyy", u""},
      {Date(2023, 2, 29), u"dd/MM/yyyy", u""},
      {Date(2024, 13, 1), u"dd/MM/yyyy", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDatePicture(c.date, c.picture), c.text) << c.date.year << "-" << c.date.month << "-" << c.date.day;
  }
}

TEST(FormatTimePicture, FollowsThePictureLetters) {
  struct Case {
    SystemTime time;
    std::u16string picture;
    std::u16string text;
  };
  // h is the 12-hour clock, with hour 0 shown as 12. t is the first letter of AM or PM, and tt is
  // both letters. A third H or m pads no further. Hour 24 and minute 60 give empty text.
  const Case cases[] = {
      {Clock(14, 5, 9), u"HH:mm:ss", u"14:05:09"},
      {Clock(14, 5, 9), u"H.m.s", u"14.5.9"},
      {Clock(14, 5, 9), u"h:mm:ss tt", u"2:05:09 PM"},
      {Clock(14, 5, 9), u"hh:mm t", u"02:05 P"},
      {Clock(0, 0, 0), u"h tt", u"12 AM"},
      {Clock(12, 0, 0), u"hh tt", u"12 PM"},
      {Clock(9, 30, 0), u"HHH:mmm", u"09:30"},
      {Clock(14, 5, 9), u"HH 'h' mm", u"14 h 05"},
      {Clock(14, 5, 9), u"HH dd/MM", u"14 dd/MM"},  // date letters are plain text here
      {Clock(24, 0, 0), u"HH:mm:ss", u""},
      {Clock(10, 60, 0), u"HH:mm:ss", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatTimePicture(c.time, c.picture), c.text) << c.time.hour << ":" << c.time.minute;
  }
}

}  // namespace
}  // namespace platform
