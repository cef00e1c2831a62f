// Campbell diagrams: the defaults and their XML, the old forms of every version with their order
// lines (more than ten in the older versions), and the data source.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GraphKindsTestSupport.h"
#include "drawing/DrawObjTypes.h"
#include "graphs/CKTCampbell.h"
#include "lib/GraphKindForms.h"
#include "support/XMLTexts.h"

namespace {

using graphtest::Element;
using graphtest::Key;
using graphtest::Line;
using graphtest::Value;
using qxtools::ArchiveWriter;
using qxtools::CampbellForm;

// The keys of a new diagram after the graph's, with some replaced.
std::string CampbellLines(const graphtest::Replaced& replaced = {}) {
  // Each key's text is what a new diagram writes to XML. The double values appear as hex texts of
  // their bytes, so the tests compare them as exact strings, not as numbers.
  std::vector<Key> keys = {Value("thresholddb", "0x0000000000004E40"),
                           Value("scaledb", graphtest::kOne),
                           Value("thresholdeulin", graphtest::kZero),
                           Value("scaleeulin", graphtest::kOne),
                           Value("thresholdeulog", graphtest::kZero),
                           Value("scaleeulog", graphtest::kOne),
                           Value("displayunit", "0"),
                           Value("linlog", "0"),
                           Value("drawlabel", "1"),
                           Value("displaymode", "0"),
                           Value("autolinestep", "0x0000000000000040"),
                           graphtest::Pen("autopen"),
                           Value("autocolor", "0,0,0"),
                           Value("draworderline", "1")};
  // These are the ten default order values, one per order line. The members checked elsewhere show
  // index 1 as 3.0 and index 9 as 11.0.
  const char* orders[] = {"0x0000000000000040", "0x0000000000000840", "0x0000000000001040", "0x0000000000001440",
                          "0x0000000000001840", "0x0000000000001C40", "0x0000000000002040", "0x0000000000002240",
                          "0x0000000000002440", "0x0000000000002640"};
  for (int i = 0; i < 10; ++i) {
    const std::string n = std::to_string(i);
    keys.push_back(Value("enable" + n, i < 5 ? "1" : "0"));
    keys.push_back(Value("order" + n, orders[i]));
    keys.push_back(graphtest::Pen("orderpen" + n));
    keys.push_back(Value("orderpencolor" + n, "0,0,0"));
  }
  // Depth 1 puts the keys directly inside the diagram's element. Entries in replaced supply other
  // texts for the keys they name.
  return graphtest::KeyLines(1, keys, replaced);
}

// Writes the form as a stored diagram and loads it into doc. The lambda holds form by reference,
// so form must outlive the LoadKind call. Every caller checks the result for null.
CKTCampbell* LoadCampbell(CKTDoc& doc, const CampbellForm& form) {
  return graphtest::LoadKind<CKTCampbell>(doc, [&form](ArchiveWriter& w) { qxtools::WriteCampbellObject(w, form); });
}

// A diagram built in place reports kind 3 and has no colour scale of its own. Its main axis writes
// its own limits in place of the plain graph's.
TEST(Campbell, NewDiagramDefaultsAndXml) {
  CKTCampbell campbell;
  EXPECT_EQ(campbell.GetObjectType(), DrawObjType::kCampbell);
  EXPECT_EQ(campbell.GetSpecialKind(), 3);
  EXPECT_EQ(campbell.GetColorScale(), nullptr);
  const std::string text = testsupport::XMLText(campbell);
  EXPECT_EQ(text, graphtest::NewKindDocument(
                      {{"mainaxis", Element(1, "mainaxis",
                                            graphtest::AxisLines(2, {{"axisminimum", "0x0000000000408F40"},
                                                                     {"axismaximum", "0x000000000070B740"},
                                                                     {"axisinterval", "0x0000000000408F40"},
                                                                     {"firstmajor", "0x0000000000408F40"},
                                                                     {"lastmajor", "0x000000000070B740"}}))}},
                      CampbellLines()));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
}

TEST(Campbell, FactoryAndDataSourcesAreOfItsKind) {
  testsupport::ModelClasses();
  CKTDoc doc;
  CObjectStore& store = doc.GetObjectStore();
  auto* made = DynamicDowncast<CKTCampbell>(CreateObjectByType(store, DrawObjType::kCampbell));
  ASSERT_NE(made, nullptr);
  // The factory-made diagram must hand out data sources of the Campbell kind, not plain ones.
  EXPECT_NE(DynamicDowncast<CKTCampbellDataSource>(made->CreateDataSource(store)), nullptr);
  const CRuntimeClass* cls = testsupport::ModelClasses().Find("CKTCampbell");
  ASSERT_NE(cls, nullptr);
  // The diagram's class has schema 0, while its data source is marked versionable, so its reader
  // is given the stored schema to choose its form.
  EXPECT_EQ(cls->schema, 0u);
  const CRuntimeClass* source = testsupport::ModelClasses().Find("CKTCampbellDataSource");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->schema, VERSIONABLE_SCHEMA);

