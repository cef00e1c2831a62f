// Numeric tables: every stored version's fields, the new encoding of their extra column ids, the
// message for an invalid id, the failures of their old form, and their XML.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "classlib/CException.h"
#include "drawing/CKTNumericTable.h"
#include "drawing/DrawObjTypes.h"
#include "lib/TableForms.h"
#include "support/ObjectRowTexts.h"
#include "support/XMLTexts.h"

namespace {

using qxtools::ArchiveWriter;
using qxtools::NumericTableForm;
using tabletest::Line;

// Writes the form with the test library's writer and loads the bytes back as a CKTNumericTable
// owned by store.
CKTNumericTable* LoadNumeric(CObjectStore& store, const NumericTableForm& form) {
  ArchiveWriter w;
  qxtools::WriteNumericTable(w, form);
  return testsupport::Load<CKTNumericTable>(store, w);
}

NumericTableForm NewestForm() {
  NumericTableForm form;
  // Version 6 is the newest. The rectangle 1,1,2,2 doubles to 2,2,4,4, and the origin 10,20
  // doubles to 20,40.
  form.common = {6, {1, 1, 2, 2}, 0};
  form.originX = 10;
  form.originY = 20;
  form.graphid = 7;
  form.sourceid = 2;
  form.tablestart = 1;
  form.columncount = 4;
  form.rowcount = 9;
  form.rowcolorder = 1;
  form.sorttype = 2;
  form.filtertype = 1;
  form.filtercount = 15;
  // 0.5 is exact as both float and double, so the threshold checks are the same whichever width a
  // version stores.
  form.filterthreshold = 0.5;
  form.lnlist = u"1,2";
  form.mainwidth = 300;
  form.subwidth = 150;
  // The high bit is set so that versions before 3, which return the flags as 1, can be told apart.
  form.flags = 0x80000001;
  form.userxheader = u"X";
  form.useryheader = u"Y";
  form.titlemode = 0;
  form.titleheight = 40;
  form.titlealign = 2;
  form.mainformat = u"%.2f";
  form.subformat = u"%d";
  form.titleuser = u"Levels";
  // Top 0 mid 3; top 1 mid 5 low 7; mid all set, low 9; top all set, low 5; top 0 mid 0.
  form.extraIds = {0x00030000, 0x04050007, 0x03FF0009, 0xFC000005, 3};
  form.extraNames = {u"a", u"b", u"c", u"d", u"e"};
  return form;
}

TEST(NumericTable, ExtraColumnIdsTakeTheNewEncoding) {
  struct Case {
    uint32_t stored;
    uint32_t written;
  };
  // Where the middle part is all set, the top and low parts are kept: 0xFBFF1234 gives 62 × 65536
  // + 0x1234. Otherwise the top and middle are kept: 0x04050007 gives 1 × 65536 + 5 = 65541. An
  // all-set top gives 0xFFFF above the low part.
  for (const Case& c : {Case{0x00030000, 3}, Case{0x04050007, 65541}, Case{0x03FF0009, 9}, Case{0xFC000005, 0xFFFF0005},
                        Case{3, 0}, Case{0, 0}, Case{0xFFFF0005, 0xFFFF0005}, Case{0xFFFFFFFF, 0xFFFFFFFF},
                        Case{0xFBFF1234, 62 * 65536 + 0x1234}}) {
    // On failure the stored id is printed in hex, which matches how the cases are written.
    EXPECT_EQ(ReencodeExtraColumnId(c.stored), c.written) << std::hex << c.stored;
  }
}

TEST(NumericTable, NewestVersionReadsEveryFieldAndDoublesItsLengths) {
  CObjectStore store;
  CKTNumericTable* table = LoadNumeric(store, NewestForm());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetObjectType(), DrawObjType::kNumericTable);
  // Loading records version 6, the same value a new table holds.
  EXPECT_EQ(table->m_nVersion, 6);
  EXPECT_EQ(table->m_tableorigin.x, 20);
  EXPECT_EQ(table->m_tableorigin.y, 40);
  // The main and sub widths (300, 150) and the title height double on load. The threshold and
  // flags are kept as stored.
  EXPECT_EQ(table->m_mainwidth, 600);
  EXPECT_EQ(table->m_subwidth, 300);
  EXPECT_EQ(table->m_titleheight, 80);
  EXPECT_EQ(table->m_filterthreshold, 0.5);
  EXPECT_EQ(table->m_flags, 0x80000001u);
  // The table keeps the old encoding until, and after, it is written.
  EXPECT_EQ(table->m_extraIds, (std::vector<uint32_t>{0x00030000, 0x04050007, 0x03FF0009, 0xFC000005, 3}));
  EXPECT_EQ(table->m_extraNames.size(), 5u);
}

