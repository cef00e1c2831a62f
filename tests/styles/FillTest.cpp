// Patterns and fills: the old form with the pattern type before the rows, copying, and the
// KT_FILL structure with the owner's colour keys.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "StylesTestSupport.h"
#include "archive/CKTAXMLArchive.h"
#include "lib/ArchiveWriter.h"
#include "lib/StyleForms.h"
#include "styles/CKTFill.h"

namespace {

using qxtools::FillForm;
using testsupport::DocumentText;

std::vector<uint8_t> FillBytes(const FillForm& form) {
  qxtools::ArchiveWriter w;
  qxtools::WriteFill(w, form);
  return w.Data();
}

std::string FillXML(CKTFill& fill) {
  return testsupport::XMLText([&](CKTAXMLArchive& ar) { fill.SerializeXML(ar, "fill", "foreground", "background"); });
}

FillForm PatternedForm() {
  FillForm form;
  form.name = u"Hatch";
  form.patternType = 5;
  form.rows = {1, 2, 3, 4, 5, 6, 7, 8};
  form.foreColor = 0x0080FF;
  form.backColor = 0xFF0000;
  form.backMode = 2;
  return form;
}

TEST(Fill, ConstructionValues) {
  const CKTFill fill;
  EXPECT_EQ(fill.m_nVersion, 1);
  EXPECT_EQ(fill.m_strName, u"");
  EXPECT_EQ(fill.m_nRows, (std::array<int16_t, 8>{}));
  EXPECT_EQ(fill.m_nPatternType, 0);
  EXPECT_EQ(fill.m_crForeColor, COLORREF{});
  EXPECT_EQ(fill.m_crBackColor, RGB(255, 255, 255));
  EXPECT_EQ(fill.m_nBackMode, 0);
}

TEST(Fill, OldFormTakesEveryValueAsStored) {
  CKTFill fill;
  EXPECT_EQ(stylestest::Load(fill, FillBytes(PatternedForm())), 0u);
  EXPECT_EQ(fill.m_strName, u"Hatch");
  EXPECT_EQ(fill.m_nPatternType, 5);
  EXPECT_EQ(fill.m_nRows, (std::array<int16_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(fill.m_crForeColor, RGB(255, 128, 0));
  EXPECT_EQ(fill.m_crBackColor, RGB(0, 0, 255));
  EXPECT_EQ(fill.m_nBackMode, 2);
}

TEST(Fill, PatternAloneEndsAfterTheRows) {
  CKTPattern pattern;
  EXPECT_EQ(stylestest::Load(pattern, FillBytes(PatternedForm())), 10u);
  EXPECT_EQ(pattern.m_nPatternType, 5);
  EXPECT_EQ(pattern.m_nRows[7], 8);
}

TEST(Fill, UnnamedPatternsAreNoName) {
  FillForm form = PatternedForm();
  form.name.clear();
  CKTFill fill;
  stylestest::Load(fill, FillBytes(form));
  EXPECT_EQ(fill.m_strName, u"NoName");
  CKTPattern pattern;
  stylestest::Load(pattern, FillBytes(form));
  EXPECT_EQ(pattern.m_strName, u"NoName");
}

TEST(Fill, BadVersionsAndShortForms) {
  const std::vector<uint8_t> whole = FillBytes(PatternedForm());
  // Version, the name (marker and length in 4 bytes, 10 of characters), pattern type, 16 bytes of
  // rows, two colours and the back mode.
  const size_t typeStart = 4 + 4 + 10;
  ASSERT_EQ(whole.size(), typeStart + 2 + 16 + 10);
  FillForm version0 = PatternedForm();
  version0.version = 0;
  FillForm version2 = PatternedForm();
  version2.version = 2;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    CArchiveException::Cause cause;
  };
  const Case cases[] = {
      {"version 0", FillBytes(version0), CArchiveException::badIndex},
      {"version 2", FillBytes(version2), CArchiveException::badIndex},
      {"empty", {}, CArchiveException::endOfFile},
      {"no pattern type", {whole.begin(), whole.begin() + typeStart}, CArchiveException::endOfFile},
      {"short rows", {whole.begin(), whole.begin() + typeStart + 17}, CArchiveException::endOfFile},
      {"short back colour", {whole.begin(), whole.end() - 4}, CArchiveException::endOfFile},
      {"no back mode", {whole.begin(), whole.end() - 2}, CArchiveException::endOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKTFill fill;
    EXPECT_EQ(testsupport::LoadFailure([&] { stylestest::Load(fill, c.bytes); }), c.cause);
  }
  CKTPattern pattern;
  EXPECT_EQ(testsupport::LoadFailure([&] { stylestest::Load(pattern, FillBytes(version2)); }),
            CArchiveException::badIndex);
}

TEST(Fill, AssignmentTakesTheLookAndKeepsTheVersion) {
  CKTFill source;
  stylestest::Load(source, FillBytes(PatternedForm()));
  source.m_nVersion = 7;
  CKTFill fill;
  fill = source;
  EXPECT_EQ(fill.m_strName, u"Hatch");
  EXPECT_EQ(fill.m_nRows, source.m_nRows);
  EXPECT_EQ(fill.m_nPatternType, 5);
  EXPECT_EQ(fill.m_crForeColor, source.m_crForeColor);
  EXPECT_EQ(fill.m_crBackColor, source.m_crBackColor);
  EXPECT_EQ(fill.m_nBackMode, 2);
  EXPECT_EQ(fill.m_nVersion, 1);
  // Owners reset their fills to the defaults this way.
  fill = CKTFill();
  EXPECT_EQ(fill.m_crBackColor, RGB(255, 255, 255));
  EXPECT_EQ(fill.m_strName, u"");
}

TEST(Fill, XMLText) {
  CKTFill fill;
  stylestest::Load(fill, FillBytes(PatternedForm()));
  fill.m_nBackMode = -1;
  EXPECT_EQ(FillXML(fill), DocumentText("\t<fill>\n"
                                        "\t\t<fillname>Hatch</fillname>\n"
                                        "\t\t<pattern>0x01000200030004000500060007000800</pattern>\n"
                                        "\t\t<pattype>5</pattype>\n"
                                        "\t\t<forecolor>33023</forecolor>\n"
                                        "\t\t<backcolor>16711680</backcolor>\n"
                                        "\t\t<backmode>65535</backmode>\n"
                                        "\t</fill>\n"
                                        "\t<foreground>255,128,0</foreground>\n"
                                        "\t<background>0,0,255</background>\n"));
  CKTFill plain;
  EXPECT_EQ(testsupport::XMLText([&](CKTAXMLArchive& ar) { plain.SerializeXML(ar, "barfill"); }),
            DocumentText("\t<barfill>\n"
                         "\t\t<fillname/>\n"
                         "\t\t<pattern>0x" +
                         std::string(32, '0') +
                         "</pattern>\n"
                         "\t\t<pattype>0</pattype>\n"
                         "\t\t<forecolor>0</forecolor>\n"
                         "\t\t<backcolor>16777215</backcolor>\n"
                         "\t\t<backmode>0</backmode>\n"
                         "\t</barfill>\n"));
}

TEST(Fill, XMLRoundTrip) {
  CKTFill written;
  stylestest::Load(written, FillBytes(PatternedForm()));
  written.m_nRows[0] = -2;
  written.m_strName = std::u16string(70, u'n');
  const std::string text = FillXML(written);

  CKTFill read;
  testsupport::ReadXML(text, [&](CKTAXMLArchive& ar) { read.SerializeXML(ar, "fill", "foreground", "background"); });
  EXPECT_EQ(read.m_strName, std::u16string(63, u'n'));
  EXPECT_EQ(read.m_nRows, written.m_nRows);
  EXPECT_EQ(read.m_nPatternType, written.m_nPatternType);
  EXPECT_EQ(read.m_crForeColor, written.m_crForeColor);
  EXPECT_EQ(read.m_crBackColor, written.m_crBackColor);
  EXPECT_EQ(read.m_nBackMode, written.m_nBackMode);
  EXPECT_EQ(FillXML(read), text);
}

}  // namespace