  // A data source of the diagram's kind writes the common keys only.
  CampbellForm form;
  // The writer puts a count of one before the single data-source object, stored under the Campbell
  // data source's class name.
  form.graph.dataSources = [](ArchiveWriter& w) {
    qxtools::DataSourceForm data;
    data.id = 3;
    w.Count(1);
    qxtools::WriteDataSourceObject(w, data, "CKTCampbellDataSource");
  };
  CKTCampbell* campbell = LoadCampbell(doc, form);
  ASSERT_NE(campbell, nullptr);
  ASSERT_EQ(campbell->m_dataArray.size(), 1u);
  // The loaded source keeps its own class rather than coming back as the base data source.
  EXPECT_EQ(campbell->m_dataArray[0]->GetRuntimeClass(), RuntimeClassOf<CKTCampbellDataSource>());
  const std::string text = testsupport::XMLText(*campbell);
  // Reading the XML into a fresh diagram from the same store and writing it again must give the
  // same text.
  EXPECT_EQ(testsupport::XMLRoundTrip(text, *doc.GetObjectStore().Make<CKTCampbell>(), &doc), text);
}

// Every field gets a value unlike its default, so a field read out of place shows up as a wrong
// key.
TEST(Campbell, Version4ReadsEveryFieldInItsOrder) {
  CampbellForm form;
  form.version = 4;
  form.thresholdDb = 70.0;
  form.scaleDb = 2.0;
  form.thresholdEuLin = 3.0;
  form.scaleEuLin = 4.0;
  form.thresholdEuLog = 5.0;
  form.scaleEuLog = 6.0;
  form.displayUnit = 7;
  form.linLog = 1;
  form.drawLabel = 0;
  form.displayMode = 2;
  form.autoLineStep = 1.5;
  // A width of 3 is written back as 6 (see the autopen entry below), and the order pens are
  // written with width 2.
  form.autoPen.width = 3;
  // Colours are COLORREF values 0x00BBGGRR, so 0x0000FF reads as red and is written as 255,0,0.
  form.autoPen.color = 0x0000FF;
  form.drawOrderLine = 0;
  // No key of the expected XML carries this value, so the read must only step past it.
  form.passedOver = 99;
  // Only the tenth line differs. The form's other lines already match the new diagram's defaults,
  // so their keys stay unreplaced apart from the pens.
  form.lines[9] = {1, 12.0, {}};
  form.lines[9].pen.color = 0x00FF00;
  CKTDoc doc;
  CKTCampbell* campbell = LoadCampbell(doc, form);
  ASSERT_NE(campbell, nullptr);
  const std::string text = testsupport::XMLText(*campbell);
  const std::string stored = "NoName";
  graphtest::Replaced lines;
  for (int i = 0; i < 10; ++i)
    lines["orderpen" + std::to_string(i)] = graphtest::PenLines(1, "orderpen" + std::to_string(i), stored, 2);
  lines["enable9"] = "1";
  lines["order9"] = "0x0000000000002840";
  lines["orderpencolor9"] = "0,255,0";
  lines["thresholddb"] = "0x0000000000805140";
  lines["scaledb"] = "0x0000000000000040";
  lines["thresholdeulin"] = "0x0000000000000840";
  lines["scaleeulin"] = "0x0000000000001040";
  lines["thresholdeulog"] = "0x0000000000001440";
  lines["scaleeulog"] = "0x0000000000001840";
  lines["displayunit"] = "7";
  lines["linlog"] = "1";
  lines["drawlabel"] = "0";
  lines["displaymode"] = "2";
  lines["autolinestep"] = "0x000000000000F83F";
  lines["autopen"] = graphtest::PenLines(1, "autopen", stored, 6);
  lines["autocolor"] = "255,0,0";
  lines["draworderline"] = "0";
  EXPECT_EQ(graphtest::KindLines(text), CampbellLines(lines));
  EXPECT_EQ(testsupport::XMLRoundTrip(text, *doc.GetObjectStore().Make<CKTCampbell>(), &doc), text);
}

