// Mask tables: both ends of their stored versions, the column widths by table type, the failures
// of their old form, and their XML.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "classlib/CException.h"
#include "drawing/CKTMaskTable.h"
#include "drawing/DrawObjTypes.h"
#include "lib/TableForms.h"
#include "support/ObjectRowTexts.h"
#include "support/XMLTexts.h"

namespace {

using qxtools::ArchiveWriter;
using qxtools::MaskTableForm;
using tabletest::Line;

// Writes the form with the test library's writer, then loads those bytes back as a CKTMaskTable
// owned by store. Each test that uses it therefore reads the table through the same stored form a
// file would hold.
CKTMaskTable* LoadMask(CObjectStore& store, const MaskTableForm& form) {
  ArchiveWriter w;
  qxtools::WriteMaskTable(w, form);
  return testsupport::Load<CKTMaskTable>(store, w);
}

// A table of the newest version with a value in every field.
MaskTableForm NewestForm() {
  // Version 4 is the highest the loader accepts; 0 and 5 fail below. Most lengths are half the
  // numbers checked later, because loading doubles them: origin 5,6 reads as 10,12.
  MaskTableForm form;
  form.common = {1, {10, 20, 30, 40}, 1};
  form.version = 4;
  form.originX = 5;
  form.originY = 6;
  form.graphid = 3;
  form.sourceid = 0xFFFFFFFF;
  form.columnflags = 31;
  form.widths = {{100, 200, 300}, {}};
  form.display.rowheight = 30;
  form.display.maxdisplay = 12;
  form.display.tablestart = 2;
  form.display.titlemode = 0;
  form.display.titleheight = 240;
  form.display.titlealign = 2;
  form.display.titleuser = u"Mask ";
  form.display.borderPen.name = u"Solid ";
  form.display.borderPen.width = 3;
  form.display.borderPen.color = 0x0000FF;
  form.display.gridPen.color = 0x00FF00;
  form.display.fill.name = u"Grey";
  form.display.fill.foreColor = 0xC0C0C0;
  form.display.mainFont.pointSize = 90;
  // The header font is written with version 1 and point size 110, but the table reads back 100 for
  // it.
  form.display.headerFont.version = 1;
  form.display.headerFont.pointSize = 110;
  form.display.titleFont.face = "Courier New";
  return form;
}

TEST(MaskTable, NewestVersionReadsEveryFieldAndDoublesItsLengths) {
  CObjectStore store;
  CKTMaskTable* table = LoadMask(store, NewestForm());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetObjectType(), DrawObjType::kMaskTable);
  // The common rectangle {10, 20, 30, 40} is doubled on load, so right 30 becomes 60. The XML test
  // writes all four edges as 20, 40, 60, 80.
  EXPECT_EQ(table->m_position.right, 60);
  // The form leaves tableType unset and the table reads type 0, the type that gives eight columns.
  EXPECT_EQ(table->m_tablestype, 0);
  EXPECT_EQ(table->m_graphid, 3u);
  EXPECT_EQ(table->m_sourceid, 0xFFFFFFFFu);
  const CKTTableLayout& layout = table->m_layout;
  EXPECT_EQ(layout.m_tableorigin.x, 10);
  EXPECT_EQ(layout.m_tableorigin.y, 12);
  EXPECT_EQ(layout.m_columnflags, 31u);
  // Three stored widths and five copies of the first make eight columns, all doubled.
  EXPECT_EQ(layout.m_columnwidths, (std::vector<int32_t>{200, 400, 600, 200, 200, 200, 200, 200}));
  // Row height 30 and title height 240 double to 60 and 480, and border pen width 3 doubles to 6.
  // Max display 12 and column flags 31 are kept as stored.
  EXPECT_EQ(layout.m_rowheight, 60);
  EXPECT_EQ(layout.m_maxdisplay, 12);
  EXPECT_EQ(layout.m_titleheight, 480);
  EXPECT_EQ(layout.m_titleuser, u"Mask ");
  EXPECT_EQ(layout.m_borderPen.m_nWidth, 6);
  // The form sets only the grid pen's colour, and its name reads back as NoName.
  EXPECT_EQ(layout.m_gridPen.m_strName, u"NoName");
  EXPECT_EQ(layout.m_headerFont.m_nPointSize, 100);
}

