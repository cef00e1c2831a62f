// Waterfalls: the defaults and their XML, the old forms of every version, no object from the
// factory, and the waterfall data source with and without its own part.

#include <gtest/gtest.h>

#include <string>

#include "GraphKindsTestSupport.h"
#include "classlib/CException.h"
#include "drawing/DrawObjTypes.h"
#include "graphs/CKTWaterfall.h"
#include "lib/GraphKindForms.h"
#include "support/XMLTexts.h"

namespace {

using graphtest::Element;
using graphtest::Line;
using qxtools::ArchiveWriter;
using qxtools::WaterfallForm;

// Writes the form into an archive with WriteWaterfallObject and loads it into doc through
// graphtest::LoadKind. The lambda captures form by reference, so form must stay alive for the
// call. Callers check the result against nullptr before they use it.
CKTWaterfall* LoadWaterfall(CKTDoc& doc, const WaterfallForm& form) {
  return graphtest::LoadKind<CKTWaterfall>(doc, [&form](ArchiveWriter& w) { qxtools::WriteWaterfallObject(w, form); });
}

TEST(Waterfall, NewWaterfallDefaultsAndXml) {
  CKTWaterfall waterfall;
  // A default waterfall reports the kWaterfall type and counts as a 3D graph. It returns its own
  // m_colorScale as its color scale and is the owner of its waterfall axis.
  EXPECT_EQ(waterfall.GetObjectType(), DrawObjType::kWaterfall);
  EXPECT_TRUE(waterfall.Is3DGraph());
  EXPECT_EQ(waterfall.GetColorScale(), &waterfall.m_colorScale);
  EXPECT_EQ(waterfall.m_waterfallAxis.m_pOwner, &waterfall);
  const std::string text = testsupport::XMLText(waterfall);
  const std::string axis =
      graphtest::AxisLines(2, {{"labelmode", "2"}, {"tmajormode", "2"}, {"gmajormode", "0"}, {"gminormode", "0"}});
  // The expected XML has height ratio 60, angle 40, 3D flags 1 and a new color scale, then the
  // color axis. The waterfall axis comes last, under "thdaxis", with label and major tick modes 2
  // and both grid modes 0.
  EXPECT_EQ(text, graphtest::NewKindDocument(
                      {}, Line(1, "hratio", "60") + Line(1, "angle", "40") + Line(1, "thdflags", "1") +
                              graphtest::NewColorScaleLines("colorscale") +
                              Element(1, "colaxis", graphtest::ColAxisLines(2)) + Element(1, "thdaxis", axis)));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
  CKTDoc doc;
  // Reading the text into a waterfall made by the document's object store and writing it out again
  // must give the same text.
  EXPECT_EQ(testsupport::XMLRoundTrip(text, *doc.GetObjectStore().Make<CKTWaterfall>(), &doc), text);
}

TEST(Waterfall, ReadByItsClassNameButNotMadeByTheFactory) {
  testsupport::ModelClasses();
  CObjectStore store;
  // The factory makes nothing for the waterfall type. The class can still be found by name, with
  // schema 0, and its data source class is versionable.
  EXPECT_EQ(CreateObjectByType(store, DrawObjType::kWaterfall), nullptr);
  const CRuntimeClass* cls = testsupport::ModelClasses().Find("CKTWaterfall");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->schema, 0u);
  EXPECT_EQ(testsupport::ModelClasses().Find("CKTWfallDataSource")->schema, VERSIONABLE_SCHEMA);
  CKTWaterfall waterfall;
  // CreateDataSource still makes a CKTWfallDataSource in the given store.
  EXPECT_NE(DynamicDowncast<CKTWfallDataSource>(waterfall.CreateDataSource(store)), nullptr);
}