TEST(Campbell, OlderVersionsReadTheirFieldsAndKeepTheRest) {
  CampbellForm form;
  form.thresholdDb = 50.0;
  form.scaleDb = 0.5;
  form.thresholdEuLin = 0.25;
  form.scaleEuLin = 0.75;
  form.thresholdEuLog = 0.125;
  form.scaleEuLog = 2.5;
  form.displayUnit = 3;
  form.displayMode = 4;
  form.autoLineStep = 0.5;
  form.lines = {{0, 1.5, {}}};
  // The same form is written as each of versions 1 to 3, so any field a version lacks must come
  // back at its default.
  for (int32_t version : {1, 2, 3}) {
    SCOPED_TRACE(version);
    form.version = version;
    CKTDoc doc;
    CKTCampbell* campbell = LoadCampbell(doc, form);
    ASSERT_NE(campbell, nullptr);
    // Floats widened to 7 digits.
    EXPECT_DOUBLE_EQ(campbell->m_dThresholdDb, 50.0);
    EXPECT_DOUBLE_EQ(campbell->m_dScaleDb, 0.5);
    // Version 1 stores no engineering-unit settings, version 2 no display mode, step or pen.
    EXPECT_DOUBLE_EQ(campbell->m_dThresholdEuLin, version >= 2 ? 0.25 : 0.0);
    EXPECT_DOUBLE_EQ(campbell->m_dScaleEuLin, version >= 2 ? 0.75 : 1.0);
    EXPECT_DOUBLE_EQ(campbell->m_dThresholdEuLog, version >= 2 ? 0.125 : 0.0);
    EXPECT_DOUBLE_EQ(campbell->m_dScaleEuLog, version >= 2 ? 2.5 : 1.0);
    EXPECT_EQ(campbell->m_nDisplayUnit, version >= 2 ? 3 : 0);
    EXPECT_EQ(campbell->m_nDisplayMode, version >= 3 ? 4 : 0);
    // A diagram without a stored step keeps 2.0. The version-3 pen reads as width 2, while the
    // older versions leave width 1.
    EXPECT_DOUBLE_EQ(campbell->m_dAutoLineStep, version >= 3 ? 0.5 : 2.0);
    EXPECT_EQ(campbell->m_autoPen.m_nWidth, version >= 3 ? 2 : 1);
    // One stored line replaces the first; the others keep their defaults.
    EXPECT_EQ(campbell->m_bEnable[0], 0);
    EXPECT_DOUBLE_EQ(campbell->m_dOrder[0], 1.5);
    // The second line is not stored, so its default order 3.0 stays.
    EXPECT_EQ(campbell->m_dOrder[1], 3.0);
    EXPECT_EQ(campbell->m_bEnable[4], 1);
  }
}

