// Sound-intensity graphs: the defaults and their XML, both old versions with their flags, and the
// intensity data source's colours.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GraphKindsTestSupport.h"
#include "drawing/DrawObjTypes.h"
#include "graphs/CKTSoundIntensityGraph.h"
#include "lib/GraphKindForms.h"
#include "support/XMLTexts.h"

namespace {

using graphtest::Element;
using graphtest::Line;
using graphtest::Value;
using qxtools::ArchiveWriter;
using qxtools::SoundIntensityForm;

CKTSoundIntensityGraph* LoadIntensity(CKTDoc& doc, const SoundIntensityForm& form) {
  return graphtest::LoadKind<CKTSoundIntensityGraph>(
      doc, [&form](ArchiveWriter& w) { qxtools::WriteSoundIntensityObject(w, form); });
}

// The keys after the graph's for a new intensity graph; replaced swaps in values by name.
std::string IntensityLines(const graphtest::Replaced& replaced = {}) {
  const char* zero = graphtest::kZero;
  const char* one = graphtest::kOne;
  const char* ten = "0x0000000000002440";
  const char* tenThousand = "0x000000000088C340";
  std::vector<graphtest::Key> keys = {Value("type", "10"),
                                      Value("bipolar", "1"),
                                      Value("vstime", "0"),
                                      Value("elementarea", one),
                                      Value("mmintime", zero),
                                      Value("mmaxtime", "0x0000000000004E40"),
                                      Value("mintvtime", ten),
                                      Value("mminlog", "0x0000000000004440"),
                                      Value("mmaxlog", tenThousand),
                                      Value("mintvlog", "0x0000000000408F40"),
                                      Value("mminlin", zero),
                                      Value("mmaxlin", tenThousand),
                                      Value("mintvlin", "0x0000000000409F40")};
  // Index i of each table gives the value for submin, submax and subintv number i. Only indices 2
  // and 6 break from the common pattern.
  const char* minima[] = {zero, zero, zero, zero, zero, zero, "0x0000000000003440"};
  const char* maxima[] = {ten, ten, "0x0000000000003E40", ten, ten, ten, "0x0000000000005940"};
  const char* intervals[] = {one, one, "0x0000000000001440", one, one, one, "0x0000000000003440"};
  // The keys go in as submin0 to 6, then submax0 to 6, then subintv0 to 6, matching the written
  // order that the whole-text compare needs.
  for (int i = 0; i < 7; ++i) keys.push_back(Value("submin" + std::to_string(i), minima[i]));
  for (int i = 0; i < 7; ++i) keys.push_back(Value("submax" + std::to_string(i), maxima[i]));
  for (int i = 0; i < 7; ++i) keys.push_back(Value("subintv" + std::to_string(i), intervals[i]));
  return graphtest::KeyLines(1, keys, replaced);
}

TEST(SoundIntensityGraph, NewGraphDefaultsAndXml) {
  CKTSoundIntensityGraph graph;
  EXPECT_EQ(graph.GetObjectType(), DrawObjType::kSoundIntensityGraph);
  CObjectStore store;
  // Unlike its intensity data source, the graph creates plain data sources.
  EXPECT_EQ(graph.CreateDataSource(store)->GetRuntimeClass(), RuntimeClassOf<CKTDataSource>());
  const std::string text = testsupport::XMLText(graph);
  // The main axis of a new graph differs from the common defaults in its type, its limits, its
  // interval and its first and last majors.
  EXPECT_EQ(text, graphtest::NewKindDocument(
                      {{"mainaxis", Element(1, "mainaxis",
                                            graphtest::AxisLines(2, {{"axistype", "2"},
                                                                     {"axisminimum", "0x0000000000004440"},
                                                                     {"axismaximum", "0x000000000088C340"},
                                                                     {"axisinterval", "0x0000000000408F40"},
                                                                     {"firstmajor", "0x0000000000004440"},
                                                                     {"lastmajor", "0x000000000088C340"}}))}},
                      IntensityLines()));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
  CKTDoc doc;
  EXPECT_EQ(testsupport::XMLRoundTrip(text, *doc.GetObjectStore().Make<CKTSoundIntensityGraph>(), &doc), text);
  testsupport::ModelClasses();
  EXPECT_NE(DynamicDowncast<CKTSoundIntensityGraph>(CreateObjectByType(store, DrawObjType::kSoundIntensityGraph)),
            nullptr);
  EXPECT_EQ(testsupport::ModelClasses().Find("CKTSoundIntensityGraph")->schema, 0u);
}

TEST(SoundIntensityGraph, BothVersionsReadTheirFieldsAndFlags) {
  struct Case {
    int32_t version;
    uint32_t flags;
    int32_t bipolar, vsTime;
    double elementArea;
  };
  // Flag bit 0 gives bipolar and bit 1 gives vsTime. For example, 3 sets both, and 0xFFFFFFFC
  // clears both. Version 0 has no element area, so it keeps 1.0, while version 1 reads the stored
  // 0.25.
  const Case cases[] = {
      {0, 2, 0, 1, 1.0}, {1, 2, 0, 1, 0.25}, {1, 1, 1, 0, 0.25}, {1, 0xFFFFFFFC, 0, 0, 0.25}, {0, 3, 1, 1, 1.0}};
  for (const Case& c : cases) {
    // For example, 352 marks version 1 with the low flag byte 0xFC.
    SCOPED_TRACE(c.version * 100 + static_cast<int>(c.flags & 0xFF));
    SoundIntensityForm form;
    form.version = c.version;
    form.type = 7;
    form.flags = c.flags;
    // The nine range values fill the main range fields in key order, so the first lands in
    // mmintime and the ninth in mintvlin.
    form.ranges = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    form.subMin[0] = 0.5;
    form.subMax[6] = 120.0;
    form.subInterval[3] = 2.5;
    form.elementArea = 0.25;
    CKTDoc doc;
    CKTSoundIntensityGraph* graph = LoadIntensity(doc, form);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->m_dwType, 7u);
    EXPECT_EQ(graph->m_bBipolar, c.bipolar);
    EXPECT_EQ(graph->m_bVsTime, c.vsTime);
    EXPECT_DOUBLE_EQ(graph->m_dElementArea, c.elementArea);
    EXPECT_DOUBLE_EQ(graph->m_dMMinTime, 1.0);
    EXPECT_DOUBLE_EQ(graph->m_dMIntvLin, 9.0);
    EXPECT_DOUBLE_EQ(graph->m_dSubMin[0], 0.5);
    EXPECT_DOUBLE_EQ(graph->m_dSubMax[6], 120.0);
    EXPECT_DOUBLE_EQ(graph->m_dSubIntv[3], 2.5);
    const std::string text = testsupport::XMLText(*graph);
    if (c.version == 0) {
      // A version-0 graph still writes the default element area of 1.0.
      EXPECT_NE(text.find("<elementarea>0x000000000000F03F</elementarea>"), std::string::npos);
    }
    EXPECT_EQ(testsupport::XMLRoundTrip(text, *doc.GetObjectStore().Make<CKTSoundIntensityGraph>(), &doc), text);
  }
  // Versions -1 and 2 lie just outside the readable 0 and 1.
  graphtest::ExpectVersionAndLengthChecks(qxtools::WriteSoundIntensityObject, {-1, 2}, {0, 1});
}

TEST(IntensityDataSource, StartsWithItsOwnColours) {
  CKTIntensityDataSource source;
  // The node scope wraps SerializeXML so the keys land inside a datasource element at depth 1, as
  // in the expected document.
  const std::string text = testsupport::XMLText([&source](CKTAXMLArchive& ar) {
    CKTAXMLNodeScope node(ar, "datasource");
    source.SerializeXML(ar);
  });
  // A new intensity source starts with its own fill colours and foreground, background and extra
  // colours in place of the common defaults.
  EXPECT_EQ(text,
            testsupport::DocumentText(Element(
                1, "datasource",
                graphtest::DataSourceLines(2, {{"barfill", graphtest::FillLines(2, "barfill", "", 0x004000, 0x008080)},
                                               {"foreground", "0,64,0"},
                                               {"background", "128,128,0"},
                                               {"extracolor", "192,192,192"}}))));
  EXPECT_EQ(testsupport::ModelClasses().Find("CKTIntensityDataSource")->schema, VERSIONABLE_SCHEMA);
}

}  // namespace
