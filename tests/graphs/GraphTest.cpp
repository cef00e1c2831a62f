// Graphs: the old forms of every version with the current-graph protocol, the old-unit map and the
// repairs after the read, the remapping of weighting and reference curves, and the XML.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "GraphsTestSupport.h"
#include "classlib/ByteSource.h"
#include "classlib/CException.h"
#include "document/CKTDoc.h"
#include "drawing/CDrawObj.h"
#include "drawing/DrawObjTypes.h"
#include "graphs/CKTGraph.h"
#include "lib/GraphForms.h"
#include "support/XMLTexts.h"

namespace {

using graphtest::Element;
using graphtest::Line;
using qxtools::ArchiveWriter;
using qxtools::AxisForm;
using qxtools::DataSourceForm;
using qxtools::GraphForm;

// Writes the form as a class-tagged graph object and reads it back into the store through
// testsupport::Load. Tests pass a document when the graph must record it, or when curves left out
// are to be noted in it.
CKTGraph* LoadGraph(const GraphForm& form, CObjectStore& store, CKTDoc* doc = nullptr) {
  ArchiveWriter w;
  qxtools::WriteGraphObject(w, form);
  return testsupport::Load<CKTGraph>(store, w, doc);
}

// Writes the graph's XML with the draw-object serializer and no document; the round-trip tests
// compare this text with what the read graph writes again.
std::string GraphXml(CKTGraph& graph) { return ObjectToXMLText(nullptr, graph, SerializeDrawObjXML); }

// Writes a data array of data sources with these ids, in this order.
qxtools::ObjectArrayWriter DataSources(std::vector<int32_t> ids, int32_t version = 13) {
  // The lambda captures the ids and version by value, so the writer it returns stays usable after
  // this call returns. It writes the count first, then one data source object per id, the array
  // form that both the graph and the old axes read.
  return [ids, version](ArchiveWriter& w) {
    w.Count(ids.size());
    for (int32_t id : ids) {
      DataSourceForm source;
      source.version = version;
      source.id = id;
      qxtools::WriteDataSourceObject(w, source);
    }
  };
}

// Collects the ids in array order, so one vector comparison checks both renumbering and the order
// of the curves.
std::vector<int32_t> Ids(const CKTGraph& graph) {
  std::vector<int32_t> ids;
  for (const CKTDataSource* source : graph.m_dataArray) ids.push_back(source->m_nId);
  return ids;
}

TEST(Graph, NewGraphDefaultsAndXml) {
  CKTGraph graph;
  EXPECT_EQ(graph.GetObjectType(), DrawObjType::kGraph);
  // Version 7 is the form NewestForm stores; versions 0 and 8 fail with badIndex in
  // VersionSchemaAndShortStreamFailures.
  EXPECT_EQ(graph.m_nVersion, 7);
  EXPECT_TRUE(graph.IsGraph());
  EXPECT_EQ(graph.GetSpecialKind(), 0);
  EXPECT_EQ(graph.GetColorScale(), nullptr);
  EXPECT_EQ(graph.m_mainAxis.m_pOwner, &graph);
  EXPECT_EQ(graph.m_caption.m_pOwner, &graph);
  EXPECT_EQ(graph.m_caption.m_dwFlags, 0x8000001Fu);
  const std::string text = GraphXml(graph);
  EXPECT_EQ(text, testsupport::DocumentText(graphtest::CommonLines(1) + graphtest::GraphLines(1)));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
}

TEST(Graph, FactoryMakesGraphsOfType9) {
  testsupport::ModelClasses();
  CObjectStore store;
  EXPECT_NE(DynamicDowncast<CKTGraph>(CreateObjectByType(store, DrawObjType::kGraph)), nullptr);
  const CRuntimeClass* cls = testsupport::ModelClasses().Find("CKTGraph");
  ASSERT_NE(cls, nullptr);
  // The registered schema is 0; a stream tagged with schema 1 fails with badSchema in
  // VersionSchemaAndShortStreamFailures.
  EXPECT_EQ(cls->schema, 0u);
}

TEST(Graph, XmlRoundTripOfAxesAndDataSourcesInADocument) {
  CKTDoc doc;
  CObjectStore& store = doc.GetObjectStore();
  CKTGraph graph;
  graph.m_strName = u"Spectrum";
  graph.m_nId = 3;
  graph.m_axisArray.push_back(store.Make<CKTColAxis>(&graph));
  graph.m_axisArray.push_back(store.Make<CKTAxis>(&graph));
  graph.m_axisArray.back()->m_nId = 2;
  graph.m_dataArray.push_back(store.Make<CKTDataSource>());
  graph.m_dataArray.push_back(store.Make<CKTDataSource>());
  graph.m_dataArray.back()->m_nId = 1;
  // A negative weight, which must read back unchanged as -2 below.
  graph.m_dataArray.back()->m_nWeight = -2;
  const std::string text = GraphXml(graph);
  EXPECT_TRUE(testsupport::IsWellFormed(text));

  // The graph to read into is made by the factory in the document's store, and the document is
  // handed to the reader; the next test shows the read throws without one once the XML holds a
  // data source.
  auto* read = DynamicDowncast<CKTGraph>(CreateObjectByType(store, DrawObjType::kGraph));
  ASSERT_NE(read, nullptr);
  testsupport::ReadXML(
      text, [read](CKTAXMLArchive& ar) { read->SerializeXML(ar); }, &doc);
  EXPECT_EQ(read->m_pDocument, &doc);
  ASSERT_EQ(read->m_axisArray.size(), 2u);
  // Axes come back as plain axes of the graph, whatever class they had.
  EXPECT_EQ(read->m_axisArray[0]->GetRuntimeClass(), RuntimeClassOf<CKTAxis>());
  EXPECT_EQ(read->m_axisArray[0]->m_pOwner, read);
  EXPECT_EQ(read->m_axisArray[0]->m_nOffset, 100);
  ASSERT_EQ(read->m_dataArray.size(), 2u);
  EXPECT_EQ(read->m_dataArray[1]->m_pGraph, read);
  EXPECT_EQ(read->m_dataArray[1]->m_nWeight, -2);
  // The XML read leaves the data source id counter at 0, unlike the archive read, where version 7
  // with one data source of id 4 ends with counter 4.
  EXPECT_EQ(read->m_nDataSourceIdCounter, 0);
  // Writing the read graph again gives the same text, so every field written is also read back.
  EXPECT_EQ(GraphXml(*read), text);
}

TEST(Graph, XmlLoadOfAxesOrDataSourcesNeedsADocument) {
  CKTDoc doc;
  CKTGraph graph;
  graph.m_dataArray.push_back(doc.GetObjectStore().Make<CKTDataSource>());
  const std::string text = GraphXml(graph);
  CKTGraph read;
  // Even a single data source with default values makes the read throw std::logic_error when no
  // document is given.
  EXPECT_THROW(testsupport::ReadXML(text, [&read](CKTAXMLArchive& ar) { read.SerializeXML(ar); }), std::logic_error);
}

// Builds an axis form with this version and id, every other field at the form's defaults.
AxisForm OldAxis(int32_t version, int32_t id = 0) {
  AxisForm axis;
  axis.version = version;
  axis.id = id;
  return axis;
}

// The newest form with a value of its own in every field.
GraphForm NewestForm() {
  GraphForm form;
  form.version = 7;
  // Sizes come back doubled in the XML: left 10 becomes 20, offsetY -6 becomes -12, borderPen
  // width 2 becomes 4 and the caption width 500 becomes 1000. Font point sizes are kept as stored.
  form.left = 10;
  form.top = 20;
  form.right = 30;
  form.bottom = 40;
  form.locked = 1;
  form.borderPen.width = 2;
  // Colours are COLORREF values with red in the low byte, so 0x0000FF writes bordercolor "255,0,0"
  // and 0x010203 below writes "3,2,1".
  form.borderPen.color = 0x0000FF;
  form.fill.foreColor = 0x00FF00;
  form.mainAxis = OldAxis(8, 1);
  form.mainAxis.unitId = 3;  // kept: version 7 stores unit ids of the current form
  form.axes = [](ArchiveWriter& w) {
    w.Count(2);
    qxtools::WriteAxisObject(w, OldAxis(8, 2), "CKTColAxis");
    w.NullObject();
  };
  form.caption.width = 500;
  form.cursWndFont.pointSize = 80;
  form.cursWndBorder.width = 3;
  form.cursWndFill.backColor = 0x808080;
  form.markerFont.pointSize = 70;
  form.markerBorder.width = 4;
  form.markerSeparator.width = 5;
  form.markerFill.foreColor = 0x010203;
  form.name = u"Level";
  form.id = 12;
  form.graphFlags = 0xFFFE;  // only bits 0 and 1 count
  form.boundLeft = 1;
  form.boundTop = 2;
  form.boundRight = 3;
  form.boundBottom = 4;
  form.cursWndMode = 2;
  form.offsetX = 5;
  form.offsetY = -6;
  form.displayOther = 1;
  form.interpolateOther = 1;
  form.markerMode = 2;
  form.markerShow = 1;
  form.markerHeight = 30;
  form.doNotPrintLine = 1;
  // Version 7 keeps this index, while the written refcurveid stays 0 because no remap has run.
  form.refCurveIndex = 2;
  form.refLabel = 1;
  form.refOffsetX = 7;
  form.refOffsetY = 8;
  // refFlags 2 sets only refcurve2 in the XML; refcurve1 and refcurve3 are written as 0.
  form.refFlags = 2;
  form.refFont.pointSize = 60;
  form.refPen.color = 0xFF0000;
  form.highlight = 1;
  form.highlightPen.width = 6;
  form.dataSources = DataSources({4});
  return form;
}

TEST(Graph, Version7ReadsEveryFieldAndWritesItsXml) {
  CKTDoc doc;
  CKTGraph* graph = LoadGraph(NewestForm(), doc.GetObjectStore(), &doc);
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->m_pDocument, &doc);
  EXPECT_EQ(graph->m_nVersion, 7);
  EXPECT_EQ(graph->m_mainAxis.m_nUnitId, 3);
  ASSERT_EQ(graph->m_axisArray.size(), 1u);  // the empty entry holds no axis
  EXPECT_EQ(graph->m_axisArray[0]->GetRuntimeClass(), RuntimeClassOf<CKTColAxis>());
  EXPECT_EQ(graph->m_nRefCurveIndex, 2);
  // The counter is raised to the largest id read, here the single id 4.
  EXPECT_EQ(graph->m_nDataSourceIdCounter, 4);

