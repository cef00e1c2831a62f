// UNI 9614 tables: both ends of their stored versions, their three columns written as eight
// width slots, the failures of their old form, and their XML.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "classlib/CException.h"
#include "drawing/CKTUNI9614Table.h"
#include "drawing/DrawObjTypes.h"
#include "lib/TableForms.h"
#include "support/ObjectRowTexts.h"
#include "support/XMLTexts.h"

namespace {

using qxtools::ArchiveWriter;
using qxtools::UNI9614TableForm;
using tabletest::Line;

// Writes the form into an in-memory archive and loads it back as a CKTUNI9614Table kept by the
// given store. Callers check the pointer against null before using it.
CKTUNI9614Table* LoadUNI(CObjectStore& store, const UNI9614TableForm& form) {
  ArchiveWriter w;
  qxtools::WriteUNI9614Table(w, form);
  return testsupport::Load<CKTUNI9614Table>(store, w);
}

// Version 4 is the highest accepted; version 5 fails the load. The position {1, 2, 3, 4} reads
// doubled as 2, 4, 6, 8. The two widths 300 and 400 load as three columns, the third reading 300.
UNI9614TableForm NewestForm() {
  UNI9614TableForm form;
  form.common = {1, {1, 2, 3, 4}, 0};
  form.version = 4;
  form.measureid = 2;
  form.selectmode = 1;
  form.enablemask = 1;
  form.npeak = 7;
  form.threshold = 0.5;
  form.timemask = 60.0;
  form.displayorder = 1;
  form.decimal = 2;
  form.displaymms2 = 1;
  form.excludemasked = 1;
  form.originX = 5;
  form.originY = 6;
  form.columnflags = 7;
  form.widths = {{300, 400}, {}};
  form.display.rowheight = 30;
  form.display.maxdisplay = 4;
  form.display.tablestart = 1;
  form.display.titlemode = 2;
  form.display.titleheight = 250;
  form.display.titlealign = 0;
  form.display.titleuser = u"UNI";
  return form;
}

// The keys of a table's own fields, from the measurement to the title's alignment.
std::string NewestKeys() {
  return Line("measureid", "2") + Line("selectmode", "1") + Line("enablemask", "1") + Line("npeak", "7") +
         Line("threshold", "0x000000000000E03F") + Line("timemask", "0x0000000000004E40") + Line("displayorder", "1") +
         Line("decimal", "2") + Line("displaymms2", "1") + Line("excludemasked", "1") +
         tabletest::Point("tableorigin", 5, 6) + Line("columnflags", "7") + Line("columnwidth0", "300") +
         Line("columnwidth1", "400") + Line("columnwidth2", "300") + Line("columnwidth3", "0") +
         Line("columnwidth4", "0") + Line("columnwidth5", "0") + Line("columnwidth6", "0") + Line("columnwidth7", "0") +
         Line("rowheight", "30") + Line("maxdisplay", "4") + Line("tablestart", "1") + Line("titlemode", "2") +
         Line("titleheight", "250") + Line("titlealign", "0");
}

TEST(UNI9614Table, NewestVersionReadsEveryFieldAndDoublesNoneOfItsOwn) {
  CObjectStore store;
  CKTUNI9614Table* table = LoadUNI(store, NewestForm());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetObjectType(), DrawObjType::kUNI9614Table);
  // The shared position is doubled, so bottom 4 reads 8, and the border pen reads width 2 where a
  // new table has 1. The table's own counts, widths and heights keep their stored values.
  EXPECT_EQ(table->m_position.bottom, 8);
  EXPECT_EQ(table->m_measureid, 2);
  EXPECT_EQ(table->m_npeak, 7);
  EXPECT_EQ(table->m_threshold, 0.5);
  EXPECT_EQ(table->m_timemask, 60.0);
  EXPECT_EQ(table->m_displaymms2, 1);
  EXPECT_EQ(table->m_excludemasked, 1);
  const CKTTableLayout& layout = table->m_layout;
  EXPECT_EQ(layout.m_tableorigin.x, 5);
  EXPECT_EQ(layout.m_columnwidths, (std::vector<int32_t>{300, 400, 300}));
  EXPECT_EQ(layout.m_rowheight, 30);
  EXPECT_EQ(layout.m_titleheight, 250);
  EXPECT_EQ(layout.m_maxdisplay, 4);
  EXPECT_EQ(layout.m_borderPen.m_nWidth, 2);
}

TEST(UNI9614Table, OlderVersionsLackTheUnitTheMaskChoiceAndMaxDisplay) {
  struct Case {
    int32_t version;
    int32_t maxdisplay;
  };
  // Versions 1 and 2 read maxdisplay 0 although the form holds 4, while version 3 keeps 4. None of
  // the three keeps the form's displaymms2 or excludemasked; both are written as 0.
  for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{3, 4}}) {
    SCOPED_TRACE(c.version);
    UNI9614TableForm form = NewestForm();
    form.version = c.version;
    CObjectStore store;
    CKTUNI9614Table* table = LoadUNI(store, form);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->m_layout.m_maxdisplay, c.maxdisplay);
    const std::string text = testsupport::XMLText(*table);
    EXPECT_NE(text.find(Line("displaymms2", "0") + Line("excludemasked", "0")), std::string::npos);
  }
}

