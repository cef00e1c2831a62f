/*
 * Checks the text conversions. Plain UTF-16/UTF-8 conversion puts U+FFFD in place of what cannot
 * be converted. The system-text pair carries bytes that are not UTF-8 through UTF-16 so that they
 * come back unchanged. The file also covers control-character blanking and the single-byte code
 * pages, including the current page, which is shared state.
 */
#include "system/Text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Utf16ToUtf8, ConvertsLikeTheWideToMultibyteCall) {
  struct Case {
    std::u16string in;
    std::string out;
  };
  const Case cases[] = {
      {u"", ""},
      {u"abc", "abc"},
      {u"\u00e9\u20ac", "\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(u"ab\0cd", 5), "ab"},                           // stops at the first NUL
      {std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx"},  // lone high surrogate
      {u"x" + std::u16string(1, char16_t(0xDC00)), "x\xEF\xBF\xBD"},  // lone low surrogate
  };
  // A NUL ends the conversion, and each unpaired surrogate, high or low, becomes one replacement
  // character.
  for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(c.in), c.out);
}

TEST(Utf8ToUtf16, ReplacesInvalidSequences) {
  struct Case {
    std::string in;
    std::u16string out;
  };
  const Case cases[] = {
      {"abc", u"abc"},
      {"\xC3\xA9\xE2\x82\xAC", u"\u00e9\u20ac"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xC3", u"\uFFFD"},            // truncated
      {"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong form
      {"\xED\xA0\x80", u"\uFFFD"},    // encoded surrogate
      {"a\xFF"
       "b",
       u"a\uFFFDb"},
  };
  // An overlong pair gives two replacements but an encoded surrogate only one, so the count is not
  // simply one per bad byte.
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
}

TEST(SystemText, CarriesEveryByteThatIsNotUtf8) {
  // A byte b that is not part of valid UTF-8 travels as the code unit 0xDC00 + b, so 0xE9 becomes
  // 0xDCE9. Bytes below 0x80 are never carried this way, which is why 0xDC7F is refused below.
  const auto escaped = [](unsigned char byte) { return std::u16string(1, char16_t(0xDC00 + byte)); };
  struct Case {
    std::string in;
    std::u16string out;
  };
  const Case cases[] = {
      {"/data/a b.qxw", u"/data/a b.qxw"},
      {"r\xC3\xA9sum\xC3\xA9", u"r\u00e9sum\u00e9"},
      {"r\xE9sum\xE9.qx3", u"r" + escaped(0xE9) + u"sum" + escaped(0xE9) + u".qx3"},  // Latin-1
      {"\xEF\xBF\xBD", u"\uFFFD"},                                                    // a real U+FFFD
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xE2\x82", escaped(0xE2) + escaped(0x82)},                      // truncated
      {"\xC0\xAF", escaped(0xC0) + escaped(0xAF)},                      // overlong
      {"\xED\xA0\x80", escaped(0xED) + escaped(0xA0) + escaped(0x80)},  // encoded surrogate
      {"\xF0\x9F\x98", escaped(0xF0) + escaped(0x9F) + escaped(0x98)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SystemToUtf16(c.in), c.out) << c.in;
    // Each expected UTF-16 text must also turn back into exactly the input bytes, so the mapping
    // is checked both ways.
    EXPECT_EQ(Utf16ToSystem(c.out), c.in) << c.in;
  }
  // Written as UTF-8 a carried byte shows as U+FFFD; a real U+FFFD never turns back into a byte.
  EXPECT_EQ(Utf16ToUtf8(SystemToUtf16("r\xE9s")), "r\xEF\xBF\xBDs");
  // Other lone surrogates stand for no bytes.
  EXPECT_EQ(Utf16ToSystem(u"a" + escaped(0x7F)), std::nullopt);
  EXPECT_EQ(Utf16ToSystem(std::u16string(1, char16_t(0xD800)) + u"x"), std::nullopt);

  // Every byte string without NUL comes back as it was.
  uint32_t seed = 12345;
  // A fixed-seed linear congruential generator gives repeatable strings of 0 to 12 bytes (round %
  // 13), each byte from 1 to 255, so none is NUL.
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(static_cast<size_t>(round % 13), '\0');
    for (char& byte : bytes) {
      seed = seed * 1103515245 + 12345;
      byte = static_cast<char>(1 + (seed >> 16) % 255);
    }
    EXPECT_EQ(Utf16ToSystem(SystemToUtf16(bytes)), bytes);
  }
}

TEST(BlankControlCharacters, LeavesNoLineBreak) {
  // CR, LF, tab, ESC, DEL and NUL each become one space, so CR LF gives two spaces and an escape
  // sequence loses only its ESC; é and U+2028 are kept.
  EXPECT_EQ(BlankControlCharacters(u"a\r\nb\tc\x1B[2Jd\x7F\u00e9\u2028"), u"a  b c [2Jd \u00e9\u2028");
  EXPECT_EQ(BlankControlCharacters(std::u16string(u"x\0y", 3)), u"x y");
}

TEST(CodePage, MapsEveryByteAndRoundTrips) {
  struct Case {
    unsigned page;
    unsigned char byte;
    char16_t ch;
  };
  // Bytes such as 0x81, 0x8D and 0x9D in page 1252, and 0x98 in 1251, map to the code point of the
  // same number; this is what lets every byte from 1 to 255 round-trip below.
  const Case cases[] = {
      {1252, 0x80, 0x20AC}, {1252, 0x81, 0x0081}, {1252, 0x8D, 0x008D}, {1252, 0x8F, 0x008F}, {1252, 0x90, 0x0090},
      {1252, 0x9D, 0x009D}, {1252, 0xE9, 0x00E9}, {1252, 0x9F, 0x0178}, {1250, 0x8A, 0x0160}, {1250, 0xB9, 0x0105},
      {1251, 0xC0, 0x0410}, {1251, 0xFF, 0x044F}, {1251, 0x98, 0x0098},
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
  // 437 is not a supported page, so the setting falls back to 1252; 1252 is restored at the end
  // because later tests read the same setting.
  SetAnsiCodePage(437);
  EXPECT_EQ(AnsiCodePage(), 1252u);
  SetAnsiCodePage(1251);
  EXPECT_EQ(AnsiToUtf16("\xC0"), u"\u0410");
  SetAnsiCodePage(1252);
}

}  // namespace
}  // namespace platform
