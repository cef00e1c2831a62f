// Value texts: every version of their old form with the repairs loading makes, and their XML.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "DrawingTestSupport.h"
#include "drawing/CKTValue.h"
#include "drawing/DrawObjTypes.h"
#include "lib/DrawingForms.h"
#include "support/XMLTexts.h"

namespace {

using qxtools::ArchiveWriter;
using testsupport::Load;

using qxtools::ValueForm;

// A value text whose every field differs from its default.
ValueForm Filled(int32_t version) {
  // Each version reads only the fields it stores, so one form serves every version. dropped, 99,
  // differs from flags 0x11, so version 7 can be told apart from version 8.
  ValueForm form;
  form.version = version;
  form.channel = 7;
  form.value = 3;
  form.spectrum = 2;
  form.miscName = u"Leq";
  form.miscId = 4;
  form.postfix = u" dB";
  form.numberFormat = 1;
  form.decimals = 2;
  form.layoutMode = 1;
  form.tabPositions = {10, 20, 30};
  form.tabAligns = {1, 2, 3};
  form.sourceUnit = 12;
  form.destUnit = 0;
  form.refValue = 2e-5f;
  form.multFactor = 0.25f;
  form.divFactor = 3.0f;
  form.dropped = 99;
  form.flags = 0x11;
  return form;
}

// Each loaded value's text is "$" in every version, since no form here sets it.
CKTValue* LoadValue(CObjectStore& store, ValueForm form) {
  ArchiveWriter w;
  qxtools::WriteValue(w, form);
  return Load<CKTValue>(store, w);
}

TEST(KTValue, EveryVersionReadsItsFields) {
  for (int32_t version = 1; version <= 9; ++version) {
    SCOPED_TRACE(version);
    CObjectStore store;
    CKTValue* value = LoadValue(store, Filled(version));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetObjectType(), DrawObjType::kValue);
    EXPECT_EQ(value->m_strText, u"$");
    // Channel, value and spectrum are stored from version 2 on; before that they keep 0, 0 and 1.
    EXPECT_EQ(value->m_nChannel, version >= 2 ? 7 : 0);
    EXPECT_EQ(value->m_nValue, version >= 2 ? 3 : 0);
    EXPECT_EQ(value->m_nSpectrum, version >= 2 ? 2 : 1);
    EXPECT_EQ(value->m_strMiscName, version >= 4 ? u"Leq" : u"");
    EXPECT_EQ(value->m_dwMiscId, version >= 4 ? 4u : 0u);
    // Postfix, decimals, layout and tabs start at version 3, and the misc name and id at version
    // 4.
    EXPECT_EQ(value->m_strValuePostfix, version >= 3 ? u" dB" : u"");
    EXPECT_EQ(value->m_nDecimals, version >= 3 ? 2 : 1);
    EXPECT_EQ(value->m_nLayoutMode, version >= 3 ? 1 : 0);
    // Tab positions are doubled; aligns stay.
    const std::array<int32_t, 3> noTabs{};
    EXPECT_EQ(value->m_nTabPositions, version >= 3 ? (std::array<int32_t, 3>{20, 40, 60}) : noTabs);
    EXPECT_EQ(value->m_nTabAligns, version >= 3 ? (std::array<int32_t, 3>{1, 2, 3}) : noTabs);
    // Without stored units, versions before 6 keep source 8 and destination -1.
    EXPECT_EQ(value->m_nSourceUnit, version >= 6 ? 12 : 8);
    EXPECT_EQ(value->m_nDestUnit, version >= 6 ? 0 : -1);
    // Floats are widened to the value they show; version 9 stores doubles, taken as they are.
    EXPECT_EQ(value->m_dRefValue, version == 9 ? double{2e-5f} : version >= 6 ? 2e-5 : 1.0);
    EXPECT_EQ(value->m_dMultFactor, version >= 6 ? 0.25 : 1.0);
    EXPECT_EQ(value->m_dDivFactor, version >= 6 ? 3.0 : 1.0);
    // Version 7 stores an int32 that is dropped, not the flags.
    EXPECT_EQ(value->m_dwFlags, version >= 8 ? 0x11u : 0u);
  }
}

TEST(KTValue, EarlyGroupsAndCalculatedValuesMove) {
  struct Case {
    int32_t version, group, calcValue;
    int32_t expectedGroup, expectedCalcValue;
  };
  // Before version 3, group 2 moves: calculated value 8 becomes group 3 value 14, 11 becomes group
  // 3 value 15, 10 stays in group 2 as 8, and 9 is kept. Group 1 and version 3 keep their values.
  const Case cases[] = {
      {2, 2, 8, 3, 14}, {2, 2, 10, 2, 8}, {2, 2, 11, 3, 15}, {1, 2, 11, 3, 15},
      {2, 2, 9, 2, 9},  {2, 1, 8, 1, 8},  {3, 2, 8, 2, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.group << " " << c.calcValue);
    ValueForm form = Filled(c.version);
    form.group = c.group;
    form.calcValue = c.calcValue;
    CObjectStore store;
    CKTValue* value = LoadValue(store, form);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->m_nGroup, c.expectedGroup);
    EXPECT_EQ(value->m_nCalcValue, c.expectedCalcValue);
  }
}

