// Graphs in a whole old document: the oldest and the newest graph forms read from the page lists
// of the main archive (a graph in two lists, and twice in one list), their curve references
// remapped as the conversion steps do, and their object rows checked against texts written by
// hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GraphsTestSupport.h"
#include "app/ModelSetup.h"
#include "archive/XMLTestSupport.h"
#include "document/CKTDoc.h"
#include "drawing/CDrawPageLists.h"
#include "drawing/DrawObjRemap.h"
#include "graphs/CKTGraph.h"
#include "lib/CfbWriter.h"
#include "lib/GraphForms.h"
#include "lib/QxwSample.h"
#include "support/TestEnvironment.h"

namespace {

using graphtest::Element;
using graphtest::Merged;
using graphtest::StoredAxisElement;
using graphtest::StoredDataSourceElement;
using graphtest::StoredFillLines;
using graphtest::StoredGraphParts;
using graphtest::StoredPenLines;
using qxtools::ArchiveWriter;
using qxtools::AxisForm;
using qxtools::DataSourceForm;
using qxtools::GraphForm;

DataSourceForm Source(int32_t version, int32_t id, int32_t weight) {
  DataSourceForm source;
  source.version = version;
  source.id = id;
  source.weight = weight;
  return source;
}

// Version 1: a main axis of the old unit index 7 holding two curves, and a further axis holding
// one; all three curves have id 0.
GraphForm OldestGraph() {
  GraphForm form;
  form.version = 1;
  form.name = u"Oldest";
  form.id = 1;
  form.mainAxis.version = 1;
  form.mainAxis.unitId = 7;
  form.mainAxis.dataSources = [](ArchiveWriter& w) {
    w.Count(2);
    qxtools::WriteDataSourceObject(w, Source(1, 0, 2));
    qxtools::WriteDataSourceObject(w, Source(2, 0, -1));
  };
  form.axes = [](ArchiveWriter& w) {
    AxisForm axis;
    axis.version = 1;
    axis.dataSources = [](ArchiveWriter& writer) {
      writer.Count(1);
      qxtools::WriteDataSourceObject(writer, Source(3, 0, 0));
    };
    w.Count(1);
    qxtools::WriteAxisObject(w, axis);
  };
  return form;
}

// Version 7: two curves with the same id, one on weighting curve 2, the other on its negative,
// and reference curve 1.
GraphForm NewestGraph() {
  GraphForm form;
  form.version = 7;
  form.name = u"Newest";
  form.id = 2;
  form.mainAxis.id = 1;
  form.mainAxis.unitId = 18;
  form.refCurveIndex = 1;
  form.dataSources = [](ArchiveWriter& w) {
    w.Count(2);
    qxtools::WriteDataSourceObject(w, Source(13, 1, 2));
    qxtools::WriteDataSourceObject(w, Source(13, 1, -2));
  };
  return form;
}

// Global layer: the oldest graph. Page 1, list A: the newest graph twice. Page 1, list B: the
// oldest graph again.
void WritePageLists(ArchiveWriter& w) {
  w.Count(1).NewObject("CKTGraph");
  const uint32_t oldest = w.LastObjectIndex();
  qxtools::WriteGraph(w, OldestGraph());
  w.Count(2).NewObject("CKTGraph");
  const uint32_t newest = w.LastObjectIndex();
  qxtools::WriteGraph(w, NewestGraph());
  w.ObjectRef(newest);
  w.Count(1).ObjectRef(oldest);
}

std::string GraphDocumentBytes() {
  qxtools::ContentsForm form;
  form.pageCount = 1;
  form.pageLists = [](ArchiveWriter& w, uint16_t) { WritePageLists(w); };
  CfbWriter cfb;
  cfb.AddStream(u"Version", qxtools::VersionRecord(8));
  cfb.AddStream(u"Contents", qxtools::ContentsArchive(form));
  testsupport::TempFolder folder;
  cfb.Write(folder.Join("graphs.qxw"));
  return testsupport::ReadFile(folder.Join("graphs.qxw"));
}

// A version-1 axis; its time flag comes from the suite's regional settings.
std::string OldAxis(int depth, const std::string& key, graphtest::Replaced more) {
  more["timeflag"] = std::to_string(graphtest::kOldTimeFlag);
  return StoredAxisElement(depth, key, 1, more);
}

std::string OldestRow() {
  return graphtest::Document(
      graphtest::CommonLines(1) +
      graphtest::GraphLines(
          1, Merged(StoredGraphParts(),
                    {{"mainaxis", OldAxis(1, "mainaxis", {{"id", "1"}, {"unitid", "22"}})},
                     {"axisarray", Element(1, "axisarray", OldAxis(2, "axisnode", {{"id", "2"}}))},
                     {"name", "Oldest"},
                     {"id", "1"},
                     {"markerheight", "100"},
                     {"datasourcearray",
                      Element(1, "datasourcearray",
                              StoredDataSourceElement(2, 1, {{"measid", "1"}, {"weight", "42"}, {"refaxisid", "1"}}) +
                                  StoredDataSourceElement(
                                      2, 2, {{"id", "1"}, {"measid", "1"}, {"weight", "-41"}, {"refaxisid", "1"}}) +
                                  StoredDataSourceElement(2, 3, {{"id", "2"}, {"refaxisid", "2"}}))}})));
}

std::string NewestRow() {
  return graphtest::Document(
      graphtest::CommonLines(1) +
      graphtest::GraphLines(
          1, Merged(StoredGraphParts(),
                    {{"mainaxis", StoredAxisElement(1, "mainaxis", 8, {{"id", "1"}, {"unitid", "18"}})},
                     {"highlightpen", StoredPenLines(1, "highlightpen")},
                     {"name", "Newest"},
                     {"id", "2"},
                     {"refcurveid", "77"},
                     {"refpen", StoredPenLines(1, "refpen")},
                     {"markerheight", "50"},
                     {"markerborder", StoredPenLines(1, "markerborder")},
                     {"markerseparator", StoredPenLines(1, "markerseparator")},
                     {"markerfill", StoredFillLines(1, "markerfill")},
                     {"datasourcearray",
                      Element(1, "datasourcearray",
                              StoredDataSourceElement(2, 13, {{"id", "1"}, {"weight", "42"}}) +
                                  StoredDataSourceElement(2, 13, {{"id", "2"}, {"weight", "-42"}}))}})));
}

TEST(GraphDocument, OldestAndNewestGraphsConvertWithTheirCurvesRemapped) {
  RegisterModelClasses(PersistentClasses());
  testsupport::TempFolder folder;
  testsupport::WriteFile(folder.Join("graphs.qxw"), GraphDocumentBytes());
  CKTDoc doc;
  InstallModel(doc);
  ASSERT_TRUE(doc.OnOpenDocument(folder.Join16("graphs.qxw")));
  CDrawPageLists* lists = GetDrawPageLists(doc);
  ASSERT_NE(lists, nullptr);
  ASSERT_EQ(lists->m_GlobalLayer.size(), 1u);
  ASSERT_EQ(lists->m_arrPageListA.size(), 1u);
  ASSERT_EQ(lists->m_arrPageListA[0].size(), 1u);  // the repeated entry is dropped
  ASSERT_EQ(lists->m_arrPageListB[0].size(), 1u);
  auto* oldest = DynamicDowncast<CKTGraph>(lists->m_GlobalLayer[0]);
  auto* newest = DynamicDowncast<CKTGraph>(lists->m_arrPageListA[0][0]);
  ASSERT_NE(oldest, nullptr);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(lists->m_arrPageListB[0][0], oldest);
  EXPECT_EQ(oldest->m_pDocument, &doc);

  // The weighting step (curve positions 0 and 1 become rows 41 and 42), then the reference-curve
  // step (position 0 becomes row 77), each one pass over every list; a graph that stands in two
  // lists is remapped once.
  const DrawObjIdArray weightOld = {0, 1}, weightNew = {41, 42}, refOld = {0}, refNew = {77};
  for (auto [kind, oldIds, newIds] : {std::tuple{DrawObjRemapKind::Weighting, &weightOld, &weightNew},
                                      std::tuple{DrawObjRemapKind::RefCurve, &refOld, &refNew}}) {
    CDrawObjRemap remap(kind, *oldIds, *newIds);
    remap.Remap(lists->m_GlobalLayer);
    for (const CDrawObjList& list : lists->m_arrPageListA) remap.Remap(list);
    for (const CDrawObjList& list : lists->m_arrPageListB) remap.Remap(list);
  }

  const std::string oldestText = ObjectToXMLText(&doc, *oldest, SerializeDrawObjXML);
  const std::string newestText = ObjectToXMLText(&doc, *newest, SerializeDrawObjXML);
  EXPECT_EQ(oldestText, OldestRow());
  EXPECT_EQ(newestText, NewestRow());
  EXPECT_TRUE(xmltest::IsWellFormed(oldestText));
}

}  // namespace