TEST(NumericTable, XmlHoldsEveryKeyInOrderWithTheIdsReencoded) {
  CObjectStore store;
  CKTNumericTable* table = LoadNumeric(store, NewestForm());
  ASSERT_NE(table, nullptr);
  // The threshold is written as the hex of its eight bytes, lowest first: 0.5 is
  // 0x3FE0000000000000, so it appears as 000000000000E03F. The ids appear reencoded, so 0xFC000005
  // is 4294901765 and 3 is 0.
  const std::string expected = testsupport::DocumentText(
      tabletest::Common(2, 2, 4, 4) + tabletest::Point("tableorigin", 20, 40) + Line("graphid", "7") +
      Line("sourceid", "2") + Line("tablestart", "1") + Line("columncount", "4") + Line("rowcount", "9") +
      Line("rowcolorder", "1") + Line("sorttype", "2") + Line("filtertype", "1") + Line("filtercount", "15") +
      Line("filterthreshold", "0x000000000000E03F") + Line("lnlist", "1,2") + Line("mainwidth", "600") +
      Line("subwidth", "300") + Line("flags", "2147483649") + Line("userxheader", "X") + Line("useryheader", "Y") +
      Line("titlemode", "0") + Line("titleheight", "80") + Line("titlealign", "2") + Line("titleuser", "Levels") +
      Line("mainformat", "%.2f") + Line("subformat", "%d") +
      tabletest::Pen("borderpen", "NoName", 2, "bordercolor", "0,0,0") +
      tabletest::Pen("gridpen", "NoName", 2, "gridcolor", "0,0,0") + tabletest::Fill("fill", "NoName", 0, 16777215) +
      Line("fillforecolor", "0,0,0") + Line("fillbackcolor", "255,255,255") + tabletest::Font("xfont") +
      tabletest::Font("yfont") + tabletest::Font("headerfont") + tabletest::Font("titlefont") +
      tabletest::Ints("extraid", "3,65541,9,4294901765,0") + tabletest::Ints("extraname", "a,b,c,d,e"));
  const std::string text = testsupport::XMLText(*table);
  EXPECT_EQ(text, expected);
  EXPECT_TRUE(testsupport::IsWellFormed(text));
  // Writing changes nothing: a second text is the same.
  EXPECT_EQ(testsupport::XMLText(*table), expected);
}

TEST(NumericTable, RoundTripOfIdsThatTheEncodingKeeps) {
  CKTNumericTable table;
  // 0 and 0xFFFF0005 are their own reencodings, so text read back holds the same ids and writes
  // the same text again.
  table.m_extraIds = {0, 0xFFFF0005};
  table.m_extraNames = {u"Leq ", u""};
  const std::string text = testsupport::XMLText(table);
  // The name with a trailing blank is written with the marker after it, and the empty name becomes
  // an empty int element.
  EXPECT_NE(text.find(tabletest::Ints("extraid", "0,4294901765") + "\t<extraname>\n\t\t<int>Leq _TRSP#@</int>\n"
                                                                   "\t\t<int/>\n\t</extraname>\n"),
            std::string::npos);
  EXPECT_EQ(testsupport::XMLRoundTrip(text, drawtest::New(DrawObjType::kNumericTable)), text);
}

TEST(NumericTable, EveryInvalidIdIsReportedAndWrittenAsItIs) {
  CKTNumericTable table;
  // The two invalid ids each print one message line to stderr and are written unchanged. The valid
  // 0x00030000 between them is written as 3 with no message.
  table.m_extraIds = {0xFFFFFFFF, 0x00030000, 0xFFFFFFFF};
  table.m_extraNames = {u"a", u"b", u"c"};
  testing::internal::CaptureStderr();
  const std::string text = testsupport::XMLText(table);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid data.\nInvalid data.\n");
  EXPECT_NE(text.find(tabletest::Ints("extraid", "4294967295,3,4294967295")), std::string::npos);
}

TEST(NumericTable, OldestVersionHasTheDefaultsOfWhatItLacks) {
  NumericTableForm form = NewestForm();
  form.common.version = 1;
  // 0x8001 is written to version 1 and comes back whole, as the flags line below shows.
  form.flags = 0x8001;
  CObjectStore store;
  CKTNumericTable* table = LoadNumeric(store, form);
  ASSERT_NE(table, nullptr);
  // The table holds version 6 after loading, whatever version the stream carried.
  EXPECT_EQ(table->m_nVersion, 6);
  const std::string text = testsupport::XMLText(*table);
  // Version 1 lacks the threshold, lnlist and headers, so they take the same text as a new table's
  // defaults. The widths are still doubled to 600 and 300.
  EXPECT_NE(
      text.find(Line("filterthreshold", "0x0000000000805140") + Line("lnlist", "") + Line("mainwidth", "600") +
                Line("subwidth", "300") + Line("flags", "32769") + Line("userxheader", "") + Line("useryheader", "")),
      std::string::npos);
  EXPECT_NE(text.find(tabletest::Ints("extraid", "") + tabletest::Ints("extraname", "")), std::string::npos);
}

