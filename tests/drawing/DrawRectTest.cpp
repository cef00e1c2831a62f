// Rectangles and polylines: their old forms and their XML.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DrawingTestSupport.h"
#include "drawing/CDrawPoly.h"
#include "drawing/CDrawRect.h"
#include "drawing/DrawObjTypes.h"
#include "lib/StyleForms.h"
#include "support/XMLTexts.h"

namespace {

using drawtest::Common;
using qxtools::ArchiveWriter;
using testsupport::Load;

// A pen and a fill stored without names, the pen 3 wide at half resolution and red.
ArchiveWriter& PenAndFill(ArchiveWriter& w) {
  // Stores width 3 and colour 0x0000FF, whose low byte is red, so a loaded object shows width 6
  // and "255,0,0". Only the fill's fore colour is set, and kStyleKeys expects a white background.
  qxtools::PenForm pen;
  pen.width = 3;
  pen.color = 0x0000FF;
  qxtools::WritePen(w, pen);
  qxtools::FillForm fill;
  fill.foreColor = 0x00FF00;
  qxtools::WriteFill(w, fill);
  return w;
}

// These are the style rows that every loaded rect and poly here must end with. The pen width 3 is
// doubled to 6, ColorText turns 0x0000FF into "255,0,0", and unnamed styles are written as NoName.
const std::string kStyleKeys = drawtest::PenKeys("pen", "color", "NoName", 6, "255,0,0") +
                               drawtest::FillKeys("fill", "foreground", "background", "NoName", 0x00FF00, 0xFFFFFF);

TEST(DrawRect, LoadsDoubledRoundnessAndItsStyles) {
  ArchiveWriter w;
  // Version 1 at half position {1,2,3,4}, then the shape word and the two roundness longs. The
  // loader doubles 200 and -200 to 400 and -400 and the position to {2,4,6,8}, while the shape
  // word 0xFFFF arrives unsigned as 65535.
  Common(w.NewObject("CDrawRect"), 1, {1, 2, 3, 4}).Word(0xFFFF).Long(200).Long(-200);
  PenAndFill(w);
  CObjectStore store;
  auto* rect = Load<CDrawRect>(store, w);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->GetObjectType(), DrawObjType::kRect);
  EXPECT_EQ(rect->m_nShape, 65535);
  EXPECT_EQ(rect->m_roundness.x, 400);
  EXPECT_EQ(rect->m_roundness.y, -400);
  EXPECT_EQ(rect->m_pen.m_nWidth, 6);
  EXPECT_EQ(rect->m_fill.m_crForeColor, RGB(0, 255, 0));

  // The XML order is the common keys, then roundness, shape and the styles, so a writer that
  // reorders them fails this comparison even with the same values.
  const std::string text = testsupport::XMLText(*rect);
  EXPECT_EQ(text, testsupport::DocumentText(drawtest::CommonKeys({2, 4, 6, 8}) +
                                            "\t<roundness>\n\t\t<x>400</x>\n\t\t<y>-400</y>\n\t</roundness>\n"
                                            "\t<shape>65535</shape>\n" +
                                            kStyleKeys));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
  // Reading the text into a fresh factory rect and writing it again must reproduce it exactly,
  // which covers every key the reader accepts.
  EXPECT_EQ(testsupport::XMLRoundTrip(text, drawtest::New(DrawObjType::kRect)), text);
}

