// A document whose page holds every kind of report table in its oldest and its newest stored
// version: all of them load in step with the archive, and each writes its own values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "app/ModelSetup.h"
#include "document/CKTDoc.h"
#include "drawing/CDrawPageLists.h"
#include "drawing/DrawObjTypes.h"
#include "lib/GraphKindForms.h"
#include "lib/QxwSample.h"
#include "lib/TableForms.h"
#include "support/ObjectRowTexts.h"
#include "support/TestEnvironment.h"

namespace {

using tabletest::Line;

// One table the loaded list must hold at a given position: its runtime class name, its
// DrawObjType, and fragments looked for anywhere in the object's XML text. Each fragment is a
// single substring, so keys joined with + must appear as adjacent lines in that order, while
// separate fragments may appear in any order.
struct Expected {
  const char* className;
  int32_t type;
  std::vector<std::string> lines;  // each found in the object's XML
};

// There are twelve entries, the six kinds in the same order twice, and they are matched by index
// against what qxtools::WriteSampleTables writes. The titleuser values mark the first Mask and
// Compare tables as v1 and the later ones as v4 and v2. An empty Line or Ints expects a bare
// element, as with lnlist or extraid.
std::vector<Expected> ExpectedTables() {
  using tabletest::Common;
  using tabletest::Ints;
  // The Compare item array nests three tabs deep, deeper than any helper writes, so its lines are
  // spelled out. The second Compare entry expects only the changed item fields, which must sit
  // together in that order.
  return {
      {"CKTMaskTable",
       DrawObjType::kMaskTable,
       {Common(20, 20, 200, 100), Line("graphid", "1") + Line("sourceid", "2"),
        Ints("columnwidth", "600,400,600,600,600,600,600,600") + Line("rowheight", "40") + Line("maxdisplay", "0") +
            Line("tablestype", "0"),
        Line("titleuser", "Mask v1")}},
      {"CKTUNI9614Table",
       DrawObjType::kUNI9614Table,
       {Line("measureid", "1"), Line("npeak", "3") + Line("threshold", "0x000000000000D03F"),
        Line("displaymms2", "0") + Line("excludemasked", "0"),
        Line("columnwidth0", "600") + Line("columnwidth1", "300") + Line("columnwidth2", "300") +
            Line("columnwidth3", "0"),
        Line("maxdisplay", "0")}},
      {"CKTNumericTable",
       DrawObjType::kNumericTable,
       {Line("graphid", "1") + Line("sourceid", "2"),
        Line("filterthreshold", "0x0000000000805140") + Line("lnlist", "") + Line("mainwidth", "1000"),
        Line("flags", "258"), Line("mainformat", "%.1f"), Ints("extraid", "") + Ints("extraname", "")}},
      {"CKTSpectrumTable",
       DrawObjType::kSpectrumTable,
       {Line("id", "1") + Line("channel", "1") + Line("value", "2") + Line("spectrum", "0") + Ints("extraid", "") +
            Ints("extraname", ""),
        Line("cellwidth", "400"), Line("mainformat", "%g")}},
      {"CKTLespTable",
       DrawObjType::kLespTable,
       {Line("id", "1"), Line("columnwidth0", "2500"), Line("jobdescription", "")}},
      {"CKTCompareTable",
       DrawObjType::kCompareTable,
       {Common(20, 520, 200, 600) + tabletest::Point("origin", 0, 0) + Line("measureid", "1") + Line("allother", "1") +
            "\t<itemarray>\n\t\t<itemnode>\n\t\t\t<section>1</section>\n" +
            "\t\t\t<channel>1</channel>\n\t\t\t<item>3</item>\n\t\t\t<username/>\n\t\t\t<name>Leq</name>\n" +
            "\t\t\t<id>7</id>\n\t\t\t<flags>0</flags>\n\t\t</itemnode>\n\t</itemarray>\n" + Ints("colwidth", "800") +
            Ints("othermis", "") + Line("numformat", "0") + Line("decimal", "1") + Line("rowheight", "0"),
        Line("titleheight", "500"), Line("titleuser", "Compare v1")}},
      {"CKTMaskTable",
       DrawObjType::kMaskTable,
       {Common(220, 20, 400, 100, 1), Line("sourceid", "3"),
        Ints("columnwidth", "600,400,400,400,400,400,200") + Line("rowheight", "40") + Line("maxdisplay", "5") +
            Line("tablestype", "1"),
        Line("titleuser", "Mask v4")}},
      {"CKTUNI9614Table",
       DrawObjType::kUNI9614Table,
       {Line("measureid", "2"), Line("displaymms2", "1") + Line("excludemasked", "1")}},
      {"CKTNumericTable",
       DrawObjType::kNumericTable,
       {Line("filterthreshold", "0x0000000000605040") + Line("lnlist", "1,5,10"),
        Ints("extraid", "5,4294901767") + Ints("extraname", "Lmax,Lmin")}},
      {"CKTSpectrumTable", DrawObjType::kSpectrumTable, {Ints("extraid", "9") + Ints("extraname", "Lceq")}},
      {"CKTLespTable",
       DrawObjType::kLespTable,
       {Line("columnwidth0", "2") + Line("columnwidth1", "4"), Line("columnwidth8", "18") + Line("rowheight", "0"),
        Line("jobdescription", "Press operator")}},
      {"CKTCompareTable",
       DrawObjType::kCompareTable,
       {Line("allother", "0"),
        "\t\t\t<username>Peak</username>\n\t\t\t<name>Lpk</name>\n\t\t\t<id>8</id>\n"
        "\t\t\t<flags>1</flags>\n",
        Ints("colwidth", "800,600") + Ints("othermis", "2,3"), Line("titleuser", "Compare v2")}},
  };
}

// The list holds the sample tables, in order and numbered from 1, each on that page and writing its
// own values.
void ExpectSampleTables(const CDrawObjList& list, const CKTDoc& doc, int32_t page) {
  const std::vector<Expected> expected = ExpectedTables();
  // This is an ASSERT, so a list of the wrong length stops before list[i] is indexed out of range.
  // In the first test it also requires kSampleTableCount to equal the twelve entries.
  ASSERT_EQ(list.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    CDrawObj* obj = list[i];
    EXPECT_EQ(obj->GetRuntimeClass()->name, expected[i].className);
    EXPECT_EQ(obj->GetObjectType(), expected[i].type);
    // Object ids follow the position starting from 1, so the fourth table must carry id 4.
    EXPECT_EQ(obj->m_nObjectId, static_cast<int32_t>(i + 1));
    EXPECT_EQ(obj->m_nPage, page);
    EXPECT_EQ(obj->m_pDocument, &doc);
    const std::string text = testsupport::XMLText(*obj);
    // The streamed fragment names the line that was not found, next to the index from
    // SCOPED_TRACE.
    for (const std::string& line : expected[i].lines) EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

TEST(TableDocument, EveryKindInItsOldestAndNewestVersionLoadsAndWritesItsValues) {
  RegisterModelClasses(PersistentClasses());
  testsupport::TempFolder folder;
  qxtools::ContentsForm form;
  // The page-list part of the contents is a count of kSampleTableCount, the tables themselves,
  // then two zero counts; the uint16_t argument is ignored. The tables land in m_GlobalLayer, as
  // checked below.
  form.pageLists = [](qxtools::ArchiveWriter& w, uint16_t) {
    w.Count(qxtools::kSampleTableCount);
    qxtools::WriteSampleTables(w);
    w.Count(0).Count(0);
  };
  CfbWriter cfb;
  // The file is a compound file holding a Version stream and a Contents stream built from form.
  cfb.AddStream(u"Version", qxtools::VersionRecord(8));
  cfb.AddStream(u"Contents", qxtools::ContentsArchive(form));
  cfb.Write(folder.Join("tables.qxw"));

  CKTDoc doc;
  InstallModel(doc);
  ASSERT_TRUE(doc.OnOpenDocument(folder.Join16("tables.qxw")));
  const CDrawPageLists* lists = GetDrawPageLists(doc);
  ASSERT_NE(lists, nullptr);
  // Global-layer objects carry page 0.
  ExpectSampleTables(lists->m_GlobalLayer, doc, 0);
  doc.DeleteContents();
}

TEST(TableDocument, TheSampleDocumentShowsTheTablesOnItsPage) {
  RegisterModelClasses(PersistentClasses());
  testsupport::TempFolder folder;
  qxtools::WriteSampleDocument(folder.Join("sample.qxw"));
  CKTDoc doc;
  InstallModel(doc);
  ASSERT_TRUE(doc.OnOpenDocument(folder.Join16("sample.qxw")));
  const CDrawPageLists* lists = GetDrawPageLists(doc);
  ASSERT_NE(lists, nullptr);
  // In the sample document nothing is global; the tables sit in the page lists instead.
  EXPECT_TRUE(lists->m_GlobalLayer.empty());
  ASSERT_EQ(lists->m_arrPageListA.size(), qxtools::sample::kPageCount);
  // The graphs follow the tables on the page; their waterfalls stand in page list B too.
  CDrawObjList tables;
  // The tables are the first kSampleTableCount objects of page 0's list A. Bounding by the list's
  // size keeps a short list from being read past its end and leaves ExpectSampleTables to report
  // the wrong size.
  for (size_t i = 0; i < qxtools::kSampleTableCount && i < lists->m_arrPageListA[0].size(); ++i) {
    tables.push_back(lists->m_arrPageListA[0][i]);
  }
  // Objects at page-list index 0 carry page 1, not 0.
  ExpectSampleTables(tables, doc, 1);
  EXPECT_EQ(lists->m_arrPageListB[0].size(), qxtools::kSampleListBGraphCount);
  doc.DeleteContents();
}

}  // namespace