TEST(NumericTable, EachVersionReadsItsOwnFields) {
  struct Case {
    int32_t version;
    double threshold;
    const char16_t* lnlist;
    const char16_t* xheader;
    size_t extraColumns;
  };
  // Versions 2 to 5 store the threshold as a float: 0.1f widens to the double below 0.1.
  constexpr double kWidened = 0.09999999999999999;
  // From these cases: version 3 adds the x header and full flags, 4 adds the lnlist, 5 adds the
  // extra columns, and 6 reads the threshold as a double.
  for (const Case& c :
       {Case{2, kWidened, u"", u"", 0}, Case{3, kWidened, u"", u"X", 0}, Case{4, kWidened, u"1,2", u"X", 0},
        Case{5, kWidened, u"1,2", u"X", 5}, Case{6, 0.1, u"1,2", u"X", 5}}) {
    SCOPED_TRACE(c.version);
    NumericTableForm form = NewestForm();
    form.common.version = c.version;
    form.filterthreshold = 0.1;
    CObjectStore store;
    CKTNumericTable* table = LoadNumeric(store, form);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->m_filterthreshold, c.threshold);
    EXPECT_EQ(table->m_lnlist, c.lnlist);
    EXPECT_EQ(table->m_userxheader, c.xheader);
    EXPECT_EQ(table->m_extraIds.size(), c.extraColumns);
    EXPECT_EQ(table->m_extraNames.size(), c.extraColumns);
    EXPECT_EQ(table->m_flags, c.version >= 3 ? 0x80000001u : 1u);
  }
  // Version 5 with a column count of zero loads empty lists without failing.
  NumericTableForm noColumns = NewestForm();
  noColumns.common.version = 5;
  noColumns.extraIds.clear();
  noColumns.extraNames.clear();
  CObjectStore store;
  CKTNumericTable* table = LoadNumeric(store, noColumns);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->m_extraIds.empty());
}

TEST(NumericTable, BadVersionsAndCountsFailTheLoad) {
  // Both versions lie just outside 1 to 6 and fail with badIndex.
  for (int32_t version : {0, 7}) {
    NumericTableForm form = NewestForm();
    form.common.version = version;
    ArchiveWriter w;
    qxtools::WriteNumericTable(w, form);
    EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::badIndex) << version;
  }
  // Two columns counted, each id and name present for one only.
  NumericTableForm tooMany = NewestForm();
  // storedExtraCount overrides the count written ahead of the lists, so the reader expects two ids
  // and two names but finds only one of each.
  tooMany.extraIds = {1};
  tooMany.extraNames = {u"a"};
  tooMany.storedExtraCount = 2;
  ArchiveWriter w;
  qxtools::WriteNumericTable(w, tooMany);
  EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::endOfFile);

  NumericTableForm negative = NewestForm();
  negative.extraIds.clear();
  negative.extraNames.clear();
  // A negative column count throws CInvalidArgException rather than producing an archive failure.
  negative.storedExtraCount = -1;
  ArchiveWriter negativeWriter;
  qxtools::WriteNumericTable(negativeWriter, negative);
  CObjectStore store;
  EXPECT_THROW(testsupport::LoadObject(store, negativeWriter), CInvalidArgException);

  ArchiveWriter shortOrigin;
  qxtools::WriteDrawObjCommon(shortOrigin.NewObject("CKTNumericTable"), {6, {}, 0});
  // The origin's y is written as a word after a long x, so the stream ends inside it.
  shortOrigin.Long(10).Word(20);
  EXPECT_EQ(testsupport::LoadFailure(shortOrigin), CArchiveException::endOfFile);
}

TEST(NumericTable, NewTableWritesItsDefaults) {
  CKTNumericTable table;
  // A constructed table already holds the newest version, 6.
  EXPECT_EQ(table.m_nVersion, 6);
  const std::string text = testsupport::XMLText(table);
  // The defaults are not doubled, because no load took place: both widths stay 1000.
  EXPECT_EQ(
      text,
      testsupport::DocumentText(
          tabletest::Common(0, 0, 0, 0) + tabletest::Point("tableorigin", 0, 0) + Line("graphid", "0") +
          Line("sourceid", "0") + Line("tablestart", "0") + Line("columncount", "3") + Line("rowcount", "5") +
          Line("rowcolorder", "0") + Line("sorttype", "0") + Line("filtertype", "0") + Line("filtercount", "20") +
          Line("filterthreshold", "0x0000000000805140") + Line("lnlist", "") + Line("mainwidth", "1000") +
          Line("subwidth", "1000") + Line("flags", "1") + Line("userxheader", "") + Line("useryheader", "") +
          Line("titlemode", "1") + Line("titleheight", "500") + Line("titlealign", "1") + Line("titleuser", "") +
          Line("mainformat", "") + Line("subformat", "") + tabletest::Pen("borderpen", "", 1, "bordercolor", "0,0,0") +
          tabletest::Pen("gridpen", "", 1, "gridcolor", "0,0,0") + tabletest::Fill("fill", "", 16777215, 16777215) +
          Line("fillforecolor", "255,255,255") + Line("fillbackcolor", "255,255,255") + tabletest::Font("xfont") +
          tabletest::Font("yfont") + tabletest::Font("headerfont") + tabletest::Font("titlefont") +
          tabletest::Ints("extraid", "") + tabletest::Ints("extraname", "")));
  EXPECT_EQ(testsupport::XMLRoundTrip(text, drawtest::New(DrawObjType::kNumericTable)), text);
}

}  // namespace