  const std::string text = GraphXml(*graph);
  const std::string stored = "NoName";
  const std::string expected = testsupport::DocumentText(
      Element(1, "position",
              Line(2, "left", "20") + Line(2, "top", "40") + Line(2, "right", "60") + Line(2, "bottom", "80")) +
      Line(1, "locked", "1") +
      graphtest::GraphLines(
          1,
          {{"borderpen", graphtest::PenLines(1, "borderpen", stored, 4)},
           {"bordercolor", "255,0,0"},
           {"fill", graphtest::FillLines(1, "fill", stored, 0x00FF00, 0xFFFFFF)},
           {"fillforecolor", "0,255,0"},
           {"mainaxis", Element(1, "mainaxis",
                                graphtest::AxisLines(2, {{"id", "1"},
                                                         {"unitid", "3"},
                                                         {"scale", "0x000000000000F03F"},
                                                         {"timeflag", "2147483648"},
                                                         {"tmajorwidth", "100"},
                                                         {"tminorwidth", "50"},
                                                         {"overallbarwidth", "250"},
                                                         {"axispen", graphtest::PenLines(2, "axispen", stored, 2)},
                                                         {"gmajorpen", graphtest::PenLines(2, "gmajorpen", stored, 2)},
                                                         {"gminorpen", graphtest::PenLines(2, "gminorpen", stored, 2)},
                                                         {"majorcolor", "0,0,0"},
                                                         {"minorcolor", "0,0,0"}}))},
           {"axisarray",
            Element(1, "axisarray",
                    Element(2, "axisnode",
                            graphtest::AxisLines(3, {{"id", "2"},
                                                     {"scale", "0x000000000000F03F"},
                                                     {"timeflag", "2147483648"},
                                                     {"axispen", graphtest::PenLines(3, "axispen", stored, 2)},
                                                     {"gmajorpen", graphtest::PenLines(3, "gmajorpen", stored, 2)},
                                                     {"gminorpen", graphtest::PenLines(3, "gminorpen", stored, 2)},
                                                     {"majorcolor", "0,0,0"},
                                                     {"minorcolor", "0,0,0"}})))},
           {"legend", Element(1, "legend",
                              Line(2, "didamode", "0") + Line(2, "offsetx", "0") + Line(2, "offsety", "0") +
                                  Line(2, "width", "1000") + Line(2, "height", "600") + Line(2, "layout", "0") +
                                  Line(2, "flags", "31") + Line(2, "separator", " - _TRSP#@") +
                                  graphtest::FontLines(2, "font", 100, 0) + graphtest::PenLines(2, "pen", stored, 2) +
                                  Line(2, "color", "0,0,0") + graphtest::FillLines(2, "fill", stored, 0, 0xFFFFFF) +
                                  Line(2, "foreground", "0,0,0") + Line(2, "background", "255,255,255"))},
           {"highlight", "1"},
           {"highlightpen", graphtest::PenLines(1, "highlightpen", stored, 12)},
           {"curswndfont", graphtest::FontLines(1, "curswndfont", 80, 0)},
           {"curswndborder", graphtest::PenLines(1, "curswndborder", stored, 6)},
           {"curswndfill", graphtest::FillLines(1, "curswndfill", stored, 0, 0x808080)},
           {"curswndfillfore", "0,0,0"},
           {"curswndfillback", "128,128,128"},
           {"name", "Level"},
           {"id", "12"},
           {"mainhoriz", "0"},
           {"timehistory", "1"},
           {"boundrect",
            Element(1, "boundrect",
                    Line(2, "left", "1") + Line(2, "top", "2") + Line(2, "right", "3") + Line(2, "bottom", "4"))},
           {"curswndmode", "2"},
           {"offsetx", "10"},
           {"offsety", "-12"},
           {"displayother", "1"},
           {"interpolateother", "1"},
           {"donotprintline", "1"},
           {"refcurveid", "0"},
           {"reflabel", "1"},
           {"refoffsetx", "14"},
           {"refoffsety", "16"},
           {"refcurve1", "0"},
           {"refcurve2", "1"},
           {"refcurve3", "0"},
           {"reffont", graphtest::FontLines(1, "reffont", 60, 0)},
           {"refpen", graphtest::PenLines(1, "refpen", stored, 2)},
           {"refcurvecolor", "0,0,255"},
           {"markermode", "2"},
           {"markershow", "1"},
           {"markerheight", "60"},
           {"markerfont", graphtest::FontLines(1, "markerfont", 70, 0)},
           {"markerborder", graphtest::PenLines(1, "markerborder", stored, 8)},
           {"markerseparator", graphtest::PenLines(1, "markerseparator", stored, 10)},
           {"markerfill", graphtest::FillLines(1, "markerfill", stored, 0x010203, 0xFFFFFF)},
           {"markerforecolor", "3,2,1"},
           {"datasourcearray",
            Element(1, "datasourcearray",
                    Element(2, "datasource",
                            graphtest::DataSourceLines(
                                3, {{"id", "4"},
                                    {"curvepen", graphtest::PenLines(3, "curvepen", stored, 2)},
                                    {"barfill", graphtest::FillLines(3, "barfill", stored, 0, 0xFFFFFF)},
                                    {"cursor", graphtest::CurveCursorLines(3, "cursor", stored, 2)},
                                    {"extrapen", graphtest::PenLines(3, "extrapen", stored, 2)}})))}}));
  EXPECT_EQ(text, expected);
  EXPECT_TRUE(testsupport::IsWellFormed(text));

