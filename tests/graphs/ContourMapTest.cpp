// Contour maps: the defaults and their XML, the old forms of every version (grid settings handed
// to the data sources, label distances from the width, fonts, texture corners, intensity and clip
// outline), the background picture's id, and the contour-map data source.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GraphKindsTestSupport.h"
#include "classlib/CException.h"
#include "drawing/DrawObjTypes.h"
#include "graphs/CKTContourMap.h"
#include "lib/GraphKindForms.h"
#include "support/XMLTexts.h"

namespace {

using graphtest::Element;
using graphtest::Line;
using graphtest::Value;
using qxtools::ArchiveWriter;
using qxtools::ContourMapForm;
using qxtools::DataSourceForm;
using qxtools::GridForm;

// The keys of a new map after the graph's, with some replaced.
std::string ContourLines(const graphtest::Replaced& replaced = {}) {
  // These are a new map's keys in write order. Nested keys such as colorscale and thdaxis are
  // built at the depth they are handed, and count and points stay empty when there is no clip
  // outline.
  const std::vector<graphtest::Key> keys = {
      graphtest::Lines("colorscale", [](int) { return graphtest::NewColorScaleLines("colorscale"); }),
      Value("colorresolution", "0"),
      graphtest::Lines("thdaxis", [](int d) { return Element(d, "thdaxis", graphtest::ColAxisLines(d + 1)); }),
      graphtest::Pen("pen"),
      Value("color", "0,0,0"),
      Value("backgroundmode", "0"),
      Value("imageid", "0"),
      Value("mapflags", "5"),
      Value("symsize", "100"),
      Value("symindex", "8"),
      Value("symset", ""),
      Value("curvetolerance", "0x000000A0703DF03F"),
      Value("label2labeldist", "0"),
      Value("label2edgedist", "0"),
      graphtest::Font("labelfont"),
      graphtest::Font("valuefont"),
      Value("valueposition", "0"),
      Value("texmapx0", graphtest::kZero),
      Value("texmapy0", graphtest::kZero),
      Value("texmapx1", graphtest::kOne),
      Value("texmapy1", graphtest::kOne),
      Value("intensitymode", "0"),
      Value("intensitycolor", "0,0,0"),
      Value("clipmode", "0"),
      Value("count", ""),
      Value("points", "")};
  return graphtest::KeyLines(1, keys, replaced);
}

// As with the other kinds, form is captured by reference, so it must outlive the LoadKind call.
CKTContourMap* LoadMap(CKTDoc& doc, const ContourMapForm& form) {
  return graphtest::LoadKind<CKTContourMap>(doc,
                                            [&form](ArchiveWriter& w) { qxtools::WriteContourMapObject(w, form); });
}

// Unlike a Campbell diagram, a contour map reports kind 4, returns its own m_colorScale as its
// colour scale, and owns its colour axis.
TEST(ContourMap, NewMapDefaultsAndXml) {
  CKTContourMap map;
  EXPECT_EQ(map.GetObjectType(), DrawObjType::kContourMap);
  EXPECT_EQ(map.GetSpecialKind(), 4);
  EXPECT_EQ(map.GetColorScale(), &map.m_colorScale);
  EXPECT_EQ(map.m_colorAxis.m_pOwner, &map);
  const std::string text = testsupport::XMLText(map);
  EXPECT_EQ(text, graphtest::NewKindDocument({}, ContourLines()));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
  CKTDoc doc;
  EXPECT_EQ(testsupport::XMLRoundTrip(text, *doc.GetObjectStore().Make<CKTContourMap>(), &doc), text);
}

TEST(ContourMap, FactoryAndDataSourcesAreOfItsKind) {
  testsupport::ModelClasses();
  CObjectStore store;
  auto* made = DynamicDowncast<CKTContourMap>(CreateObjectByType(store, DrawObjType::kContourMap));
  ASSERT_NE(made, nullptr);
  EXPECT_NE(DynamicDowncast<CKTCMapDataSource>(made->CreateDataSource(store)), nullptr);
  // The schemas split the same way as the Campbell classes: the map has schema 0, and its data
  // source is versionable.
  EXPECT_EQ(testsupport::ModelClasses().Find("CKTContourMap")->schema, 0u);
  EXPECT_EQ(testsupport::ModelClasses().Find("CKTCMapDataSource")->schema, VERSIONABLE_SCHEMA);
}

// The newest form with a value of its own in every field.
ContourMapForm NewestForm() {
  // Version 9 is the newest form loaded here. The clip counts 2 and 1 add up to the three clip
  // points.
  ContourMapForm form;
  form.version = 9;
  form.scale.start = 0.5;
  form.scale.stop = 80.0;
  form.scale.items = {{0.1, 0x0000FF}, {0.5, 0x00FF00}, {0.9, 0xFF0000}};
  form.colorResolution = 16;
  form.colorAxis.id = 5;
  form.pen.color = 0x808080;
  form.backgroundMode = 2;
  form.imageId = 7;
  form.mapFlags = 6;
  form.symSize = 40;
  form.symIndex = 3;
  form.symSet = u"abc";
  form.curveTolerance = 1.25;
  form.label2LabelDist = 30;
  form.label2EdgeDist = 15;
  form.labelFont.pointSize = 80;
  form.valueFont.pointSize = 90;
  form.valuePosition = 2;
  form.texMapX0 = 0.1;
  form.texMapY0 = 0.05;
  form.texMapX1 = 0.9;
  form.texMapY1 = 0.8;
  form.intensityMode = 1;
  form.intensityColor = 0x030201;
  form.clipMode = 3;
  form.clipCounts = {2, 1};
  form.clipPoints = {{1.5f, -2.0f}, {0.25f, 1.5f}, {-2.0f, 0.25f}};
  return form;
}

TEST(ContourMap, Version9ReadsEveryFieldAsDoubles) {
  CKTDoc doc;
  CKTContourMap* map = LoadMap(doc, NewestForm());
  ASSERT_NE(map, nullptr);
  const std::string text = testsupport::XMLText(*map);
  const std::string stored = "NoName";
  // Items nest at depth 2 inside colorscale. Clip points are p elements whose hex texts are half
  // the length of the double texts.
  const auto item = [](int index, const char* level, const char* color) {
    return Element(2, "scaleitem" + std::to_string(index), Line(3, "level", level) + Line(3, "color", color));
  };
  const auto point = [](const char* x, const char* y) { return Element(2, "p", Line(3, "x", x) + Line(3, "y", y)); };
  // Colours are written in red, green, blue order (0x0000FF gives 255,0,0 and 0x030201 gives
  // 1,2,3). The symbol size and both label distances are doubled (40 to 80, 30 to 60, 15 to 30),
  // while font point sizes stay as stored.
  EXPECT_EQ(
      graphtest::KindLines(text),
      ContourLines(
          {{"colorscale",
            Element(1, "colorscale",
                    Line(2, "scalestart", "0x000000000000E03F") + Line(2, "scalestop", "0x0000000000005440") +
                        Line(2, "scalelength", "100") + Line(2, "scaleposition", "2") +
                        Line(2, "scalethickness", "200") + Line(2, "scaleoffset", "200") + Line(2, "scalesize", "3") +
                        item(0, "0x9A9999999999B93F", "255,0,0") + item(1, "0x000000000000E03F", "0,255,0") +
                        item(2, "0xCDCCCCCCCCCCEC3F", "0,0,255"))},
           {"colorresolution", "16"},
           // The stored axis: the form's defaults, lengths doubled.
           {"thdaxis", Element(1, "thdaxis",
                               graphtest::AxisLines(2, {{"id", "5"},
                                                        {"scale", graphtest::kOne},
                                                        {"timeflag", "2147483648"},
                                                        {"axispen", graphtest::PenLines(2, "axispen", stored, 2)},
                                                        {"gmajorpen", graphtest::PenLines(2, "gmajorpen", stored, 2)},
                                                        {"gminorpen", graphtest::PenLines(2, "gminorpen", stored, 2)},
                                                        {"majorcolor", "0,0,0"},
                                                        {"minorcolor", "0,0,0"}}))},
           {"pen", graphtest::PenLines(1, "pen", stored, 2)},
           {"color", "128,128,128"},
           {"backgroundmode", "2"},
           {"imageid", "7"},
           {"mapflags", "6"},
           {"symsize", "80"},
           {"symindex", "3"},
           {"symset", "abc"},
           {"curvetolerance", "0x000000000000F43F"},
           {"label2labeldist", "60"},
           {"label2edgedist", "30"},
           {"labelfont", graphtest::FontLines(1, "labelfont", 80, 0)},
           {"valuefont", graphtest::FontLines(1, "valuefont", 90, 0)},
           {"valueposition", "2"},
           {"texmapx0", "0x9A9999999999B93F"},
           {"texmapy0", "0x9A9999999999A93F"},
           {"texmapx1", "0xCDCCCCCCCCCCEC3F"},
           {"texmapy1", "0x9A9999999999E93F"},
           {"intensitymode", "1"},
           {"intensitycolor", "1,2,3"},
           {"clipmode", "3"},
           {"count", "\n\t\t<n>2</n>\n\t\t<n>1</n>\n\t"},
           {"points", "\n" + point("0x0000C03F", "0x000000C0") + point("0x0000803E", "0x0000C03F") +
                          point("0x000000C0", "0x0000803E") + "\t"}}));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
  EXPECT_EQ(testsupport::XMLRoundTrip(text, *doc.GetObjectStore().Make<CKTContourMap>(), &doc), text);
}

TEST(ContourMap, PictureIdIsWrittenOnlyForPictureBackgroundsAndIsRemapped) {
  // Every background mode loads the same id 12; only the written key depends on the mode.
  for (int32_t mode : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(mode);
    ContourMapForm form = NewestForm();
    form.backgroundMode = mode;
    form.imageId = 12;
    CKTDoc doc;
    CKTContourMap* map = LoadMap(doc, form);
    ASSERT_NE(map, nullptr);
    // The id map lists 12 twice, mapped to 120 and 121; the map's id ends up 120 for every mode.
    map->RemapImageIds(DrawObjIdMap({5, 12, 12}, {50, 120, 121}));
    // Modes 2 and 3 write the picture's id; every other mode writes 0.
    const bool shown = mode == 2 || mode == 3;
    const std::string text = testsupport::XMLText(*map);
    EXPECT_NE(text.find(shown ? "<imageid>120</imageid>" : "<imageid>0</imageid>"), std::string::npos);
    // Writing leaves the id as it is.
    EXPECT_EQ(map->m_dwImageId, 120u);
  }
}

// One contour-map data source of that data-source version and own version, and a plain one.
qxtools::ObjectArrayWriter MapSources(int32_t sourceVersion, int32_t gridVersion) {
  // Writes a count of two, then a contour-map data source with its own grid (xGrid 11, left 0.25,
  // right 0.75), then a plain data source. The two versions choose which forms the source and its
  // grid are stored in.
  return [sourceVersion, gridVersion](ArchiveWriter& w) {
    DataSourceForm source;
    source.version = sourceVersion;
    source.id = 1;
    GridForm grid;
    grid.version = gridVersion;
    grid.xGrid = 11;
    grid.left = 0.25;
    grid.right = 0.75;
    w.Count(2);
    qxtools::WriteCMapDataSourceObject(w, source, grid);
    DataSourceForm plain;
    plain.id = 2;
    qxtools::WriteDataSourceObject(w, plain);
  };
}

TEST(ContourMap, OldVersionsReadWhatTheyStore) {
  // Each of versions 1 to 8 is written from the newest form's values, so a field a version lacks
  // shows up at its default.
  for (int32_t version = 1; version <= 8; ++version) {
    SCOPED_TRACE(version);
    ContourMapForm form = NewestForm();
    form.version = version;
    form.graph.left = 0;
    form.graph.right = 255;  // 510 wide
    // The first axis stores unit index 3, which versions 1 to 4 convert.
    form.graph.axes = graphtest::OneAxis(3);
    form.graph.dataSources = MapSources(13, 2);
    form.xGrid = 20;
    form.yGrid = 30;
    form.gridMode = 1;
    // These graph-level grid settings are stored only by versions 1 to 3, and 0.3f is widened
    // exactly when read.
    form.invDistPower = 0.3f;
    CKTDoc doc;
    CKTContourMap* map = LoadMap(doc, form);
    ASSERT_NE(map, nullptr);
    // Versions 1 to 4 stored the old unit index in the first axis.
    EXPECT_EQ(map->m_axisArray[0]->m_nUnitId, version <= 4 ? 9 : 3);
    ASSERT_EQ(map->m_colorScale.m_items.size(), 3u);
    EXPECT_DOUBLE_EQ(map->m_colorScale.m_items[2].level, 0.9);
    EXPECT_DOUBLE_EQ(map->m_dCurveTolerance, 1.25);
    EXPECT_EQ(map->m_nSymSize, 80);
    // Versions 1 to 3 take a tenth of the width, then double it.
    EXPECT_EQ(map->m_nLabel2LabelDist, version <= 3 ? 102 : 60);
    EXPECT_EQ(map->m_nLabel2EdgeDist, version <= 3 ? 50 : 30);
    // The label font is stored from version 2 and the value font from version 3; older maps keep
    // point size 100.
    EXPECT_EQ(map->m_labelFont.m_nPointSize, version >= 2 ? 80 : 100);
    EXPECT_EQ(map->m_valueFont.m_nPointSize, version >= 3 ? 90 : 100);
    EXPECT_EQ(map->m_nValuePosition, version >= 3 ? 2 : 0);
    EXPECT_DOUBLE_EQ(map->m_dTexMapX1, version >= 6 ? 0.9 : 1.0);
    EXPECT_EQ(map->m_nIntensityMode, version >= 7 ? 1 : 0);
    // The intensity settings arrive with version 7, and the clip outline with version 8.
    EXPECT_EQ(map->m_crIntensityColor, version >= 7 ? COLORREF{0x030201} : COLORREF{});
    EXPECT_EQ(map->m_nClipMode, version >= 8 ? 3 : 0);
    EXPECT_EQ(map->m_clipCounts.size(), version >= 8 ? 2u : 0u);
    EXPECT_EQ(map->m_clipPoints.size(), version >= 8 ? 3u : 0u);
    // Versions 1 to 3 kept the grid in the graph and hand it to the contour-map data sources.
    ASSERT_EQ(map->m_dataArray.size(), 2u);
    auto* source = DynamicDowncast<CKTCMapDataSource>(map->m_dataArray[0]);
    ASSERT_NE(source, nullptr);
    // Versions 1 to 3 overwrite the source's grid counts, mode and power from the graph, the power
    // as the exact widening of 0.3f. From version 4 the source keeps its own 11 and its defaults
    // 50, 0 and 0.2.
    EXPECT_EQ(source->m_grid.m_nXGrid, version <= 3 ? 20 : 11);
    EXPECT_EQ(source->m_grid.m_nYGrid, version <= 3 ? 30 : 50);
    EXPECT_EQ(source->m_grid.m_nGridMode, version <= 3 ? 1 : 0);
    EXPECT_EQ(source->m_grid.m_dInvDistPower, version <= 3 ? 0.30000001192092896 : 0.2);
    // The grid's left edge is never taken from the graph in any version.
    EXPECT_EQ(source->m_grid.m_dLeft, 0.25);
  }
}

// Version 1 reads past two stored values and keeps default fonts, while its symbol size of 100 is
// still doubled to 200.
TEST(ContourMap, VersionOneSkipsItsFontsAndAStoredSymbolSizeIsDoubled) {
  ContourMapForm form;
  form.version = 1;
  form.graph.axes = graphtest::OneAxis(-1);
  form.symSize = 100;
  form.passedOverA = 77;
  form.passedOverB = 78;
  CKTDoc doc;
  CKTContourMap* map = LoadMap(doc, form);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->m_nSymSize, 200);
  // A stored unit index of -1 reads as 18.
  EXPECT_EQ(map->m_axisArray[0]->m_nUnitId, 18);
  const std::string lines = graphtest::KindLines(testsupport::XMLText(*map));
  EXPECT_NE(lines.find("<symsize>200</symsize>"), std::string::npos);
}