TEST(Waterfall, EveryVersionReadsItsFields) {
  // Versions 1 to 3 all load the same fields. Only the waterfall axis's unit id depends on the
  // version.
  for (int32_t version = 1; version <= 3; ++version) {
    SCOPED_TRACE(version);
    WaterfallForm form;
    form.version = version;
    form.hRatio = 70;
    form.angle = 30;
    form.thdFlags = 0x21;
    form.scale.start = 0.5;
    form.scale.items = {{0.0, 1}, {0.25, 2}, {0.5, 3}, {0.75, 4}};
    form.colorAxis.id = 3;
    form.waterfallAxis.id = 4;
    form.waterfallAxis.unitId = 6;
    CKTDoc doc;
    CKTWaterfall* waterfall = LoadWaterfall(doc, form);
    ASSERT_NE(waterfall, nullptr);
    EXPECT_EQ(waterfall->m_nHRatio, 70);
    EXPECT_EQ(waterfall->m_nAngle, 30);
    EXPECT_EQ(waterfall->m_nThdFlags, 0x21);
    ASSERT_EQ(waterfall->m_colorScale.m_items.size(), 4u);
    EXPECT_DOUBLE_EQ(waterfall->m_colorScale.m_items[3].level, 0.75);
    EXPECT_EQ(waterfall->m_colorScale.m_items[3].color, COLORREF{4});
    EXPECT_EQ(waterfall->m_colorAxis.m_nId, 3);
    // Version 1 stored the old unit index 6 (unit 4).
    EXPECT_EQ(waterfall->m_waterfallAxis.m_nUnitId, version == 1 ? 4 : 6);
    const std::string text = testsupport::XMLText(*waterfall);
    const std::string kind = graphtest::KindLines(text);
    // Four scale items are written as scalesize 4, and the last one is numbered from zero as
    // scaleitem3.
    EXPECT_NE(kind.find("<scalesize>4</scalesize>"), std::string::npos);
    EXPECT_NE(kind.find("<scaleitem3>"), std::string::npos);
    EXPECT_EQ(testsupport::XMLRoundTrip(text, *doc.GetObjectStore().Make<CKTWaterfall>(), &doc), text);
  }
}

TEST(Waterfall, VersionsOutOfRangeAndShortStreamsFail) {
  // Versions 0 and 4, one on either side of the readable range 1 to 3, must make loading fail.
  graphtest::ExpectVersionAndLengthChecks(qxtools::WriteWaterfallObject, {0, 4}, {1, 3});
}

TEST(WfallDataSource, OwnPartFromDataSourceVersion8) {
  struct Case {
    int32_t sourceVersion, ownVersion;
    double left, right, threshold;
  };
  // Each case gives the data source version, the version of its own grid part (0: none is written)
  // and the values expected after loading. With part version 1 the threshold is taken from the
  // bottom, 0.125. With part version 2 it is the stored 0.5.
  const Case cases[] = {
      {7, 0, 1.0, 0.0, 0.0},  // nothing stored: right to left, threshold at the bottom
      {8, 0, 1.0, 0.0, 0.0},
      {8, 1, 0.25, 0.75, 0.125},
      {13, 2, 0.25, 0.75, 0.5},
  };
  for (const Case& c : cases) {
    // Both versions are traced as one number, for example 81 for source version 8 with part
    // version 1.
    SCOPED_TRACE(c.sourceVersion * 10 + c.ownVersion);
    WaterfallForm form;
    form.graph.dataSources = [&c](ArchiveWriter& w) {
      qxtools::DataSourceForm source;
      source.version = c.sourceVersion;
      qxtools::GridForm grid;
      grid.version = c.ownVersion;
      grid.left = 0.25;
      grid.right = 0.75;
      grid.bottom = 0.125;
      grid.threshold = 0.5;
      grid.cmapFlags = 1;
      w.Count(1);
      qxtools::WriteWfallDataSourceObject(w, source, grid);
    };
    CKTDoc doc;
    CKTWaterfall* waterfall = LoadWaterfall(doc, form);
    ASSERT_NE(waterfall, nullptr);
    auto* source = DynamicDowncast<CKTWfallDataSource>(waterfall->m_dataArray.at(0));
    ASSERT_NE(source, nullptr);
    EXPECT_DOUBLE_EQ(source->m_grid.m_dLeft, c.left);
    EXPECT_DOUBLE_EQ(source->m_grid.m_dRight, c.right);
    EXPECT_DOUBLE_EQ(source->m_dThreshold, c.threshold);
    // Without a stored grid the map flags keep their start value.
    EXPECT_EQ(source->m_grid.m_dwCMapFlags, c.ownVersion == 0 ? 3u : 1u);
    if (c.ownVersion == 0) {
      const std::string text = testsupport::XMLText(*waterfall);
      // A threshold of 0.0 is written as its bits in hex, which are all zeros, directly after
      // cmapflags 3.
      EXPECT_NE(text.find("<cmapflags>3</cmapflags>\n\t\t\t<threshold>0x0000000000000000</threshold>"),
                std::string::npos);
    }
  }
  // A grid part of version 3, above the 1 and 2 read by the cases above, makes loading the whole
  // waterfall fail with badIndex.
  WaterfallForm form;
  form.graph.dataSources = [](ArchiveWriter& w) {
    qxtools::GridForm grid;
    grid.version = 3;
    const qxtools::DataSourceForm source;
    w.Count(1);
    qxtools::WriteWfallDataSourceObject(w, source, grid);
  };
  ArchiveWriter w;
  qxtools::WriteWaterfallObject(w, form);
  EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::badIndex);
}

}  // namespace
