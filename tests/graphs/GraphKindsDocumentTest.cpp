// Graphs of every kind in a whole old document, in their oldest and newest versions, in the
// global layer, on page list A, in a group and (the waterfalls) on page list B: the document
// loads in step and the page step writes their rows, the waterfalls only from page list B.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GraphsTestSupport.h"
#include "app/ConversionSteps.h"
#include "app/ModelSetup.h"
#include "database/CQXDBDocument.h"
#include "document/CKTDoc.h"
#include "drawing/CDrawPageLists.h"
#include "lib/CfbWriter.h"
#include "lib/GraphKindForms.h"
#include "lib/QxwSample.h"
#include "support/SqlQuery.h"
#include "support/TestEnvironment.h"

namespace {

using qxtools::ArchiveWriter;
using Rows = std::vector<std::vector<std::string>>;

void WriteGraphDocument(const std::string& path) {
  qxtools::ContentsForm contents;
  contents.pageCount = 1;
  contents.pageLists = [](ArchiveWriter& w, uint16_t) {
    w.Count(qxtools::kSampleGlobalGraphCount);
    qxtools::WriteSampleGlobalGraphs(w);
    w.Count(qxtools::kSamplePageGraphCount);
    const std::vector<uint32_t> waterfalls = qxtools::WriteSamplePageGraphs(w);
    w.Count(qxtools::kSampleListBGraphCount);
    qxtools::WriteSampleListBGraphs(w, waterfalls);
  };
  CfbWriter cfb;
  cfb.AddStream(u"Version", qxtools::VersionRecord(8));
  cfb.AddStream(u"Contents", qxtools::ContentsArchive(contents));
  cfb.Write(path);
}

TEST(GraphKindsDocument, EveryKindConvertsFromThePagesAndWaterfallsOnlyFromListB) {
  RegisterModelClasses(PersistentClasses());
  testsupport::TempFolder folder;
  WriteGraphDocument(folder.Join("graphs.qxw"));
  CKTDoc doc;
  InstallModel(doc);
  ASSERT_TRUE(doc.OnOpenDocument(folder.Join16("graphs.qxw")));
  const CDrawPageLists* lists = GetDrawPageLists(doc);
  ASSERT_NE(lists, nullptr);
  ASSERT_EQ(lists->m_GlobalLayer.size(), 3u);
  ASSERT_EQ(lists->m_arrPageListA.at(0).size(), 5u);
  ASSERT_EQ(lists->m_arrPageListB.at(0).size(), 2u);
  EXPECT_EQ(CountConvertSteps(doc), 3 + 10);

  CQXDBDocument db;
  db.SetJournalling(false);
  ASSERT_EQ(db.OpenOrCreate(folder.Join16("graphs.qx3")), 0);
  KeywordList keywords;
  ConvertPages(doc, db, keywords);
  db.Pool().Close();
  EXPECT_TRUE(keywords.empty());

  const std::string path = folder.Join("graphs.qx3");
  // Global layer: Campbell 1, contour map 1, sonogram 1. Page 1, list A: polar 1, sound
  // intensity 0, OpenGL 1, (waterfall 1), then the group's members Campbell 4, contour map 9,
  // sonogram 4, polar 2, sound intensity 1, OpenGL 6, (waterfall 3), and the group. List B:
  // waterfalls 1 and 3.
  EXPECT_EQ(testsupport::Query(path, "SELECT QX_ID, QX_PageID, QX_Type FROM QX_DrawObj ORDER BY QX_ID"),
            (Rows{{"1", "1", "18"},
                  {"2", "1", "19"},
                  {"3", "1", "17"},
                  {"4", "3", "20"},
                  {"5", "3", "21"},
                  {"6", "3", "22"},
                  {"7", "3", "18"},
                  {"8", "3", "19"},
                  {"9", "3", "17"},
                  {"10", "3", "20"},
                  {"11", "3", "21"},
                  {"12", "3", "22"},
                  {"13", "3", "8"},
                  {"14", "3", "23"},
                  {"15", "3", "23"}}));
  const Rows page = testsupport::Query(path, "SELECT QX_Data FROM QX_Page WHERE QX_ID=3");
  ASSERT_EQ(page.size(), 1u);
  EXPECT_NE(
      page[0][0].find("\t<objid>\n\t\t<int>4</int>\n\t\t<int>5</int>\n\t\t<int>6</int>\n\t\t<int>13</int>\n"
                      "\t\t<int>14</int>\n\t\t<int>15</int>\n\t</objid>\n\t<groupcount>1</groupcount>\n"
                      "\t<groupid>\n\t\t<int>1</int>\n\t</groupid>\n\t<group0>\n\t\t<int>7</int>\n\t\t<int>8</int>\n"
                      "\t\t<int>9</int>\n\t\t<int>10</int>\n\t\t<int>11</int>\n\t\t<int>12</int>\n\t</group0>\n"),
      std::string::npos);

  const auto row = [&path](int id) {
    const Rows rows = testsupport::Query(path, "SELECT QX_Data FROM QX_DrawObj WHERE QX_ID=" + std::to_string(id));
    return rows.size() == 1 ? rows[0][0] : std::string();
  };
  const auto has = [&row](int id, const std::string& text) {
    const std::string data = row(id);
    const bool found = data.find(text) != std::string::npos;
    EXPECT_TRUE(found) << "row " << id << " lacks " << text;
    return found;
  };
  // Campbell 1: the tenth of twelve stored lines is read, the archive stays in step.
  has(1, "\t<name>Campbell 1</name>\n");
  has(1, "\t<enable9>1</enable9>\n");
  // Contour map 1: label distances from the width (1000), doubled; symbol size doubled; its data
  // source of data-source version 7 covers right to left and takes the map's grid settings; the
  // first axis's old unit index 3 is unit 9.
  has(2, "\t<symsize>200</symsize>\n\t<symindex>8</symindex>\n");
  has(2, "\t<label2labeldist>200</label2labeldist>\n\t<label2edgedist>100</label2edgedist>\n");
  has(2, "\t\t\t<gridmode>2</gridmode>\n");
  has(2, "\t\t\t<left>0x000000000000F03F</left>\n\t\t\t<right>0x0000000000000000</right>\n");
  has(2, "\t\t\t<unitid>9</unitid>\n");
  // Sonogram 1: the scale placed by the new colour axis.
  has(3,
      "\t\t<scalelength>40</scalelength>\n\t\t<scaleposition>2</scaleposition>\n"
      "\t\t<scalethickness>250</scalethickness>\n\t\t<scaleoffset>0</scaleoffset>\n");
  has(3, "\t\t\t<unitid>9</unitid>\n");
  // Polar 1: 90.0 as a float, widened.
  has(4, "\t<zerodirection>0xFFFFFFFFFF7F5640</zerodirection>\n");
  // Sound intensity 0: flags 2 and no stored element area.
  has(5, "\t<bipolar>0</bipolar>\n\t<vstime>1</vstime>\n\t<elementarea>0x000000000000F03F</elementarea>\n");
  // OpenGL 1: flags 5 with base 2 and wall 7; the data source's threshold is its bottom; the
  // third axis's old unit index 3 is unit 9.
  has(6, "\t<basemode>3</basemode>\n\t<wallmode>8</wallmode>\n");
  has(6,
      "\t\t\t<bottom>0x000000000000D03F</bottom>\n\t\t\t<cmapflags>3</cmapflags>\n"
      "\t\t\t<threshold>0x000000000000D03F</threshold>\n");
  has(6, "\t<zaxis>\n\t\t<id>0</id>\n\t\t<unitname/>\n\t\t<unitid>9</unitid>\n");
  // Campbell 4: the engineering-unit threshold and scale of their own members.
  has(7,
      "\t<thresholdeulin>0x0000000000000000</thresholdeulin>\n\t<scaleeulin>0x0000000000001840</scaleeulin>\n"
      "\t<thresholdeulog>0x0000000000001440</thresholdeulog>\n\t<scaleeulog>0x000000000000F03F</scaleeulog>\n");
  // Contour map 9: the picture of background mode 2, three scale items, the clip outline.
  has(8, "\t<backgroundmode>2</backgroundmode>\n\t<imageid>6</imageid>\n");
  has(8, "\t\t<scalesize>3</scalesize>\n");
  has(8, "\t<count>\n\t\t<n>3</n>\n\t</count>\n");
  // Sonogram 4: five items, the scale's place as stored (its defaults).
  has(9,
      "\t\t<scalelength>100</scalelength>\n\t\t<scaleposition>2</scaleposition>\n"
      "\t\t<scalethickness>200</scalethickness>\n\t\t<scaleoffset>200</scaleoffset>\n\t\t<scalesize>5</scalesize>\n");
  has(10, "\t<zerodirection>0x9A9999999999B93F</zerodirection>\n");
  has(11, "\t<elementarea>0x000000000000E03F</elementarea>\n");
  // OpenGL 6: the texture picture has no key.
  has(12, "\t<thdflags>5242880</thdflags>\n");
  EXPECT_EQ(row(12).find("<texture"), std::string::npos);
  // Waterfall 1 from list B: its data source of data-source version 7 covers right to left with
  // threshold 0 and map flags 3; the waterfall axis's old unit index 7 is unit 22.
  has(14, "\t<name>Waterfall 1</name>\n");
  has(14,
      "\t\t\t<left>0x000000000000F03F</left>\n\t\t\t<right>0x0000000000000000</right>\n"
      "\t\t\t<top>0x000000000000F03F</top>\n\t\t\t<bottom>0x0000000000000000</bottom>\n"
      "\t\t\t<cmapflags>3</cmapflags>\n\t\t\t<threshold>0x0000000000000000</threshold>\n");
  has(14, "\t<thdaxis>\n\t\t<id>0</id>\n\t\t<unitname/>\n\t\t<unitid>22</unitid>\n");
  // Waterfall 3: four items in doubles, a stored threshold.
  has(15, "\t<name>Waterfall 3</name>\n");
  has(15, "\t\t<scalesize>4</scalesize>\n");
  has(15, "\t\t\t<threshold>0x000000000000E03F</threshold>\n");
}

}  // namespace