TEST(MaskTable, OldestVersionHasTableTypeAndMaxDisplayZero) {
  MaskTableForm form = NewestForm();
  form.version = 1;
  form.tableType = 2;  // not stored in version 1
  CObjectStore store;
  CKTMaskTable* table = LoadMask(store, form);
  ASSERT_NE(table, nullptr);
  // Version 1 drops the written table type 2, so the type stays 0. The three stored widths still
  // widen to eight columns, and the row height is still doubled.
  EXPECT_EQ(table->m_tablestype, 0);
  EXPECT_EQ(table->m_layout.m_maxdisplay, 0);
  EXPECT_EQ(table->m_layout.m_columnwidths.size(), 8u);
  EXPECT_EQ(table->m_layout.m_rowheight, 60);
  const std::string text = testsupport::XMLText(*table);
  // In the XML, maxdisplay is followed directly by tablestype, and both are zero here.
  EXPECT_NE(text.find(Line("maxdisplay", "0") + Line("tablestype", "0")), std::string::npos);
}

TEST(MaskTable, VersionTwoReadsTheTableTypeButNoMaxDisplay) {
  MaskTableForm form = NewestForm();
  form.version = 2;
  form.tableType = 1;
  CObjectStore store;
  CKTMaskTable* table = LoadMask(store, form);
  ASSERT_NE(table, nullptr);
  // Table type 1 gives seven columns. The three stored widths are padded with four copies of the
  // first, and then all are doubled, so 100 becomes 200 in each padded place.
  EXPECT_EQ(table->m_tablestype, 1);
  EXPECT_EQ(table->GetColumnCount(), 7u);
  EXPECT_EQ(table->m_layout.m_maxdisplay, 0);
  EXPECT_EQ(table->m_layout.m_columnwidths, (std::vector<int32_t>{200, 400, 600, 200, 200, 200, 200}));
}

TEST(MaskTable, WidthsBeyondTheColumnsAreKeptAsZeros) {
  MaskTableForm form = NewestForm();
  // Type 2 also has seven columns, so ten stored widths exceed the column count by three.
  form.tableType = 2;
  form.widths = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}};
  CObjectStore store;
  CKTMaskTable* table = LoadMask(store, form);
  ASSERT_NE(table, nullptr);
  // The first seven widths double. The three past the column count become zero but stay in the
  // list, and the XML writes all ten.
  EXPECT_EQ(table->m_layout.m_columnwidths, (std::vector<int32_t>{2, 4, 6, 8, 10, 12, 14, 0, 0, 0}));
  EXPECT_NE(testsupport::XMLText(*table).find(tabletest::Ints("columnwidth", "2,4,6,8,10,12,14,0,0,0")),
            std::string::npos);
}

TEST(MaskTable, BadVersionsAndCountsFailTheLoad) {
  // Both values lie just outside 1 to 4, and each fails with badIndex rather than endOfFile.
  for (int32_t version : {0, 5}) {
    MaskTableForm form = NewestForm();
    form.version = version;
    ArchiveWriter w;
    qxtools::WriteMaskTable(w, form);
    EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::badIndex) << version;
  }
  // A width count that the bytes left cannot hold is an early end, before anything is sized.
  MaskTableForm tooMany = NewestForm();
  tooMany.widths.storedCount = 0x10000000;
  ArchiveWriter w;
  qxtools::WriteMaskTable(w, tooMany);
  EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::endOfFile);
  // Three widths counted, two stored before the stream ends.
  ArchiveWriter cut;
  qxtools::WriteDrawObjCommon(cut.NewObject("CKTMaskTable"), {});
  // The stream holds version 4, a zero, origin 5,6 and three double words. It then holds a width
  // count of 3 but only widths 100 and 200 before the end.
  cut.Long(4).Long(0).Long(5).Long(6).DWord(1).DWord(2).DWord(9).Long(3).Long(100).Long(200);
  EXPECT_EQ(testsupport::LoadFailure(cut), CArchiveException::endOfFile);
}

TEST(MaskTable, NoWidthsOrANegativeCountIsAnInvalidArgument) {
  // A zero or negative width count makes LoadObject throw CInvalidArgException instead of the
  // archive failure that LoadFailure reports.
  for (int32_t count : {0, -1}) {
    MaskTableForm form = NewestForm();
    form.widths = {{}, count};
    ArchiveWriter w;
    qxtools::WriteMaskTable(w, form);
    CObjectStore store;
    EXPECT_THROW(testsupport::LoadObject(store, w), CInvalidArgException) << count;
  }
}

