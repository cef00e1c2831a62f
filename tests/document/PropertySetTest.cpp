// Summary-information property sets read from bytes: the layout of each value kind, the
// dictionary, code pages, the default set, and damaged or hostile sets.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "document/CPropertySet.h"
#include "lib/PropertySetWriter.h"
#include "system/Text.h"

namespace {

using qxtools::kSummaryInformationFormat;
using qxtools::PropertySetWriter;

// Checks CPropertySet::ReadFromBytes on summary-information property sets, built either by
// qxtools::PropertySetWriter or by hand from little-endian DWORDs. The tests cover how each value
// type is kept in a property's bytes, how eight-bit text is converted by the section's code page,
// the dictionary at property ID 0, and the set a default constructor makes. They also cover reads
// that are cut short, or whose counts, offsets and repeated references exceed the input. Bytes,
// DWord and Values turn text, numbers and byte lists into the forms the reader and the
// expectations use. SummarySet wraps a single summary section filled by a callback.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Writes the low byte first: DWord(258) gives the bytes 02 01 00 00.
std::string DWord(uint32_t value) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(value >> (8 * i));
  return out;
}

std::vector<uint8_t> Values(std::initializer_list<int> bytes) {
  std::vector<uint8_t> out;
  for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
  return out;
}

// One summary section with the given properties.
std::vector<uint8_t> SummarySet(const std::function<void(qxtools::PropertySection&)>& fill) {
  PropertySetWriter writer;
  fill(writer.AddSection(kSummaryInformationFormat));
  return Bytes(writer.Build());
}

// Callers need a set with at least one section; the first section is taken.
const CPropertySection& OnlySection(const CPropertySet& set) { return *set.GetSections().front(); }

TEST(PropertySet, ReadsTheSummarySection) {
  CPropertySet set;
  ASSERT_TRUE(set.ReadFromBytes(SummarySet([](qxtools::PropertySection& s) {
    // Property 1, a 16-bit code page of 1252, decides how the byte 0xFC in the author name is
    // read.
    s.I2(1, 1252).LpStr(2, "Noise survey").LpStr(4, "J\xFCrgen").FileTime(12, 0x01C2FB3996B5CE00);
  })));
  EXPECT_EQ(set.GetByteOrder(), 0xFFFE);
  EXPECT_EQ(set.GetSectionCount(), 1u);
  const CPropertySection* summary = set.GetSummarySection();
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->GetFormatID(), FMTID_SummaryInformation);
  EXPECT_EQ(summary->GetCount(), 4u);
  EXPECT_EQ(summary->GetCodePage(), 1252u);
  EXPECT_EQ(summary->GetText(PID_TITLE), u"Noise survey");
  EXPECT_EQ(summary->GetText(PID_AUTHOR), u"J\u00FCrgen");
  EXPECT_EQ(summary->GetFileTime(PID_CREATE_DTM), 0x01C2FB3996B5CE00u);
  // GetFileTime gives nullopt for a property that is not a FILETIME, and GetText gives nullopt for
  // an ID the section lacks.
  EXPECT_EQ(summary->GetFileTime(PID_TITLE), std::nullopt);
  EXPECT_EQ(summary->GetText(7), std::nullopt);
}

