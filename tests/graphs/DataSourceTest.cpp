// Data sources: the thirteen old versions, the cleaned integration code, the reference-value rule
// against the axes of the graph being read, and the XML.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "GraphsTestSupport.h"
#include "graphs/CKTAxis.h"
#include "graphs/CKTDataSource.h"
#include "graphs/CKTGraph.h"
#include "lib/GraphForms.h"
#include "support/XMLTexts.h"

namespace {

using graphtest::Element;
using graphtest::Line;
using qxtools::ArchiveWriter;
using qxtools::DataSourceForm;

// Writes the form as an old archive, then loads it into the caller's source through a fresh object
// store. The graph, when given, is handed to LoadInPlace; the reference-value tests below use it
// as the graph whose axes are searched.
void LoadSource(CKTDataSource& source, const DataSourceForm& form, CKTGraph* graph = nullptr) {
  ArchiveWriter w;
  qxtools::WriteDataSource(w, form);
  CObjectStore store;
  graphtest::LoadInPlace(source, w, store, graph);
}

// Serializes inside a "datasource" node scope, so the text compares with DocumentText of an
// Element named datasource at depth 1.
std::string SourceXml(CKTDataSource& source) {
  return testsupport::XMLText([&source](CKTAXMLArchive& ar) {
    CKTAXMLNodeScope node(ar, "datasource");
    source.SerializeXML(ar);
  });
}

// Versions 1 and 2 add one to the stored id: 0 reads as 1. Version 3 keeps 0, and version 13 keeps
// 5.
TEST(DataSource, Versions1And2StoreTheMeasurementLessOne) {
  struct Case {
    int32_t version, stored, expected;
  };
  // The third case shows the wrap: 0x7FFFFFFF plus one becomes the lowest int32, written as
  // -0x7FFFFFFF - 1 so that the literal stays a signed 32-bit value.
  const Case cases[] = {{1, 0, 1}, {2, 0, 1}, {2, 0x7FFFFFFF, -0x7FFFFFFF - 1}, {3, 0, 0}, {13, 5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    DataSourceForm form;
    form.version = c.version;
    form.measId = c.stored;
    CKTDataSource source;
    LoadSource(source, form);
    EXPECT_EQ(source.m_nMeasId, c.expected);
    // The version read is kept on the source whatever the rewrite of the id.
    EXPECT_EQ(source.m_nVersion, c.version);
  }
}

// Before version 13 a high byte above 4 is zeroed and the low byte kept. 0x0505 becomes 0x0005,
// while 0x0405 stays because 4 is not above 4. Version 1 turns 0xFF10 into 0x0010, and version 13
// keeps 0x0505.
TEST(DataSource, IntegrationHighByteAbove4IsClearedBeforeVersion13) {
  struct Case {
    int32_t version;
    uint16_t stored, expected;
  };
  const Case cases[] = {
      {12, 0x0305, 0x0305}, {12, 0x0405, 0x0405}, {12, 0x0505, 0x0005}, {1, 0xFF10, 0x0010}, {13, 0x0505, 0x0505}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.stored);
    DataSourceForm form;
    form.version = c.version;
    form.integration = c.stored;
    CKTDataSource source;
    LoadSource(source, form);
    EXPECT_EQ(source.m_nIntegration, c.expected);
  }
}

TEST(DataSource, ReferenceValueOfVersions1To9FollowsTheAxisUnit) {
  struct Case {
    int32_t version;
    int32_t unitId;
    bool micro;
  };
  // Of the unit ids tried, 2, 3 and 4 replace the value in version 9, and 5 and 1 keep it. Version
  // 10 keeps it even for unit 3, and version 4 follows version 9.
  const Case cases[] = {{9, 3, true},  {9, 2, true},   {9, 4, true}, {9, 5, false},
                        {9, 1, false}, {10, 3, false}, {4, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.unitId);
    CObjectStore store;
    CKTGraph graph;
    // An empty entry, an axis with another id, then the axis the curve refers to. The main axis
    // is never searched.
    graph.m_mainAxis.m_nId = 2;
    // The main axis has the curve's id but unit 5. If it were searched first, the unit-3 case
    // would keep 20.0 and fail.
    graph.m_mainAxis.m_nUnitId = 5;
    // A null entry comes first, so the search must step over it.
    graph.m_axisArray.push_back(nullptr);
    graph.m_axisArray.push_back(store.Make<CKTAxis>(&graph));
    graph.m_axisArray.back()->m_nId = 1;
    // This axis is a decoy: id 1 with unit 3. Matching it instead of id 2 would turn the unit-5
    // and unit-1 cases into 1e-6.
    graph.m_axisArray.back()->m_nUnitId = 3;
    graph.m_axisArray.push_back(store.Make<CKTAxis>(&graph));
    graph.m_axisArray.back()->m_nId = 2;
    graph.m_axisArray.back()->m_nUnitId = c.unitId;
    DataSourceForm form;
    form.version = c.version;
    // Id 2 selects the third entry of the array, not the main axis.
    form.refAxisId = 2;
    form.refValue = 20.0;
    CKTDataSource source;
    LoadSource(source, form, &graph);
    // The value is replaced by 1e-6, not scaled: 20.0 becomes 1e-6, not 20e-6. The compare is
    // exact.
    EXPECT_EQ(source.m_dRefValue, c.micro ? 1e-6 : 20.0);
  }
}

// The first load has no graph, so there is nothing to search and 20.0 stays. The second graph has
// only a main axis, with id 2 and unit 3, and 20.0 stays again.
TEST(DataSource, ReferenceValueNeedsAnAxisOfTheGraphBeingRead) {
  DataSourceForm form;
  form.version = 9;
  form.refAxisId = 2;
  form.refValue = 20.0;
  CKTDataSource alone;
  LoadSource(alone, form);
  EXPECT_EQ(alone.m_dRefValue, 20.0);

  CKTGraph graph;
  graph.m_mainAxis.m_nId = 2;
  graph.m_mainAxis.m_nUnitId = 3;
  CKTDataSource mainAxisOnly;
  LoadSource(mainAxisOnly, form, &graph);
  EXPECT_EQ(mainAxisOnly.m_dRefValue, 20.0);
}

// Version 5 stores the id, the reference axis and value, the curve mode and the display band,
// which appear in the XML. The fields flagged below keep the values a new source writes.
TEST(DataSource, Version5WritesTheDefaultsOfWhatItDoesNotStore) {
  DataSourceForm form;
  form.version = 5;
  form.id = 3;
  form.refAxisId = 2;
  form.valueOnTop = 9;  // fields that version 5 does not store
  form.textRot = 9;
  form.slideSize = 9;
  form.shiftName = u"x";
  form.refValue = 0.5;
  form.curveMode = 0x1234;
  form.displayBand = 0xFFFF;
  form.extraPen.width = 3;
  form.linkChannel.graphId = 4;
  CKTDataSource source;
  LoadSource(source, form);
  EXPECT_EQ(source.m_nRefAxisId, 2);
  EXPECT_EQ(source.m_extraPen.m_nWidth, 6);
  // The link channel's graph id 4 reads as 0, so version 5 does not store the link channel.
  EXPECT_EQ(source.m_linkChannel.m_nGraphId, 0);
  // DataSourceLines with no replacements gives a new source's text. Every key not listed here
  // therefore keeps its new-source value. The curve mode 0x1234 is written as decimal 4660, and
  // the band 0xFFFF as 65535.
  EXPECT_EQ(SourceXml(source),
            testsupport::DocumentText(Element(
                1, "datasource",
                graphtest::DataSourceLines(2, {{"id", "3"},
                                               {"refaxisid", "2"},
                                               {"refvalue", "0x000000000000E03F"},
                                               {"curvemode", "4660"},
                                               {"displayband", "65535"},
                                               {"extrapen", graphtest::PenLines(2, "extrapen", "NoName", 6)},
                                               {"curvepen", graphtest::PenLines(2, "curvepen", "NoName", 2)},
                                               {"barfill", graphtest::FillLines(2, "barfill", "NoName", 0, 0xFFFFFF)},
                                               {"cursor", graphtest::CurveCursorLines(2, "cursor", "NoName", 2)}}))));
}

// The source is preset with id 3 and reads back 0, so a version-1 load resets the id rather than
// leaving it.
TEST(DataSource, Version1HasNoIdAndVersion12ReadsTheShiftAsAFloat) {
  DataSourceForm form;
  form.version = 1;
  form.id = 8;  // not stored by version 1
  CKTDataSource first;
  first.m_nId = 3;
  LoadSource(first, form);
  EXPECT_EQ(first.m_nId, 0);

  // Version 12 reads the shift level as a float. -2.5 is exact in a float, so the widened double
  // compares equal.
  form.version = 12;
  form.shiftCurve = 2;
  form.shiftLevel = -2.5;
  form.shiftName = u"shifted";
  form.topFont.pointSize = 80;
  form.linkChannel.dataSourceId = 3;
  CKTDataSource shifted;
  LoadSource(shifted, form);
  EXPECT_EQ(shifted.m_nId, 8);
  EXPECT_EQ(shifted.m_nShiftCurve, 2);
  EXPECT_EQ(shifted.m_dShiftLevel, -2.5);
  EXPECT_EQ(shifted.m_strShiftName, u"shifted");
  EXPECT_EQ(shifted.m_topFont.m_nPointSize, 80);
  EXPECT_EQ(shifted.m_linkChannel.m_nDataSourceId, 3);

  // Versions 7 to 10 keep the top font's defaults; 11 reads it.
  for (int32_t version : {10, 11}) {
    form.version = version;
    CKTDataSource source;
    LoadSource(source, form);
    EXPECT_EQ(source.m_topFont.m_nPointSize, version == 11 ? 80 : 100);
    // Versions 10 and 11 read no shift fields either, so these come only from version 12 on.
    EXPECT_EQ(source.m_nShiftCurve, 0);
    EXPECT_TRUE(source.m_strShiftName.empty());
  }
}

// Every field differs from a new source's value, so that each key of version 13 shows a stored
// value in the XML.
DataSourceForm NewestForm() {
  DataSourceForm form;
  form.version = 13;
  form.id = -1;
  form.measId = 4;
  form.channel = 2;
  form.value = 7;
  form.spectrum = 3;
  form.weight = -2;
  form.integration = 0x0505;
  form.flags = 0x80000001;
  form.reference = 1;
  form.refValue = 2e-5;
  form.curveMode = 0x10000;
  form.valueOnTop = 1;
  form.topFont.pointSize = 90;
  form.textRot = 0;
  form.symLine = 3;
  form.symSize = 150;
  form.symIndex = 2;
  form.symSet = u"ab";
  form.displayBand = 0x20000;
  form.valueFormat = u"%.1f dB";
  form.shiftCurve = 1;
  form.shiftLevel = 0.1;
  form.shiftName = u"up";
  form.refAxisId = 6;
  form.slideSize = 5;
  form.curvePen.name = u"Solid";
  form.curvePen.color = 0x0000FF;
  form.barFill.name = u"Bar";
  form.link.graphId = 1;
  form.link.dataSourceId = 2;
  form.linkChannel.graphId = 3;
  form.linkChannel.dataSourceId = 4;
  form.linkChannel.is2D = 1;
  form.cursor.both = 1;
  form.cursor.scroll = 2;
  form.extraPen.width = 4;
  return form;
}

// Id -1 is written as 4294967295 and flags 0x80000001 as 2147483649, unsigned in the text.
// Integration 0x0505 stays 1285 because version 13 does not clear the high byte.
TEST(DataSource, Version13ReadsItsOwnOrderAndWritesThe35Keys) {
  CKTDataSource source;
  LoadSource(source, NewestForm());
  const std::string text = SourceXml(source);
  EXPECT_EQ(text,
            testsupport::DocumentText(Element(
                1, "datasource",
                graphtest::DataSourceLines(2, {{"id", "4294967295"},
                                               {"measid", "4"},
                                               {"channel", "2"},
                                               {"value", "7"},
                                               {"spectrum", "3"},
                                               {"weight", "-2"},
                                               {"integration", "1285"},
                                               {"flags", "2147483649"},
                                               {"reference", "1"},
                                               {"refvalue", "0xF168E388B5F8F43E"},
                                               {"curvemode", "65536"},
                                               {"valueontop", "1"},
                                               {"topfont", graphtest::FontLines(2, "topfont", 90, 0)},
                                               {"textrot", "0"},
                                               {"symline", "3"},
                                               {"symsize", "150"},
                                               {"symindex", "2"},
                                               {"symset", "ab"},
                                               {"displayband", "131072"},
                                               {"valueformat", "%.1f dB"},
                                               {"shiftcurve", "1"},
                                               {"shiftlevel", "0x9A9999999999B93F"},
                                               {"shiftname", "up"},
                                               {"refaxisid", "6"},
                                               {"slidesize", "5"},
                                               {"curvepen", graphtest::PenLines(2, "curvepen", "Solid", 2)},
                                               {"color", "255,0,0"},
                                               {"barfill", graphtest::FillLines(2, "barfill", "Bar", 0, 0xFFFFFF)},
                                               {"link", graphtest::LinkLines(2, "link", "1", "2", "0")},
                                               {"linkchannel", graphtest::LinkLines(2, "linkchannel", "3", "4", "1")},
                                               {"cursor", graphtest::CurveCursorLines(2, "cursor", "NoName", 2, "2")},
                                               {"extrapen", graphtest::PenLines(2, "extrapen", "NoName", 8)}}))));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
  CKTDataSource read;
  testsupport::ReadXML(text, [&read](CKTAXMLArchive& ar) {
    CKTAXMLNodeScope node(ar, "datasource");
    read.SerializeXML(ar);
  });
  // The unsigned text 4294967295 reads back into the signed id as -1.
  EXPECT_EQ(read.m_nId, -1);
  // The round trip must reproduce the text exactly, so every one of the keys reads back into the
  // field it came from.
  EXPECT_EQ(SourceXml(read), text);
}

TEST(DataSource, NewDataSourceXml) {
  CKTDataSource source;
  EXPECT_EQ(SourceXml(source), testsupport::DocumentText(Element(1, "datasource", graphtest::DataSourceLines(2))));
}

TEST(DataSource, VersionOutOfRangeAndShortStreamFail) {
  // 0 and 14 lie just outside the accepted 1 to 13. A stream of only the version and one long is
  // enough to reach the check.
  for (int32_t version : {0, 14}) {
    CKTDataSource source;
    EXPECT_EQ(graphtest::LoadInPlaceFailure(source, ArchiveWriter().Long(version).Long(1)),
              CArchiveException::badIndex);
  }
  // Version 1, 12 and 13 forms each lose their final byte, so the load runs out of data at the
  // last field.
  for (int32_t version : {1, 12, 13}) {
    SCOPED_TRACE(version);
    DataSourceForm form = NewestForm();
    form.version = version;
    ArchiveWriter w;
    qxtools::WriteDataSource(w, form);
    CKTDataSource source;
    EXPECT_EQ(graphtest::LoadInPlaceFailure(source, graphtest::WithoutLastByte(w)), CArchiveException::endOfFile);
  }
}

}  // namespace