TEST(ContourMap, OldVersionsNeedTheirFirstAxis) {
  // Versions 1 to 4 need a first axis to take the old unit index; version 5 loads from the default
  // form.
  graphtest::ExpectFirstAxisNeeded(qxtools::WriteContourMapObject, {1, 4});
  ContourMapForm form;
  form.version = 5;
  CKTDoc doc;
  EXPECT_NE(LoadMap(doc, form), nullptr);
}

TEST(ContourMap, VersionsOutOfRangeShortStreamsAndNegativeCountsFail) {
  // Versions 0 and 10 lie just outside the versions 1 to 9 loaded in this file.
  graphtest::ExpectVersionAndLengthChecks(qxtools::WriteContourMapObject, {0, 10}, {5, 9});
  // A clip-point count of -1 in place of 0.
  ContourMapForm form;
  ArchiveWriter negative;
  qxtools::WriteContourMapObject(negative, form);
  ArchiveWriter cut;
  // The default form ends with the clip-point count, so replacing its last four bytes with -1
  // changes nothing else.
  cut.Bytes(std::span<const uint8_t>(negative.Data().data(), negative.Size() - 4)).Long(-1);
  CObjectStore store;
  EXPECT_THROW(testsupport::LoadObject(store, cut), CInvalidArgException);
}

