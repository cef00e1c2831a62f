// Texts and hyperlinks: their old forms, and their XML with the angle kept in the position.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DrawingTestSupport.h"
#include "drawing/CDrawText.h"
#include "drawing/CKTHyperLink.h"
#include "drawing/DrawObjTypes.h"
#include "lib/DrawingForms.h"
#include "support/XMLTexts.h"

namespace {

using drawtest::Common;
using qxtools::ArchiveWriter;
using testsupport::Load;

// A text of that version with a version-1 font of size 110.
qxtools::TextForm Text(int32_t version) {
  // The font is stored at point size 110, yet the loaded text is expected at 100. Align 0x8002 and
  // the text with its ampersand and trailing space must come back unchanged.
  qxtools::TextForm form;
  form.common.version = version;
  form.font.version = 1;
  form.font.pointSize = 110;
  form.align = 0x8002;
  form.text = u"Noise & level ";
  return form;
}

TEST(DrawText, LoadsFontAlignAndText) {
  ArchiveWriter w;
  qxtools::WriteText(w, Text(1));
  CObjectStore store;
  auto* text = Load<CDrawText>(store, w);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetObjectType(), DrawObjType::kText);
  EXPECT_EQ(text->m_font.m_nPointSize, 100);
  EXPECT_EQ(text->m_nAlign, 0x8002u);
  EXPECT_EQ(text->m_strText, u"Noise & level ");
}

// A version-2 text with a whole font fails with badIndex. The same version with the font cut off
// after a long and a word fails with endOfFile instead, which shows the font is read before the
// version is checked.
TEST(DrawText, VersionIsJudgedAfterTheFont) {
  ArchiveWriter version2;
  qxtools::WriteText(version2, Text(2));
  EXPECT_EQ(testsupport::LoadFailure(version2), CArchiveException::badIndex);
  // Without a whole font the font's own reading fails first.
  ArchiveWriter noFont;
  Common(noFont.NewObject("CDrawText"), 2).Long(2).Word(1);
  EXPECT_EQ(testsupport::LoadFailure(noFont), CArchiveException::endOfFile);
}

TEST(DrawText, XmlHoldsTheHalvedRightAsAngleWithoutChangingTheText) {
  // The XML writes half the position's right as the angle, with integer division rounding toward
  // zero: 901 gives 450 and -901 gives -450. The same halved value stands as the right of the
  // common keys.
  for (auto [right, angle] : {std::pair{901, 450}, {-901, -450}}) {
    SCOPED_TRACE(right);
    CDrawText text;
    text.m_position = {10, 20, right, 40};
    text.m_strText = u"A & B ";
    // With all bits set, the align must be written unsigned as 4294967295.
    text.m_nAlign = 0xFFFFFFFF;
    const std::string xml = testsupport::XMLText(text);
    EXPECT_EQ(xml, testsupport::DocumentText(drawtest::CommonKeys({10, 20, angle, 40}) +
                                             drawtest::FontKeys("textfont", 100, "Arial") + "\t<angle>" +
                                             std::to_string(angle) +
                                             "</angle>\n"
                                             "\t<align>4294967295</align>\n"
                                             "\t<text>A &amp; B _TRSP#@</text>\n"));
    EXPECT_TRUE(testsupport::IsWellFormed(xml));
    // Writing does not halve the stored right, so a second write gives the same text.
    EXPECT_EQ(text.m_position.right, right);
    EXPECT_EQ(testsupport::XMLText(text), xml);
    EXPECT_EQ(testsupport::XMLRoundTrip(xml, drawtest::New(DrawObjType::kText)), xml);
  }
}

TEST(KTHyperLink, LoadsTheTextPartThenItsLink) {
  qxtools::HyperLinkForm form;
  form.text = Text(1);
  // The ignored value is written but matched by no loaded member; the fields after it must still
  // load in place.
  form.ignored = -77;
  form.linkMode = 2;
  form.linkText = u"Report";
  form.linkString = u"https://example.org/a?b=1&c=2";
  form.value = 5;
  // Colours are stored with red in the low byte, so 0x00123456 loads as RGB(0x56,0x34,0x12).
  form.unvisited = 0x00123456;
  form.visited = 0x00654321;
  form.linkPostfix = u" dB";
  ArchiveWriter w;
  qxtools::WriteHyperLink(w, form);
  CObjectStore store;
  auto* link = Load<CKTHyperLink>(store, w);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetObjectType(), DrawObjType::kHyperLink);
  EXPECT_EQ(link->m_strText, u"Noise & level ");
  EXPECT_EQ(link->m_nLinkMode, 2);
  EXPECT_EQ(link->m_strLinkText, u"Report");
  EXPECT_EQ(link->m_strLinkString, u"https://example.org/a?b=1&c=2");
  EXPECT_EQ(link->m_nValue, 5);
  EXPECT_EQ(link->m_crUnvisited, RGB(0x56, 0x34, 0x12));
  EXPECT_EQ(link->m_crVisited, RGB(0x21, 0x43, 0x65));
  EXPECT_EQ(link->m_strLinkPostfix, u" dB");
}

TEST(KTHyperLink, XmlFollowsTheTextKeys) {
  CKTHyperLink link;
  // Right 3 halves to angle 1. A new link writes its empty strings as self-closing elements, the
  // unvisited colour as 0,0,255 and the visited colour as 128,0,128, all after the text keys.
  link.m_position = {0, 0, 3, 0};
  link.m_strLinkText = u"Report";
  const std::string xml = testsupport::XMLText(link);
  EXPECT_EQ(
      xml, testsupport::DocumentText(drawtest::CommonKeys({0, 0, 1, 0}) + drawtest::FontKeys("textfont", 100, "Arial") +
                                     "\t<angle>1</angle>\n\t<align>0</align>\n\t<text/>\n"
                                     "\t<linkmode>0</linkmode>\n\t<linktext>Report</linktext>\n\t<linkstring/>\n"
                                     "\t<value>0</value>\n\t<unvisited>0,0,255</unvisited>\n"
                                     "\t<visited>128,0,128</visited>\n\t<linkpostfix/>\n"));
  EXPECT_EQ(testsupport::XMLRoundTrip(xml, drawtest::New(DrawObjType::kHyperLink)), xml);
}

}  // namespace
