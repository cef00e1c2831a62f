// Compare tables: both stored versions with their items, widths and other measurements, the
// failures of their old form, and their XML.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "classlib/CException.h"
#include "drawing/CKTCompareTable.h"
#include "drawing/DrawObjTypes.h"
#include "lib/TableForms.h"
#include "support/ObjectRowTexts.h"
#include "support/XMLTexts.h"

namespace {

using qxtools::ArchiveWriter;
using qxtools::CompareItemForm;
using qxtools::CompareTableForm;
using tabletest::Line;

// Writes the form into a fresh archive with WriteCompareTable and reads it back as a
// CKTCompareTable owned by the given store, so every check goes through the table's own loader.
CKTCompareTable* LoadCompare(CObjectStore& store, const CompareTableForm& form) {
  ArchiveWriter w;
  qxtools::WriteCompareTable(w, form);
  return testsupport::Load<CKTCompareTable>(store, w);
}

// Builds a version 2 table, the newest version the loader accepts (3 fails below), with two items,
// two widths and two other-measurement ids. Its lengths are stored at half size, so the loaded
// table shows them doubled.
CompareTableForm NewestForm() {
  CompareTableForm form;
  form.common = {1, {2, 2, 4, 4}, 0};
  form.version = 2;
  form.originX = 5;
  form.originY = 6;
  form.measureid = 3;
  form.allother = 0;
  // A version 0 item loses its flags; a version 1 item keeps them and its spares.
  form.items = {{0, 1, 2, 3, u"", u"Leq", 7, 5}, {1, 4, 5, 6, u"Peak ", u"Lpk", 0xFFFFFFFF, 9, 10, 11, 0.5}};
  form.widths = {300, 150};
  form.othermis = {1, 0xFFFFFFFF};
  form.numformat = 2;
  form.decimals = 3;
  form.rowheight = 40;
  form.tablestart = 1;
  form.titlemode = 2;
  form.titleheight = 250;
  form.titlealign = 0;
  form.titleuser = u"A & B";
  form.borderPen.width = 2;
  form.borderPen.color = 0x0000FF;
  form.fill.foreColor = 0xFFFFFF;
  form.titleFont.pointSize = 140;
  return form;
}

// Builds one itemnode element two tabs deeper than the document's top keys, with its seven keys in
// the order the table writes them.
std::string ItemNode(const std::string& section, const std::string& channel, const std::string& item,
                     const std::string& username, const std::string& name, const std::string& id,
                     const std::string& flags) {
  const auto line = [](const std::string& key, const std::string& text) { return "\t\t" + Line(key, text); };
  return "\t\t<itemnode>\n" + line("section", section) + line("channel", channel) + line("item", item) +
         line("username", username) + line("name", name) + line("id", id) + line("flags", flags) + "\t\t</itemnode>\n";
}

TEST(CompareTable, ReadsItsItemsThenTheirWidthsAndTheOtherMeasurements) {
  CompareTableForm form = NewestForm();
  // A third item and a third width are added so that both counts grow together; the stored widths
  // 300, 150 and 50 come back doubled as 600, 300 and 100.
  form.items.push_back({1, 9, 9, 9, u"", u"", 0, 0});
  form.widths.push_back(50);
  CObjectStore store;
  CKTCompareTable* table = LoadCompare(store, form);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetObjectType(), DrawObjType::kCompareTable);
  ASSERT_EQ(table->m_items.size(), 3u);
  // The version 0 item drops its stored flags 5 and keeps the defaults, -1 for its spare and 1.0
  // for its factor.
  EXPECT_EQ(table->m_items[0].m_dwFlags, 0u);
  EXPECT_EQ(table->m_items[0].m_nSpareA, -1);
  EXPECT_EQ(table->m_items[0].m_dFactor, 1.0);
  EXPECT_EQ(table->m_items[1].m_dwFlags, 9u);
  EXPECT_EQ(table->m_items[1].m_nSpareB, 11);
  EXPECT_EQ(table->m_items[1].m_dFactor, 0.5);
  EXPECT_EQ(table->m_items[2].m_nSection, 9);
  EXPECT_EQ(table->m_colwidths, (std::vector<int32_t>{600, 300, 100}));
  EXPECT_EQ(table->m_othermis, (std::vector<uint32_t>{1, 0xFFFFFFFF}));
  // Origin (5, 6), title height 250 and row height 40 are all doubled on load.
  EXPECT_EQ(table->m_origin.x, 10);
  EXPECT_EQ(table->m_origin.y, 12);
  EXPECT_EQ(table->m_titleheight, 500);
  EXPECT_EQ(table->m_rowheight, 80);
}

TEST(CompareTable, ComparedWithAllOthersItHoldsNoIds) {
  CompareTableForm form = NewestForm();
  // Version 1 still carries the number format and the title text that are read after the ids.
  form.version = 1;
  form.allother = 1;  // the ids are not stored
  CObjectStore store;
  CKTCompareTable* table = LoadCompare(store, form);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->m_othermis.empty());
  EXPECT_EQ(table->m_numformat, 2);
  EXPECT_EQ(table->m_titleuser, u"A & B");
}