TEST(PropertySet, ValueLayouts) {
  CPropertySet set;
  ASSERT_TRUE(set.ReadFromBytes(SummarySet([](qxtools::PropertySection& s) {
    // Type 0x101E is a vector of VT_LPSTR: a count of 2, then each element as its own byte count
    // followed by its bytes, terminator included.
    s.LpStr(2, "abc")
        .FileTime(12, 0x0102030405060708)
        .LpWStr(3, u"\u00E9t\u00E9")
        .I4(14, -2)
        .Typed(5, 0x101E, DWord(2) + DWord(2) + "x" + std::string(1, '\0') + DWord(3) + "yz" + std::string(1, '\0'));
  })));
  const CPropertySection& section = OnlySection(set);

  const CProperty* text = section.GetProperty(2);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetValue(), Values({4, 0, 0, 0, 'a', 'b', 'c', 0}));
  // VT_LPSTR value bytes keep the count DWORD: "abc" plus its terminator is 4, so Get points 4
  // bytes in and GetSize returns that count.
  EXPECT_EQ(text->Get(), text->GetValue().data() + 4);
  EXPECT_EQ(text->GetSize(), 4u);

  const CProperty* time = section.GetProperty(12);
  ASSERT_NE(time, nullptr);
  // The FILETIME is stored low byte first, so its eight bytes run in reverse of the hexadecimal
  // literal, and Get points at the start.
  EXPECT_EQ(time->GetValue(), Values({8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(time->Get(), time->GetValue().data());
  EXPECT_EQ(time->GetSize(), 8u);

  EXPECT_EQ(section.GetText(3), u"\u00E9t\u00E9");
  // -2 is stored as a four-byte I4 in two's complement.
  EXPECT_EQ(section.GetProperty(14)->GetValue(), Values({0xFE, 0xFF, 0xFF, 0xFF}));

  // Vectors of counted elements are read element by element; Get has no single value for them.
  const CProperty* vector = section.GetProperty(5);
  ASSERT_NE(vector, nullptr);
  EXPECT_EQ(vector->GetValue(),
            Bytes(DWord(2) + DWord(2) + "x" + std::string(1, '\0') + DWord(3) + "yz" + std::string(1, '\0')));
  EXPECT_EQ(vector->Get(), nullptr);
}

TEST(PropertySet, WidenedTextKinds) {
  // VT_BSTR is widened when read: DWORD n, then n characters with the terminator.
  CPropertySet set;
  ASSERT_TRUE(set.ReadFromBytes(SummarySet([](qxtools::PropertySection& s) {
    s.Typed(2, VT_BSTR, DWord(4) + "\x8A\xE8\x9A" + std::string(1, '\0')).I2(1, 1250);
  })));
  const CProperty* title = OnlySection(set).GetProperty(2);
  ASSERT_NE(title, nullptr);
  // The count stays 4 characters while each character becomes a two-byte UTF-16 unit: 4 + 4 x 2 =
  // 12 bytes.
  EXPECT_EQ(title->GetValue(), Values({4, 0, 0, 0, 0x60, 0x01, 0x0D, 0x01, 0x61, 0x01, 0, 0}));
  // The code page came after the text, and still applies to it.
  EXPECT_EQ(OnlySection(set).GetText(2), u"\u0160\u010D\u0161");
}

TEST(PropertySet, CodePagesOfEightBitText) {
  struct Case {
    int16_t codePage;
    std::string bytes;
    std::u16string text;
  };
  // I2 holds a signed 16-bit value, so code pages above 32767 are cast. 1200 is UTF-16
  // little-endian and 65001 is UTF-8, so their bytes are not single-byte text.
  const Case cases[] = {
      {1252, "Caf\xE9 \x80", u"Caf\u00E9 \u20AC"},
      {1250, "\x8A\xE8\x9A", u"\u0160\u010D\u0161"},
      {932, "\x89\xCD\x94n\x89\xAE", u"\u6CB3\u99AC\u5C4B"},
      {10000, "Caf\x8E \xDB", u"Caf\u00E9 \u20AC"},
      {static_cast<int16_t>(65001), "Caf\xC3\xA9 \xE2\x82\xAC", u"Caf\u00E9 \u20AC"},
      {static_cast<int16_t>(1200), std::string("C\0a\0f\0\xE9\0", 8), u"Caf\u00E9"},
      // A code page no converter knows reads as 1252.
      {12345, "Caf\xE9", u"Caf\u00E9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    CPropertySet set;
    ASSERT_TRUE(
        set.ReadFromBytes(SummarySet([&](qxtools::PropertySection& s) { s.I2(1, c.codePage).LpStr(2, c.bytes); })));
    EXPECT_EQ(OnlySection(set).GetText(2), c.text);
  }
}

TEST(PropertySet, TextWithoutCodePageUsesTheAnsiCodePage) {
  // The process ANSI code page is saved and restored, since every later test shares it.
  const unsigned saved = platform::AnsiCodePage();
  platform::SetAnsiCodePage(1250);
  CPropertySet set;
  EXPECT_TRUE(set.ReadFromBytes(SummarySet([](qxtools::PropertySection& s) { s.LpStr(2, "\x8A"); })));
  EXPECT_EQ(OnlySection(set).GetText(2), u"\u0160");
  platform::SetAnsiCodePage(saved);
}

TEST(PropertySet, Dictionary) {
  CPropertySet set;
  ASSERT_TRUE(set.ReadFromBytes(SummarySet([](qxtools::PropertySection& s) {
    // Entry 0 names the section. Project appears for both ID 2 and ID 4, and the map keeps 2, the
    // first.
    s.Dictionary({{0, "Custom"}, {2, "Project"}, {3, "Site"}, {4, "Project"}}).LpStr(2, "QX");
  })));
  const CPropertySection& section = OnlySection(set);
  EXPECT_EQ(section.GetSectionName(), u"Custom");
  const std::map<std::u16string, uint32_t> expected{{u"Project", 2}, {u"Site", 3}};
  EXPECT_EQ(section.GetDictionary(), expected);
  // The dictionary is not counted among the properties, so only the title remains.
  EXPECT_EQ(section.GetProperties().size(), 1u);
}

TEST(PropertySet, DictionaryNamesAreCutAndShortEntriesEndIt) {
  const std::string longName(300, 'n');
  CPropertySet set;
  // The last entry claims more bytes than the stream holds.
  ASSERT_TRUE(set.ReadFromBytes(SummarySet([&](qxtools::PropertySection& s) {
    // Entry one is ID 5 with length 301: 300 characters and a terminator. Entry two claims 1000
    // bytes but only one byte follows, which ends the dictionary before a third entry is read.
    s.Typed(0, 3, DWord(5) + DWord(301) + longName + std::string(1, '\0') + DWord(6) + DWord(1000) + "x");
  })));
  // Typed writes its "type" first: here that DWORD is the entry count of the dictionary.
  const auto& dictionary = OnlySection(set).GetDictionary();
  ASSERT_EQ(dictionary.size(), 1u);
  // The 300-character name is cut to 256 characters.
  EXPECT_EQ(dictionary.begin()->first, std::u16string(256, u'n'));
  EXPECT_EQ(dictionary.begin()->second, 5u);
}

TEST(PropertySet, NoSectionsAndGetSection) {
  PropertySetWriter writer;
  CPropertySet set;
  // A set with no sections reads successfully, and the reader then adds an empty summary section.
  ASSERT_TRUE(set.ReadFromBytes(Bytes(writer.Build())));
  // The summary section is found or added after a successful read.
  EXPECT_EQ(set.GetSectionCount(), 1u);
  ASSERT_EQ(set.GetSections().size(), 1u);
  EXPECT_EQ(set.GetSummarySection(), set.GetSections().front().get());
  EXPECT_TRUE(set.GetSummarySection()->GetProperties().empty());

  platform::Guid other;
  other.bytes[0] = 1;
  // GetSection adds a section for a format ID it lacks and returns the same section on later
  // calls, so the count stays at 2.
  CPropertySection* added = set.GetSection(other);
  EXPECT_EQ(set.GetSectionCount(), 2u);
  EXPECT_EQ(set.GetSection(other), added);
  EXPECT_EQ(set.GetSectionCount(), 2u);
}

TEST(PropertySet, UnknownTypeFailsThePropertyOnly) {
  CPropertySet set;
  // The reader does not know types 13 and 76. Each keeps its type with no value bytes, and the
  // property after them still reads.
  ASSERT_TRUE(set.ReadFromBytes(SummarySet(
      [](qxtools::PropertySection& s) { s.Typed(2, 13, DWord(0)).Typed(3, 76, DWord(0)).LpStr(4, "after"); })));
  const CPropertySection& section = OnlySection(set);
  ASSERT_EQ(section.GetProperties().size(), 3u);
  EXPECT_EQ(section.GetProperty(2)->GetType(), 13u);
  EXPECT_TRUE(section.GetProperty(2)->GetValue().empty());
  EXPECT_EQ(section.GetProperty(2)->Get(), nullptr);
  EXPECT_EQ(section.GetText(4), u"after");
}

TEST(PropertySet, SetPropertyAndAddName) {
  CPropertySection section(FMTID_SummaryInformation);
  section.SetProperty(2, Values({1, 0, 0, 0, 0}), VT_LPSTR);
  // A second SetProperty with the same ID replaces the first, so the count is 2 and the text is
  // "a".
  section.SetProperty(2, Values({2, 0, 0, 0, 'a', 0}), VT_LPSTR);
  section.SetProperty(3, Values({7, 0, 0, 0}), VT_I4);
  EXPECT_EQ(section.GetCount(), 2u);
  EXPECT_EQ(section.GetText(2), u"a");
  EXPECT_TRUE(section.AddName(3, u"Site"));
  // AddName fails for a name already in the dictionary, which leaves Site mapped to 3.
  EXPECT_FALSE(section.AddName(4, u"Site"));
  EXPECT_EQ(section.GetDictionary().at(u"Site"), 3u);
}

TEST(PropertySet, DefaultSet) {
  const unsigned saved = platform::AnsiCodePage();
  platform::SetAnsiCodePage(1250);
  // The default set takes the ANSI code page current at construction; restoring the code page
  // afterwards does not change the set.
  const CPropertySet set;
  platform::SetAnsiCodePage(saved);

  EXPECT_EQ(set.GetByteOrder(), 0xFFFE);
  EXPECT_EQ(set.GetFormatVersion(), 0);
  EXPECT_EQ(set.GetOSVersion() & 0xFFFF0000u, 0x20000u);
  EXPECT_EQ(set.GetClassID(), FMTID_SummaryInformation);
  EXPECT_EQ(set.GetSectionCount(), 1u);
  const CPropertySection* summary = set.GetSummarySection();
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->GetFormatID(), FMTID_SummaryInformation);

  std::vector<uint32_t> ids, types;
  for (const auto& property : summary->GetProperties()) {
    ids.push_back(property->GetID());
    types.push_back(property->GetType());
  }
  // ID 13 comes before ID 12 in the default order. The types are VT_I2 (2), VT_LPSTR (30),
  // VT_FILETIME (64) and VT_I4 (3), one per ID, 18 in all.
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 12, 14, 15, 16, 18, 0x80000002u}));
  EXPECT_EQ(types, (std::vector<uint32_t>{2, 30, 30, 30, 30, 30, 30, 30, 30, 64, 64, 64, 64, 3, 3, 3, 30, 3}));
  EXPECT_EQ(summary->GetCount(), 18u);
  // The code page property holds 1250 low byte first, since 1250 is 0x04E2.
  EXPECT_EQ(summary->GetProperty(1)->GetValue(), Values({0xE2, 0x04}));
  EXPECT_EQ(summary->GetProperty(2)->GetValue(), Values({1, 0, 0, 0, 0}));
  // An LPSTR value of one character: a count of 2, the character, then the terminator.
  EXPECT_EQ(summary->GetProperty(9)->GetValue(), Values({2, 0, 0, 0, '0', 0}));
  EXPECT_EQ(summary->GetFileTime(12), 0u);
  EXPECT_EQ(summary->GetProperty(0x80000002u)->GetValue(), Values({0, 0, 0, 0}));
}

