// Spectrum tables: both ends of their stored versions, their extra columns written as stored, the
// failures of their old form, and their XML.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "drawing/CKTSpectrumTable.h"
#include "drawing/DrawObjTypes.h"
#include "lib/TableForms.h"
#include "support/ObjectRowTexts.h"
#include "support/XMLTexts.h"

namespace {

using qxtools::ArchiveWriter;
using qxtools::SpectrumTableForm;
using tabletest::Line;

// Writes the form with the test library's writer and loads the bytes back as a CKTSpectrumTable
// owned by store.
CKTSpectrumTable* LoadSpectrum(CObjectStore& store, const SpectrumTableForm& form) {
  ArchiveWriter w;
  qxtools::WriteSpectrumTable(w, form);
  return testsupport::Load<CKTSpectrumTable>(store, w);
}

SpectrumTableForm NewestForm() {
  SpectrumTableForm form;
  // Version 3 is the newest. The rectangle's 5,5 corner doubles to 10,10.
  form.common = {3, {0, 0, 5, 5}, 0};
  form.id = 4;
  form.channel = 2;
  form.value = 1;
  form.spectrum = 3;
  // 0xFFFFFFFF is reported as invalid by numeric tables; this test checks that spectrum tables
  // stay silent about it.
  form.extraIds = {7, 0xFFFFFFFF};
  form.extraNames = {u"L", u"Peak "};
  form.headerwidth = 500;
  form.cellwidth = 200;
  form.rowheight1 = 250;
  form.rowheight2 = 100;
  form.headerheight = 300;
  form.cellheight = 150;
  form.colwidth1 = 450;
  form.colwidth2 = 50;
  // Flags are not doubled, so 3 is written back as 3.
  form.flags = 3;
  form.userxheader = u"Hz";
  form.useryheader = u"dB";
  form.titlemode = 1;
  form.titleheight = 40;
  form.titlealign = 0;
  form.mainformat = u"%.3g";
  form.subformat = u"%.2f";
  form.titleuser = u"Spectrum";
  form.borderPen.width = 5;
  // Colours are written lowest byte first as red, green, blue: 0x123456 gives 86,52,18.
  form.borderPen.color = 0x123456;
  form.fill.name = u"Blue";
  form.fill.foreColor = 0xFF0000;
  form.fill.backColor = 0x00FF00;
  form.mainFont.pointSize = 120;
  form.titleFont.face = "Times";
  return form;
}

TEST(SpectrumTable, XmlOfTheNewestVersionHoldsEveryKeyInOrder) {
  CObjectStore store;
  CKTSpectrumTable* table = LoadSpectrum(store, NewestForm());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetObjectType(), DrawObjType::kSpectrumTable);
  EXPECT_EQ(table->m_nVersion, 3);
  // The invalid id is written without a message.
  testing::internal::CaptureStderr();
  const std::string text = testsupport::XMLText(*table);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The extra ids are written as stored, with no reencoding, so 7 stays 7. Lengths double
  // (headerwidth 500 becomes 1000, colwidth2 50 becomes 100), and the fill's fore colour 0xFF0000
  // is written as 0,0,255.
  EXPECT_EQ(text, testsupport::DocumentText(
                      tabletest::Common(0, 0, 10, 10) + Line("id", "4") + Line("channel", "2") + Line("value", "1") +
                      Line("spectrum", "3") + tabletest::Ints("extraid", "7,4294967295") +
                      tabletest::Ints("extraname", "L,Peak _TRSP#@") + Line("headerwidth", "1000") +
                      Line("cellwidth", "400") + Line("rowheight1", "500") + Line("rowheight2", "200") +
                      Line("headerheight", "600") + Line("cellheight", "300") + Line("colwidth1", "900") +
                      Line("colwidth2", "100") + Line("flags", "3") + Line("userxheader", "Hz") +
                      Line("useryheader", "dB") + Line("titlemode", "1") + Line("titleheight", "80") +
                      Line("titlealign", "0") + Line("titleuser", "Spectrum") + Line("mainformat", "%.3g") +
                      Line("subformat", "%.2f") + tabletest::Pen("borderpen", "NoName", 10, "bordercolor", "86,52,18") +
                      tabletest::Pen("gridpen", "NoName", 2, "gridcolor", "0,0,0") +
                      tabletest::Fill("fill", "Blue", 16711680, 65280) + Line("foreground", "0,0,255") +
                      Line("background", "0,255,0") + tabletest::Font("mainfont", 120) + tabletest::Font("headerfont") +
                      tabletest::Font("titlefont", 100, "Times")));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
  EXPECT_EQ(testsupport::XMLRoundTrip(text, drawtest::New(DrawObjType::kSpectrumTable)), text);
}

