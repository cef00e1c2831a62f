// Fonts: their two old forms, their face names and their KT_FONT structure.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "StylesTestSupport.h"
#include "archive/CKTAXMLArchive.h"
#include "lib/ArchiveWriter.h"
#include "lib/StyleForms.h"
#include "styles/CKTFont.h"

namespace {

using qxtools::FontForm;
using testsupport::DocumentText;

// Builds the old-form bytes through the same writer every test uses, so field order and sizes are
// defined in one place; a default form comes to 50 bytes.
std::vector<uint8_t> FontBytes(const FontForm& form) {
  qxtools::ArchiveWriter w;
  qxtools::WriteFont(w, form);
  return w.Data();
}

// Copies the face name out of its fixed-size buffer so it can be compared as a whole string.
std::u16string Face(const CKTFont& font) { return std::u16string(FixedText(font.m_szFaceName)); }

// Writes the font as a "textfont" element and returns the XML text, so tests can compare exact
// output.
std::string FontXML(CKTFont& font) {
  return testsupport::XMLText([&](CKTAXMLArchive& ar) { font.SerializeXML(ar, "textfont"); });
}

TEST(Font, ConstructionValues) {
  const CKTFont font;
  // Version 2 is also the version every successful load leaves behind, as
  // Version1SizesAreTenLarger checks.
  EXPECT_EQ(font.m_nVersion, 2);
  EXPECT_EQ(font.m_nPointSize, 100);
  EXPECT_EQ(Face(font), u"Arial");
  EXPECT_EQ(font.m_nWeight, 0);
  EXPECT_EQ(font.m_crColor, COLORREF{});
}

TEST(Font, OldFormReadsEveryField) {
  FontForm form;
  form.weight = 700;
  form.flags = 3;
  form.charSet = 238;
  form.pitch = 34;
  form.face = "Times New Roman";
  form.color = 0x00FF8040;
  CKTFont font;
  // Zero means the reader consumed every byte the writer produced.
  EXPECT_EQ(stylestest::Load(font, FontBytes(form)), 0u);
  EXPECT_EQ(font.m_nPointSize, 100);
  EXPECT_EQ(font.m_nWeight, 700);
  EXPECT_EQ(font.m_nFlags, 3);
  EXPECT_EQ(font.m_nCharSet, 238);
  EXPECT_EQ(font.m_nPitch, 34);
  EXPECT_EQ(Face(font), u"Times New Roman");
  // The stored 0x00FF8040 equals RGB(0x40, 0x80, 0xFF) because RGB puts red in the lowest byte:
  // 0x40 | 0x80 << 8 | 0xFF << 16.
  EXPECT_EQ(font.m_crColor, RGB(0x40, 0x80, 0xFF));
}

TEST(Font, Version1SizesAreTenLarger) {
  struct Case {
    int32_t version;
    int16_t stored;
    int16_t expected;
  };
  // Version 1 sizes drop by 10 and version 2 sizes stay: 110 becomes 100, 5 becomes -5, and -32768
  // - 10 wraps to 32758 in 16 bits.
  const Case cases[] = {
      {1, 110, 100}, {2, 110, 110}, {1, 5, -5}, {1, -32768, 32758},  // 16-bit arithmetic
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.stored);
    FontForm form;
    form.version = c.version;
    form.pointSize = c.stored;
    CKTFont font;
    // Cleared first so the check below shows that the load itself sets version 2, whichever
    // version was stored.
    font.m_nVersion = 0;
    stylestest::Load(font, FontBytes(form));
    EXPECT_EQ(font.m_nPointSize, c.expected);
    EXPECT_EQ(font.m_nVersion, 2);
  }
}