// With no stored lines at all, every order line keeps its new-diagram key text, compared from the
// first enable key to the end.
TEST(Campbell, StoredLineCountsBelowOneKeepAndAboveTenDropTheRest) {
  CampbellForm form;
  form.version = 1;
  form.lines.clear();
  CKTDoc doc;
  CKTCampbell* none = LoadCampbell(doc, form);
  ASSERT_NE(none, nullptr);
  const std::string text = testsupport::XMLText(*none);
  const std::string lines = graphtest::KindLines(text);
  const std::string expected = CampbellLines();
  EXPECT_EQ(lines.substr(lines.find("\t<enable0>")), expected.substr(expected.find("\t<enable0>")));
  // These are defaults seen through the members: the last order is 11.0, and only the first five
  // lines are enabled.
  EXPECT_EQ(none->m_dOrder[9], 11.0);
  EXPECT_EQ(none->m_bEnable[4], 1);
  EXPECT_EQ(none->m_bEnable[5], 0);

  // Twelve stored lines: the first ten are read, the last two read past; the archive stays in
  // step, so the graph after the diagram loads too.
  form.version = 3;
  // Twelve enabled lines get orders 20 to 31. Only the last line, which is never read, has a
  // colour, so a pen read from it would show.
  form.lines.assign(12, {1, 0.0, {}});
  for (size_t i = 0; i < form.lines.size(); ++i) form.lines[i].order = 20.0 + static_cast<double>(i);
  form.lines[11].pen.color = 0xFF;
  ArchiveWriter w;
  // The count of two objects makes ReadObjects expect the plain graph right after the diagram, so
  // a misplaced read spoils the second object.
  w.Count(2);
  qxtools::WriteCampbellObject(w, form);
  qxtools::GraphForm next;
  next.name = u"Next";
  qxtools::WriteGraphObject(w, next);
  std::vector<CKTGraph*> graphs;
  {
    platform::MemoryByteSource source(w.Data());
    CArchive ar(source, doc.GetObjectStore(), &doc, testsupport::ModelClasses());
    ar.ReadObjects<CKTGraph>(graphs);
  }
  ASSERT_EQ(graphs.size(), 2u);
  auto* campbell = DynamicDowncast<CKTCampbell>(graphs[0]);
  ASSERT_NE(campbell, nullptr);
  // Line index 9 holds the tenth stored order, 20 + 9 = 29.
  EXPECT_DOUBLE_EQ(campbell->m_dOrder[9], 29.0);
  EXPECT_EQ(campbell->m_bEnable[9], 1);
  EXPECT_EQ(campbell->m_orderPen[9].m_crColor, COLORREF{});
  EXPECT_EQ(graphs[1]->m_strName, u"Next");
}

TEST(Campbell, VersionsOutOfRangeAndShortStreamsFail) {
  // Versions 0 and 5 lie just outside the versions 1 to 4 that this file loads.
  graphtest::ExpectVersionAndLengthChecks(qxtools::WriteCampbellObject, {0, 5}, {1, 4});
  // A count of lines that the stream cannot hold ends the read before any is read.
  CampbellForm form;
  form.version = 1;
  form.lines.clear();
  ArchiveWriter w;
  qxtools::WriteCampbellObject(w, form);
  ArchiveWriter huge;
  // A version-1 diagram with no lines ends with its line count. Dropping the last four bytes and
  // appending 0x7FFFFFFF therefore swaps only that count.
  huge.Bytes(std::span<const uint8_t>(w.Data().data(), w.Size() - 4)).Long(0x7FFFFFFF);
  EXPECT_EQ(testsupport::LoadFailure(huge), CArchiveException::endOfFile);
}

}  // namespace