TEST(MaskTable, ShortOriginIsAnEarlyEnd) {
  ArchiveWriter w;
  qxtools::WriteDrawObjCommon(w.NewObject("CKTMaskTable"), {});
  // The origin's y is written as a word where the other fields are longs, so the stream ends
  // inside that field.
  w.Long(4).Long(0).Long(5).Word(6);
  EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::endOfFile);
}

TEST(MaskTable, NewTableHasItsDefaults) {
  CKTMaskTable table;
  // A constructed table is not loaded, so nothing is doubled. GetColumnCount is 8 with an empty
  // width list, which shows the count comes from the table type and not from the widths.
  EXPECT_EQ(table.m_layout.m_columnflags, 9u);
  EXPECT_EQ(table.m_layout.m_titlemode, 1);
  EXPECT_EQ(table.m_layout.m_titleheight, 500);
  EXPECT_EQ(table.m_layout.m_maxdisplay, 0);
  EXPECT_EQ(table.m_layout.m_fill.m_crForeColor, RGB(255, 255, 255));
  EXPECT_EQ(table.m_layout.m_fill.m_crBackColor, RGB(255, 255, 255));
  EXPECT_TRUE(table.m_layout.m_columnwidths.empty());
  EXPECT_EQ(table.GetColumnCount(), 8u);
}

TEST(MaskTable, XmlHoldsEveryKeyInOrder) {
  CObjectStore store;
  CKTMaskTable* table = LoadMask(store, NewestForm());
  ASSERT_NE(table, nullptr);
  // The expected text follows the exact order in which the writer emits keys, so reordering any
  // key in the writer fails the equality below.
  const std::string expected = testsupport::DocumentText(
      tabletest::Common(20, 40, 60, 80, 1) + tabletest::Point("tableorigin", 10, 12) + Line("graphid", "3") +
      Line("sourceid", "4294967295") + Line("columnflags", "31") +
      tabletest::Ints("columnwidth", "200,400,600,200,200,200,200,200") + Line("rowheight", "60") +
      Line("maxdisplay", "12") + Line("tablestype", "0") + Line("tablestart", "2") + Line("titlemode", "0") +
      Line("titleheight", "480") + Line("titlealign", "2") + Line("titleuser", "Mask _TRSP#@") +
      // A name that does not fill its field keeps its trailing blank without the mark.
      tabletest::Pen("borderpen", "Solid ", 6, "bordercolor", "255,0,0") +
      tabletest::Pen("gridpen", "NoName", 2, "gridcolor", "0,255,0") +
      tabletest::Fill("fill", "Grey", 12632256, 16777215) + Line("fillforecolor", "192,192,192") +
      Line("fillbackcolor", "255,255,255") + tabletest::Font("mainfont", 90) + tabletest::Font("headerfont") +
      tabletest::Font("titlefont", 100, "Courier New"));
  const std::string text = testsupport::XMLText(*table);
  EXPECT_EQ(text, expected);
  EXPECT_TRUE(testsupport::IsWellFormed(text));
  // XMLRoundTrip reads the text into a new mask table and writes it again. Equal text shows each
  // written key is read back into the same field.
  EXPECT_EQ(testsupport::XMLRoundTrip(text, drawtest::New(DrawObjType::kMaskTable)), text);
}

TEST(MaskTable, NewTableWritesItsDefaults) {
  CKTMaskTable table;
  const std::string text = testsupport::XMLText(table);
  EXPECT_EQ(
      text,
      testsupport::DocumentText(
          tabletest::Common(0, 0, 0, 0) + tabletest::Point("tableorigin", 0, 0) + Line("graphid", "0") +
          Line("sourceid", "0") + Line("columnflags", "9") + tabletest::Ints("columnwidth", "") +
          Line("rowheight", "0") + Line("maxdisplay", "0") + Line("tablestype", "0") + Line("tablestart", "0") +
          Line("titlemode", "1") + Line("titleheight", "500") + Line("titlealign", "1") + Line("titleuser", "") +
          tabletest::Pen("borderpen", "", 1, "bordercolor", "0,0,0") +
          tabletest::Pen("gridpen", "", 1, "gridcolor", "0,0,0") + tabletest::Fill("fill", "", 16777215, 16777215) +
          Line("fillforecolor", "255,255,255") + Line("fillbackcolor", "255,255,255") + tabletest::Font("mainfont") +
          tabletest::Font("headerfont") + tabletest::Font("titlefont")));
  // The round trip holds for the defaults too, including an empty columnwidth list.
  EXPECT_EQ(testsupport::XMLRoundTrip(text, drawtest::New(DrawObjType::kMaskTable)), text);
}

}  // namespace
