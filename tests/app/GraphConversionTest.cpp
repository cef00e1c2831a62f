// Graphs of the oldest and the newest form in a whole old document with weighting and reference
// curves, converted through the host program: the curve rows, and the graphs' object rows naming
// those rows, against texts written by hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "lib/CfbWriter.h"
#include "lib/GraphForms.h"
#include "lib/QxwSample.h"
#include "support/GraphTexts.h"

namespace {

using apptest::Query;
using graphtest::Element;
using graphtest::Line;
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
using Rows = std::vector<std::vector<std::string>>;

DataSourceForm Source(int32_t version, int32_t id, int32_t measId, int32_t weight) {
  DataSourceForm source;
  source.version = version;
  source.id = id;
  source.measId = measId;
  source.weight = weight;
  return source;
}

// Version 1 throughout: a caption of version 1, a main axis of the old unit index 7 holding a curve
// whose link and cursor are of version 1, an empty entry, a curve of version 2 and the first curve
// once more, and a further axis holding a curve of version 3. Every curve has id 0.
GraphForm OldestGraph() {
  GraphForm form;
  form.version = 1;
  form.name = u"Oldest";
  form.id = 1;
  form.caption.version = 1;
  form.mainAxis.version = 1;
  form.mainAxis.unitId = 7;
  form.mainAxis.dataSources = [](ArchiveWriter& w) {
    DataSourceForm first = Source(1, 0, 0, 2);
    first.link = {.version = 1, .graphId = 1, .passedOver = 9, .dataSourceId = 0};
    first.cursor.version = 1;
    first.cursor.both = 1;
    first.cursor.cursor1.version = 1;
    first.cursor.cursor2.version = 1;
    first.cursor.link1.version = 1;
    w.Count(4);
    qxtools::WriteDataSourceObject(w, first);
    const uint32_t firstIndex = w.LastObjectIndex();
    w.NullObject();
    qxtools::WriteDataSourceObject(w, Source(2, 0, 4, -1));
    w.ObjectRef(firstIndex);
  };
  form.axes = [](ArchiveWriter& w) {
    AxisForm axis;
    axis.version = 1;
    axis.dataSources = [](ArchiveWriter& writer) {
      writer.Count(1);
      qxtools::WriteDataSourceObject(writer, Source(3, 0, 0, 3));
    };
    w.Count(1);
    qxtools::WriteAxisObject(w, axis);
  };
  return form;
}

// Version 7: further axes of versions 8 and 3, the old one holding a curve that the stored array
// replaces; reference curve 2; the stored array holds a curve on weighting curve 2, an empty
// entry, a curve with the same id on the negative of that curve, and the first curve once more.
GraphForm NewestGraph() {
  GraphForm form;
  form.version = 7;
  form.name = u"Newest";
  form.id = 2;
  form.mainAxis.id = 1;
  form.mainAxis.unitId = 18;
  form.axes = [](ArchiveWriter& w) {
    AxisForm current;
    current.id = 2;
    AxisForm old;
    old.version = 3;
    old.id = 3;
    old.dataSources = [](ArchiveWriter& writer) {
      writer.Count(1);
      qxtools::WriteDataSourceObject(writer, Source(9, 7, 0, 1));
    };
    w.Count(2);
    qxtools::WriteAxisObject(w, current);
    qxtools::WriteAxisObject(w, old);
  };
  form.refCurveIndex = 2;
  form.dataSources = [](ArchiveWriter& w) {
    w.Count(4);
    qxtools::WriteDataSourceObject(w, Source(13, 1, 0, 2));
    const uint32_t firstIndex = w.LastObjectIndex();
    w.NullObject();
    qxtools::WriteDataSourceObject(w, Source(13, 1, 0, -2));
    w.ObjectRef(firstIndex);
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

qxtools::WeightCurveForm WeightingCurve(const std::u16string& name, float y) {
  qxtools::WeightCurveForm form;
  form.name = name;
  form.abbrev = u"dB(" + name + u")";
  form.flag = 1;
  form.points = {{1000.0f, y}};
  return form;
}

qxtools::RefCurveForm ReferenceCurves(const std::u16string& name) {
  qxtools::RefCurveForm form;
  form.name = name;
  form.x = {30.0f};
  form.curves = {{u"L", 0.0f, {50.0f}, {0}, {}}};
  return form;
}

void WriteGraphDocument(const std::string& path) {
  qxtools::ContentsForm contents;
  contents.pageCount = 1;
  contents.pageLists = [](ArchiveWriter& w, uint16_t) { WritePageLists(w); };
  CfbWriter cfb;
  cfb.AddStream(u"Version", qxtools::VersionRecord(8));
  cfb.AddStream(u"Contents", qxtools::ContentsArchive(contents));
  cfb.AddStream(u"Weight/TABLE000", qxtools::StringArray({u"W1", u"W2"}));
  cfb.AddStream(u"Weight/W1", qxtools::WeightCurveStream(WeightingCurve(u"A", 0.0f)));
  cfb.AddStream(u"Weight/W2", qxtools::WeightCurveStream(WeightingCurve(u"C", -3.0f)));
  cfb.AddStream(u"RefCurve/TABLE000", qxtools::StringArray({u"R1", u"R2"}));
  cfb.AddStream(u"RefCurve/R1", qxtools::RefCurveStream(ReferenceCurves(u"Day")));
  cfb.AddStream(u"RefCurve/R2", qxtools::RefCurveStream(ReferenceCurves(u"Night")));
  cfb.Write(path);
}

std::string WeightRow(const std::string& name, const std::string& y) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<qxwxml>\n\t<name>" + name + "</name>\n\t<abbrev>dB(" + name +
         ")</abbrev>\n\t<flag>1</flag>\n\t<points>\n\t\t<p>\n\t\t\t<x>0x00007A44</x>\n\t\t\t<y>" + y +
         "</y>\n\t\t</p>\n\t</points>\n</qxwxml>\n\n";
}

// Axes of version 1 or 2 take their time flag from the regional settings; the converter runs with
// none set, so the pictures "dd/MM/yyyy" (y, M, d: 2 + 4 + 8) and "HH:mm:ss" (1 + 2 + 4) count.
const std::string kDefaultOldTimeFlag = std::to_string(7 * 65536 + 14 * 256);

std::string OldAxis(int depth, const std::string& key, graphtest::Replaced more) {
  more["timeflag"] = kDefaultOldTimeFlag;
  return StoredAxisElement(depth, key, 1, more);
}

// The first curve of the oldest graph: its version-1 link and curve cursor count data sources from
// 0, so their data-source ids gain 1; the cursor's "both" is cleared.
std::string OldestFirstCurve() {
  const std::string zero = "0x0000000000000000";
  const std::string cursor =
      Element(3, "cursor",
              Line(4, "both", "0") + Line(4, "scroll", "0") +
                  graphtest::CursorLines(4, "cursor1", zero, "NoName", 2, "0,0,0") +
                  graphtest::CursorLines(4, "cursor2", zero, "NoName", 2, "0,0,0") +
                  graphtest::LinkLines(4, "curslink1", "0", "1") + graphtest::LinkLines(4, "curslink2"));
  return StoredDataSourceElement(2, 1,
                                 {{"measid", "1"},
                                  {"weight", "2"},
                                  {"refaxisid", "1"},
                                  {"link", graphtest::LinkLines(3, "link", "1", "1")},
                                  {"cursor", cursor}});
}

std::string OldestRow() {
  // A caption of version 1: layout 1, the constructor's flags with the graph's bit 31.
  const std::string legend =
      Element(1, "legend",
              Line(2, "didamode", "0") + Line(2, "offsetx", "0") + Line(2, "offsety", "0") + Line(2, "width", "2000") +
                  Line(2, "height", "600") + Line(2, "layout", "1") + Line(2, "flags", "2147483679") +
                  Line(2, "separator", " - _TRSP#@") + graphtest::FontLines(2, "font", 100, 0) +
                  StoredPenLines(2, "pen") + Line(2, "color", "0,0,0") + StoredFillLines(2, "fill") +
                  Line(2, "foreground", "0,0,0") + Line(2, "background", "255,255,255"));
  return graphtest::Document(
      graphtest::CommonLines(1) +
      graphtest::GraphLines(
          1, Merged(StoredGraphParts(),
                    {{"mainaxis", OldAxis(1, "mainaxis", {{"id", "1"}, {"unitid", "22"}})},
                     {"axisarray", Element(1, "axisarray", OldAxis(2, "axisnode", {{"id", "2"}}))},
                     {"legend", legend},
                     {"name", "Oldest"},
                     {"id", "1"},
                     {"markerheight", "100"},
                     {"datasourcearray",
                      Element(1, "datasourcearray",
                              OldestFirstCurve() +
                                  StoredDataSourceElement(
                                      2, 2, {{"id", "1"}, {"measid", "5"}, {"weight", "-1"}, {"refaxisid", "1"}}) +
                                  StoredDataSourceElement(2, 3, {{"id", "2"}, {"weight", "3"}, {"refaxisid", "2"}}))}})));
}

std::string NewestRow() {
  return graphtest::Document(
      graphtest::CommonLines(1) +
      graphtest::GraphLines(
          1, Merged(StoredGraphParts(),
                    {{"mainaxis", StoredAxisElement(1, "mainaxis", 8, {{"id", "1"}, {"unitid", "18"}})},
                     {"axisarray", Element(1, "axisarray",
                                           StoredAxisElement(2, "axisnode", 8, {{"id", "2"}}) +
                                               StoredAxisElement(2, "axisnode", 3, {{"id", "3"}}))},
                     {"highlightpen", StoredPenLines(1, "highlightpen")},
                     {"name", "Newest"},
                     {"id", "2"},
                     {"refcurveid", "2"},
                     {"refpen", StoredPenLines(1, "refpen")},
                     {"markerheight", "50"},
                     {"markerborder", StoredPenLines(1, "markerborder")},
                     {"markerseparator", StoredPenLines(1, "markerseparator")},
                     {"markerfill", StoredFillLines(1, "markerfill")},
                     {"datasourcearray",
                      Element(1, "datasourcearray",
                              StoredDataSourceElement(2, 13, {{"id", "1"}, {"weight", "2"}}) +
                                  StoredDataSourceElement(2, 13, {{"id", "2"}, {"weight", "-2"}}))}})));
}

TEST(GraphConversion, HostConvertsOldestAndNewestGraphsWithTheirCurves) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/Graphs.qxw";
  const std::string destination = folder + "/Graphs.qx3";
  WriteGraphDocument(source);

  const auto result = apptest::RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(result.exitCode, 0);
  // Two curves of each kind, the three exposure databases and three objects: the repeated entry
  // of list A is dropped when the list is read.
  EXPECT_EQ(apptest::WithoutHostLines(result.out), "progress start 10\nprogress end\n");

  // Rows in curve order: weighting curve 2 is row 2, reference curve 2 row 2.
  EXPECT_EQ(Query(destination, "SELECT QX_ID, QX_Data FROM QX_Weight ORDER BY QX_ID"),
            (Rows{{"1", WeightRow("A", "0x00000000")}, {"2", WeightRow("C", "0x000040C0")}}));
  const Rows refCurves = Query(destination, "SELECT QX_ID, QX_Data FROM QX_RefCurve ORDER BY QX_ID");
  ASSERT_EQ(refCurves.size(), 2u);
  EXPECT_EQ(refCurves[0][0], "1");
  EXPECT_NE(refCurves[0][1].find("\t<name>Day</name>\n"), std::string::npos);
  EXPECT_EQ(refCurves[1][0], "2");
  EXPECT_NE(refCurves[1][1].find("\t<name>Night</name>\n"), std::string::npos);

  // The oldest graph from the global layer (page row 1) and again from list B of page 1 (page
  // row 3, after the turned page 0); the newest graph once.
  const std::string oldest = OldestRow();
  const std::string newest = NewestRow();
  EXPECT_EQ(Query(destination, "SELECT QX_ID, QX_PageID, QX_Type, QX_Data FROM QX_DrawObj ORDER BY QX_ID"),
            (Rows{{"1", "1", "9", oldest}, {"2", "3", "9", newest}, {"3", "3", "9", oldest}}));
}

}  // namespace