TEST(KTValue, EarlyMiscValuesCountFromOne) {
  // Version 4 in group 5 with calculated value 0 adds one to the value, turning 3 into 4; version
  // 5, or calculated value 1, leaves 3.
  ValueForm form = Filled(4);
  form.group = 5;
  form.calcValue = 0;
  form.value = 3;
  CObjectStore store;
  EXPECT_EQ(LoadValue(store, form)->m_nValue, 4);
  form.version = 5;
  EXPECT_EQ(LoadValue(store, form)->m_nValue, 3);
  form.version = 4;
  form.calcValue = 1;
  EXPECT_EQ(LoadValue(store, form)->m_nValue, 3);
}

TEST(KTValue, UnitsAreCorrectedBeforeVersion9) {
  struct Case {
    int32_t version, sourceUnit, destUnit;
    int32_t expectedSource, expectedDest;
  };
  // Versions 6 to 8 rewrite some unit pairs: source 5 becomes 8 and its destination 2 becomes 0,
  // while with source 0 a destination of 2 becomes 8. A destination of -1, source 13 and the pair
  // 14,7 stay as they are, and version 9 keeps whatever is stored.
  const Case cases[] = {
      {6, 5, 2, 8, 0},   {6, 0, 2, 0, 8}, {6, 5, -1, 8, -1}, {8, 13, 2, 13, 2},
      {6, 14, 7, 14, 7}, {9, 5, 2, 5, 2}, {9, 0, 2, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.sourceUnit << " " << c.destUnit);
    ValueForm form = Filled(c.version);
    form.sourceUnit = c.sourceUnit;
    form.destUnit = c.destUnit;
    CObjectStore store;
    CKTValue* value = LoadValue(store, form);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->m_nSourceUnit, c.expectedSource);
    EXPECT_EQ(value->m_nDestUnit, c.expectedDest);
  }
}

TEST(KTValue, BadVersions) {
  // 0, 10 and -1 all lie outside versions 1 to 9.
  for (int32_t version : {0, 10, -1}) {
    ArchiveWriter w;
    qxtools::WriteValue(w, Filled(version));
    EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::badIndex) << version;
  }
  ValueForm version2Text = Filled(9);
  // The value's own version 9 is valid, but its text part claims version 2, and that alone fails
  // the load.
  version2Text.text.common.version = 2;
  ArchiveWriter objectVersion;
  qxtools::WriteValue(objectVersion, version2Text);
  EXPECT_EQ(testsupport::LoadFailure(objectVersion), CArchiveException::badIndex);
}

TEST(KTValue, XmlOfTheDefaults) {
  CKTValue value;
  // Right 8 halves to angle 4, and the 1.0 factors appear as their eight bytes in hex, lowest byte
  // first.
  value.m_position = {0, 0, 8, 0};
  const std::string xml = testsupport::XMLText(value);
  EXPECT_EQ(xml, testsupport::DocumentText(
                     drawtest::CommonKeys({0, 0, 4, 0}) + drawtest::FontKeys("textfont", 100, "Arial") +
                     "\t<angle>4</angle>\n\t<align>0</align>\n\t<text>$</text>\n"
                     "\t<group>0</group>\n\t<calcvalue>0</calcvalue>\n\t<reference>0</reference>\n"
                     "\t<measureid>0</measureid>\n\t<graphid>0</graphid>\n\t<sourceid>0</sourceid>\n"
                     "\t<channel>0</channel>\n\t<value>0</value>\n\t<spectrum>1</spectrum>\n"
                     "\t<miscname/>\n\t<miscid>0</miscid>\n\t<valuepostfix/>\n"
                     "\t<numformat>0</numformat>\n\t<decimal>1</decimal>\n\t<layoutmode>0</layoutmode>\n"
                     "\t<tabpos0>0</tabpos0>\n\t<tabpos1>0</tabpos1>\n\t<tabpos2>0</tabpos2>\n"
                     "\t<tabalign0>0</tabalign0>\n\t<tabalign1>0</tabalign1>\n\t<tabalign2>0</tabalign2>\n"
                     "\t<sourceunit>8</sourceunit>\n\t<destunit>-1</destunit>\n"
                     "\t<refvalue>0x000000000000F03F</refvalue>\n"
                     "\t<multfactor>0x000000000000F03F</multfactor>\n"
                     "\t<divfactor>0x000000000000F03F</divfactor>\n"
                     "\t<flags>0</flags>\n"));
  EXPECT_TRUE(testsupport::IsWellFormed(xml));
  EXPECT_EQ(testsupport::XMLRoundTrip(xml, drawtest::New(DrawObjType::kValue)), xml);
}

TEST(KTValue, XmlRoundTripOfALoadedValue) {
  ValueForm form = Filled(9);
  // -1 must come back as unsigned 4294967295, and the third tab position, 30, is doubled to 60.
  form.reference = -1;
  form.graphId = -2;
  CObjectStore store;
  CKTValue* value = LoadValue(store, form);
  ASSERT_NE(value, nullptr);
  const std::string xml = testsupport::XMLText(*value);
  EXPECT_NE(xml.find("\t<reference>4294967295</reference>\n"), std::string::npos);
  EXPECT_NE(xml.find("\t<tabpos2>60</tabpos2>\n"), std::string::npos);
  EXPECT_EQ(testsupport::XMLRoundTrip(xml, drawtest::New(DrawObjType::kValue)), xml);
}

}  // namespace