  auto* read = DynamicDowncast<CKTGraph>(CreateObjectByType(doc.GetObjectStore(), DrawObjType::kGraph));
  ASSERT_NE(read, nullptr);
  testsupport::ReadXML(
      text, [read](CKTAXMLArchive& ar) { read->SerializeXML(ar); }, &doc);
  // A fresh factory graph read from this XML writes the same text, so the newest form's fields
  // survive both the archive and the XML.
  EXPECT_EQ(GraphXml(*read), text);
}

TEST(Graph, Version1AxesTakeIdsInReadingOrderAndHandTheirCurvesToTheGraph) {
  GraphForm form;
  form.version = 1;
  form.mainAxis = OldAxis(1);
  form.mainAxis.unitId = 7;  // the old index of unit 22
  form.mainAxis.dataSources = DataSources({0}, 1);
  form.axes = [](ArchiveWriter& w) {
    w.Count(2);
    AxisForm first = OldAxis(1);
    first.unitId = 3;
    first.dataSources = DataSources({0, 5}, 2);
    qxtools::WriteAxisObject(w, first);
    AxisForm second = OldAxis(1);
    // A curve of the second axis refers to the first, which has been read completely by then.
    second.dataSources = [](ArchiveWriter& writer) {
      DataSourceForm source;
      source.version = 9;
      source.id = 7;
      source.refAxisId = 2;
      source.refValue = 20.0;
      writer.Count(1);
      qxtools::WriteDataSourceObject(writer, source);
    };
    qxtools::WriteAxisObject(w, second);
  };
  form.markerHeight = 99;  // not stored by version 1
  form.refCurveIndex = 3;  // nor this
  CObjectStore store;
  CKTGraph* graph = LoadGraph(form, store);
  ASSERT_NE(graph, nullptr);
  // Version 1 stores no axis ids. They are handed out in reading order: 1 for the main axis, then
  // 2 and 3 for the array, and m_nAxisIdCounter ends at the last one, 3.
  EXPECT_EQ(graph->m_mainAxis.m_nId, 1);
  EXPECT_EQ(graph->m_mainAxis.m_nUnitId, 22);
  ASSERT_EQ(graph->m_axisArray.size(), 2u);
  EXPECT_EQ(graph->m_axisArray[0]->m_nId, 2);
  EXPECT_EQ(graph->m_axisArray[1]->m_nId, 3);
  EXPECT_EQ(graph->m_axisArray[0]->m_nUnitId, 3);  // only the main axis's unit is mapped
  EXPECT_EQ(graph->m_nAxisIdCounter, 3);
  ASSERT_EQ(graph->m_dataArray.size(), 4u);
  // The two ids 0 become 0 and 1 before the counter is raised past 7.
  EXPECT_EQ(Ids(*graph), (std::vector<int32_t>{0, 1, 5, 7}));
  EXPECT_EQ(graph->m_nDataSourceIdCounter, 7);
  // Each curve takes the id of the axis that held it as its reference axis. The main axis's curve
  // gets 1, the first array axis's curves get 2, and the second axis's curve gets 3 even though it
  // stored 2.
  EXPECT_EQ(graph->m_dataArray[0]->m_nRefAxisId, 1);
  EXPECT_EQ(graph->m_dataArray[0]->m_nMeasId, 1);
  EXPECT_EQ(graph->m_dataArray[1]->m_nRefAxisId, 2);
  EXPECT_EQ(graph->m_dataArray[3]->m_nRefAxisId, 3);
  EXPECT_EQ(graph->m_dataArray[3]->m_dRefValue, 1e-6);
  // The graph is raised to version 7. The fields version 1 lacks end as marker height 100,
  // reference curve index 0, refcurve1 and refcurve3 set, and neither the print-line flag nor
  // highlight set.
  EXPECT_EQ(graph->m_nVersion, 7);
  EXPECT_EQ(graph->m_nMarkerHeight, 100);
  EXPECT_EQ(graph->m_nRefCurveIndex, 0);
  EXPECT_EQ(graph->m_bRefCurve1, 1);
  EXPECT_EQ(graph->m_bRefCurve2, 0);
  EXPECT_EQ(graph->m_bRefCurve3, 1);
  EXPECT_EQ(graph->m_bDoNotPrintLine, 0);
  EXPECT_EQ(graph->m_bHighlight, 0);
}

