// A whole old document with pages of drawing objects converted through the host program: page
// rows, object rows with their pages and types, group numbers, the value-text rule, the keywords
// of the catalogue entry and the progress.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "lib/DrawingForms.h"
#include "lib/QxwSample.h"

namespace {

using apptest::Query;
using qxtools::ArchiveWriter;
using Rows = std::vector<std::vector<std::string>>;

// Unlike the page test's helper, this Items always writes both the open and the close tag. Empty
// lists are therefore spelled out by hand in the expected rows.
std::string Items(const std::string& key, std::initializer_list<int> ids) {
  std::string items = "\t<" + key + ">\n";
  for (int id : ids) items += "\t\t<int>" + std::to_string(id) + "</int>\n";
  return items + "\t</" + key + ">\n";
}

// The view rectangle here is expected as all zeros, not the page test's 2,4,6,8.
std::string PageXml(int orientation, int globalLayer, const std::string& lists) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<qxwxml>\n\t<orientation>" + std::to_string(orientation) +
         "</orientation>\n\t<globallayer>" + std::to_string(globalLayer) +
         "</globallayer>\n\t<lastviewrect>\n\t\t<left>0</left>\n\t\t<top>0</top>\n\t\t<right>0</right>\n"
         "\t\t<bottom>0</bottom>\n\t</lastviewrect>\n" +
         lists + "</qxwxml>\n\n";
}

// A compound file with a Version record and a Contents archive holding the sample page lists is
// written, then converted by running the host program on it.
TEST(PageDocument, HostConvertsPagesOfDrawingObjects) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/Pages of drawings.qxw";
  const std::string destination = folder + "/Pages of drawings.qx3";
  qxtools::ContentsForm contents;
  contents.pageCount = qxtools::kSamplePageCount;
  contents.pageLists = [](ArchiveWriter& w, uint16_t) { qxtools::WriteSamplePageLists(w); };
  CfbWriter cfb;
  cfb.AddStream(u"Version", qxtools::VersionRecord(8));
  cfb.AddStream(u"Contents", qxtools::ContentsArchive(contents));
  cfb.Write(source);

  const auto result = apptest::RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(result.exitCode, 0);
  // Every top-level object counts, and the three exposure databases; skipped objects report no
  // step.
  EXPECT_EQ(apptest::WithoutHostLines(result.out), "progress start 17\nprogress end\n");

  const std::string noGroups = "\t<groupcount>0</groupcount>\n\t<groupid/>\n";
  // Four page rows: page 0 gives two, pages 1 and 2 one each. Groups are numbered 1, 2 and 3 in
  // page order, and each groupN list holds its members' object rows.
  EXPECT_EQ(Query(destination, "SELECT QX_ID, QX_PageNumber, QX_Data FROM QX_Page ORDER BY QX_ID"),
            (Rows{{"1", "0",
                   PageXml(0, 1,
                           Items("objid", {1, 4}) + "\t<groupcount>1</groupcount>\n" + Items("groupid", {1}) +
                               Items("group0", {2, 3}))},
                  {"2", "0", PageXml(1, 1, "\t<objid/>\n" + noGroups)},
                  {"3", "1",
                   PageXml(0, 0,
                           Items("objid", {5, 6, 9, 10, 11, 12, 13, 14}) + "\t<groupcount>1</groupcount>\n" +
                               Items("groupid", {2}) + Items("group0", {7, 8}))},
                  {"4", "2",
                   PageXml(0, 0,
                           Items("objid", {16}) + "\t<groupcount>1</groupcount>\n" + Items("groupid", {3}) +
                               Items("group0", {15}))}}));
  // Object rows take ids in page order; within a page, group members come before the rest of the
  // top-level objects in the objid list.
  EXPECT_EQ(Query(destination, "SELECT QX_ID, QX_PageID, QX_Type FROM QX_DrawObj ORDER BY QX_ID"),
            (Rows{{"1", "1", "4"},
                  {"2", "1", "1"},
                  {"3", "1", "2"},
                  {"4", "1", "8"},
                  {"5", "3", "11"},
                  {"6", "3", "11"},
                  {"7", "3", "5"},
                  {"8", "3", "3"},
                  {"9", "3", "8"},
                  {"10", "3", "16"},
                  {"11", "3", "10"},
                  {"12", "3", "3"},
                  {"13", "3", "8"},
                  {"14", "3", "1"},
                  {"15", "4", "4"},
                  {"16", "4", "8"}}));
  // has is true only when exactly one row has that id and its data contains the text.
  const auto has = [&](int id, const std::string& text) {
    const Rows rows = Query(destination, "SELECT QX_Data FROM QX_DrawObj WHERE QX_ID=" + std::to_string(id));
    return rows.size() == 1 && rows[0][0].find(text) != std::string::npos;
  };
  EXPECT_TRUE(has(4, "\t<group>1</group>\n"));
  EXPECT_TRUE(has(9, "\t<group>2</group>\n"));
  EXPECT_TRUE(has(16, "\t<group>3</group>\n"));
  // A group of page list B keeps its number.
  EXPECT_TRUE(has(13, "\t<group>0</group>\n"));
  EXPECT_TRUE(has(5, "\t<calcvalue>1</calcvalue>\n"));
  EXPECT_TRUE(has(6, "\t<calcvalue>0</calcvalue>\n"));
  // The legacy picture became a picture of image id 6.
  EXPECT_TRUE(has(12, "\t<id>6</id>\n"));

  EXPECT_EQ(Query(sandbox.CataloguePath(), "SELECT QX_Data FROM QXD_Archive"), (Rows{{[] {
              std::string bytes;
              for (char c : std::string("Pages drawings Measurement report Octave bands")) bytes += {c, '\0'};
              return bytes;
            }()}}));
}

}  // namespace
