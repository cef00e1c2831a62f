#include <gtest/gtest.h>

#include "system/Text.h"

namespace platform {
namespace {

TEST(CaseFold, FoldsTheLettersOfTheCodePages) {
  struct Case {
    char16_t upper;
    char16_t lower;
  };
  const Case pairs[] = {
      {u'A', u'a'},   {u'Z', u'z'},   {0xC0, 0xE0},   {0xC9, 0xE9},   {0xDE, 0xFE},  // Latin-1
      {0x100, 0x101}, {0x104, 0x105}, {0x139, 0x13A}, {0x141, 0x142}, {0x147, 0x148}, {0x152, 0x153},
      {0x160, 0x161}, {0x178, 0xFF},  {0x179, 0x17A}, {0x17D, 0x17E}, {0x391, 0x3B1}, {0x3A9, 0x3C9},
      {0x401, 0x451}, {0x410, 0x430}, {0x42F, 0x44F}, {0x490, 0x491},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(FoldCase(p.upper), p.lower) << int(p.upper);
    EXPECT_EQ(FoldCase(p.lower), p.lower) << int(p.lower);
  }
  // Not letter pairs: multiplication sign, sharp s, dotted and dotless i, kra, long s.
  for (char16_t c : {char16_t(0xD7), char16_t(0xDF), char16_t(0x130), char16_t(0x131), char16_t(0x138), char16_t(0x17F),
                     char16_t(u'['), char16_t(u'_')}) {
    EXPECT_EQ(FoldCase(c), c) << int(c);
  }
}

TEST(CaseFold, ComparesLikeTheCaseInsensitiveCompare) {
  EXPECT_EQ(CompareNoCase(u"Noise", u"NOISE"), 0);
  EXPECT_EQ(CompareNoCase(u"\u00c9T\u00c9", u"\u00e9t\u00e9"), 0);
  EXPECT_EQ(CompareNoCase(u"\u0160koda", u"\u0161KODA"), 0);
  EXPECT_LT(CompareNoCase(u"abc", u"ABCD"), 0);
  EXPECT_GT(CompareNoCase(u"b", u"A"), 0);
  // Folding to lower case puts '_' before letters, as the C library does.
  EXPECT_LT(CompareNoCase(u"_", u"A"), 0);
  EXPECT_TRUE(EqualsNoCase(u"Map", u"mAP"));
  EXPECT_FALSE(EqualsNoCase(u"map", u"maps"));
}

}  // namespace
}  // namespace platform