TEST(Graph, RepeatedDataSourceIdsAreRenumbered) {
  struct Case {
    int32_t version;
    std::vector<int32_t> stored;
    std::vector<int32_t> loaded;
    int32_t counter;
  };
  // In these versions the counter starts at the largest id read and each repeated id takes the
  // counter plus one. {4, 4, 4} gives 4, 5, 6 and leaves the counter at 6; an empty array leaves
  // it at 0.
  const Case cases[] = {
      {5, {4, 4, 2}, {4, 5, 2}, 5},
      {5, {4, 4, 4}, {4, 5, 6}, 6},
      {3, {0, 0}, {0, 1}, 1},
      {7, {2, -1, 2}, {2, -1, 0}, 0},  // -1 is the largest id as unsigned: the counter wraps
      {7, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.size());
    GraphForm form;
    form.version = c.version;
    form.dataSources = DataSources(c.stored);
    CObjectStore store;
    CKTGraph* graph = LoadGraph(form, store);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(Ids(*graph), c.loaded);
    EXPECT_EQ(graph->m_nDataSourceIdCounter, c.counter);
  }
}

TEST(Graph, Version2CurvesFromAxesWithEqualIds) {
  GraphForm form;
  form.version = 2;
  form.mainAxis = OldAxis(2, 1);
  // Two curves with id 0 on one axis: the second becomes 1 and the counter ends at 1.
  form.mainAxis.dataSources = DataSources({0, 0}, 2);
  CObjectStore store;
  CKTGraph* graph = LoadGraph(form, store);
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(Ids(*graph), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(graph->m_nDataSourceIdCounter, 1);
}

TEST(Graph, EmptyAndRepeatedEntriesOfTheDataArrayAreDropped) {
  GraphForm form;
  form.version = 6;
  form.dataSources = [](ArchiveWriter& w) {
    DataSourceForm source;
    // Five entries: a data source with id 3, a null, a second reference to that same object, a
    // different object also with id 3, and another null.
    w.Count(5);
    source.id = 3;
    qxtools::WriteDataSourceObject(w, source);
    // The archive index of the object just written, so ObjectRef below refers back to it rather
    // than writing a new object.
    const uint32_t first = w.LastObjectIndex();
    w.NullObject();
    w.ObjectRef(first);
    source.id = 3;
    qxtools::WriteDataSourceObject(w, source);
    w.NullObject();
  };
  CObjectStore store;
  CKTGraph* graph = LoadGraph(form, store);
  ASSERT_NE(graph, nullptr);
  // The repeated pointer is dropped before the ids are repaired; the second data source with id 3
  // is another one and is renumbered.
  EXPECT_EQ(Ids(*graph), (std::vector<int32_t>{3, 4}));
  EXPECT_NE(graph->m_dataArray[0], graph->m_dataArray[1]);
  const std::string text = GraphXml(*graph);
  size_t count = 0;
  // Counts the data source elements in the XML: only the two kept entries are written.
  for (size_t at = text.find("<datasource>"); at != std::string::npos; at = text.find("<datasource>", at + 1)) ++count;
  EXPECT_EQ(count, 2u);
}

TEST(Graph, StoredDataArrayReplacesTheCurvesOfOldAxes) {
  GraphForm form;
  form.version = 3;
  form.mainAxis = OldAxis(3, 1);
  form.mainAxis.dataSources = DataSources({8});
  // Version 3 stores both the axes' curves and the graph's own array. Only the array's {2} is
  // kept, and the counter of 2 ignores the dropped id 8.
  form.dataSources = DataSources({2});
  form.id = 5;
  form.name = u"Levels";
  CKTDoc doc;
  CKTGraph* graph = LoadGraph(form, doc.GetObjectStore(), &doc);
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(Ids(*graph), (std::vector<int32_t>{2}));
  EXPECT_EQ(graph->m_nDataSourceIdCounter, 2);
  // The curves the axes held are left out, and named.
  ASSERT_EQ(doc.GetDropped().size(), 1u);
  EXPECT_EQ(doc.GetDropped()[0].what, u"1 data source held by the axes of graph 5 \"Levels\"");
  EXPECT_EQ(doc.GetDropped()[0].reason, u"the graph's own data array replaces them");
  // A graph whose axes hold none leaves nothing out.
  form.mainAxis.dataSources = DataSources({});
  EXPECT_NE(LoadGraph(form, doc.GetObjectStore(), &doc), nullptr);
  // The document keeps the note from the first load, so the count stays at 1.
  EXPECT_EQ(doc.GetDropped().size(), 1u);
}

TEST(Graph, OldUnitIndexesOfVersions1To4AndTheirReferenceCurves) {
  struct Case {
    int32_t version;
    int32_t stored;
    int32_t unitId;
    int32_t refCurveIndex;
  };
  // Versions 2 and 4 here, like version 1 above, store an old unit index that is mapped. 3 gives
  // 9, 7 gives 22, 8 gives 23, 1 gives 17, and 0, 12 and -1 all give 18. Versions 5 and 7 keep the
  // stored value. Among the version 4 cases, only those ending with unit 9 or 17 clear the
  // reference curve index to 0; the others keep 2.
  const Case cases[] = {
      {4, 3, 9, 0},   {4, 7, 22, 2}, {4, 8, 23, 2}, {4, 0, 18, 2}, {4, 12, 18, 2},
      {4, -1, 18, 2}, {4, 1, 17, 0}, {2, 3, 9, 0},  {5, 3, 3, 2},  {7, 22, 22, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.stored);
    GraphForm form;
    form.version = c.version;
    form.mainAxis.unitId = c.stored;
    form.refCurveIndex = 2;
    CObjectStore store;
    CKTGraph* graph = LoadGraph(form, store);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->m_mainAxis.m_nUnitId, c.unitId);
    EXPECT_EQ(graph->m_nRefCurveIndex, c.refCurveIndex);
    // The reference curve id stays 0 after every load here; RemapRefCurveIds fills it.
    EXPECT_EQ(graph->m_nRefCurveId, 0);
  }
  // 9 maps to 24, while 10 and the smallest int fall to 18, like 0, 12 and -1 above.
  EXPECT_EQ(MapOldUnitId(9), 24);
  EXPECT_EQ(MapOldUnitId(10), 18);
  EXPECT_EQ(MapOldUnitId(std::numeric_limits<int32_t>::min()), 18);
}