TEST(CMapDataSource, OwnVersionsOfTheGrid) {
  struct Case {
    int32_t sourceVersion, gridVersion;
    double left, right;
    int32_t xGrid;
  };
  // Source version 7 stores no grid, and grid version 0 stores none either, so both keep the
  // defaults. Grid version 1 stores floats and version 2 doubles; 0.25 and 0.75 are exact in both.
  const Case cases[] = {
      {7, 0, 1.0, 0.0, 50},  // no own version before data-source version 8
      {8, 0, 1.0, 0.0, 50},
      {8, 1, 0.25, 0.75, 11},   // floats
      {13, 2, 0.25, 0.75, 11},  // doubles
  };
  for (const Case& c : cases) {
    // Combines both versions into one trace number; for example, 13 and 2 give 132.
    SCOPED_TRACE(c.sourceVersion * 10 + c.gridVersion);
    ContourMapForm form;
    form.graph.dataSources = MapSources(c.sourceVersion, c.gridVersion);
    CKTDoc doc;
    CKTContourMap* map = LoadMap(doc, form);
    ASSERT_NE(map, nullptr);
    auto* source = DynamicDowncast<CKTCMapDataSource>(map->m_dataArray[0]);
    ASSERT_NE(source, nullptr);
    EXPECT_DOUBLE_EQ(source->m_grid.m_dLeft, c.left);
    EXPECT_DOUBLE_EQ(source->m_grid.m_dRight, c.right);
    EXPECT_EQ(source->m_grid.m_nXGrid, c.xGrid);
    // The contour flags read as 3 in every case.
    EXPECT_EQ(source->m_grid.m_dwCMapFlags, 3u);
  }
  ContourMapForm form;
  // Grid version 3 is beyond the forms that are read, so the whole load fails with badIndex.
  form.graph.dataSources = MapSources(13, 3);
  ArchiveWriter w;
  qxtools::WriteContourMapObject(w, form);
  EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::badIndex);
}

TEST(CMapDataSource, XmlAppendsTheGridToTheDataSource) {
  CKTCMapDataSource source;
  source.m_grid.m_nXGrid = 11;
  // With all flag bits set, the flags are written as the unsigned decimal 4294967295.
  source.m_grid.m_dwCMapFlags = 0xFFFFFFFF;
  const std::string text = testsupport::XMLText([&source](CKTAXMLArchive& ar) {
    CKTAXMLNodeScope node(ar, "datasource");
    source.SerializeXML(ar);
  });
  // The grid keys follow the common data-source keys inside the same element.
  EXPECT_EQ(text, testsupport::DocumentText(
                      Element(1, "datasource",
                              graphtest::DataSourceLines(2) + Line(2, "xgrid", "11") + Line(2, "ygrid", "50") +
                                  Line(2, "gridmode", "0") + Line(2, "invdistpower", "0x000000A09999C93F") +
                                  Line(2, "left", graphtest::kZero) + Line(2, "right", graphtest::kOne) +
                                  Line(2, "top", graphtest::kOne) + Line(2, "bottom", graphtest::kZero) +
                                  Line(2, "cmapflags", "4294967295"))));
}

}  // namespace
