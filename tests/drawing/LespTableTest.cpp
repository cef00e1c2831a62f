// Exposure tables: both ends of their stored versions, the nine widths out of any stored count,
// the failures of their old form, and their XML.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "drawing/CKTLespTable.h"
#include "drawing/DrawObjTypes.h"
#include "lib/TableForms.h"
#include "support/ObjectRowTexts.h"
#include "support/XMLTexts.h"

namespace {

using qxtools::ArchiveWriter;
using qxtools::LespTableForm;
using tabletest::Line;
using Widths = std::array<int32_t, 9>;

CKTLespTable* LoadLesp(CObjectStore& store, const LespTableForm& form) {
  ArchiveWriter w;
  qxtools::WriteLespTable(w, form);
  return testsupport::Load<CKTLespTable>(store, w);
}

// The newest form with every field set. Its half-resolution values double on loading: the position
// {3,4,5,6} becomes 6,8,10,12, the origin 14,16, the widths 200 to 1800 and the row height 25
// becomes 50.
LespTableForm NewestForm() {
  LespTableForm form;
  form.common = {1, {3, 4, 5, 6}, 0};
  form.version = 3;
  form.originX = 7;
  form.originY = 8;
  form.id = 42;
  form.flags = 0xFFFFFFFF;
  form.columnflags = 0x1FF;
  // The second member is the stored count; left empty, the count follows the number of values.
  form.widths = {{100, 200, 300, 400, 500, 600, 700, 800, 900}, {}};
  form.rowheight = 25;
  form.borderPen.name = u"Thin";
  form.borderPen.color = 0x0000FF;
  form.mainFont.pointSize = 80;
  form.jobdescription = u"Welder & fitter";
  return form;
}

TEST(LespTable, KeepsNineWidthsOfAnyStoredCount) {
  struct Case {
    int32_t version;
    std::vector<int32_t> stored;
    std::optional<int32_t> count;
    Widths expected;
  };
  const std::vector<int32_t> eleven = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const std::vector<int32_t> twelve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // These are twice the widths a new table writes (2500, 700 and 1400), so widths not stored keep
  // the constructor values and all nine are doubled.
  const Widths defaults = {5000, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 2800};
  // Eleven or twelve stored widths keep the first nine doubled and skip the rest, and four stored
  // replace only the first four. An empty version-1 list and a count of -3 leave the defaults.
  for (const Case& c :
       {Case{2, eleven, {}, {2, 4, 6, 8, 10, 12, 14, 16, 18}}, Case{3, twelve, {}, {2, 4, 6, 8, 10, 12, 14, 16, 18}},
        Case{3, {10, 20, 30, 40}, {}, {20, 40, 60, 80, 1400, 1400, 1400, 1400, 2800}}, Case{1, {}, {}, defaults},
        Case{3, {}, -3, defaults}}) {
    SCOPED_TRACE(c.stored.size());
    LespTableForm form = NewestForm();
    form.version = c.version;
    form.widths = {c.stored, c.count};
    CObjectStore store;
    CKTLespTable* table = LoadLesp(store, form);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->m_columnwidths, c.expected);
    // The row height after the widths is read in step.
    EXPECT_EQ(table->m_rowheight, 50);
  }
}

TEST(LespTable, OldestVersionHasNoJobDescription) {
  LespTableForm form = NewestForm();
  form.version = 1;
  CObjectStore store;
  CKTLespTable* table = LoadLesp(store, form);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->m_jobdescription, u"");
  // The origin 7 still doubles to 14, and the nine column flag bits load as stored.
  EXPECT_EQ(table->m_tableorigin.x, 14);
  EXPECT_EQ(table->m_columnflags, 0x1FFu);
}