TEST(DrawRect, ConstructionValuesAndVersions) {
  // CreateObjectByType finds the rect only after the model classes are registered.
  testsupport::ModelClasses();
  CObjectStore store;
  auto* made = CreateObjectByType(store, DrawObjType::kRect);
  auto* rect = DynamicDowncast<CDrawRect>(made);
  ASSERT_NE(rect, nullptr);
  // A new rect has shape 0, roundness 400 by 400, a white fill background and a pen of width 1.
  EXPECT_EQ(rect->m_nShape, 0);
  EXPECT_EQ(rect->m_roundness.x, 400);
  EXPECT_EQ(rect->m_roundness.y, 400);
  EXPECT_EQ(rect->m_fill.m_crBackColor, RGB(255, 255, 255));
  EXPECT_EQ(rect->m_pen.m_nWidth, 1);

  ArchiveWriter version2;
  // A complete version-2 form still fails with badIndex, so the version alone decides the failure.
  Common(version2.NewObject("CDrawRect"), 2).Word(0).Long(1).Long(1);
  PenAndFill(version2);
  EXPECT_EQ(testsupport::LoadFailure(version2), CArchiveException::badIndex);
  ArchiveWriter shortRoundness;
  // The second roundness value is a 2-byte word where a 4-byte long is read, so loading ends with
  // endOfFile before any style is reached.
  Common(shortRoundness.NewObject("CDrawRect"), 1).Word(0).Long(1).Word(1);
  EXPECT_EQ(testsupport::LoadFailure(shortRoundness), CArchiveException::endOfFile);
}

TEST(DrawPoly, LoadsItsPointsAsStored) {
  ArchiveWriter w;
  // A count of 2 and a second word 0x1234 that no assertion reads back, then two points. Unlike
  // the rect's roundness, the points load as stored, 10,20 and 30,40, not doubled.
  Common(w.NewObject("CDrawPoly"), 1).Word(2).Word(0x1234).Long(10).Long(20).Long(30).Long(40);
  PenAndFill(w);
  CObjectStore store;
  auto* poly = Load<CDrawPoly>(store, w);
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(poly->GetObjectType(), DrawObjType::kPoly);
  ASSERT_EQ(poly->m_points.size(), 2u);
  EXPECT_EQ(poly->m_points[0].x, 10);
  EXPECT_EQ(poly->m_points[0].y, 20);
  EXPECT_EQ(poly->m_points[1].x, 30);
  EXPECT_EQ(poly->m_points[1].y, 40);

  const std::string text = testsupport::XMLText(*poly);
  // Each point becomes a p element with x and y inside points, in stored order, followed by the
  // same style rows as the rect.
  EXPECT_EQ(text, testsupport::DocumentText(drawtest::CommonKeys({}) +
                                            "\t<points>\n"
                                            "\t\t<p>\n\t\t\t<x>10</x>\n\t\t\t<y>20</y>\n\t\t</p>\n"
                                            "\t\t<p>\n\t\t\t<x>30</x>\n\t\t\t<y>40</y>\n\t\t</p>\n"
                                            "\t</points>\n" +
                                            kStyleKeys));
  EXPECT_EQ(testsupport::XMLRoundTrip(text, drawtest::New(DrawObjType::kPoly)), text);
}

TEST(DrawPoly, NoPointsAndBadForms) {
  ArchiveWriter empty;
  // Zero points with the same second word; the empty vector must write the self-closing points
  // element and read it back as an empty list.
  Common(empty.NewObject("CDrawPoly"), 1).Word(0).Word(0);
  PenAndFill(empty);
  CObjectStore store;
  auto* poly = Load<CDrawPoly>(store, empty);
  ASSERT_NE(poly, nullptr);
  EXPECT_TRUE(poly->m_points.empty());
  const std::string text = testsupport::XMLText(*poly);
  EXPECT_NE(text.find("\t<points/>\n"), std::string::npos);
  EXPECT_EQ(testsupport::XMLRoundTrip(text, drawtest::New(DrawObjType::kPoly)), text);

  // A count larger than the stream is refused before the points are sized.
  ArchiveWriter tooMany;
  // Only two longs follow, where 0xFFFF points of two longs each would be needed.
  Common(tooMany.NewObject("CDrawPoly"), 1).Word(0xFFFF).Word(0).Long(1).Long(2);
  EXPECT_EQ(testsupport::LoadFailure(tooMany), CArchiveException::endOfFile);
  ArchiveWriter version2;
  // Version 2 with no points and a whole style still fails with badIndex.
  Common(version2.NewObject("CDrawPoly"), 2).Word(0).Word(0);
  PenAndFill(version2);
  EXPECT_EQ(testsupport::LoadFailure(version2), CArchiveException::badIndex);
}

}  // namespace
