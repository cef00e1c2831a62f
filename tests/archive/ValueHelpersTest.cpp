/*
 * Tests the archive value helpers: widening floats to doubles, extracting keywords, adding a path
 * separator, naming temporary files, naming GUIDs and escaping percent signs. The float rule is
 * checked three ways: against fixed cases, against a pow-based version of the rule swept over
 * every decade of floats, and through reading four bytes from an archive. The temporary-file test
 * sets TMPDIR with ScopedEnv, so each name comes from the environment at the moment of the call.
 */
#include "archive/ValueHelpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "classlib/CArchive.h"
#include "lib/ArchiveWriter.h"
#include "support/TestEnvironment.h"
#include "system/Paths.h"
#include "system/Text.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempFolder;

// Compares doubles by their bits, so a different sign of zero or a difference in the last bit
// fails.
uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

TEST(WidenFloat, GivesTheDocumentedBits) {
  struct Case {
    float in;
    double out;
  };
  // The -0.0f case expects +0.0. The 0.05f and 0.1f cases end just below the decimal value,
  // because the result is a product of doubles.
  const Case cases[] = {
      {0.0f, 0.0},
      {-0.0f, 0.0},
      {0.05f, 0.049999999999999996},
      {-2.5f, -2.5},
      {0.1f, 0.09999999999999999},
      {3.14159265f, 3.141593},
      {0.123456789f, 0.123457},
      {1234567.89f, 1234568.0},
      {7.0f, 7.0},
      {1.0f, 1.0},
      {-0.5f, -0.5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Bits(WidenFloat(c.in)), Bits(c.out)) << c.in;
  }
  // Every value that is not finite, of either sign, must widen to a NaN.
  for (float f : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                  std::numeric_limits<float>::signaling_NaN(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()}) {
    EXPECT_TRUE(std::isnan(WidenFloat(f))) << f;
  }
}

// The rule written out with the C library's pow; the helper must give the same bits for floats
// of every decade, including the subnormal ones and the largest.
double WidenWithPow(float value) {
  // Zero returns +0.0 here, which also keeps log10 from being given zero.
  if (value == 0.0f) return 0.0;
  const double d = value;
  const double step = std::pow(10.0, static_cast<int>(std::log10(std::fabs(d)))) * 1e-6;
  const double q = d / step;
  return (q < 0 ? std::ceil(q - 0.5) : std::floor(q + 0.5)) * step;
}