TEST(SpectrumTable, VersionsBeforeTwoHaveNoExtraColumns) {
  // A negative version is below 3 and reads as the oldest.
  for (int32_t version : {-1, 0, 1, 2}) {
    SCOPED_TRACE(version);
    SpectrumTableForm form = NewestForm();
    form.common.version = version;
    CObjectStore store;
    CKTSpectrumTable* table = LoadSpectrum(store, form);
    ASSERT_NE(table, nullptr);
    // Every version loads as 3. Only the extra columns depend on it; the later fields are read for
    // all versions.
    EXPECT_EQ(table->m_nVersion, 3);
    EXPECT_EQ(table->m_extraIds.size(), version >= 2 ? 2u : 0u);
    EXPECT_EQ(table->m_extraNames.size(), version >= 2 ? 2u : 0u);
    // The cell width, formats and headers are read even at version -1, with cellwidth 200 doubled
    // to 400.
    EXPECT_EQ(table->m_cellwidth, 400);
    EXPECT_EQ(table->m_mainformat, u"%.3g");
    EXPECT_EQ(table->m_userxheader, u"Hz");
    if (version < 2) {
      // Without extra columns, both lists are written as empty elements.
      EXPECT_NE(testsupport::XMLText(*table).find(tabletest::Ints("extraid", "") + tabletest::Ints("extraname", "")),
                std::string::npos);
    }
  }
}

TEST(SpectrumTable, BadVersionsAndCountsFailTheLoad) {
  SpectrumTableForm form = NewestForm();
  // Only versions above 3 fail here, with badIndex; the negative versions in the test above load.
  form.common.version = 4;
  ArchiveWriter w;
  qxtools::WriteSpectrumTable(w, form);
  EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::badIndex);
  // An id count the bytes left cannot hold.
  ArchiveWriter tooMany;
  qxtools::WriteDrawObjCommon(tooMany.NewObject("CKTSpectrumTable"), {3, {}, 0});
  // Four zero longs are followed by an id count of 1000 but only two ids, so the load ends early
  // with endOfFile.
  tooMany.Long(0).Long(0).Long(0).Long(0).Count(1000).DWord(1).DWord(2);
  EXPECT_EQ(testsupport::LoadFailure(tooMany), CArchiveException::endOfFile);
}

TEST(SpectrumTable, NewTableWritesItsDefaults) {
  CKTSpectrumTable table;
  // A constructed table holds version 3. Its defaults are written as they are, with headerwidth
  // 1000 and the formats %g and %.1f.
  EXPECT_EQ(table.m_nVersion, 3);
  const std::string text = testsupport::XMLText(table);
  EXPECT_EQ(
      text,
      testsupport::DocumentText(
          tabletest::Common(0, 0, 0, 0) + Line("id", "0") + Line("channel", "0") + Line("value", "0") +
          Line("spectrum", "0") + tabletest::Ints("extraid", "") + tabletest::Ints("extraname", "") +
          Line("headerwidth", "1000") + Line("cellwidth", "400") + Line("rowheight1", "500") +
          Line("rowheight2", "500") + Line("headerheight", "600") + Line("cellheight", "400") +
          Line("colwidth1", "1000") + Line("colwidth2", "1000") + Line("flags", "1") + Line("userxheader", "") +
          Line("useryheader", "") + Line("titlemode", "0") + Line("titleheight", "500") + Line("titlealign", "1") +
          Line("titleuser", "") + Line("mainformat", "%g") + Line("subformat", "%.1f") +
          tabletest::Pen("borderpen", "", 10, "bordercolor", "0,0,0") +
          tabletest::Pen("gridpen", "", 10, "gridcolor", "0,0,0") + tabletest::Fill("fill", "", 16777215, 16777215) +
          Line("foreground", "255,255,255") + Line("background", "255,255,255") + tabletest::Font("mainfont") +
          tabletest::Font("headerfont") + tabletest::Font("titlefont")));
  // Reading the default text into a new spectrum table and writing it again gives the same text.
  EXPECT_EQ(testsupport::XMLRoundTrip(text, drawtest::New(DrawObjType::kSpectrumTable)), text);
}

}  // namespace