TEST(PropertySet, ShortReads) {
  const std::vector<uint8_t> whole =
      SummarySet([](qxtools::PropertySection& s) { s.I2(1, 1252).LpStr(2, "Title").FileTime(12, 5); });
  // Header 28, one section entry 20, section header 8, three property entries 24, then values.
  struct Case {
    const char* what;
    size_t length;
    bool result;
    size_t properties;
  };
  // Each length falls one byte short of a boundary: 27 < 28, 47 < 48 and 55 < 56. At 70 the first
  // property entry (bytes 56 to 64) is whole but the second (64 to 72) is not, so one entry stays
  // while the read fails.
  const Case cases[] = {
      {"no header", 27, false, 0},
      {"no section entry", 47, false, 0},
      {"no section header", 55, false, 0},
      {"second property entry cut", 70, false, 1},
      {"values cut", whole.size() - 4, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPropertySet set;
    // first keeps only the first c.length bytes of the same buffer.
    EXPECT_EQ(set.ReadFromBytes(std::span(whole).first(c.length)), c.result);
    // A failed read leaves no summary section behind.
    EXPECT_EQ(set.GetSummarySection() != nullptr, c.result);
    const size_t properties = set.GetSections().empty() ? 0 : OnlySection(set).GetProperties().size();
    EXPECT_EQ(properties, c.properties);
  }
  // The cut FILETIME keeps the bytes it had and no longer reads as a time.
  CPropertySet set;
  ASSERT_TRUE(set.ReadFromBytes(std::span(whole).first(whole.size() - 4)));
  // The cut leaves 4 of the FILETIME's 8 bytes.
  EXPECT_EQ(set.GetSummarySection()->GetProperty(12)->GetValue().size(), 4u);
  EXPECT_EQ(set.GetSummarySection()->GetFileTime(12), std::nullopt);
}

TEST(PropertySet, FailedReadDropsTheOldSections) {
  CPropertySet set;
  ASSERT_NE(set.GetSummarySection(), nullptr);
  const std::vector<uint8_t> whole = SummarySet([](qxtools::PropertySection& s) { s.LpStr(2, "T"); });
  // 30 bytes end inside the section entry, so the read fails.
  EXPECT_FALSE(set.ReadFromBytes(std::span(whole).first(30)));
  EXPECT_TRUE(set.GetSections().empty());
  EXPECT_EQ(set.GetSummarySection(), nullptr);
}

// A set of the header and one section entry pointing at the given section bytes.
std::vector<uint8_t> RawSet(uint32_t sectionCount, const std::string& section) {
  // A 28-byte header with the byte order and version, a zero class ID and the given section count,
  // whatever entries actually follow.
  std::string set = std::string("\xFE\xFF\x00\x00", 4) + DWord(0) + std::string(16, '\0') + DWord(sectionCount);
  // The one entry points at offset 48, just past the header and itself (28 + 20), where the
  // section bytes start.
  set += std::string(reinterpret_cast<const char*>(kSummaryInformationFormat.data()), 16) + DWord(48);
  return Bytes(set + section);
}

TEST(PropertySet, CountsAndLengthsAreBoundedByTheStream) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool result;
  };
  // Each section starts with its byte size and property count, followed by ID and offset pairs.
  // Every case sets one count, offset or length to a value far beyond the bytes present.
  const Case cases[] = {
      {"section count", RawSet(0xFFFFFFFFu, DWord(8) + DWord(0)), false},
      {"property count", RawSet(1, DWord(16) + DWord(0xFFFFFFFFu) + DWord(2) + DWord(16) + DWord(3) + DWord(1)), false},
      {"property offset", RawSet(1, DWord(16) + DWord(1) + DWord(2) + DWord(0xFFFFFFF0u)), true},
      {"section offset",
       Bytes(std::string("\xFE\xFF\x00\x00", 4) + DWord(0) + std::string(16, '\0') + DWord(1) + std::string(16, '\0') +
             DWord(0xFFFFFFFFu)),
       false},
      {"string length", RawSet(1, DWord(24) + DWord(1) + DWord(2) + DWord(16) + DWord(30) + DWord(0xFFFFFFFFu) + "ab"),
       true},
      {"vector count", RawSet(1, DWord(24) + DWord(1) + DWord(2) + DWord(16) + DWord(0x1003) + DWord(0xFFFFFFFFu)),
       true},
      {"vector of empty elements",
       RawSet(1, DWord(24) + DWord(1) + DWord(2) + DWord(16) + DWord(0x1000) + DWord(0xFFFFFFFFu)), true},
      {"vector of strings",
       RawSet(1,
              DWord(24) + DWord(1) + DWord(2) + DWord(16) + DWord(0x101E) + DWord(0xFFFFFFFFu) + DWord(0) + DWord(0)),
       true},
      {"dictionary count",
       RawSet(1, DWord(24) + DWord(1) + DWord(0) + DWord(16) + DWord(0xFFFFFFFFu) + DWord(1) + DWord(0)), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    CPropertySet set;
    EXPECT_EQ(set.ReadFromBytes(c.bytes), c.result);
    // Each read must end within two seconds and keep no more value bytes than the input holds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    size_t held = 0;
    for (const auto& section : set.GetSections()) {
      for (const auto& property : section->GetProperties()) held += property->GetValue().size();
    }
    EXPECT_LE(held, c.bytes.size());
  }
}