TEST(Graph, Version5DoublesTheDefaultMarkerHeight) {
  GraphForm form;
  form.version = 5;
  // The stored offset is doubled on reading, so 0x7FFFFFFF wraps to 0xFFFFFFFE, which is -2.
  form.offsetX = std::numeric_limits<int32_t>::max();
  CObjectStore store;
  CKTGraph* graph = LoadGraph(form, store);
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->m_nOffsetX, -2);
  const std::string text = GraphXml(*graph);
  // With the form's marker fields left at their defaults, the XML shows height 100 and mode 0.
  EXPECT_NE(text.find(Line(1, "markerheight", "100")), std::string::npos);
  EXPECT_NE(text.find(Line(1, "markermode", "0")), std::string::npos);
}

TEST(Graph, ReferenceCurveRemapTakesTheNewIdOfItsPosition) {
  CKTGraph graph;
  graph.m_nRefCurveIndex = 2;
  // DrawObjIdMap pairs old positions with new ids. Index 2 selects old position 1, whose new id is
  // 32, and the index itself stays 2.
  graph.RemapRefCurveIds(DrawObjIdMap({0, 1, 2}, {31, 32, 33}));
  EXPECT_EQ(graph.m_nRefCurveId, 32);
  EXPECT_EQ(graph.m_nRefCurveIndex, 2);

  CKTGraph beyond;
  // Index 4 would need old position 3, which the map lacks, so the id stays 0, as it does for the
  // unset index 0 below.
  beyond.m_nRefCurveIndex = 4;
  beyond.RemapRefCurveIds(DrawObjIdMap({0, 1, 2}, {31, 32, 33}));
  EXPECT_EQ(beyond.m_nRefCurveId, 0);

  CKTGraph none;
  none.RemapRefCurveIds(DrawObjIdMap({0, 1, 2}, {31, 32, 33}));
  EXPECT_EQ(none.m_nRefCurveId, 0);

  CKTGraph shortIds;
  shortIds.m_nRefCurveIndex = 2;
  // With the index set, a map holding fewer new ids than old positions throws
  // CInvalidArgException.
  EXPECT_THROW(shortIds.RemapRefCurveIds(DrawObjIdMap({0, 1}, {31})), CInvalidArgException);
}

