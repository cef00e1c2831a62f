#include "platform/Text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Utf16ToUtf8, ConvertsLikeTheWideToMultibyteCall) {
  struct Case { std::u16string in; std::string out; };
  const Case cases[] = {
      {u"", ""},
      {u"abc", "abc"},
      {u"\u00e9\u20ac", "\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(u"ab\0cd", 5), "ab"},            // stops at the first NUL
      {std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx"},  // lone high surrogate
      {u"x" + std::u16string(1, char16_t(0xDC00)), "x\xEF\xBF\xBD"},  // lone low surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(c.in), c.out);
}

TEST(Utf8ToUtf16, ReplacesInvalidSequences) {
  struct Case { std::string in; std::u16string out; };
  const Case cases[] = {
      {"abc", u"abc"},
      {"\xC3\xA9\xE2\x82\xAC", u"\u00e9\u20ac"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xC3", u"\uFFFD"},                 // truncated
      {"\xC0\xAF", u"\uFFFD\uFFFD"},       // overlong form
      {"\xED\xA0\x80", u"\uFFFD"},         // encoded surrogate
      {"a\xFF" "b", u"a\uFFFDb"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
}

TEST(CodePage, MapsEveryByteAndRoundTrips) {
  struct Case { unsigned page; unsigned char byte; char16_t ch; };
  const Case cases[] = {
      {1252, 0x80, 0x20AC}, {1252, 0x81, 0x0081}, {1252, 0x8D, 0x008D}, {1252, 0x8F, 0x008F},
      {1252, 0x90, 0x0090}, {1252, 0x9D, 0x009D}, {1252, 0xE9, 0x00E9}, {1252, 0x9F, 0x0178},
      {1250, 0x8A, 0x0160}, {1250, 0xB9, 0x0105}, {1251, 0xC0, 0x0410}, {1251, 0xFF, 0x044F},
      {1251, 0x98, 0x0098},
  };
  for (const auto& c : cases) {
    std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(AnsiToUtf16(byte, c.page), std::u16string(1, c.ch)) << c.page << " " << int(c.byte);
    EXPECT_EQ(Utf16ToAnsi(std::u16string(1, c.ch), c.page), byte);
  }
  for (unsigned page : {1250u, 1251u, 1252u}) {
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(Utf16ToAnsi(AnsiToUtf16(all, page), page), all) << page;
  }
  EXPECT_EQ(Utf16ToAnsi(u"\u4e2d", 1252), "?");
}

TEST(CodePage, UnknownPageFallsBackTo1252) {
  SetAnsiCodePage(437);
  EXPECT_EQ(AnsiCodePage(), 1252u);
  SetAnsiCodePage(1251);
  EXPECT_EQ(AnsiToUtf16("\xC0"), u"\u0410");
  SetAnsiCodePage(1252);
}

}  // namespace
}  // namespace platform
