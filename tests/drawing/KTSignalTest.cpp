// Signals: every version of their old form brought up to version 5, their XML and the remapping
// of their picture.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DrawingTestSupport.h"
#include "drawing/CKTSignal.h"
#include "drawing/DrawObjTypes.h"
#include "lib/DrawingForms.h"
#include "support/XMLTexts.h"

namespace {

using drawtest::Common;
using qxtools::ArchiveWriter;
using testsupport::Load;

using qxtools::SignalForm;

// A signal of that object version whose fields differ from their defaults.
SignalForm Filled(int32_t version) {
  SignalForm f;
  f.common.version = version;
  f.offsetX = 10;
  f.offsetY = 20;
  f.graphId = 3;
  f.sourceId = 4;
  f.axisPos1 = 5;
  f.axisPos2 = 6;
  // The high word is 100 and the low word 3. Versions 3 and 4 load them as a delta ln of 1.0 (100
  // divided by 100) and a select of 3, while version 5 takes deltaLn and deltaSelect from their
  // own fields.
  f.packedDelta = (100u << 16) | 3u;
  f.deltaLn = 2.5;
  f.deltaSelect = 7;
  f.handle = 9;
  f.freeSignal = 0;
  f.connection = 1;
  // Stored as 75 and loaded as 150 in every version, just as the offset 10,20 becomes 20,40 and
  // frame over 4 becomes 8.
  f.arrowLength = 75;
  f.fillWhite = 1;
  f.signalType = 2;
  f.includeAxis = 0;
  f.align = 0x21;
  f.text = u"Peak";
  f.pictureId = 8;
  f.pictureCx = 300;
  f.pictureCy = 200;
  f.frameOver = 4;
  // The low byte is red, so the border pen loads as RGB(255,0,0).
  f.borderPen.color = 0xFF;
  return f;
}

CKTSignal* LoadSignal(CObjectStore& store, const SignalForm& form) {
  ArchiveWriter w;
  qxtools::WriteSignal(w, form);
  return Load<CKTSignal>(store, w);
}

TEST(KTSignal, ConstructionValues) {
  // A new signal is version 5 with these defaults; Filled chooses values that differ from them.
  CKTSignal signal;
  EXPECT_EQ(signal.m_nVersion, 5);
  EXPECT_EQ(signal.m_offset.x, 250);
  EXPECT_EQ(signal.m_nConnection, 2);
  EXPECT_EQ(signal.m_nHandle, 1);
  EXPECT_EQ(signal.m_wFreeSignal, 1);
  EXPECT_EQ(signal.m_fill.m_crForeColor, RGB(255, 255, 255));
  EXPECT_EQ(signal.m_fill.m_crBackColor, RGB(255, 255, 255));
  EXPECT_EQ(signal.m_pictureSize.cx, 500);
  EXPECT_EQ(signal.m_bIncludeAxis, 1);
  EXPECT_EQ(signal.m_nArrowLength, 150);
}

TEST(KTSignal, EveryVersionLoadsAsVersion5) {
  // Every version is written from the same Filled values, so the expectations below show which
  // fields each version holds and which keep their defaults.
  for (int32_t version = 1; version <= 5; ++version) {
    SCOPED_TRACE(version);
    CObjectStore store;
    CKTSignal* signal = LoadSignal(store, Filled(version));
    ASSERT_NE(signal, nullptr);
    EXPECT_EQ(signal->GetObjectType(), DrawObjType::kSignal);
    EXPECT_EQ(signal->m_nVersion, 5);
    // Lengths at half resolution are doubled, the picture size is not.
    EXPECT_EQ(signal->m_offset.x, 20);
    EXPECT_EQ(signal->m_offset.y, 40);
    EXPECT_EQ(signal->m_nArrowLength, 150);
    EXPECT_EQ(signal->m_bFrameOver, 8);
    EXPECT_EQ(signal->m_pictureSize.cx, 300);
    EXPECT_EQ(signal->m_pictureSize.cy, 200);
    EXPECT_EQ(signal->m_dwGraphId, 3u);
    EXPECT_EQ(signal->m_nAxisPos1, 5);
    // Version 1 stores no second axis position, and the loaded value repeats the first, 5.
    EXPECT_EQ(signal->m_nAxisPos2, version >= 2 ? 6 : 5);
    // Indexed by version minus 1: versions 1 and 2 hold no delta and keep 0, versions 3 and 4
    // unpack the packed word, and version 5 reads its own fields.
    const int32_t expectedSelect[] = {0, 0, 3, 3, 7};
    const double expectedLn[] = {0.0, 0.0, 1.0, 1.0, 2.5};
    EXPECT_EQ(signal->m_nDeltaSelect, expectedSelect[version - 1]);
    EXPECT_EQ(signal->m_dDeltaLn, expectedLn[version - 1]);
    EXPECT_EQ(signal->m_nHandle, 9);
    EXPECT_EQ(signal->m_wFreeSignal, 0);
    EXPECT_EQ(signal->m_bFillWhite, 1);
    EXPECT_EQ(signal->m_bIncludeAxis, 0);
    EXPECT_EQ(signal->m_dwAlign, 0x21u);
    EXPECT_EQ(signal->m_strText, u"Peak");
    EXPECT_EQ(signal->m_dwPictureId, 8u);
    EXPECT_EQ(signal->m_borderPen.m_crColor, RGB(255, 0, 0));
    EXPECT_EQ(signal->m_font.m_nPointSize, 100);
  }
}

TEST(KTSignal, PackedDeltaHighWordIsUnsigned) {
  SignalForm form = Filled(4);
  // The high word 0xFFFF is read unsigned, giving 65535 / 100 = 655.35; read signed it would be -1
  // and give -0.01.
  form.packedDelta = 0xFFFF0001u;
  CObjectStore store;
  CKTSignal* signal = LoadSignal(store, form);
  ASSERT_NE(signal, nullptr);
  EXPECT_EQ(signal->m_nDeltaSelect, 1);
  EXPECT_EQ(signal->m_dDeltaLn, 655.35);
}

TEST(KTSignal, VersionOutsideTheRangeIsRefusedBeforeItsFields) {
  // These forms carry only the common part, so a load that went on to the fields would fail with
  // endOfFile rather than badIndex.
  for (int32_t version : {0, 6}) {
    ArchiveWriter w;
    Common(w.NewObject("CKTSignal"), version);
    EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::badIndex) << version;
  }
  ArchiveWriter shortOffset;
  // The offset's y is a word where a long is read.
  Common(shortOffset.NewObject("CKTSignal"), 5).Long(1).Word(2);
  EXPECT_EQ(testsupport::LoadFailure(shortOffset), CArchiveException::endOfFile);
}