TEST(Graph, WeightingRemapKeepsTheSignOfEachWeight) {
  struct Case {
    int32_t weight;
    int32_t expected;
  };
  // A positive weight w becomes the new id of old position w - 1, and a negative one becomes the
  // negated new id of position -w - 1: 2 gives 11, 1 gives 10 and -3 gives -12. Zero, a weight
  // with no position such as 5, and the smallest int stay unchanged.
  const Case cases[] = {{-3, -12}, {0, 0},  {5, 5},
                        {2, 11},   {1, 10}, {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()}};
  CObjectStore store;
  CKTGraph graph;
  for (const Case& c : cases) {
    graph.m_dataArray.push_back(store.Make<CKTDataSource>());
    graph.m_dataArray.back()->m_nWeight = c.weight;
  }
  graph.RemapWeightingIds(DrawObjIdMap({0, 1, 2}, {10, 11, 12}));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(graph.m_dataArray[i]->m_nWeight, cases[i].expected) << cases[i].weight;
  }

  // Each equal old position replaces again.
  CKTGraph twice;
  twice.m_dataArray.push_back(store.Make<CKTDataSource>());
  twice.m_dataArray.back()->m_nWeight = -2;
  // Both pairs hold old position 1 and the later one wins, so -2 ends as -21.
  twice.RemapWeightingIds(DrawObjIdMap({1, 1}, {20, 21}));
  EXPECT_EQ(twice.m_dataArray[0]->m_nWeight, -21);
  // An old position with no new id throws, as it does for the reference curve.
  EXPECT_THROW(twice.RemapWeightingIds(DrawObjIdMap({20}, {})), CInvalidArgException);
}