TEST(CompareTable, BadVersionsAndCountsFailTheLoad) {
  // Each case starts from the valid newest form, changes one field, and reports the cause of the
  // archive exception.
  const auto failure = [](const std::function<void(CompareTableForm&)>& change) {
    CompareTableForm form = NewestForm();
    change(form);
    ArchiveWriter w;
    qxtools::WriteCompareTable(w, form);
    return testsupport::LoadFailure(w);
  };
  EXPECT_EQ(failure([](CompareTableForm& f) { f.version = 3; }), CArchiveException::badIndex);
  EXPECT_EQ(failure([](CompareTableForm& f) { f.version = 0; }), CArchiveException::badIndex);
  EXPECT_EQ(failure([](CompareTableForm& f) { f.items[1].version = 2; }), CArchiveException::badIndex);
  // A stored count of 0x00FFFFFF items is checked against the stream and ends as endOfFile instead
  // of making that many items.
  EXPECT_EQ(failure([](CompareTableForm& f) { f.storedCount = 0x00FFFFFF; }), CArchiveException::endOfFile);
  // An id count beyond the stream, written where the table's other fields would follow.
  ArchiveWriter ids;
  // Written by hand so that a large count sits where the loader reads it, followed by a single
  // DWord, which leaves the stream too short.
  qxtools::WriteDrawObjCommon(ids.NewObject("CKTCompareTable"), {});
  ids.Long(2).Long(0).Long(0).DWord(0).Long(0).Long(0).Long(1000).DWord(1);
  EXPECT_EQ(testsupport::LoadFailure(ids), CArchiveException::endOfFile);

  CompareTableForm negative = NewestForm();
  negative.items.clear();
  negative.widths.clear();
  // A negative stored count is not reported through an archive cause but as a
  // CInvalidArgException, so the throw itself is checked.
  negative.storedCount = -1;
  ArchiveWriter w;
  qxtools::WriteCompareTable(w, negative);
  CObjectStore store;
  EXPECT_THROW(testsupport::LoadObject(store, w), CInvalidArgException);
}

TEST(CompareTable, XmlHoldsEveryKeyInOrderWithoutPenColours) {
  CObjectStore store;
  CKTCompareTable* table = LoadCompare(store, NewestForm());
  ASSERT_NE(table, nullptr);
  const std::string text = testsupport::XMLText(*table);
  // The stored rectangle (2,2,4,4) and origin (5,6) come out doubled, and border pen width 2 shows
  // as 4. The item id and other measurement 0xFFFFFFFF show as 4294967295, and "A & B" is escaped.
  // The username "Peak ", with its trailing space, shows as "Peak _TRSP#@". Pens are written with
  // a name and width only.
  EXPECT_EQ(text,
            testsupport::DocumentText(
                tabletest::Common(4, 4, 8, 8) + tabletest::Point("origin", 10, 12) + Line("measureid", "3") +
                Line("allother", "0") + "\t<itemarray>\n" + ItemNode("1", "2", "3", "", "Leq", "7", "0") +
                ItemNode("4", "5", "6", "Peak _TRSP#@", "Lpk", "4294967295", "9") + "\t</itemarray>\n" +
                tabletest::Ints("colwidth", "600,300") + tabletest::Ints("othermis", "1,4294967295") +
                Line("numformat", "2") + Line("decimal", "3") + Line("rowheight", "80") + Line("tablestart", "1") +
                Line("titlemode", "2") + Line("titleheight", "500") + Line("titlealign", "0") +
                Line("titleuser", "A &amp; B") + tabletest::Pen("borderpen", "NoName", 4) +
                tabletest::Pen("gridpen", "NoName", 2) + tabletest::Fill("fill", "NoName", 16777215, 16777215) +
                tabletest::Font("mainfont") + tabletest::Font("headerfont") + tabletest::Font("titlefont", 140)));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
  // Reading the text into a new table and writing it again gives the same text.
  EXPECT_EQ(testsupport::XMLRoundTrip(text, CKTCompareTable()), text);
}

TEST(CompareTable, NewTableWritesItsDefaults) {
  CKTCompareTable table;
  const std::string text = testsupport::XMLText(table);
  // A table that was never loaded has allother 1, one decimal, title height 500 and alignment 1, a
  // self-closed empty item array, and unnamed pens of width 1.
  EXPECT_EQ(text,
            testsupport::DocumentText(
                tabletest::Common(0, 0, 0, 0) + tabletest::Point("origin", 0, 0) + Line("measureid", "0") +
                Line("allother", "1") + "\t<itemarray/>\n" + tabletest::Ints("colwidth", "") +
                tabletest::Ints("othermis", "") + Line("numformat", "0") + Line("decimal", "1") +
                Line("rowheight", "0") + Line("tablestart", "0") + Line("titlemode", "0") + Line("titleheight", "500") +
                Line("titlealign", "1") + Line("titleuser", "") + tabletest::Pen("borderpen", "", 1) +
                tabletest::Pen("gridpen", "", 1) + tabletest::Fill("fill", "", 16777215, 16777215) +
                tabletest::Font("mainfont") + tabletest::Font("headerfont") + tabletest::Font("titlefont")));
  EXPECT_EQ(testsupport::XMLRoundTrip(text, CKTCompareTable()), text);
}

TEST(CompareTable, TheObjectFactoryMakesNone) {
  testsupport::ModelClasses();
  CObjectStore store;
  // Compare tables can be read from archives, yet the type-id factory returns null for their type.
  EXPECT_EQ(CreateObjectByType(store, DrawObjType::kCompareTable), nullptr);
}

}  // namespace