TEST(KTSignal, RemapsItsPicture) {
  CKTSignal signal;
  signal.m_dwPictureId = 2;
  // 2 is in the map and becomes 40; 3 is not and stays as it is.
  signal.RemapImageIds(DrawObjIdMap({2}, {40}));
  EXPECT_EQ(signal.m_dwPictureId, 40u);
  signal.m_dwPictureId = 3;
  signal.RemapImageIds(DrawObjIdMap({2}, {40}));
  EXPECT_EQ(signal.m_dwPictureId, 3u);
}

TEST(KTSignal, Xml) {
  CObjectStore store;
  CKTSignal* signal = LoadSignal(store, Filled(5));
  ASSERT_NE(signal, nullptr);
  // Both are set to their largest values, so the XML must write them unsigned.
  signal->m_dwSourceId = 0xFFFFFFFF;
  signal->m_wFreeSignal = 0xFFFF;
  const std::string xml = testsupport::XMLText(*signal);
  // deltaln holds the eight bytes of the double 2.5 in hex, lowest byte first, and lengths appear
  // doubled as loaded.
  EXPECT_EQ(xml, testsupport::DocumentText(
                     drawtest::CommonKeys({}) +
                     "\t<offset>\n\t\t<x>20</x>\n\t\t<y>40</y>\n\t</offset>\n"
                     "\t<graphid>3</graphid>\n\t<sourceid>4294967295</sourceid>\n"
                     "\t<axispos1>5</axispos1>\n\t<axispos2>6</axispos2>\n"
                     "\t<deltaselect>7</deltaselect>\n\t<deltaln>0x0000000000000440</deltaln>\n"
                     "\t<handle>9</handle>\n\t<freesignal>65535</freesignal>\n"
                     "\t<connection>1</connection>\n\t<arrowlength>150</arrowlength>\n"
                     "\t<fillwhite>1</fillwhite>\n\t<signaltype>2</signaltype>\n"
                     "\t<includeaxis>0</includeaxis>\n\t<align>33</align>\n\t<text>Peak</text>\n"
                     "\t<pictureid>8</pictureid>\n"
                     "\t<picturesize>\n\t\t<x>300</x>\n\t\t<y>200</y>\n\t</picturesize>\n"
                     "\t<frameover>8</frameover>\n" +
                     drawtest::PenKeys("borderpen", "bordercolor", "NoName", 2, "255,0,0") +
                     drawtest::PenKeys("connectionpen", "connectioncolor", "NoName", 2, "0,0,0") +
                     drawtest::FillKeys("fill", "fillforecolor", "fillbackcolor", "NoName", 0, 0xFFFFFF) +
                     drawtest::FontKeys("mainfont", 100, "Arial")));
  EXPECT_TRUE(testsupport::IsWellFormed(xml));
  EXPECT_EQ(testsupport::XMLRoundTrip(xml, drawtest::New(DrawObjType::kSignal)), xml);
}

}  // namespace
