// Lines: both versions of their old form with the terminator data their flags ask for, and their
// XML.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DrawingTestSupport.h"
#include "drawing/CDrawLine.h"
#include "drawing/DrawObjTypes.h"
#include "lib/StyleForms.h"

namespace {

using drawtest::Common;
using qxtools::ArchiveWriter;
using testsupport::Load;

// Writes the common part and the two endpoints; the stored (1,2) and (-3,4) load doubled as from
// (2,4) and to (-6,8).
ArchiveWriter& LineStart(ArchiveWriter& w, int32_t version) {
  return Common(w.NewObject("CDrawLine"), version).Long(1).Long(2).Long(-3).Long(4);
}

// Appends a default pen, the last part of every line here, and then loads the line.
CDrawLine* LoadLine(CObjectStore& store, ArchiveWriter& w) {
  qxtools::WritePen(w, qxtools::PenForm{});
  return Load<CDrawLine>(store, w);
}

TEST(DrawLine, Version1HasNoTerminatorData) {
  ArchiveWriter w;
  LineStart(w, 1);
  CObjectStore store;
  CDrawLine* line = LoadLine(store, w);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetObjectType(), DrawObjType::kLine);
  EXPECT_EQ(line->m_from.x, 2);
  EXPECT_EQ(line->m_from.y, 4);
  EXPECT_EQ(line->m_to.x, -6);
  EXPECT_EQ(line->m_to.y, 8);
  EXPECT_EQ(line->m_nFlags, 0);
  EXPECT_EQ(line->m_nFromTerminatorType, 0);
  EXPECT_EQ(line->m_nToTerminatorType, 0);
  // Without terminator data both lengths default to 200 and the symbol index to 8; the default pen
  // is named NoName.
  EXPECT_EQ(line->m_nFromLength, 200);
  EXPECT_EQ(line->m_nToLength, 200);
  EXPECT_EQ(line->m_nFromSymbolIndex, 8);
  EXPECT_EQ(line->m_pen.m_strName, u"NoName");
}

TEST(DrawLine, SymbolTerminatorsReadLengthIndexAndSetInOrder) {
  ArchiveWriter w;
  // Flags 0x0202 give type 2 in the low byte for the from end and type 2 in the next byte for the
  // to end. Each end of type 2 reads a length, an index and a set name, from end first. Lengths 11
  // and 21 load doubled as 22 and 42, while indexes 12 and 22 are kept as stored.
  LineStart(w, 2).Long(0x0202).Long(11).Long(12).String(u"Arrows").Long(21).Long(22).String(u"Dots");
  CObjectStore store;
  CDrawLine* line = LoadLine(store, w);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->m_nFromTerminatorType, 2);
  EXPECT_EQ(line->m_nToTerminatorType, 2);
  EXPECT_EQ(line->m_nFromLength, 22);
  EXPECT_EQ(line->m_nFromSymbolIndex, 12);
  EXPECT_EQ(line->m_strFromSymbolSet, u"Arrows");
  EXPECT_EQ(line->m_nToLength, 42);
  EXPECT_EQ(line->m_nToSymbolIndex, 22);
  EXPECT_EQ(line->m_strToSymbolSet, u"Dots");
}

TEST(DrawLine, ArrowFlagsReadOnlyTheLengthsTheyAskFor) {
  ArchiveWriter w;
  // With flags 0x8081, the low byte 0x81 gives type 1 with the white-arrow bit, and the next byte
  // 0x80 gives type 0 with that bit. Only the from end has a type, so a single length, 30, is read
  // and doubled to 60, and the to end keeps 200.
  LineStart(w, 2).Long(static_cast<int32_t>(0x8081)).Long(30);
  CObjectStore store;
  CDrawLine* line = LoadLine(store, w);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->m_nFromTerminatorType, 1);
  EXPECT_EQ(line->m_nFromWhiteArrow, 1);
  EXPECT_EQ(line->m_nToTerminatorType, 0);
  EXPECT_EQ(line->m_nToWhiteArrow, 1);
  EXPECT_EQ(line->m_nFromLength, 60);
  EXPECT_EQ(line->m_nToLength, 200);
  EXPECT_EQ(line->m_nFromSymbolIndex, 8);
}

TEST(DrawLine, OtherVersionsAreRefused) {
  for (int32_t version : {0, 3}) {
    ArchiveWriter w;
    // Each version gets a complete version 1 body and pen, so the refusal comes from the version
    // alone.
    LineStart(w, version);
    qxtools::WritePen(w, qxtools::PenForm{});
    EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::badIndex) << version;
  }
}

TEST(DrawLine, XmlWritesTheDerivedFieldsNotTheFlags) {
  ArchiveWriter w;
  // Flags 0x0301 mean type 1 at the from end and type 3 at the to end. Each end reads only a
  // length, 5 and 6, which appear as 10 and 12, while the symbol index and set keep their
  // defaults.
  LineStart(w, 2).Long(0x0301).Long(5).Long(6);
  CObjectStore store;
  CDrawLine* line = LoadLine(store, w);
  ASSERT_NE(line, nullptr);
  const std::string text = testsupport::XMLText(*line);
  EXPECT_EQ(text, testsupport::DocumentText(drawtest::CommonKeys({}) +
                                            "\t<from>\n\t\t<x>2</x>\n\t\t<y>4</y>\n\t</from>\n"
                                            "\t<to>\n\t\t<x>-6</x>\n\t\t<y>8</y>\n\t</to>\n"
                                            "\t<fromterminatortype>1</fromterminatortype>\n"
                                            "\t<fromwhitearrow>0</fromwhitearrow>\n"
                                            "\t<fromlength>10</fromlength>\n"
                                            "\t<fromsymindex>8</fromsymindex>\n"
                                            "\t<fromsymset/>\n"
                                            "\t<toterminatortype>3</toterminatortype>\n"
                                            "\t<towhitearrow>0</towhitearrow>\n"
                                            "\t<tolength>12</tolength>\n"
                                            "\t<tosymindex>8</tosymindex>\n"
                                            "\t<tosymset/>\n" +
                                            drawtest::PenKeys("pen", "color", "NoName", 2, "0,0,0")));
  EXPECT_EQ(testsupport::XMLRoundTrip(text, drawtest::New(DrawObjType::kLine)), text);
}

}  // namespace
