// Axes: the old forms of every version with their history (ids from the graph, time flags from
// the regional settings, curves handed to the graph, rebuilt label formats, doubled lengths), the
// subclasses' defaults and the XML.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "GraphsTestSupport.h"
#include "graphs/CKTAxis.h"
#include "graphs/CKTDataSource.h"
#include "graphs/CKTGraph.h"
#include "lib/GraphForms.h"
#include "support/XMLTexts.h"

namespace {

using graphtest::Element;
using graphtest::FontLines;
using graphtest::Line;
using qxtools::ArchiveWriter;
using qxtools::AxisForm;

// Loads the form as an axis held by value, inside the graph when one is given.
void LoadAxis(CKTAxis& axis, const AxisForm& form, CObjectStore& store, CKTGraph* graph = nullptr) {
  // Loads into an axis the test already holds rather than one the store makes. The graph, when
  // given, receives what old versions hand over, such as the version-1 id and the version-3
  // curves.
  ArchiveWriter w;
  qxtools::WriteAxis(w, form);
  graphtest::LoadInPlace(axis, w, store, graph);
}

// Writes the axis as a mainaxis element one tab deep.
std::string MainAxisXml(CKTAxis& axis) {
  return testsupport::XMLText([&axis](CKTAXMLArchive& ar) { axis.SerializeXMLNode(ar, "mainaxis"); });
}

TEST(Axis, NewAxisXmlAndRoundTrip) {
  CKTAxis axis;
  const std::string text = MainAxisXml(axis);
  EXPECT_EQ(text, testsupport::DocumentText(Element(1, "mainaxis", graphtest::AxisLines(2))));
  EXPECT_TRUE(testsupport::IsWellFormed(text));

  CKTAxis changed;
  changed.m_nId = -2;
  changed.m_strLabelFormat = u"%.3e dB";
  changed.m_dScale = 2.0;
  changed.m_thStart = 86400;
  changed.m_crTitleColor = RGB(255, 0, 0);
  const std::string changedText = MainAxisXml(changed);
  // Id -2 is written as the unsigned 4294967294 and reads back as -2. A start of 86400 seconds
  // writes one day later than the start of 0 shown in the version-5 test, and the red COLORREF
  // writes as 255,0,0.
  EXPECT_EQ(changedText, testsupport::DocumentText(Element(1, "mainaxis",
                                                           graphtest::AxisLines(2, {{"id", "4294967294"},
                                                                                    {"labelformat", "%.3e dB"},
                                                                                    {"scale", "0x0000000000000040"},
                                                                                    {"thstart", "1970/01/02 01:00:00"},
                                                                                    {"titlecolor", "255,0,0"}}))));
  CKTAxis read;
  testsupport::ReadXML(changedText, [&read](CKTAXMLArchive& ar) { read.SerializeXMLNode(ar, "mainaxis"); });
  EXPECT_EQ(read.m_nId, -2);
  EXPECT_EQ(MainAxisXml(read), changedText);
}

TEST(Axis, SubclassesDifferOnlyInTheirDefaults) {
  struct Case {
    const char* name;
    int32_t offset;
    uint16_t labelMode, tMajorMode, gMajorMode, gMinorMode, overallPos;
    int32_t overallOffset;
  };
  const Case cases[] = {
      {"CKTAxis", 0, 0x4001, 1, 1, 0, 0, 0},
      {"CKTColAxis", 100, 2, 2, 0, 0, 2, 80},
      {"CKTWfallAxis", 0, 2, 2, 0, 0, 0, 0},
      {"CKTRadialAxis", 0, 0x4001, 1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each subclass is made by its class name through the registry and starts with no owner.
    const CRuntimeClass* cls = testsupport::ModelClasses().Find(c.name);
    ASSERT_NE(cls, nullptr);
    CObjectStore store;
    auto* axis = DynamicDowncast<CKTAxis>(store.Adopt(cls->CreateObject()));
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->m_pOwner, nullptr);
    EXPECT_EQ(axis->m_nOffset, c.offset);
    EXPECT_EQ(axis->m_nLabelMode, c.labelMode);
    EXPECT_EQ(axis->m_nTMajorMode, c.tMajorMode);
    EXPECT_EQ(axis->m_nGMajorMode, c.gMajorMode);
    EXPECT_EQ(axis->m_nGMinorMode, c.gMinorMode);
    EXPECT_EQ(axis->m_nOverallPos, c.overallPos);
    EXPECT_EQ(axis->m_nOverallOffset, c.overallOffset);
    // Every subclass shares these defaults: unit id -1, the new time flag, scale 1 and grey major
    // grid lines.
    EXPECT_EQ(axis->m_nUnitId, -1);
    EXPECT_EQ(axis->m_dwTimeFlag, graphtest::kNewTimeFlag);
    EXPECT_EQ(axis->m_dScale, 1.0);
    EXPECT_EQ(axis->m_gMajorPen.m_crColor, RGB(192, 192, 192));
  }
}

// Version 8 is the highest accepted. Lengths are stored at half size, so offset 10, pen width 2,
// offsetAlong 3, offsetFrom -4, labelOffset 6, tick widths 30 and 15, and overallOffset 40 all
// read doubled, and scale 0.5 reads as 1.0. overallPosStacked 0x0302 gives position 2 from its low
// byte and stacked 3 from its high byte.
AxisForm NewestForm() {
  AxisForm form;
  form.version = 8;
  form.id = 7;
  form.unitName = u"Pa";
  form.unitId = 3;
  form.axisType = 2;
  form.minimum = 0.1;
  form.maximum = 123.456789;
  form.interval = 2.5;
  form.firstMajor = -1.0;
  form.lastMajor = 120.0;
  form.offset = 10;
  form.position = 4;
  form.minorPerMajor = 9;
  form.thStart = 1700000000;
  form.axisPen.width = 2;
  form.titleMode = 1;
  form.titleName = u"Level";
  form.offsetAlong = 3;
  form.offsetFrom = -4;
  form.titleFont.color = 0x0000FF;
  form.titleColor = 0x00FF00;
  form.labelMode = 1;
  form.labelOffset = 6;
  form.labelFormat = u"%.3f";
  form.labelColor = 0xFF0000;
  form.tMajorMode = 2;
  form.tMajorWidth = 30;
  form.tMinorMode = 3;
  form.tMinorWidth = 15;
  form.gMajorMode = 4;
  form.gMajorPen.color = 0x111111;
  form.gMinorMode = 5;
  form.gMinorPen.color = 0x222222;
  form.overallMode = 6;
  form.overallPosStacked = 0x0302;
  form.overallBarWidth = 0xFFFF;
  form.overallOffset = 40;
  form.horizontal = 1;
  form.scale = 0.5;
  form.multFactor = 0.1;
  form.divFactor = 3.0;
  form.timeFlag = 0x12345678;
  form.specialFlag = 0x9;
  form.labelAngle = -45;
  return form;
}

TEST(Axis, Version8ReadsDoublesAndKeepsItsLabelFormat) {
  CObjectStore store;
  CKTAxis axis;
  LoadAxis(axis, NewestForm(), store);
  EXPECT_EQ(axis.m_nId, 7);
  EXPECT_EQ(axis.m_strUnitName, u"Pa");
  EXPECT_EQ(axis.m_nUnitId, 3);
  EXPECT_EQ(axis.m_nAxisType, 2);
  EXPECT_EQ(axis.m_dAxisMinimum, 0.1);
  EXPECT_EQ(axis.m_dAxisMaximum, 123.456789);
  EXPECT_EQ(axis.m_dAxisInterval, 2.5);
  EXPECT_EQ(axis.m_dFirstMajor, -1.0);
  EXPECT_EQ(axis.m_dLastMajor, 120.0);
  EXPECT_EQ(axis.m_nOffset, 20);
  EXPECT_EQ(axis.m_nPosition, 4);
  EXPECT_EQ(axis.m_nMinorPerMajor, 9);
  EXPECT_EQ(axis.m_thStart, 1700000000);
  EXPECT_EQ(axis.m_axisPen.m_nWidth, 4);
  EXPECT_EQ(axis.m_nTitleMode, 1);
  EXPECT_EQ(axis.m_strTitleName, u"Level");
  EXPECT_EQ(axis.m_nOffsetAlong, 6);
  EXPECT_EQ(axis.m_nOffsetFrom, -8);
  EXPECT_EQ(axis.m_crTitleColor, COLORREF{0x00FF00});
  EXPECT_EQ(axis.m_titleFont.m_crColor, COLORREF{0x0000FF});  // version 8 keeps the font's own
  EXPECT_EQ(axis.m_nLabelMode, 1);
  EXPECT_EQ(axis.m_nLabelOffset, 12);
  EXPECT_EQ(axis.m_strLabelFormat, u"%.3f");
  EXPECT_EQ(axis.m_crLabelColor, COLORREF{0xFF0000});
  // The label font was left at 0 in the form and stays 0, even though the label colour is
  // 0xFF0000.
  EXPECT_EQ(axis.m_labelFont.m_crColor, COLORREF{0});
  EXPECT_EQ(axis.m_nTMajorMode, 2);
  EXPECT_EQ(axis.m_nTMajorWidth, 60);
  EXPECT_EQ(axis.m_nTMinorMode, 3);
  EXPECT_EQ(axis.m_nTMinorWidth, 30);
  EXPECT_EQ(axis.m_nGMajorMode, 4);
  EXPECT_EQ(axis.m_gMajorPen.m_crColor, COLORREF{0x111111});
  EXPECT_EQ(axis.m_nGMinorMode, 5);
  EXPECT_EQ(axis.m_gMinorPen.m_crColor, COLORREF{0x222222});
  EXPECT_EQ(axis.m_nOverallMode, 6);
  EXPECT_EQ(axis.m_nOverallPos, 2);
  EXPECT_EQ(axis.m_nOverallStacked, 3);
  EXPECT_EQ(axis.m_nOverallBarWidth, 0x1FFFE);  // zero-extended, then doubled
  EXPECT_EQ(axis.m_nOverallOffset, 80);
  EXPECT_EQ(axis.m_nHorizontal, 1);
  EXPECT_EQ(axis.m_dScale, 1.0);
  EXPECT_EQ(axis.m_dMultFactor, 0.1);
  EXPECT_EQ(axis.m_dDivFactor, 3.0);
  EXPECT_EQ(axis.m_dwTimeFlag, 0x12345678u);
  EXPECT_EQ(axis.m_dwSpecialFlag, 0x9u);
  EXPECT_EQ(axis.m_nLabelAngle, -45);
}

TEST(Axis, Version1TakesItsIdFromTheGraphAndWidensItsFloats) {
  AxisForm form = NewestForm();
  form.version = 1;
  form.minimum = 3.14159265;  // a float: 7 significant digits
  form.multFactor = 0.5;
  form.labelFormat = u"%d";
  CObjectStore store;
  CKTGraph graph;
  graph.m_nAxisIdCounter = 4;
  CKTAxis axis;
  LoadAxis(axis, form, store, &graph);
  // A version-1 axis takes the graph's counter plus one, so 4 gives 5, and leaves the counter at
  // 5.
  EXPECT_EQ(axis.m_nId, 5);
  EXPECT_EQ(graph.m_nAxisIdCounter, 5);
  EXPECT_EQ(axis.m_dAxisMinimum, 3.141593);
  EXPECT_EQ(axis.m_dAxisInterval, 2.5);
  EXPECT_EQ(axis.m_dMultFactor, 0.5);
  EXPECT_EQ(axis.m_dScale, 1.0);
  // Position is read only from version 6 on and the start time from version 7 on, so version 1
  // leaves both at 0.
  EXPECT_EQ(axis.m_nPosition, 0);
  EXPECT_EQ(axis.m_thStart, 0);
  // Versions before 8 keep the title and label colours in the fonts as well.
  EXPECT_EQ(axis.m_titleFont.m_crColor, COLORREF{0x00FF00});
  EXPECT_EQ(axis.m_labelFont.m_crColor, COLORREF{0xFF0000});
  EXPECT_EQ(axis.m_dwTimeFlag, graphtest::kOldTimeFlag);
  EXPECT_EQ(axis.m_dwSpecialFlag, 0u);
  EXPECT_EQ(axis.m_nLabelAngle, 0);
  // "%d" is rebuilt to "%.1f" and the label mode forced to 0x4001, as for every version up to 4.
  EXPECT_EQ(axis.m_strLabelFormat, u"%.1f");
  EXPECT_EQ(axis.m_nLabelMode, 0x4001);

  // Read while no graph is current, a version-1 axis keeps id 0.
  CKTAxis alone;
  LoadAxis(alone, form, store);
  EXPECT_EQ(alone.m_nId, 0);
}

TEST(Axis, VersionsBefore3TakeTheTimeFlagFromTheRegionalSettings) {
  for (int32_t version : {2, 3}) {
    SCOPED_TRACE(version);
    AxisForm form = NewestForm();
    form.version = version;
    CObjectStore store;
    CKTAxis axis;
    LoadAxis(axis, form, store);
    EXPECT_EQ(axis.m_nId, 7);
    // Version 2 gets the old time flag, with zero special flag and label angle; version 3 reads
    // the three stored values.
    EXPECT_EQ(axis.m_dwTimeFlag, version == 2 ? graphtest::kOldTimeFlag : 0x12345678u);
    EXPECT_EQ(axis.m_dwSpecialFlag, version == 2 ? 0u : 0x9u);
    EXPECT_EQ(axis.m_nLabelAngle, version == 2 ? 0 : -45);
  }
}

TEST(Axis, LabelFormatsOfVersions1To4AreRebuilt) {
  struct Case {
    int32_t version;
    std::u16string stored;
    std::u16string expected;
  };
  // Up to version 4, a format keeps its text around the conversion and an e or g type, and any
  // other type becomes f. The decimals become 0 when the stored ones are 0 and 1 otherwise, so
  // %.3f gives %.1f while %.0e stays. A lone %. gives %.0f, but an empty format gives %.1f. From
  // version 5 on, the stored format is kept.
  const Case cases[] = {
      {4, u"Level %.3f dB", u"Level %.1f dB"},
      {2, u"%.0e", u"%.0e"},
      {2, u"%d", u"%.1f"},
      {2, u"%.2x", u"%.1f"},
      {2, u"100%% %.2f", u"100%% %.1f"},
      {2, u"%.2g %%", u"%.1g %%"},
      {2, u"%.", u"%.0f"},
      {2, u"", u"%.1f"},
      // Digit runs beyond an int32 are cut; only whether the decimals are 0 matters.
      {2, u"%.99999999999999999999f", u"%.1f"},
      {2, u"%.00000000000000000000000e", u"%.0e"},
      {2, u"%.00000000000000000000001f", u"%.1f"},
      {5, u"Level %.3f dB", u"Level %.3f dB"},
      {8, u"%d", u"%d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << std::string(c.stored.begin(), c.stored.end()));
    AxisForm form = NewestForm();
    form.version = c.version;
    form.labelFormat = c.stored;
    form.labelMode = 1;
    CObjectStore store;
    CKTAxis axis;
    LoadAxis(axis, form, store);
    EXPECT_EQ(axis.m_strLabelFormat, c.expected);
    EXPECT_EQ(axis.m_nLabelMode, c.version <= 4 ? 0x4001 : 1);
  }
}

TEST(Axis, ParsedLabelFormatParts) {
  // %% in the prefix and suffix is unescaped to a single %, and BuildLabelFormat escapes it again,
  // so parsing then building returns the input.
  const LabelFormat format = ParseLabelFormat(u"a%%b %.12gx%%y");
  EXPECT_EQ(format.prefix, u"a%b ");
  EXPECT_EQ(format.decimals, 12);
  EXPECT_EQ(format.type, 2);
  EXPECT_EQ(format.suffix, u"x%y");
  EXPECT_EQ(BuildLabelFormat(format), u"a%%b %.12gx%%y");
  // Decimal digits accumulate until the next one would pass the int32 maximum, and that digit ends
  // the count. So 2147483647 fits, 21474836479 stops at the same value, and 2147483648 stops at
  // 214748364 because appending the 8 would overflow.
  EXPECT_EQ(ParseLabelFormat(u"%.2147483647f").decimals, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(ParseLabelFormat(u"%.21474836479f").decimals, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(ParseLabelFormat(u"%.2147483648f").decimals, 214748364);
}

TEST(Axis, Version3HandsItsCurvesToTheGraph) {
  AxisForm form = NewestForm();
  form.version = 3;
  form.id = 4;
  form.dataSources = [](ArchiveWriter& w) {
    qxtools::DataSourceForm source;
    source.refAxisId = 9;
    // Three curves are stored, and the second is a null object.
    w.Count(3);
    source.id = 1;
    qxtools::WriteDataSourceObject(w, source);
    w.NullObject();
    source.id = 2;
    qxtools::WriteDataSourceObject(w, source);
  };
  CObjectStore store;
  CKTGraph graph;
  // An entry already in the graph must stay first and keep its own reference axis id.
  CKTDataSource* earlier = store.Make<CKTDataSource>();
  graph.m_dataArray.push_back(earlier);
  CKTAxis axis;
  LoadAxis(axis, form, store, &graph);
  ASSERT_EQ(graph.m_dataArray.size(), 3u);
  EXPECT_EQ(graph.m_dataArray[0], earlier);
  EXPECT_EQ(graph.m_dataArray[1]->m_nId, 1);
  EXPECT_EQ(graph.m_dataArray[2]->m_nId, 2);
  // The stored reference axis id 9 is replaced by this axis's id 4. The null entry is skipped, so
  // the array grows by two.
  EXPECT_EQ(graph.m_dataArray[1]->m_nRefAxisId, 4);
  EXPECT_EQ(graph.m_dataArray[2]->m_nRefAxisId, 4);
  EXPECT_EQ(earlier->m_nRefAxisId, 0);

  // Without a graph being read the curves stay in the store and go nowhere.
  CKTAxis alone;
  const size_t before = store.Size();
  LoadAxis(alone, form, store);
  // Without a graph the two curves are still made in the store, but nothing holds them.
  EXPECT_EQ(store.Size(), before + 2);
}

TEST(Axis, EveryVersionDoublesItsLengthsAndColoursItsFonts) {
  for (int32_t version = 1; version <= 8; ++version) {
    SCOPED_TRACE(version);
    AxisForm form = NewestForm();
    form.version = version;
    form.offset = 10;
    form.scale = 0.5;
    form.labelOffset = std::numeric_limits<int32_t>::max();
    CObjectStore store;
    CKTAxis axis;
    LoadAxis(axis, form, store);
    EXPECT_EQ(axis.m_nOffset, 20);
    EXPECT_EQ(axis.m_dScale, 1.0);
    // The int32 maximum doubled wraps to -2: 0x7FFFFFFF times 2 is 0xFFFFFFFE, which reads as -2
    // in an int32.
    EXPECT_EQ(axis.m_nLabelOffset, -2);
    EXPECT_EQ(axis.m_nPosition, version >= 6 ? 4 : 0);
    EXPECT_EQ(axis.m_thStart, version >= 7 ? 1700000000 : 0);
    // Up to version 7 each font takes its own stored colour; version 8 keeps the fonts' own.
    EXPECT_EQ(axis.m_titleFont.m_crColor, version <= 7 ? COLORREF{0x00FF00} : COLORREF{0x0000FF});
    EXPECT_EQ(axis.m_labelFont.m_crColor, version <= 7 ? COLORREF{0xFF0000} : COLORREF{0});
  }
}

TEST(Axis, Version5WritesPositionAndStartTime0AndTheTitleColourInItsFont) {
  AxisForm form;
  form.version = 5;
  form.position = 4;  // not stored by version 5
  form.titleColor = 255;
  CObjectStore store;
  CKTAxis axis;
  LoadAxis(axis, form, store);
  const std::string text = MainAxisXml(axis);
  // Fields that version 5 lacks are written from their defaults: position 0 and a start time of 0.
  EXPECT_NE(text.find(Line(2, "position", "0")), std::string::npos);
  EXPECT_NE(text.find(Line(2, "thstart", "1970/01/01 01:00:00")), std::string::npos);
  // COLORREF 255 holds red in its low byte and writes as 255,0,0. Before version 8 the same value
  // also goes into the title font's colour.
  EXPECT_NE(text.find(Line(2, "titlecolor", "255,0,0")), std::string::npos);
  EXPECT_NE(text.find(FontLines(2, "titlefont", 100, 255)), std::string::npos);
}

TEST(Axis, VersionOutOfRangeAndShortStreamFail) {
  for (int32_t version : {0, 9}) {
    CKTAxis axis;
    // Only the version and one more long are written, since an out-of-range version fails with
    // badIndex before anything more is needed.
    EXPECT_EQ(graphtest::LoadInPlaceFailure(axis, ArchiveWriter().Long(version).Long(1)), CArchiveException::badIndex);
  }
  for (int32_t version : {1, 8}) {
    SCOPED_TRACE(version);
    AxisForm form = NewestForm();
    form.version = version;
    ArchiveWriter w;
    qxtools::WriteAxis(w, form);
    CKTAxis axis;
    // Dropping the final byte must fail with endOfFile for both the oldest and the newest version,
    // so each one reads its stream to the last byte.
    EXPECT_EQ(graphtest::LoadInPlaceFailure(axis, graphtest::WithoutLastByte(w)), CArchiveException::endOfFile);
  }
}

TEST(Axis, AssignmentCopiesEveryFieldAndTheOwner) {
  CObjectStore store;
  CKTGraph graph;
  CKTAxis source(&graph);
  LoadAxis(source, NewestForm(), store);
  source.m_axisPen.m_strName = u"Dash";
  CKTAxis target;
  // Assignment copies the owner pointer as well as the fields, including the pen name set after
  // loading; equal XML stands for equal fields.
  target = source;
  EXPECT_EQ(target.m_pOwner, &graph);
  EXPECT_EQ(MainAxisXml(target), MainAxisXml(source));
}

}  // namespace