TEST(Font, FaceNames) {
  struct Case {
    const char* what;
    std::string stored;
    unsigned codePage;
    std::u16string expected;
  };
  // The face holds at most 31 characters: 32 non-zero bytes give 31, and bytes after the first
  // zero are dropped; the 1250 case converts bytes above 0x7F through the chosen code page.
  const Case cases[] = {
      {"padded with zero bytes", "Arial", 1252, u"Arial"},
      {"bytes after the first zero", std::string("Arial\0Bold", 10), 1252, u"Arial"},
      {"8-bit characters",
       "\xC8"
       "e\x9Atina",
       1250, u"\u010Ce\u0161tina"},
      {"no zero byte: the first 31", std::string(32, 'x'), 1252, std::u16string(31, u'x')},
      {"empty", "", 1252, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FontForm form;
    form.face = c.stored;
    CKTFont font;
    // Nothing is left unread for any face length, so the reader consumes the whole face field as
    // written.
    EXPECT_EQ(stylestest::Load(font, FontBytes(form), c.codePage), 0u);
    EXPECT_EQ(Face(font), c.expected);
  }
}

TEST(Font, BadVersionsAndShortForms) {
  // The truncated cases below cut at offsets within this size, and each must fail with end of file
  // rather than a version error.
  const std::vector<uint8_t> whole = FontBytes(FontForm{});
  ASSERT_EQ(whole.size(), 50u);
  qxtools::ArchiveWriter version3;
  version3.Long(3);  // nothing after the version is read
  const std::string cut = "archive: unexpected end of file";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    CArchiveException::Cause cause;
    std::string text;
  };
  // Versions other than 1 and 2 are rejected with badIndex and a message naming the version;
  // version 3 shows nothing after it is read.
  const Case cases[] = {
      {"version 3", version3.Data(), CArchiveException::badIndex, "unsupported version 3 of CKTFont"},
      {"version 0", FontBytes(FontForm{.version = 0}), CArchiveException::badIndex, "unsupported version 0 of CKTFont"},
      {"version -1", FontBytes(FontForm{.version = -1}), CArchiveException::badIndex,
       "unsupported version -1 of CKTFont"},
      {"empty", {}, CArchiveException::endOfFile, cut},
      {"short version", {whole.begin(), whole.begin() + 3}, CArchiveException::endOfFile, cut},
      {"short face", {whole.begin(), whole.begin() + 30}, CArchiveException::endOfFile, cut},
      {"short colour", {whole.begin(), whole.end() - 1}, CArchiveException::endOfFile, cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKTFont font;
    // Each case is loaded twice on the same font: once for the exception's cause and once for its
    // message.
    EXPECT_EQ(testsupport::LoadFailure([&] { stylestest::Load(font, c.bytes); }), c.cause);
    EXPECT_EQ(testsupport::FailureText([&] { stylestest::Load(font, c.bytes); }), c.text);
  }
}

TEST(Font, XMLText) {
  CKTFont font;
  font.m_nVersion = 1;
  font.m_nPointSize = -8;
  font.m_nWeight = 700;
  font.m_nFlags = 3;
  font.m_nCharSet = 238;
  font.m_nPitch = 34;
  SetFixedText(font.m_szFaceName, u"Times & Roman");
  font.m_crColor = COLORREF{0x800000FFu};
  // -8 is written as its unsigned 16-bit value 65536 - 8 = 65528, the colour 0x800000FF as
  // 2147483648 + 255 = 2147483903, and & is escaped.
  EXPECT_EQ(FontXML(font), DocumentText("\t<textfont>\n"
                                        "\t\t<pointsize>65528</pointsize>\n"
                                        "\t\t<weight>700</weight>\n"
                                        "\t\t<flags>3</flags>\n"
                                        "\t\t<charset>238</charset>\n"
                                        "\t\t<pitch>34</pitch>\n"
                                        "\t\t<facename>Times &amp; Roman</facename>\n"
                                        "\t\t<color>2147483903</color>\n"
                                        "\t</textfont>\n"));
  // The XML carries no version, and writing leaves the field as it was.
  EXPECT_EQ(font.m_nVersion, 1);
}

// A version 1 size of 90 loads as 80; reading the written XML must restore the fields, flags -1
// and an all-ones colour included, and write identical text again.
TEST(Font, XMLRoundTrip) {
  FontForm form;
  form.version = 1;
  form.pointSize = 90;
  form.weight = 400;
  form.flags = -1;
  form.charSet = 1;
  form.pitch = 2;
  form.face = "Courier New";
  form.color = 0xFFFFFFFF;
  CKTFont written;
  stylestest::Load(written, FontBytes(form));
  const std::string text = FontXML(written);

  CKTFont read;
  testsupport::ReadXML(text, [&](CKTAXMLArchive& ar) { read.SerializeXML(ar, "textfont"); });
  EXPECT_EQ(read.m_nPointSize, 80);
  EXPECT_EQ(read.m_nFlags, -1);
  EXPECT_EQ(Face(read), u"Courier New");
  EXPECT_EQ(read.m_crColor, COLORREF{0xFFFFFFFFu});
  EXPECT_EQ(FontXML(read), text);
}

}  // namespace