TEST(UNI9614Table, StoredWidthsBeyondItsColumnsAreZerosAndOnlyEightSlotsAreWritten) {
  UNI9614TableForm form = NewestForm();
  form.widths = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}};
  CObjectStore store;
  CKTUNI9614Table* table = LoadUNI(store, form);
  ASSERT_NE(table, nullptr);
  // Only the first three of ten stored widths are kept. The rest read as 0, but the list still
  // holds all ten entries.
  EXPECT_EQ(table->m_layout.m_columnwidths, (std::vector<int32_t>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
  const std::string text = testsupport::XMLText(*table);
  EXPECT_NE(text.find(Line("columnwidth2", "3") + Line("columnwidth3", "0")), std::string::npos);
  // Slot 7 is the last one written, so rowheight follows it directly and widths 8 and 9 never
  // reach the XML.
  EXPECT_NE(text.find(Line("columnwidth7", "0") + Line("rowheight", "30")), std::string::npos);
}

TEST(UNI9614Table, BadVersionsAndCountsFailTheLoad) {
  for (int32_t version : {0, 5, -1}) {
    UNI9614TableForm form = NewestForm();
    form.version = version;
    ArchiveWriter w;
    qxtools::WriteUNI9614Table(w, form);
    // Versions outside 1 to 4 fail with badIndex, whether zero, too high or negative.
    EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::badIndex) << version;
  }
  UNI9614TableForm tooMany = NewestForm();
  // A width count far beyond the two widths written makes the read run out of bytes, so the load
  // fails with endOfFile.
  tooMany.widths.storedCount = 0x7FFFFFFF;
  ArchiveWriter w;
  qxtools::WriteUNI9614Table(w, tooMany);
  EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::endOfFile);

  UNI9614TableForm none = NewestForm();
  none.widths = {{}, 0};
  ArchiveWriter noneWriter;
  qxtools::WriteUNI9614Table(noneWriter, none);
  CObjectStore store;
  // A stored count of 0 fails differently: LoadObject throws CInvalidArgException instead of
  // reporting an archive exception.
  EXPECT_THROW(testsupport::LoadObject(store, noneWriter), CInvalidArgException);
}

TEST(UNI9614Table, XmlHoldsEveryKeyInOrder) {
  CObjectStore store;
  CKTUNI9614Table* table = LoadUNI(store, NewestForm());
  ASSERT_NE(table, nullptr);
  // This is an exact match, so every key and its order count. One colour shows in two forms here:
  // 16777215 inside fill and 255,255,255 in fillbackcolor. Pens read from the archive are named
  // NoName, whereas a new table's pens have no name.
  const std::string expected = testsupport::DocumentText(
      tabletest::Common(2, 4, 6, 8) + NewestKeys() + Line("titleuser", "UNI") +
      tabletest::Pen("borderpen", "NoName", 2, "bordercolor", "0,0,0") +
      tabletest::Pen("gridpen", "NoName", 2, "gridcolor", "0,0,0") + tabletest::Fill("fill", "NoName", 0, 16777215) +
      Line("fillforecolor", "0,0,0") + Line("fillbackcolor", "255,255,255") + tabletest::Font("mainfont") +
      tabletest::Font("headerfont") + tabletest::Font("titlefont"));
  const std::string text = testsupport::XMLText(*table);
  EXPECT_EQ(text, expected);
  EXPECT_TRUE(testsupport::IsWellFormed(text));
  // Reading the text into a fresh table and writing it again must give the same text.
  EXPECT_EQ(testsupport::XMLRoundTrip(text, CKTUNI9614Table()), text);
}

TEST(UNI9614Table, NewTableWritesItsDefaultsWithMaxDisplayZero) {
  CKTUNI9614Table table;
  // A new table has three columns, yet it writes eight width slots, all 0.
  EXPECT_EQ(table.GetColumnCount(), 3u);
  const std::string text = testsupport::XMLText(table);
  std::string slots;
  for (int slot = 0; slot < 8; ++slot) slots += Line("columnwidth" + std::to_string(slot), "0");
  EXPECT_EQ(
      text,
      testsupport::DocumentText(
          tabletest::Common(0, 0, 0, 0) + Line("measureid", "-1") + Line("selectmode", "-1") + Line("enablemask", "0") +
          Line("npeak", "5") + Line("threshold", "0x0000000000000000") + Line("timemask", "0x0000000000004E40") +
          Line("displayorder", "0") + Line("decimal", "3") + Line("displaymms2", "0") + Line("excludemasked", "0") +
          tabletest::Point("tableorigin", 0, 0) + Line("columnflags", "9") + slots + Line("rowheight", "0") +
          Line("maxdisplay", "0") + Line("tablestart", "0") + Line("titlemode", "1") + Line("titleheight", "500") +
          Line("titlealign", "1") + Line("titleuser", "") + tabletest::Pen("borderpen", "", 1, "bordercolor", "0,0,0") +
          tabletest::Pen("gridpen", "", 1, "gridcolor", "0,0,0") + tabletest::Fill("fill", "", 16777215, 16777215) +
          Line("fillforecolor", "255,255,255") + Line("fillbackcolor", "255,255,255") + tabletest::Font("mainfont") +
          tabletest::Font("headerfont") + tabletest::Font("titlefont")));
  // Writing gives the list no entries; reading gives it one per slot.
  EXPECT_TRUE(table.m_layout.m_columnwidths.empty());
  EXPECT_EQ(testsupport::XMLRoundTrip(text, CKTUNI9614Table()), text);
}

TEST(UNI9614Table, TheObjectFactoryMakesNone) {
  testsupport::ModelClasses();
  CObjectStore store;
  // ModelClasses() runs first, so the null comes from the type-based factory itself and not from
  // unregistered classes.
  EXPECT_EQ(CreateObjectByType(store, DrawObjType::kUNI9614Table), nullptr);
}

}  // namespace