TEST(Graph, VersionSchemaAndShortStreamFailures) {
  // Versions 0 and 8 lie just outside the loadable 1 to 7 and fail with badIndex.
  for (int32_t version : {0, 8}) {
    GraphForm form;
    form.version = version;
    ArchiveWriter w;
    qxtools::WriteGraphObject(w, form);
    EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::badIndex) << version;
  }
  ArchiveWriter schema;
  const GraphForm plain;
  // Tagged with schema 1 instead of the registered 0.
  schema.NewObject("CKTGraph", 1);
  qxtools::WriteGraph(schema, plain);
  EXPECT_EQ(testsupport::LoadFailure(schema), CArchiveException::badSchema);

  for (int32_t version : {1, 7}) {
    GraphForm form;
    form.version = version;
    ArchiveWriter w;
    qxtools::WriteGraphObject(w, form);
    // Dropping the last byte ends the stream inside the last value, which fails with endOfFile for
    // both the oldest and the newest version.
    EXPECT_EQ(testsupport::LoadFailure(graphtest::WithoutLastByte(w)), CArchiveException::endOfFile) << version;
  }
}

// A graph kind whose own part is one old axis holding curves, and which notes the current graph
// it saw.
class KindGraph : public CKTGraph {
 public:
  // Set by SerializeKindPart to the archive's current graph at the time of the read.
  CKTGraph* m_pSeen = nullptr;
  // An axis owned by this graph, read as the kind's own part from the bytes that follow the common
  // graph fields.
  CKTAxis m_kindAxis{this};

