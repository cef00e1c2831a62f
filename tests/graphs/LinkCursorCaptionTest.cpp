// Links, cursors, curve cursors and captions: their old forms of every version and their XML.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "GraphsTestSupport.h"
#include "graphs/CKTCursor.h"
#include "graphs/CKTDidascalia.h"
#include "graphs/CKTLink.h"
#include "lib/GraphForms.h"
#include "support/XMLTexts.h"

namespace {

using graphtest::CursorLines;
using graphtest::Element;
using graphtest::FillLines;
using graphtest::FontLines;
using graphtest::Line;
using graphtest::LinkLines;
using graphtest::PenLines;
using qxtools::ArchiveWriter;

TEST(Link, EveryVersionLoadsItsIds) {
  struct Case {
    int32_t version, dataSourceId, is2D;
    int32_t expectedId, expected2D;
  };
  // Version 1 stores the data source id counted from 0 and adds 1, so 6 loads as 7 and INT32_MAX
  // wraps to INT32_MIN. Version 3 adds the 2D flag, read as 0 or 1, so 5 loads as 1.
  const Case cases[] = {
      {1, 6, 0, 7, 0},  // counted from 0
      {1, std::numeric_limits<int32_t>::max(), 0, std::numeric_limits<int32_t>::min(), 0},
      {2, 6, 0, 6, 0},
      {3, 6, 5, 6, 1},
      {3, 6, 0, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ArchiveWriter w;
    qxtools::LinkForm form;
    form.version = c.version;
    form.graphId = 9;
    form.passedOver = 77;
    form.dataSourceId = c.dataSourceId;
    form.is2D = c.is2D;
    qxtools::WriteLink(w, form);
    CObjectStore store;
    CKTLink link;
    // Each case reads into a new link and store; LoadInPlace also fails the case if any written
    // byte is left unread.
    graphtest::LoadInPlace(link, w, store);
    EXPECT_EQ(link.m_nGraphId, 9);
    EXPECT_EQ(link.m_nDataSourceId, c.expectedId);
    EXPECT_EQ(link.m_bLinkIs2D, c.expected2D);
  }
}

TEST(Link, VersionOutOfRangeAndShortStreamFail) {
  for (int32_t version : {0, 4, -1}) {
    CKTLink link;
    // After the version the stream carries three longs; versions 0, 4 and -1 fail with badIndex.
    EXPECT_EQ(graphtest::LoadInPlaceFailure(link, ArchiveWriter().Long(version).Long(1).Long(2).Long(3)),
              CArchiveException::badIndex);
  }
  CKTLink link;
  // A version 3 link with only two longs after the version runs out of bytes, giving endOfFile.
  EXPECT_EQ(graphtest::LoadInPlaceFailure(link, ArchiveWriter().Long(3).Long(1).Long(2)), CArchiveException::endOfFile);
}

TEST(Link, XmlWritesIdsUnsigned) {
  CKTLink link;
  // -1 is written as its unsigned value 4294967295 and read back as -1.
  link.m_nGraphId = -1;
  link.m_nDataSourceId = 12;
  link.m_bLinkIs2D = 1;
  const auto exchange = [&link](CKTAXMLArchive& ar) { link.SerializeXMLNode(ar, "link"); };
  const std::string text = testsupport::XMLText(exchange);
  EXPECT_EQ(text, testsupport::DocumentText(LinkLines(1, "link", "4294967295", "12", "1")));
  CKTLink read;
  testsupport::ReadXML(text, [&read](CKTAXMLArchive& ar) { read.SerializeXMLNode(ar, "link"); });
  EXPECT_EQ(read.m_nGraphId, -1);
  EXPECT_EQ(read.m_nDataSourceId, 12);
  EXPECT_EQ(read.m_bLinkIs2D, 1);
  // A missing element reads nothing.
  CKTLink untouched;
  untouched.m_nGraphId = 5;
  testsupport::ReadXML(text, [&untouched](CKTAXMLArchive& ar) { untouched.SerializeXMLNode(ar, "other"); });
  EXPECT_EQ(untouched.m_nGraphId, 5);
}

TEST(Cursor, Version1WidensItsFloatAndVersion2ReadsADouble) {
  qxtools::CursorForm form;
  form.version = 1;
  form.interpolation = 2;
  form.scalar = -3;
  form.real = 3.14159265;
  form.pen.width = 3;
  form.pen.color = 0x123456;
  ArchiveWriter w;
  qxtools::WriteCursor(w, form);
  CObjectStore store;
  CKTCursor cursor;
  graphtest::LoadInPlace(cursor, w, store);
  EXPECT_EQ(cursor.m_nInterpolation, 2);
  EXPECT_EQ(cursor.m_nScalar, -3);
  EXPECT_EQ(cursor.m_dReal, 3.141593);  // the float's 7 digits
  // The pen width 3 is doubled to 6 on reading; the colour is kept as stored.
  EXPECT_EQ(cursor.m_pen.m_nWidth, 6);
  EXPECT_EQ(cursor.m_pen.m_crColor, COLORREF{0x123456});

  form.version = 2;
  form.real = 0.123456789012;
  ArchiveWriter w2;
  qxtools::WriteCursor(w2, form);
  // The same cursor is read again; the version 2 form stores a double, which comes back exactly.
  graphtest::LoadInPlace(cursor, w2, store);
  EXPECT_EQ(cursor.m_dReal, 0.123456789012);

  CKTCursor bad;
  EXPECT_EQ(graphtest::LoadInPlaceFailure(bad, ArchiveWriter().Long(3)), CArchiveException::badIndex);
}

TEST(CurveCursor, BothIsClearedAndVersion1KeepsTheSecondLink) {
  for (int32_t version : {1, 2}) {
    SCOPED_TRACE(version);
    qxtools::CurveCursorForm form;
    form.version = version;
    // both is written as 1, yet every version loads it as 0.
    form.both = 1;
    form.scroll = 4;
    form.cursor1.scalar = 11;
    form.cursor2.scalar = 22;
    form.link1.graphId = 5;
    form.link2.graphId = 6;
    form.link2.dataSourceId = 7;
    form.link2.is2D = 1;
    ArchiveWriter w;
    qxtools::WriteCurveCursor(w, form);
    CObjectStore store;
    CKTCurveCursor cursor;
    graphtest::LoadInPlace(cursor, w, store);
    EXPECT_EQ(cursor.m_bBoth, 0);
    EXPECT_EQ(cursor.m_nScroll, 4);
    EXPECT_EQ(cursor.m_cursor1.m_nScalar, 11);
    EXPECT_EQ(cursor.m_cursor2.m_nScalar, 22);
    EXPECT_EQ(cursor.m_link1.m_nGraphId, 5);
    // The version 1 read leaves link2 at zeros; version 2 reads 6, 7 and 1 as stored.
    EXPECT_EQ(cursor.m_link2.m_nGraphId, version == 2 ? 6 : 0);
    EXPECT_EQ(cursor.m_link2.m_nDataSourceId, version == 2 ? 7 : 0);
    EXPECT_EQ(cursor.m_link2.m_bLinkIs2D, version == 2 ? 1 : 0);
  }
  CKTCurveCursor bad;
  EXPECT_EQ(graphtest::LoadInPlaceFailure(bad, ArchiveWriter().Long(0)), CArchiveException::badIndex);
}

TEST(CurveCursor, XmlHoldsBothCursorsAndLinks) {
  CKTCurveCursor cursor;
  cursor.m_nScroll = 3;
  cursor.m_cursor1.m_dReal = 1.0;
  cursor.m_cursor2.m_pen.m_crColor = RGB(1, 2, 3);
  const auto exchange = [&cursor](CKTAXMLArchive& ar) { cursor.SerializeXMLNode(ar, "cursor"); };
  const std::string text = testsupport::XMLText(exchange);
  EXPECT_EQ(text,
            testsupport::DocumentText(Element(1, "cursor",
                                              Line(2, "both", "0") + Line(2, "scroll", "3") +
                                                  CursorLines(2, "cursor1", "0x000000000000F03F", "", 1, "0,0,0") +
                                                  CursorLines(2, "cursor2", "0x0000000000000000", "", 1, "1,2,3") +
                                                  LinkLines(2, "curslink1") + LinkLines(2, "curslink2"))));
  CKTCurveCursor read;
  testsupport::ReadXML(text, [&read](CKTAXMLArchive& ar) { read.SerializeXMLNode(ar, "cursor"); });
  // Writing the read cursor again gives the same text, so both cursors and both links round-trip.
  EXPECT_EQ(testsupport::XMLText([&read](CKTAXMLArchive& ar) { read.SerializeXMLNode(ar, "cursor"); }), text);
}

TEST(Caption, Version1DoublesItsSizeAndTakesLayout1) {
  qxtools::CaptionForm form;
  form.version = 1;
  form.didaMode = 2;
  form.offsetX = 5;
  form.offsetY = -6;
  form.width = 1000;
  form.height = 300;
  form.flags = 0x77;      // not stored by version 1
  form.separator = u"/";  // nor this
  form.font.pointSize = 110;
  form.font.version = 1;
  form.pen.width = 2;
  form.fill.foreColor = 0xFF;
  ArchiveWriter w;
  qxtools::WriteCaption(w, form);
  CObjectStore store;
  CKTDidascalia caption;
  graphtest::LoadInPlace(caption, w, store);
  EXPECT_EQ(caption.m_nDidaMode, 2);
  // Version 1 doubles offsets and sizes: 5 becomes 10, -6 becomes -12, 1000 by 300 becomes 2000 by
  // 600, and pen width 2 becomes 4.
  EXPECT_EQ(caption.m_nOffsetX, 10);
  EXPECT_EQ(caption.m_nOffsetY, -12);
  EXPECT_EQ(caption.m_nWidth, 2000);
  EXPECT_EQ(caption.m_nHeight, 600);
  // Version 1 has no layout, flags or separator, so it gets layout 1, flags 0x1F and separator " -
  // " while being raised to version 2.
  EXPECT_EQ(caption.m_nLayout, 1);
  EXPECT_EQ(caption.m_dwFlags, 0x1Fu);
  EXPECT_EQ(caption.m_strSeparator, u" - ");
  EXPECT_EQ(caption.m_nVersion, 2);
  EXPECT_EQ(caption.m_font.m_nPointSize, 100);
  EXPECT_EQ(caption.m_pen.m_nWidth, 4);
  EXPECT_EQ(caption.m_fill.m_crForeColor, COLORREF{0xFF});
}

TEST(Caption, Version2ReadsLayoutFlagsAndSeparator) {
  qxtools::CaptionForm form;
  form.layout = 3;
  form.flags = 0x80000005;
  form.separator = u": ";
  ArchiveWriter w;
  qxtools::WriteCaption(w, form);
  CObjectStore store;
  CKTDidascalia caption;
  graphtest::LoadInPlace(caption, w, store);
  // Version 2 reads layout, flags and separator as stored.
  EXPECT_EQ(caption.m_nLayout, 3);
  EXPECT_EQ(caption.m_dwFlags, 0x80000005u);
  EXPECT_EQ(caption.m_strSeparator, u": ");

  for (int32_t version : {0, 3}) {
    CKTDidascalia bad;
    // Versions 0 and 3 fail with badIndex.
    EXPECT_EQ(graphtest::LoadInPlaceFailure(bad, ArchiveWriter().Long(version)), CArchiveException::badIndex);
  }
  CKTDidascalia cut;
  // A version 2 caption with only two longs after the version ends with endOfFile.
  EXPECT_EQ(graphtest::LoadInPlaceFailure(cut, ArchiveWriter().Long(2).Long(0).Long(0)), CArchiveException::endOfFile);
}

TEST(Caption, XmlOfANewCaption) {
  CKTDidascalia caption;
  const auto exchange = [&caption](CKTAXMLArchive& ar) { caption.SerializeXMLNode(ar, "legend"); };
  const std::string text = testsupport::XMLText(exchange);
  // A new caption writes width 2000 and height 600. The separator text carries a suffix after " -
  // " that reading removes again.
  EXPECT_EQ(text,
            testsupport::DocumentText(Element(
                1, "legend",
                Line(2, "didamode", "0") + Line(2, "offsetx", "0") + Line(2, "offsety", "0") +
                    Line(2, "width", "2000") + Line(2, "height", "600") + Line(2, "layout", "0") +
                    Line(2, "flags", "31") + Line(2, "separator", " - _TRSP#@") + FontLines(2, "font", 100, 0) +
                    PenLines(2, "pen", "", 1) + Line(2, "color", "0,0,0") + FillLines(2, "fill", "", 0, 0xFFFFFF) +
                    Line(2, "foreground", "0,0,0") + Line(2, "background", "255,255,255"))));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
  CKTDidascalia read;
  // The separator is cleared and the width set to 1 first, so the values checked below must come
  // from the XML.
  read.m_strSeparator.clear();
  read.m_nWidth = 1;
  testsupport::ReadXML(text, [&read](CKTAXMLArchive& ar) { read.SerializeXMLNode(ar, "legend"); });
  EXPECT_EQ(read.m_strSeparator, u" - ");
  // Writing again gives the same text, so the separator suffix is added back on every write.
  EXPECT_EQ(testsupport::XMLText([&read](CKTAXMLArchive& ar) { read.SerializeXMLNode(ar, "legend"); }), text);
}

}  // namespace
