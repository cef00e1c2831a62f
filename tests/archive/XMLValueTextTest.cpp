// Text forms shared by the value nodes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "archive/XMLValueText.h"

namespace {

TEST(XMLValueText, HexTextIsMemoryOrderUpperCase) {
  const float one = 1.0f;
  const double oneDouble = 1.0;
  const uint8_t bytes[] = {0x00, 0xAB, 0x7F, 0xFF};
  EXPECT_EQ(ToHexText(&one, sizeof one), u"0x0000803F");
  EXPECT_EQ(ToHexText(&oneDouble, sizeof oneDouble), u"0x000000000000F03F");
  EXPECT_EQ(ToHexText(bytes, sizeof bytes), u"0x00AB7FFF");
  EXPECT_EQ(ToHexText(bytes, 0), u"0x");
}

TEST(XMLValueText, HexTextReadsBothCasesAndRejectsShortTexts) {
  uint8_t bytes[3] = {1, 2, 3};
  EXPECT_TRUE(FromHexText(u"0xa0Bf7E", bytes, 3));
  EXPECT_EQ(bytes[0], 0xA0);
  EXPECT_EQ(bytes[1], 0xBF);
  EXPECT_EQ(bytes[2], 0x7E);

  uint8_t untouched[3] = {1, 2, 3};
  EXPECT_FALSE(FromHexText(u"0xA0BF7", untouched, 3));
  EXPECT_FALSE(FromHexText(u"", untouched, 3));
  EXPECT_EQ(untouched[0], 1);
  EXPECT_EQ(untouched[2], 3);
}

TEST(XMLValueText, FloatAndDoubleTexts) {
  EXPECT_EQ(FloatFromText(u"0x0000803F"), 1.0f);
  EXPECT_EQ(FloatFromText(u" 2.5xyz"), 2.5f);
  EXPECT_EQ(FloatFromText(u"0x00"), std::nullopt);

  EXPECT_EQ(DoubleFromText(u"0x000000000000F03F"), 1.0);
  // Ten characters: a float, widened to its 7 significant digits.
  EXPECT_EQ(DoubleFromText(u"0xCDCCCC3D"), std::nextafter(0.1, 0.0));
  EXPECT_EQ(DoubleFromText(u"0x000020C0"), -2.5);
  EXPECT_EQ(DoubleFromText(u"-1e3"), -1000.0);
  EXPECT_EQ(DoubleFromText(u"0x12"), std::nullopt);
}

TEST(XMLValueText, Utf8TextsEndAtNulAndLoseTheTrailingSpaceMark) {
  EXPECT_EQ(TextToUtf8(std::u16string_view(u"a\u00E9\0b", 4)), "a\xC3\xA9");
  EXPECT_EQ(Utf8ToText("level _TRSP#@"), u"level ");
  EXPECT_EQ(Utf8ToText("_TRSP#@ in the middle"), u"_TRSP#@ in the middle");
  EXPECT_EQ(Utf8ToText("ends_TRSP#@"), u"ends");
}

TEST(XMLValueText, NumbersScanLikeTheCLibrary) {
  unsigned long long numbers[6];
  EXPECT_EQ(ScanNumbers(u"2024/7/1  9:05:3", u"#/#/# #:#:#", numbers), 6);
  EXPECT_EQ(numbers[3], 9u);
  EXPECT_EQ(numbers[5], 3u);
  EXPECT_EQ(ScanNumbers(u"2024/07/01 14:00", u"#/#/# #:#:#", numbers), 5);
  EXPECT_EQ(ScanNumbers(u"1;2", u"#,#", numbers), 1);
  EXPECT_EQ(static_cast<int32_t>(DecimalFromText(u" -17abc")), -17);
  EXPECT_EQ(DecimalFromText(u"abc"), 0u);
  EXPECT_EQ(DecimalText(int32_t{-2147483647 - 1}), u"-2147483648");
}

}  // namespace
