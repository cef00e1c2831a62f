// Graphs in a whole old document: the oldest and the newest graph forms read from the page lists
// of the main archive (a graph in two lists, and twice in one list), their curve references
// remapped as the conversion steps do, with new ids that differ from the old numbers, and their
// object rows checked against texts written by hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GraphsTestSupport.h"
#include "app/ModelSetup.h"
#include "document/CKTDoc.h"
#include "drawing/CDrawPageLists.h"
#include "drawing/CKTGroup.h"
#include "drawing/DrawObjRemap.h"
#include "graphs/CKTGraph.h"
#include "lib/CfbWriter.h"
#include "lib/GraphDocumentForms.h"
#include "support/TestEnvironment.h"
#include "support/XMLTexts.h"

namespace {

TEST(GraphDocument, OldestAndNewestGraphsConvertWithTheirCurvesRemapped) {
  RegisterModelClasses(PersistentClasses());
  testsupport::TempFolder folder;
  CfbWriter cfb;
  qxtools::AddGraphDocument(cfb);
  cfb.Write(folder.Join("graphs.qxw"));
  CKTDoc doc;
  InstallModel(doc);
  ASSERT_TRUE(doc.OnOpenDocument(folder.Join16("graphs.qxw")));
  CDrawPageLists* lists = GetDrawPageLists(doc);
  ASSERT_NE(lists, nullptr);
  ASSERT_EQ(lists->m_GlobalLayer.size(), 1u);
  ASSERT_EQ(lists->m_arrPageListA.size(), 1u);
  ASSERT_EQ(lists->m_arrPageListA[0].size(), 2u);  // the repeated graph is dropped, not the group
  ASSERT_EQ(lists->m_arrPageListB[0].size(), 1u);
  auto* oldest = DynamicDowncast<CKTGraph>(lists->m_GlobalLayer[0]);
  auto* newest = DynamicDowncast<CKTGraph>(lists->m_arrPageListA[0][0]);
  auto* group = DynamicDowncast<CKTGroup>(lists->m_arrPageListA[0][1]);
  ASSERT_NE(oldest, nullptr);
  ASSERT_NE(newest, nullptr);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->m_members.size(), 2u);  // a group keeps its repeated member
  auto* middle = DynamicDowncast<CKTGraph>(group->m_members[0]);
  ASSERT_NE(middle, nullptr);
  EXPECT_EQ(group->m_members[1], middle);
  EXPECT_EQ(lists->m_arrPageListB[0][0], oldest);
  EXPECT_EQ(oldest->m_pDocument, &doc);
  // The document's reference curves are read after the graphs: until the reference-curve step
  // the graphs name none.
  ASSERT_EQ(doc.m_arrRefCurves.GetSize(), 2u);
  EXPECT_EQ(newest->m_nRefCurveId, 0);
  EXPECT_EQ(middle->m_nRefCurveId, 0);

  // The weighting step (curve positions 0 and 1 become rows 2 and 1), then the reference-curve
  // step (positions 0 and 1 become rows 76 and 77), each one pass over every list. A graph that
  // stands in two lists, or twice in a group, is remapped once: a second remap would swap its
  // weighting curves back.
  const DrawObjIdMap weights({0, 1}, {2, 1}), refCurves({0, 1}, {76, 77});
  for (auto [kind, map] :
       {std::pair{DrawObjRemapKind::Weighting, &weights}, std::pair{DrawObjRemapKind::RefCurve, &refCurves}}) {
    CDrawObjRemap remap(kind, *map);
    remap.Remap(lists->m_GlobalLayer);
    for (const CDrawObjList& list : lists->m_arrPageListA) remap.Remap(list);
    for (const CDrawObjList& list : lists->m_arrPageListB) remap.Remap(list);
  }

  const std::string oldestText = ObjectToXMLText(&doc, *oldest, SerializeDrawObjXML);
  const std::string newestText = ObjectToXMLText(&doc, *newest, SerializeDrawObjXML);
  graphtest::GraphDocumentIds ids;
  ids.weight1 = 2;
  ids.weight2 = 1;
  ids.refCurve1 = 76;
  ids.refCurve2 = 77;
  ids.oldTimeFlag = graphtest::kOldTimeFlag;
  EXPECT_EQ(oldestText, graphtest::OldestDocumentGraphRow(ids));
  EXPECT_EQ(newestText, graphtest::NewestDocumentGraphRow(ids));
  EXPECT_EQ(ObjectToXMLText(&doc, *middle, SerializeDrawObjXML), graphtest::MiddleDocumentGraphRow(ids));
  EXPECT_TRUE(testsupport::IsWellFormed(oldestText));
}

}  // namespace