TEST(PropertySet, RepeatedReferencesCannotGrowTheSetWithoutEnd) {
  // 20000 section entries all name one section whose 2000 properties all name one 1000-byte
  // value: read in full that would be 40 GB.
  constexpr uint32_t kSections = 20000;
  constexpr uint32_t kProperties = 2000;
  std::string set = std::string("\xFE\xFF\x00\x00", 4) + DWord(0) + std::string(16, '\0') + DWord(kSections);
  // The section starts after the header and all 20000 entries: 28 + 20 x 20000 = 400028.
  const uint32_t sectionOffset = 28 + 20 * kSections;
  for (uint32_t i = 0; i < kSections; ++i) {
    set += std::string(reinterpret_cast<const char*>(kSummaryInformationFormat.data()), 16) + DWord(sectionOffset);
  }
  // Values start after the 8-byte section header and 2000 entries of 8 bytes each, at offset
  // 16008. The section size then adds the value's type, its count and its 1000 bytes.
  const uint32_t valueOffset = 8 + 8 * kProperties;
  set += DWord(valueOffset + 1008) + DWord(kProperties);
  for (uint32_t i = 0; i < kProperties; ++i) set += DWord(2 + i) + DWord(valueOffset);
  // The one value: a type DWORD, a byte count of 1000, and then the bytes themselves.
  set += DWord(65) + DWord(1000) + std::string(1000, 'v');

  const auto start = std::chrono::steady_clock::now();
  CPropertySet read;
  EXPECT_FALSE(read.ReadFromBytes(Bytes(set)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  uint64_t held = 0;
  for (const auto& section : read.GetSections()) {
    for (const auto& property : section->GetProperties()) held += property->GetValue().size();
  }
  // The read fails yet keeps some repeated copies: more bytes than the input holds, but no more
  // than 16 times its size plus 1 MiB.
  EXPECT_GT(held, set.size());
  EXPECT_LE(held, 16 * set.size() + (1u << 20));
}

TEST(PropertySet, RepeatedDictionariesCannotMakeTheReadEndless) {
  // 8000 section entries all name one section of 20000 dictionary entries with no names: read in
  // full that would be 160 million entries, all of the same 160 KB.
  constexpr uint32_t kSections = 8000;
  constexpr uint32_t kEntries = 20000;
  std::string set = std::string("\xFE\xFF\x00\x00", 4) + DWord(0) + std::string(16, '\0') + DWord(kSections);
  const uint32_t sectionOffset = 28 + 20 * kSections;
  for (uint32_t i = 0; i < kSections; ++i) {
    set += std::string(reinterpret_cast<const char*>(kSummaryInformationFormat.data()), 16) + DWord(sectionOffset);
  }
  // The section size covers the 8-byte header, 20000 entries of 8 bytes, and the DWORD they all
  // point at.
  set += DWord(8 + 8 * kEntries + 4) + DWord(kEntries);
  // Every entry has ID 0, the dictionary, and points at the same offset just past the entries,
  // where a count of zero sits.
  for (uint32_t i = 0; i < kEntries; ++i) set += DWord(0) + DWord(8 + 8 * kEntries);
  set += DWord(0);

  const auto start = std::chrono::steady_clock::now();
  CPropertySet read;
  EXPECT_FALSE(read.ReadFromBytes(Bytes(set)));
  // The read fails and must finish within ten seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