 protected:
  // Overrides the graph's hook for its kind's part; it records the current graph first, then reads
  // the axis.
  void SerializeKindPart(CArchive& ar) override {
    m_pSeen = CurrentGraph(ar);
    m_kindAxis.Serialize(ar);
  }
};

TEST(Graph, KindPartReadsWithTheGraphCurrentAndEndsWithDistinctIds) {
  GraphForm form;
  form.version = 7;
  form.mainAxis = OldAxis(1);
  form.dataSources = DataSources({3, 9});
  ArchiveWriter w;
  // WriteGraph writes no class tag, so the kind axis appended after it is what SerializeKindPart
  // reads.
  qxtools::WriteGraph(w, form);
  AxisForm kindAxis = OldAxis(1);
  kindAxis.dataSources = DataSources({3, 12, 12});
  qxtools::WriteAxis(w, kindAxis);

  CObjectStore store;
  CKTGraph outer;
  KindGraph graph;
  // outer is passed as the current graph, but the graph makes itself current for its own read, as
  // m_pSeen shows.
  graphtest::LoadInPlace(graph, w, store, &outer);
  EXPECT_EQ(graph.m_pSeen, &graph);
  EXPECT_EQ(graph.m_mainAxis.m_nId, 1);
  // The kind's axis gets the next id after the main axis.
  EXPECT_EQ(graph.m_kindAxis.m_nId, 2);
  // The kind's curves join with ids above every earlier one.
  EXPECT_EQ(Ids(graph), (std::vector<int32_t>{3, 9, 13, 12, 14}));
  // The counter starts at the largest id, 12: the repeated 3 becomes 13 and the second 12 becomes
  // 14.
  EXPECT_EQ(graph.m_nDataSourceIdCounter, 14);
  // Curves from the kind's axis take that axis's id, 2, as their reference axis.
  for (size_t i = 2; i < graph.m_dataArray.size(); ++i) EXPECT_EQ(graph.m_dataArray[i]->m_nRefAxisId, 2);
}

TEST(Graph, CurrentGraphIsRestoredWhenTheReadFails) {
  GraphForm form;
  ArchiveWriter w;
  qxtools::WriteGraph(w, form);
  ArchiveWriter cut;
  // Half of a default graph's bytes, so the read fails partway through.
  cut.Bytes(std::span<const uint8_t>(w.Data().data(), w.Size() / 2));
  platform::MemoryByteSource source(cut.Data());
  CObjectStore store;
  CArchive ar(source, store, nullptr, testsupport::ModelClasses());
  // A new archive has no current graph.
  EXPECT_EQ(CurrentGraph(ar), nullptr);
  CKTGraph outer;
  CurrentGraphScope scope(ar, outer);
  CKTGraph graph;
  EXPECT_THROW(graph.Serialize(ar), CArchiveException);
  // After the throw the current graph is outer again, not the graph whose read failed.
  EXPECT_EQ(CurrentGraph(ar), &outer);
}

}  // namespace
