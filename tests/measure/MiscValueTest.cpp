// Misc values, markers and audio-track headers: their old forms and XML texts.

#include <gtest/gtest.h>

#include "MeasureFixtures.h"
#include "measure/CKTMarker.h"
#include "measure/CKTWAVE_Header.h"
#include "measure/CMiscValue.h"
#include "system/Text.h"

namespace {

using namespace measuretest;

// Writes the form with WriteMisc and loads the bytes into the value, returning the archive's
// cause.
CArchiveException::Cause Read(CMiscValue& value, const MiscForm& form) { return ReadForm(value, form, &WriteMisc); }

// The kind t picks the payload that is read: text s for kind 0, real r for 1, DWORD dw for 2 and
// 3, and both text and DWORD for 4. m is read only from version 2, so version 1 leaves it at 0.
TEST(MiscValue, VersionsAndKinds) {
  struct Case {
    const char* what;
    MiscForm form;
    int32_t t;
    std::u16string s;
    double r;
    uint32_t dw;
    int32_t m;
  };
  // A plain cast of 0.1f to double gives 0.100000001490116..., but the reader is expected to give
  // 0.09999999999999999.
  const Case cases[] = {
      {"version 1 has no m", {.version = 1, .t = 0, .id = 3, .s = u"abc"}, 0, u"abc", 0.0, 0, 0},
      {"version 2 reads m", {.version = 2, .t = 2, .id = 3, .m = 7, .dw = 9}, 2, u"", 0.0, 9, 7},
      {"real, widened", {.t = 1, .id = 3, .r = 0.1f}, 1, u"", 0.09999999999999999, 0, 0},
      {"DWORD of kind 3", {.t = 3, .id = 3, .dw = 0xFFFFFFFF}, 3, u"", 0.0, 0xFFFFFFFF, 0},
      {"marker kind: a text and a DWORD",
       {.t = 4, .id = -2, .s = u"Stop", .dw = 0x123456},
       4,
       u"Stop",
       0.0,
       0x123456,
       0},
      {"text under a marker id becomes a marker", {.t = 0, .id = -5, .s = u"Event"}, 4, u"Event", 0.0, 0, 0},
      {"-33 is no marker id", {.t = 0, .id = -33, .s = u"x"}, 0, u"x", 0.0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMiscValue value;
    ASSERT_EQ(Read(value, c.form), CArchiveException::none);
    EXPECT_EQ(value.t, c.t);
    // Ids pass through unchanged, even where the kind changes. -5 turns a text into kind 4, while
    // -33 stays a text: it lies outside the marker ids -1 to -32 used across these tests.
    EXPECT_EQ(value.id, c.form.id);
    EXPECT_EQ(value.s, c.s);
    EXPECT_EQ(value.r, c.r);
    EXPECT_EQ(value.dw, c.dw);
    EXPECT_EQ(value.m, c.m);
    // None of these cases has id 0, the only id whose name nm is read.
    EXPECT_TRUE(value.nm.empty());
  }
}

// With id 0 the form's name is read into nm, next to the text.
TEST(MiscValue, NameOnlyForIdZero) {
  CMiscValue named;
  ASSERT_EQ(Read(named, {.t = 0, .id = 0, .nm = u"Room", .s = u"Hall"}), CArchiveException::none);
  EXPECT_EQ(named.nm, u"Room");
  EXPECT_EQ(named.s, u"Hall");
}

// Versions 0 and 4 and kind 5 fail with badIndex; versions 1 to 3 and kinds 0 to 4 load elsewhere
// in these tests.
TEST(MiscValue, UnknownVersionOrKindFails) {
  CMiscValue value;
  EXPECT_EQ(Read(value, {.version = 4}), CArchiveException::badIndex);
  EXPECT_EQ(Read(value, {.version = 0}), CArchiveException::badIndex);
  EXPECT_EQ(Read(value, {.t = 5}), CArchiveException::badIndex);
}

// Only id 156 drops a leading EN prefix. UNI EN ISO 717 keeps it because the prefix is not at the
// start, and id 155 keeps its text untouched.
TEST(MiscValue, StandardNameLosesTheEuropeanPrefix) {
  struct Case {
    int32_t id;
    std::u16string stored, read;
  };
  const Case cases[] = {
      {156, u"EN ISO 16283-1", u"ISO 16283-1"},
      {156, u"UNI EN ISO 717", u"UNI EN ISO 717"},
      {155, u"EN ISO 16283-1", u"EN ISO 16283-1"},
  };
  for (const Case& c : cases) {
    CMiscValue value;
    ASSERT_EQ(Read(value, {.t = 0, .id = c.id, .s = c.stored}), CArchiveException::none);
    EXPECT_EQ(value.s, c.read);
  }
}

// Every node writes t, id, m and nm, with an empty nm written as <nm/>. Then comes one payload
// element chosen by kind: s for 0, r as hex for 1, dw for 3. Text is escaped, so & becomes &amp;.
TEST(MiscValue, XMLByKind) {
  CMiscValue text;
  text.t = 0;
  text.id = 0;
  text.nm = u"Room";
  text.s = u"A & B";
  // m is signed, so it is written as -1.
  text.m = -1;
  EXPECT_EQ(XMLText(text),
            DocumentText("\t<t>0</t>\n\t<id>0</id>\n\t<m>-1</m>\n\t<nm>Room</nm>\n\t<s>A &amp; B</s>\n"));

  CMiscValue real;
  real.t = 1;
  real.id = 2;
  real.r = 1.0;
  EXPECT_EQ(XMLText(real),
            DocumentText("\t<t>1</t>\n\t<id>2</id>\n\t<m>0</m>\n\t<nm/>\n\t<r>0x000000000000F03F</r>\n"));

  CMiscValue dword;
  dword.t = 3;
  dword.id = 4;
  dword.dw = 4294967295u;
  EXPECT_EQ(XMLText(dword), DocumentText("\t<t>3</t>\n\t<id>4</id>\n\t<m>0</m>\n\t<nm/>\n\t<dw>4294967295</dw>\n"));

  // Kind 4 writes no payload at all, even though s and dw are set.
  CMiscValue marker;
  marker.t = 4;
  marker.id = -1;
  marker.s = u"not written";
  marker.dw = 5;
  EXPECT_EQ(XMLText(marker), DocumentText("\t<t>4</t>\n\t<id>-1</id>\n\t<m>0</m>\n\t<nm/>\n"));
}

// An array writes each value as an nd node, and kind 2 writes dw just like kind 3. a's text ends
// in a space and gains the _TRSP#@ suffix after it. Reading removes the suffix again, so the
// trailing space survives the round trip.
TEST(MiscValue, RoundTripOfAnArray) {
  CKTDoc doc;
  CMiscArray values;
  CMiscValue a, b;
  a.t = 0;
  a.id = 12;
  a.s = u"Text ";
  b.t = 2;
  b.id = 13;
  b.dw = 77;
  values.push_back(&a);
  values.push_back(&b);
  const std::string first = XMLText(values, &doc);
  EXPECT_EQ(first,
            DocumentText("\t<miscarray>\n\t\t<nd>\n\t\t\t<t>0</t>\n\t\t\t<id>12</id>\n\t\t\t<m>0</m>\n\t\t\t<nm/>\n"
                         "\t\t\t<s>Text _TRSP#@</s>\n\t\t</nd>\n\t\t<nd>\n\t\t\t<t>2</t>\n\t\t\t<id>13</id>\n"
                         "\t\t\t<m>0</m>\n\t\t\t<nm/>\n\t\t\t<dw>77</dw>\n\t\t</nd>\n\t</miscarray>\n"));
  CMiscArray copy;
  ReadXML(
      first, [&](CKTAXMLArchive& ar) { copy.SerializeXML(ar); }, &doc);
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy[0]->s, u"Text ");
  EXPECT_EQ(copy[1]->dw, 77u);
  EXPECT_EQ(XMLText(copy, &doc), first);
}

// Each marker becomes an n node holding bit, name and color, with the colour written as r,g,b; bit
// 31, the highest, is written as is.
TEST(Marker, XMLAndRoundTrip) {
  CKTMarkerArray markers;
  markers.emplace_back(31, u"Last", RGB(64, 128, 255));
  EXPECT_EQ(XMLText(markers), DocumentText("\t<markerarray>\n\t\t<n>\n\t\t\t<bit>31</bit>\n\t\t\t<name>Last</name>\n"
                                           "\t\t\t<color>64,128,255</color>\n\t\t</n>\n\t</markerarray>\n"));
  CKTDoc doc;
  const std::string first = XMLText(markers, &doc);
  const std::string second = XMLRoundTrip(first, CKTMarkerArray(), &doc);
  EXPECT_EQ(first, second);
}

// ---------------------------------------------------------------------------------------------
// Audio-track headers

CKTWAVE_Header ReadHeader(const std::string& bytes, size_t* consumed = nullptr, WaveHeaderRead* read = nullptr) {
  // Reads one header from the bytes. consumed is how far the source moved, which the tests compare
  // with the header size. read is the reader's report of how much of the header there was.
  platform::MemoryByteSource source(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  CKTWAVE_Header header;
  const WaveHeaderRead got = ReadWaveHeader(header, source);
  if (consumed) *consumed = static_cast<size_t>(source.Position());
  if (read) *read = got;
  return header;
}

// The header size grows with the version. 24 leading bytes plus 18 of format give 42 for versions
// 0 and 1; version 2 adds 12 bytes for 54, and version 4 adds 16 more for 70. Before version 2 the
// scale and second scale are 1 and the overall peak 0. From version 3 the channel number reads as
// 2 and the second scale as 1.
TEST(WaveHeader, Versions) {
  struct Case {
    uint32_t version;
    int32_t size;
    int32_t chnumber;
    float scale, ovrlpeak, secondScale;
  };
  // 4 + 4 + 8 + 8 bytes before the version's own fields, then 18 bytes of format.
  const Case cases[] = {
      {0, 42, 0, 1.0f, 0.0f, 1.0f},  {1, 42, 0, 1.0f, 0.0f, 1.0f},  {2, 54, 0, 0.5f, 0.25f, 2.0f},
      {3, 54, 2, 0.5f, 0.25f, 1.0f}, {4, 70, 2, 0.5f, 0.25f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    WaveForm form;
    form.version = c.version;
    form.reserved[15] = 9;
    size_t consumed = 0;
    // The extra bytes show that the reader stops at the header's end: consumed must equal the
    // header size, not the whole input.
    const CKTWAVE_Header header = ReadHeader(WaveHeaderBytes(form) + "trailing", &consumed);
    EXPECT_EQ(header.m_nHeaderSize, c.size);
    EXPECT_EQ(consumed, static_cast<size_t>(c.size));
    EXPECT_EQ(header.samplecount, 48000u);
    EXPECT_EQ(header.m_nAbsoluteStart, 1000000010);
    EXPECT_EQ(header.chnumber, c.chnumber);
    EXPECT_EQ(header.scale, c.scale);
    EXPECT_EQ(header.ovrlpeak, c.ovrlpeak);
    EXPECT_EQ(header.m_fSecondScale, c.secondScale);
    // Only the 70-byte version 4 form holds the reserved bytes, so only there does the 9 written
    // at index 15 come back.
    EXPECT_EQ(header.m_reserved[15], c.version == 4 ? 9 : 0);
    EXPECT_EQ(header.m_format.wFormatTag, 1);
    EXPECT_EQ(header.m_format.nSamplesPerSec, 48000u);
    EXPECT_EQ(header.m_format.nAvgBytesPerSec, 96000u);
    EXPECT_EQ(header.m_format.wBitsPerSample, 16);
    EXPECT_EQ(header.m_format.cbSize, 0);
  }
}

// The oldest form has no version. It starts with the frame count, takes 28 bytes, keeps a negative
// start of -7 and gets a scale of 1.
TEST(WaveHeader, OldestFormStartsWithTheFrameCount) {
  WaveForm format;
  format.bits = 8;
  const CKTWAVE_Header header = ReadHeader(OldestWaveHeaderBytes(1234, -7, format));
  EXPECT_EQ(header.samplecount, 1234u);
  EXPECT_EQ(header.m_nAbsoluteStart, -7);
  EXPECT_EQ(header.m_format.wBitsPerSample, 8);
  EXPECT_EQ(header.scale, 1.0f);
  EXPECT_EQ(header.m_nHeaderSize, 28);
}

// An unknown version throws once its field has been read whole; the first 6 bytes end inside the
// version, so the reader reports a cut header instead.
TEST(WaveHeader, Version5Fails) {
  WaveForm form;
  form.version = 5;
  EXPECT_THROW(ReadHeader(WaveHeaderBytes(form)), CArchiveException);
  // Not before its version is read whole.
  EXPECT_NO_THROW(ReadHeader(WaveHeaderBytes(form).substr(0, 6)));
}

// A source that ends inside a header says how much of it there was: of the size its form takes,
// or, before the form shows, of the fewest bytes any form it may have takes.
TEST(WaveHeader, ACutHeaderSaysHowMuchOfItThereWas) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t read, size;
    bool sizeKnown;
    std::string reason;
  };
  const std::string version4 = WaveHeaderBytes(WaveForm{});
  const std::string version2 = WaveHeaderBytes(WaveForm{.version = 2});
  const std::string oldest = OldestWaveHeaderBytes(1234, -7, WaveForm{});
  // After 2 bytes the first field is incomplete, so the least size is the oldest form's 28 bytes.
  // After 6 bytes the first field tells the forms apart. The oldest form's 6 bytes give a known
  // 28. Version 4's 6 bytes are still inside the version and give at least 42, the smallest
  // versioned size.
  const Case cases[] = {
      {"version 4 cut inside its format", version4.substr(0, 60), 60, 70, true,
       "its wave header is cut: 60 of 70 bytes"},
      {"version 2 cut after its frame count", version2.substr(0, 16), 16, 54, true,
       "its wave header is cut: 16 of 54 bytes"},
      {"the oldest form cut inside its start", oldest.substr(0, 6), 6, 28, true,
       "its wave header is cut: 6 of 28 bytes"},
      {"cut inside its version", version4.substr(0, 6), 6, 42, false, "its wave header is cut: 6 of at least 42 bytes"},
      {"cut inside its first field", version4.substr(0, 2), 2, 28, false,
       "its wave header is cut: 2 of at least 28 bytes"},
      {"nothing at all", "", 0, 28, false, "its wave header is cut: 0 of at least 28 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WaveHeaderRead read;
    const CKTWAVE_Header header = ReadHeader(c.bytes, nullptr, &read);
    EXPECT_FALSE(read.Whole());
    EXPECT_EQ(read.read, c.read);
    EXPECT_EQ(read.size, c.size);
    EXPECT_EQ(read.sizeKnown, c.sizeKnown);
    // A cut header takes as its size the number of bytes actually read.
    EXPECT_EQ(header.m_nHeaderSize, static_cast<int32_t>(c.read));
    EXPECT_EQ(platform::Utf16ToUtf8(read.CutReason()), c.reason);
  }
  // A whole header followed by extra bytes reads exactly its 70 bytes.
  WaveHeaderRead whole;
  ReadHeader(version4 + "samples", nullptr, &whole);
  EXPECT_TRUE(whole.Whole());
  EXPECT_EQ(whole.read, 70u);
  // CutReason puts the given place text right after the words wave header.
  EXPECT_EQ(platform::Utf16ToUtf8(WaveHeaderRead{40, 70, true}.CutReason(u" in \"H\"")),
            "its wave header in \"H\" is cut: 40 of 70 bytes");
}

// Header fields go out in a fixed order. scale and ovrlpeak are written as 4-byte hex and
// starttime as 8-byte hex, and the format fields use wfx names. The second scale, the absolute
// start and the reserved bytes are not written.
TEST(WaveHeader, XML) {
  WaveForm form;
  form.version = 2;
  CKTWAVE_Header header = ReadHeader(WaveHeaderBytes(form));
  header.starttime = 10.0;
  EXPECT_EQ(XMLText(header),
            DocumentText("\t<samplecount>48000</samplecount>\n\t<starttime>0x0000000000002440</starttime>\n"
                         "\t<chnumber>0</chnumber>\n\t<scale>0x0000003F</scale>\n\t<ovrlpeak>0x0000803E</ovrlpeak>\n"
                         "\t<wfxformattag>1</wfxformattag>\n\t<wfxnch>1</wfxnch>\n\t<wfxsr>48000</wfxsr>\n"
                         "\t<wfxbps>96000</wfxbps>\n\t<wfxalign>2</wfxalign>\n\t<wfxbits>16</wfxbits>\n"));
  // A version 0 header writes the defaults it was given on reading: scale 1 and peak 0.
  CKTWAVE_Header version0 = ReadHeader(WaveHeaderBytes(WaveForm{.version = 0}));
  const std::string text = XMLText(version0);
  EXPECT_NE(text.find("<scale>0x0000803F</scale>"), std::string::npos);
  EXPECT_NE(text.find("<ovrlpeak>0x00000000</ovrlpeak>"), std::string::npos);

  // In an array each header becomes a wavenode, and the text comes back unchanged after reading
  // and writing again.
  CWaveArray waves;
  waves.push_back(header);
  CKTDoc doc;
  const std::string first = XMLText(waves, &doc);
  const std::string second = XMLRoundTrip(first, CWaveArray(), &doc);
  EXPECT_EQ(first, second);
  EXPECT_NE(first.find("<wavearray>\n\t\t<wavenode>"), std::string::npos);
}

}  // namespace