// Floats are sampled every 4093 bit patterns from the smallest subnormal up to the pattern of
// infinity. Each power of ten from 1e-45 to 1e38 is added with its neighbours on either side,
// where the truncated log10 can fall into the other decade.
TEST(WidenFloat, MatchesThePowerFunctionForEveryDecade) {
  std::vector<float> values = {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::max()};
  for (uint32_t bits = 1; bits < 0x7F800000; bits += 4093) values.push_back(std::bit_cast<float>(bits));
  for (int e = -45; e <= 38; ++e) {
    const float power = std::pow(10.0f, static_cast<float>(e));
    values.push_back(power);
    values.push_back(std::nextafter(power, 0.0f));
    values.push_back(std::nextafter(power, std::numeric_limits<float>::infinity()));
  }
  int mismatches = 0;
  for (float v : values) {
    // A power that overflows to infinity is skipped, and every finite value is tried with both
    // signs.
    if (!std::isfinite(v)) continue;
    for (float x : {v, -v}) {
      // The count grows with every mismatch, but only the first nine are reported.
      if (Bits(WidenFloat(x)) != Bits(WidenWithPow(x)) && ++mismatches < 10) {
        ADD_FAILURE() << "value " << x;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// With only two bytes left, the third read throws endOfFile.
TEST(WidenFloat, ReadWidenedFloatReadsFourBytesAndWidensThem) {
  qxtools::ArchiveWriter w;
  w.Hex("CDCCCC3D").Hex("DB0F4940").Hex("0000");  // 0.1f, 3.14159265f, then half a float
  platform::MemoryByteSource source(w.Data());
  CObjectStore store;
  CArchive ar(source, store);
  EXPECT_EQ(Bits(ReadWidenedFloat(ar)), Bits(0.09999999999999999));
  EXPECT_EQ(Bits(ReadWidenedFloat(ar)), Bits(3.141593));
  try {
    ReadWidenedFloat(ar);
    ADD_FAILURE() << "no end of file";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
  }
}

TEST(ExtractKeywords, KeepsNewLongWordsInOrder) {
  using List = KeywordList;
  struct Case {
    List before;
    std::u16string text;
    int minimum;
    List after;
  };
  // Words come out in the order of their first appearance. A word already in the list, whatever
  // its case, is not added again, so NOISE matches Noise and the list's own spelling stays. Dots
  // do not split words, so file.qxw stays whole. With a minimum of 0, the gap between two commas
  // gives an empty word.
  const Case cases[] = {
      {{}, u"Noise map (FFT) map, Map", 4, {u"Noise", u"map"}},
      {{}, u" ?'\"/\\<>*|:,;[]{}()\r\n", 4, {}},
      {{}, u"", 4, {}},
      {{}, u"frf fft FRF Fft mapping", 4, {u"frf", u"fft", u"mapping"}},
      {{}, u"path/to\\file.qxw\r\nline", 4, {u"path", u"file.qxw", u"line"}},
      {{u"\u00c4rger", u"x"}, u"\u00e4rger \u00c4RGER Stra\u00dfe X", 1, {u"\u00c4rger", u"x", u"Stra\u00dfe"}},
      {{u"Noise"}, u"NOISE noise", 4, {u"Noise"}},
      {{}, u"a,,b", 0, {u"a", u"", u"b"}},
  };
  for (const auto& c : cases) {
    List list = c.before;
    ExtractKeywords(c.text, list, c.minimum);
    EXPECT_EQ(list, c.after) << platform::Utf16ToUtf8(c.text);
  }
}

TEST(Paths, AddBackslashAddsTheSeparator) {
  struct Case {
    std::u16string in, out;
  };
  // The separator is added only when the path does not already end in it, so an empty path becomes
  // the root.
  const Case cases[] = {{u"/data/weight", u"/data/weight/"}, {u"/data/", u"/data/"}, {u"", u"/"}};
  for (const auto& c : cases) {
    std::u16string path = c.in;
    AddBackslash(path);
    EXPECT_EQ(path, c.out);
  }
}

TEST(TempFiles, NamesLieInTheTemporaryFolder) {
  TempFolder temp;
  const std::u16string folder = temp.Path16() + u"/";
  {
    // The TMPDIR value is returned as given, already ending in a slash.
    ScopedEnv tmpdir("TMPDIR", "/var/tmp/x/");
    EXPECT_EQ(GetTempFolder(), u"/var/tmp/x/");
  }
  ScopedEnv tmpdir("TMPDIR", temp.Path().c_str());
  EXPECT_EQ(GetTempFolder(), folder);

  const std::u16string stem = folder + u"~_" + platform::Widen(std::to_string(::getpid())) + u"_";
  const std::u16string name = MakeTempFilePath(u".tmp", u"~");
  // The name is the folder, the prefix, "_", the process id, "_", eight uppercase hex digits and
  // the extension (four characters here). Making the name does not create the file.
  ASSERT_EQ(name.size(), stem.size() + 8 + 4);
  EXPECT_EQ(name.substr(0, stem.size()), stem);
  EXPECT_EQ(name.substr(name.size() - 4), u".tmp");
  EXPECT_EQ(name.substr(stem.size(), 8).find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos);
  EXPECT_FALSE(platform::PathExists(name));
  EXPECT_EQ(MakeTempFileName(folder, u".x", u"p").substr(0, folder.size() + 2), folder + u"p_");

  platform::File file;
  const std::u16string created = CreateTempFile(folder, u".tmp", u"~", file);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(created.substr(0, stem.size()), stem);
  struct stat info {};
  ASSERT_EQ(::stat(platform::NativePath(created).c_str(), &info), 0);
  // CreateTempFile opens the file with owner-only permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(GuidToName, UsesTheStandardTextWithoutBraces) {
  struct Case {
    platform::Guid guid;
    std::u16string text;
  };
  // The first four bytes, and then each of the next two pairs, are written in reverse order, and
  // the last eight bytes in order. So bytes 00 01 02 03 give 03020100.
  const Case cases[] = {
      {{{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}},
       u"03020100-0504-0706-0809-0A0B0C0D0E0F"},
      {{{0x37, 0x35, 0x8A, 0x64, 0x6A, 0x2C, 0x36, 0x42, 0x98, 0x33, 0xBC, 0xA8, 0x4D, 0x7A, 0x5E, 0x74}},
       u"648A3537-2C6A-4236-9833-BCA84D7A5E74"},
      {{}, u"00000000-0000-0000-0000-000000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::GuidToText(c.guid), u"{" + c.text + u"}");
    const std::u16string name = GuidToName(c.guid);
    EXPECT_EQ(name, u"GUID_" + c.text);
    // The name is "GUID_" followed by 36 characters, 41 in all.
    EXPECT_EQ(name.size(), 41u);
  }
}

TEST(EscapePercentSigns, DoublesAndUndoesWithinEightyCharacters) {
  struct Case {
    std::u16string in;
    int escape;
    std::u16string out;
  };
  // Input longer than 80 characters is cut to 80 before escaping, so 100 signs give 160. When
  // undoing, a sign drops the character after it, so %d becomes % and a lone sign at the end
  // stays. A pair that crosses the 80th character is still undone.
  const Case cases[] = {
      {u"12%", 1, u"12%%"},
      {u"12%%", 0, u"12%"},
      {u"%d", 0, u"%"},
      {u"a%", 0, u"a%"},
      {u"100%%%", 0, u"100%%"},
      {u"no signs", 1, u"no signs"},
      {std::u16string(100, u'x'), 1, std::u16string(80, u'x')},
      {std::u16string(80, u'%'), 1, std::u16string(160, u'%')},
      {std::u16string(100, u'%'), 1, std::u16string(160, u'%')},
      {std::u16string(79, u'y') + u"%%", 0, std::u16string(79, u'y') + u"%"},
  };
  for (const auto& c : cases) {
    std::u16string text = c.in;
    EscapePercentSigns(text, c.escape);
    EXPECT_EQ(text, c.out) << platform::Utf16ToUtf8(c.in);
  }
}

}  // namespace
