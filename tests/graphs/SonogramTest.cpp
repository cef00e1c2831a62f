// Sonograms: the defaults and their XML, the old forms of every version (the scale's place taken
// from the colour axis, the swap of a time main axis under a frequency first axis, old units of
// the first axis), and the sonogram data source.

#include <gtest/gtest.h>

#include <string>

#include "GraphKindsTestSupport.h"
#include "classlib/CException.h"
#include "drawing/DrawObjTypes.h"
#include "graphs/CKTSonogram.h"
#include "lib/GraphKindForms.h"
#include "support/XMLTexts.h"

namespace {

using graphtest::Element;
using graphtest::Line;
using qxtools::ArchiveWriter;
using qxtools::SonogramForm;

// Writes the form through WriteSonogramObject and loads the result into doc; form must outlive the
// call.
CKTSonogram* LoadSonogram(CKTDoc& doc, const SonogramForm& form) {
  return graphtest::LoadKind<CKTSonogram>(doc, [&form](ArchiveWriter& w) { qxtools::WriteSonogramObject(w, form); });
}

// The colour scale element of a default scale placed as given.
std::string ScaleLines(const std::string& length, const std::string& position, const std::string& thickness,
                       const std::string& offset) {
  // One scaleitem element at depth 2 with its level and colour lines at depth 3.
  const auto item = [](int index, const char* level, const char* color) {
    return Element(2, "scaleitem" + std::to_string(index), Line(3, "level", level) + Line(3, "color", color));
  };
  // The default scale runs from zero, with two items, black at zero and white at one, so scalesize
  // is 2. Only the four placement values change between callers.
  return Element(1, "colorscale",
                 Line(2, "scalestart", graphtest::kZero) + Line(2, "scalestop", "0x0000000000005940") +
                     Line(2, "scalelength", length) + Line(2, "scaleposition", position) +
                     Line(2, "scalethickness", thickness) + Line(2, "scaleoffset", offset) + Line(2, "scalesize", "2") +
                     item(0, graphtest::kZero, "0,0,0") + item(1, graphtest::kOne, "255,255,255"));
}

TEST(Sonogram, NewSonogramDefaultsAndXml) {
  CKTSonogram sonogram;
  EXPECT_EQ(sonogram.GetObjectType(), DrawObjType::kSonogram);
  // It holds a colour scale but answers none, and makes plain data sources.
  EXPECT_EQ(sonogram.GetColorScale(), nullptr);
  CObjectStore store;
  EXPECT_EQ(sonogram.CreateDataSource(store)->GetRuntimeClass(), RuntimeClassOf<CKTDataSource>());
  // A new sonogram already carries version 4, the newest read.
  EXPECT_EQ(sonogram.m_nSonogramVersion, 4);
  const std::string text = testsupport::XMLText(sonogram);
  EXPECT_EQ(text,
            graphtest::NewKindDocument({}, Line(1, "colorres", "0") + graphtest::NewColorScaleLines("colorscale") +
                                               Element(1, "thdaxis", graphtest::ColAxisLines(2))));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
  CKTDoc doc;
  EXPECT_EQ(testsupport::XMLRoundTrip(text, *doc.GetObjectStore().Make<CKTSonogram>(), &doc), text);
  testsupport::ModelClasses();
  EXPECT_NE(DynamicDowncast<CKTSonogram>(CreateObjectByType(store, DrawObjType::kSonogram)), nullptr);
  EXPECT_EQ(testsupport::ModelClasses().Find("CKTSonogram")->schema, 0u);
}

// Version 1 stores no colour axis, so the scale is placed from a new one: length 40, position 2,
// thickness 250, offset 0. The loaded sonogram reports version 4, and the first axis's stored unit
// 3 loads as 9.
TEST(Sonogram, Version1PlacesTheScaleByTheNewColourAxis) {
  SonogramForm form;
  form.version = 1;
  form.colorRes = 5;
  form.graph.axes = graphtest::OneAxis(3);
  CKTDoc doc;
  CKTSonogram* sonogram = LoadSonogram(doc, form);
  ASSERT_NE(sonogram, nullptr);
  EXPECT_EQ(sonogram->m_nSonogramVersion, 4);
  EXPECT_EQ(sonogram->m_axisArray[0]->m_nUnitId, 9);
  const std::string text = testsupport::XMLText(*sonogram);
  // 100.0f widens to the double just below 100.
  std::string scale = ScaleLines("40", "2", "250", "0");
  // Swaps the 18-character stop text of a double 100 for the text of the float 100 widened, as the
  // existing comment describes.
  scale.replace(scale.find("0x0000000000005940"), 18, "0xFFFFFFFFFFFF5840");
  EXPECT_EQ(graphtest::KindLines(text),
            Line(1, "colorres", "5") + scale + Element(1, "thdaxis", graphtest::ColAxisLines(2)));
  EXPECT_EQ(testsupport::XMLRoundTrip(text, *doc.GetObjectStore().Make<CKTSonogram>(), &doc), text);
}

TEST(Sonogram, Versions2And3PlaceTheScaleByTheReadColourAxis) {
  for (int32_t version : {2, 3}) {
    SCOPED_TRACE(version);
    SonogramForm form;
    form.version = version;
    form.graph.axes = graphtest::OneAxis(3);
    // The read colour axis places the scale. An offset of 30 gives a length of 30, 0x0103 gives
    // position 3, and a bar width of 70 gives a thickness of 140, while the offset stays 0. Unit 3
    // becomes 9 only at version 2.
    form.colorAxis.overallOffset = 30;
    form.colorAxis.overallPosStacked = 0x0103;
    form.colorAxis.overallBarWidth = 70;
    CKTDoc doc;
    CKTSonogram* sonogram = LoadSonogram(doc, form);
    ASSERT_NE(sonogram, nullptr);
    // The axis's lengths are doubled by its own read.
    EXPECT_EQ(sonogram->m_colorScale.m_nLength, 30);
    EXPECT_EQ(sonogram->m_colorScale.m_nPosition, 3);
    EXPECT_EQ(sonogram->m_colorScale.m_nThickness, 140);
    EXPECT_EQ(sonogram->m_colorScale.m_nOffset, 0);
    EXPECT_EQ(sonogram->m_axisArray[0]->m_nUnitId, version == 2 ? 9 : 3);
  }
}

TEST(Sonogram, OldTimeMainAxisSwapsWithAFrequencyFirstAxis) {
  struct Case {
    int32_t version, mainUnit, firstUnit;
    bool swapped;
  };
  // Version 3 swaps when the main unit is 22, 18 or 23 and the first unit is 10, 4 or 11. Unit 12
  // on the first axis or unit 5 on the main axis stops it. Versions 1 and 2 map the stored
  // first-axis index before this check.
  const Case cases[] = {
      {3, 22, 10, true},
      {3, 18, 4, true},
      {3, 23, 11, true},
      {3, 22, 12, false},
      {3, 5, 10, false},
      // Versions 1 and 2 map the stored old index 10 to 18 first.
      {2, 22, 10, false},
      {1, 22, 10, false},
      // An index that maps to a frequency unit: 3 is unit 9.
      {2, 22, 3, true},
      // Version 4 swaps nothing.
      {4, 22, 10, false},
  };
  for (const Case& c : cases) {
    // For example, 32210 marks version 3 with main unit 22 and first unit 10.
    SCOPED_TRACE(c.version * 10000 + c.mainUnit * 100 + c.firstUnit);
    SonogramForm form;
    form.version = c.version;
    form.graph.mainAxis.id = 1;
    form.graph.mainAxis.unitId = c.mainUnit;
    form.graph.axes = graphtest::OneAxis(c.firstUnit);
    CKTDoc doc;
    CKTSonogram* sonogram = LoadSonogram(doc, form);
    ASSERT_NE(sonogram, nullptr);
    // A swap exchanges the two axes' ids, main 1 becoming 2, and moves the main axis's unit onto
    // the first axis.
    EXPECT_EQ(sonogram->m_mainAxis.m_nId, c.swapped ? 2 : 1);
    EXPECT_EQ(sonogram->m_axisArray[0]->m_nId, c.swapped ? 1 : 2);
    if (c.swapped) {
      EXPECT_EQ(sonogram->m_axisArray[0]->m_nUnitId, c.mainUnit);
      const std::string text = testsupport::XMLText(*sonogram);
      const std::string mainAxis =
          text.substr(text.find("<mainaxis>"), text.find("</mainaxis>") - text.find("<mainaxis>"));
      EXPECT_NE(mainAxis.find("<id>2</id>"), std::string::npos);
    }
  }
}

TEST(Sonogram, OldVersionsNeedTheirFirstAxis) {
  // Versions 1 and 2 need a first axis in every case.
  graphtest::ExpectFirstAxisNeeded(qxtools::WriteSonogramObject, {1, 2});
  // Version 3 asks for the first axis only when the main axis runs over time.
  SonogramForm form;
  form.version = 3;
  form.graph.mainAxis.unitId = 5;
  CKTDoc doc;
  // With main unit 5, version 3 loads without any axes. With unit 22 the same empty axis array
  // throws, while version 4 loads it again. The one doc is reused for both successful loads.
  EXPECT_NE(LoadSonogram(doc, form), nullptr);
  form.graph.mainAxis.unitId = 22;
  ArchiveWriter w;
  qxtools::WriteSonogramObject(w, form);
  CObjectStore store;
  EXPECT_THROW(testsupport::LoadObject(store, w), CInvalidArgException);
  form.version = 4;
  EXPECT_NE(LoadSonogram(doc, form), nullptr);
}

TEST(Sonogram, Version4ReadsDoublesAndKeepsTheScalePlace) {
  // At the form's default version, 4, the scale start is read as a double and 0.1 comes back
  // exact. The scale keeps its own stored place, length 100, position 2, thickness 200 and offset
  // 200, not one taken from the colour axis. The axis's offset of 30 still loads as 60.
  SonogramForm form;
  form.colorRes = 8;
  form.scale.start = 0.1;
  form.scale.items = {{0.0, 1}, {0.25, 2}, {0.5, 3}, {0.75, 4}, {1.0, 5}};
  form.colorAxis.overallOffset = 30;
  CKTDoc doc;
  CKTSonogram* sonogram = LoadSonogram(doc, form);
  ASSERT_NE(sonogram, nullptr);
  EXPECT_EQ(sonogram->m_colorScale.m_dStart, 0.1);
  EXPECT_EQ(sonogram->m_colorAxis.m_nOverallOffset, 60);
  const std::string text = testsupport::XMLText(*sonogram);
  const std::string kind = graphtest::KindLines(text);
  const std::string items =
      kind.substr(kind.find("\t\t<scaleitem0>"), kind.find("\t</colorscale>") - kind.find("\t\t<scaleitem0>"));
  const auto item = [](int index, const char* level, const char* color) {
    return Element(2, "scaleitem" + std::to_string(index), Line(3, "level", level) + Line(3, "color", color));
  };
  EXPECT_NE(kind.find(Line(2, "scalelength", "100") + Line(2, "scaleposition", "2") + Line(2, "scalethickness", "200") +
                      Line(2, "scaleoffset", "200") + Line(2, "scalesize", "5")),
            std::string::npos);
  // Colour values 1 to 5 come out as the first component of each colour text. Levels 0.25, 0.5 and
  // 0.75 appear in their stored hex forms.
  EXPECT_EQ(items, item(0, graphtest::kZero, "1,0,0") + item(1, "0x000000000000D03F", "2,0,0") +
                       item(2, "0x000000000000E03F", "3,0,0") + item(3, "0x000000000000E83F", "4,0,0") +
                       item(4, graphtest::kOne, "5,0,0"));
  EXPECT_EQ(testsupport::XMLRoundTrip(text, *doc.GetObjectStore().Make<CKTSonogram>(), &doc), text);
}

TEST(Sonogram, VersionsOutOfRangeAndShortStreamsFail) {
  // Versions 0 and 5 lie just outside the readable 1 to 4.
  graphtest::ExpectVersionAndLengthChecks(qxtools::WriteSonogramObject, {0, 5}, {4});
}

TEST(SonoDataSource, LoadsByItsNameAndWritesTheCommonKeys) {
  SonogramForm form;
  // A data source written under the class name CKTSonoDataSource must load as that class, not as
  // the plain data source the sonogram creates.
  form.graph.dataSources = [](ArchiveWriter& w) {
    qxtools::DataSourceForm source;
    source.id = 4;
    w.Count(1);
    qxtools::WriteDataSourceObject(w, source, "CKTSonoDataSource");
  };
  CKTDoc doc;
  CKTSonogram* sonogram = LoadSonogram(doc, form);
  ASSERT_NE(sonogram, nullptr);
  ASSERT_EQ(sonogram->m_dataArray.size(), 1u);
  EXPECT_EQ(sonogram->m_dataArray[0]->GetRuntimeClass(), RuntimeClassOf<CKTSonoDataSource>());
  EXPECT_EQ(testsupport::ModelClasses().Find("CKTSonoDataSource")->schema, VERSIONABLE_SCHEMA);
  const std::string text = testsupport::XMLText(*sonogram);
  // Cuts from the array's opening tag and then up to its closing tag. The source must write only
  // the common data-source keys, with id 4 and default pen, fill and cursor entries named NoName.
  const std::string array = text.substr(text.find("\t<datasourcearray>"));
  EXPECT_EQ(
      array.substr(0, array.find("\t</datasourcearray>")),
      "\t<datasourcearray>\n" +
          Element(2, "datasource",
                  graphtest::DataSourceLines(3, {{"id", "4"},
                                                 {"curvepen", graphtest::PenLines(3, "curvepen", "NoName", 2)},
                                                 {"barfill", graphtest::FillLines(3, "barfill", "NoName", 0, 0xFFFFFF)},
                                                 {"cursor", graphtest::CurveCursorLines(3, "cursor", "NoName", 2)},
                                                 {"extrapen", graphtest::PenLines(3, "extrapen", "NoName", 2)}})));
}

}  // namespace
