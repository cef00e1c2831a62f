// Graphs of the oldest and the newest form in a whole old document with weighting and reference
// curves, converted through the host program: the curve rows, and the graphs' object rows naming
// those rows, against texts written by hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "lib/CfbWriter.h"
#include "lib/GraphDocumentForms.h"
#include "support/GraphTexts.h"
#include "support/XMLTexts.h"

namespace {

using apptest::Query;
using Rows = std::vector<std::vector<std::string>>;

// The row ids of a curve table with the name that each row's curve carries.
Rows CurveNames(const std::string& database, const std::string& table) {
  Rows rows = Query(database, "SELECT QX_ID, QX_Data FROM " + table + " ORDER BY QX_ID");
  for (auto& row : rows) {
    const size_t start = row[1].find("\t<name>");
    const size_t end = row[1].find("</name>");
    row[1] = start < end && end != std::string::npos ? row[1].substr(start + 7, end - start - 7) : "<no name>";
  }
  return rows;
}

TEST(GraphConversion, HostConvertsOldestAndNewestGraphsWithTheirCurves) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/Graphs.qxw";
  const std::string destination = folder + "/Graphs.qx3";
  CfbWriter cfb;
  qxtools::AddGraphDocument(cfb);
  cfb.Write(source);

  const auto result = apptest::RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(result.exitCode, 0);
  // Two curves of each kind, the three exposure databases and four objects: the repeated entry of
  // list A is dropped when the list is read, the group counts once.
  EXPECT_EQ(apptest::WithoutHostLines(result.out), "progress start 11\nprogress end\n");

  // Rows in curve order: weighting curve 2 ("C") is row 2, reference curve 2 ("Night") row 2.
  EXPECT_EQ(CurveNames(destination, "QX_Weight"), (Rows{{"1", "A"}, {"2", "C"}}));
  EXPECT_EQ(CurveNames(destination, "QX_RefCurve"), (Rows{{"1", "Day"}, {"2", "Night"}}));

  // The graphs name those rows. The converter runs without regional settings, so old axes take
  // their time flag from the pictures "dd/MM/yyyy" (y, M, d: 2 + 4 + 8) and "HH:mm:ss" (h, m, s:
  // 1 + 2 + 4).
  graphtest::GraphDocumentIds ids;
  ids.weight1 = 1;
  ids.weight2 = 2;
  ids.refCurve1 = 1;
  ids.refCurve2 = 2;
  ids.oldTimeFlag = 7 * 65536 + 14 * 256;
  const std::string oldest = graphtest::OldestDocumentGraphRow(ids);
  const std::string newest = graphtest::NewestDocumentGraphRow(ids);
  const std::string middle = graphtest::MiddleDocumentGraphRow(ids);
  const std::string group = testsupport::DocumentText(graphtest::CommonLines(1) + graphtest::Line(1, "group", "1"));
  // The oldest graph from the global layer (page row 1) and again from list B of page 1 (page row
  // 3, after the turned page 0); the newest graph once; the graph that its group holds twice is
  // written twice, before the group.
  EXPECT_EQ(Query(destination, "SELECT QX_ID, QX_PageID, QX_Type, QX_Data FROM QX_DrawObj ORDER BY QX_ID"),
            (Rows{{"1", "1", "9", oldest},
                  {"2", "3", "9", newest},
                  {"3", "3", "9", middle},
                  {"4", "3", "9", middle},
                  {"5", "3", "8", group},
                  {"6", "3", "9", oldest}}));
  // Every curve and the curve indexes end with their streams: the one line (lines end with CR LF)
  // is for the curve that the stored array replaces.
  const std::string log = apptest::ReadFile(sandbox.LogPath());
  std::vector<std::string> notConverted;
  for (size_t at = log.find("Not converted: "); at != std::string::npos; at = log.find("Not converted: ", at + 1))
    notConverted.push_back(log.substr(at, log.find('\r', at) - at));
  EXPECT_EQ(notConverted,
            std::vector<std::string>{"Not converted: 1 data source held by the axes of graph 2 \"Newest\": "
                                     "the graph's own data array replaces them"});
}

}  // namespace