TEST(LespTable, BadVersionsAndCountsFailTheLoad) {
  for (int32_t version : {0, 4}) {
    LespTableForm form = NewestForm();
    form.version = version;
    ArchiveWriter w;
    qxtools::WriteLespTable(w, form);
    EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::badIndex) << version;
  }
  LespTableForm tooMany = NewestForm();
  // A count of 0x7FFFFFFF with only nine values behind it runs the stream out before the count is
  // met.
  tooMany.widths.storedCount = 0x7FFFFFFF;
  ArchiveWriter w;
  qxtools::WriteLespTable(w, tooMany);
  EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::endOfFile);

  ArchiveWriter shortOrigin;
  // A zero head, table version 3 and origin x 7, then one byte where origin y's long is read.
  qxtools::WriteDrawObjCommon(shortOrigin.NewObject("CKTLespTable"), {});
  shortOrigin.Long(3).Long(7).Byte(8);
  EXPECT_EQ(testsupport::LoadFailure(shortOrigin), CArchiveException::endOfFile);
}

TEST(LespTable, XmlHoldsEveryKeyInOrder) {
  CObjectStore store;
  CKTLespTable* table = LoadLesp(store, NewestForm());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetObjectType(), DrawObjType::kLespTable);
  const std::string text = testsupport::XMLText(*table);
  // The order is head, origin, id, flags written unsigned, column flags, nine doubled widths, row
  // height, the border and grid pens, the fill with its two colour rows, the two fonts and the
  // escaped job description.
  EXPECT_EQ(text, testsupport::DocumentText(
                      tabletest::Common(6, 8, 10, 12) + tabletest::Point("tableorigin", 14, 16) + Line("id", "42") +
                      Line("flags", "4294967295") + Line("columnflags", "511") + Line("columnwidth0", "200") +
                      Line("columnwidth1", "400") + Line("columnwidth2", "600") + Line("columnwidth3", "800") +
                      Line("columnwidth4", "1000") + Line("columnwidth5", "1200") + Line("columnwidth6", "1400") +
                      Line("columnwidth7", "1600") + Line("columnwidth8", "1800") + Line("rowheight", "50") +
                      tabletest::Pen("borderpen", "Thin", 2, "bordercolor", "255,0,0") +
                      tabletest::Pen("gridpen", "NoName", 2, "gridcolor", "0,0,0") +
                      tabletest::Fill("fill", "NoName", 0, 16777215) + Line("fillforecolor", "0,0,0") +
                      Line("fillbackcolor", "255,255,255") + tabletest::Font("mainfont", 80) +
                      tabletest::Font("headerfont") + Line("jobdescription", "Welder &amp; fitter")));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
  EXPECT_EQ(testsupport::XMLRoundTrip(text, drawtest::New(DrawObjType::kLespTable)), text);
}

// A new table writes its constructor values undoubled: widths 2500, 700 and 1400, column flags
// 255, pens of width 1 and empty style names.
TEST(LespTable, NewTableWritesItsDefaults) {
  CKTLespTable table;
  const std::string text = testsupport::XMLText(table);
  EXPECT_EQ(text, testsupport::DocumentText(
                      tabletest::Common(0, 0, 0, 0) + tabletest::Point("tableorigin", 0, 0) + Line("id", "0") +
                      Line("flags", "0") + Line("columnflags", "255") + Line("columnwidth0", "2500") +
                      Line("columnwidth1", "700") + Line("columnwidth2", "700") + Line("columnwidth3", "700") +
                      Line("columnwidth4", "700") + Line("columnwidth5", "700") + Line("columnwidth6", "700") +
                      Line("columnwidth7", "700") + Line("columnwidth8", "1400") + Line("rowheight", "0") +
                      tabletest::Pen("borderpen", "", 1, "bordercolor", "0,0,0") +
                      tabletest::Pen("gridpen", "", 1, "gridcolor", "0,0,0") +
                      tabletest::Fill("fill", "", 16777215, 16777215) + Line("fillforecolor", "255,255,255") +
                      Line("fillbackcolor", "255,255,255") + tabletest::Font("mainfont") +
                      tabletest::Font("headerfont") + Line("jobdescription", "")));
  EXPECT_EQ(testsupport::XMLRoundTrip(text, drawtest::New(DrawObjType::kLespTable)), text);
}

}  // namespace
