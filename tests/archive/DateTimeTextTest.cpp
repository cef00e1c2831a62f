/*
 * Checks how dates, times and file times become text under the regional pictures that each case
 * writes into a private configuration folder. Every case writes its pictures before it formats, so
 * it reads the settings afresh. The expectations show that eras, day names and a plain character
 * after the last picture letter are dropped, that quoted text stays, and that an impossible date
 * or time gives empty text.
 */
#include <gtest/gtest.h>

#include <string>

#include "archive/CKTDate.h"
#include "archive/CKTTime.h"
#include "archive/ValueHelpers.h"
#include "support/TestEnvironment.h"
#include "system/RegionalSettings.h"
#include "system/Text.h"

// These tests run with TZ=Europe/Rome and their own regional settings.
namespace {

// XDG_CONFIG_HOME points at a fresh temporary folder for the fixture's life, so the settings
// written here stay in it. m_config is declared first, so its path exists when m_xdg is built.
class DateTimeText : public ::testing::Test {
 protected:
  // An ASSERT failing here ends only this helper, not the loop that calls it, so a failed write
  // shows up as two failures.
  void UsePictures(const std::u16string& date, const std::u16string& time) {
    ASSERT_TRUE(platform::WriteRegionalSettings({date, time, 1252}));
  }

  testsupport::TempFolder m_config;
  testsupport::ScopedEnv m_xdg{"XDG_CONFIG_HOME", m_config.Path().c_str()};
};

TEST_F(DateTimeText, DatesDropErasAndDayNames) {
  struct Case {
    std::u16string picture;
    CKTDate date;
    std::u16string text;
  };
  // CKTDate() formats as 1 January 1900. A date of 0/0/0, or 29 February of a year that is not a
  // leap year, gives empty text.
  const Case cases[] = {
      {u"dd/MM/yyyy", CKTDate(2024, 7, 1), u"01/07/2024"},
      {u"dd/MM/yyyy", CKTDate(), u"01/01/1900"},
      {u"M/d/yy", CKTDate(2024, 7, 1), u"7/1/24"},
      {u"dddd, MMMM d, yyyy", CKTDate(2024, 7, 1), u"July 1, 2024"},
      {u"ddd dd.MM.yyyy", CKTDate(2024, 7, 1), u"01.07.2024"},
      {u"gg yyyy/MM/dd", CKTDate(2024, 7, 1), u"2024/07/01"},
      {u"yyyy-MM-dd dddd", CKTDate(2024, 7, 1), u"2024-07-01"},
      {u"d. MMMM yyyy.", CKTDate(2024, 12, 31), u"31. December 2024"},
      {u"'Day' d", CKTDate(2024, 7, 1), u"Day 1"},
      {u"dd/MM/yyyy", CKTDate(0, 0, 0), u""},
      {u"dd/MM/yyyy", CKTDate(2023, 2, 29), u""},
  };
  for (const auto& c : cases) {
    UsePictures(c.picture, u"HH:mm:ss");
    EXPECT_EQ(c.date.Format(), c.text) << platform::Utf16ToUtf8(c.picture);
  }
}

TEST_F(DateTimeText, TimesEndAtTheLastPictureLetter) {
  struct Case {
    std::u16string picture;
    CKTTime time;
    std::u16string text;
  };
  // Milliseconds are cut, not rounded: 9250 ms shows as 09 seconds and 59999 ms as 59. A minute
  // count of 24*60 or more gives empty text.
  const Case cases[] = {
      {u"HH:mm:ss", CKTTime(14 * 60 + 5, 9250), u"14:05:09"},
      {u"HH:mm:ss", CKTTime(), u"00:00:00"},
      {u"h:mm:ss tt", CKTTime(14 * 60 + 5, 9250), u"2:05:09 PM"},
      {u"HH:mm:ss.", CKTTime(23 * 60 + 59, 59999), u"23:59:59"},
      {u"HH:mm' h'", CKTTime(14 * 60 + 5, 0), u"14:05 h"},
      {u"HH:mm:ss", CKTTime(24 * 60, 0), u""},
      {u"HH:mm:ss", CKTTime(65535, 65535), u""},
  };
  for (const auto& c : cases) {
    UsePictures(u"dd/MM/yyyy", c.picture);
    EXPECT_EQ(c.time.Format(), c.text) << platform::Utf16ToUtf8(c.picture);
  }
}

TEST_F(DateTimeText, FileTimesInLocalTime) {
  struct Case {
    std::u16string date, time;
    uint64_t fileTime;
    std::u16string text;
  };
  // 12:00 UTC shows as 14:00 because Rome is on summer time in July. A time before 1900, a time of
  // zero and a time with the top bit set each give an empty date part, then a blank and midnight.
  const Case cases[] = {
      {u"dd/MM/yyyy", u"HH:mm:ss", 133643088001234567u, u"01/07/2024 14:00:00"},  // 12:00 UTC
      {u"dddd d MMMM yyyy", u"h:mm tt", 133643088001234567u, u"1 July 2024 2:00 PM"},
      {u"dd/MM/yyyy", u"HH:mm:ss", 78719472000000000u, u" 00:00:00"},  // June 1850
      {u"dd/MM/yyyy", u"HH:mm:ss", 0, u" 00:00:00"},
      {u"dd/MM/yyyy", u"HH:mm:ss", uint64_t{1} << 63, u" 00:00:00"},
  };
  for (const auto& c : cases) {
    UsePictures(c.date, c.time);
    EXPECT_EQ(FormatFileTimeText(c.fileTime), c.text) << c.fileTime;
  }
}

TEST_F(DateTimeText, PicturePartsNameTheLettersInUse) {
  struct Case {
    std::u16string date, time;
    unsigned dateParts, timeParts;
  };
  // Both pictures of a pair are written before either getter is called, so the two counts come
  // from the same settings.
  const Case cases[] = {
      {u"dd/MM/yyyy", u"HH:mm:ss", 14, 7},
      {u"gg yyyy", u"h:mm tt", 3, 11},
      {u"MMMM", u"mm:ss", 4, 6},
  };
  for (const auto& c : cases) {
    UsePictures(c.date, c.time);
    EXPECT_EQ(GetShortDatePictureParts(), c.dateParts) << platform::Utf16ToUtf8(c.date);
    EXPECT_EQ(GetTimePictureParts(), c.timeParts) << platform::Utf16ToUtf8(c.time);
  }
}

}  // namespace
