// Signals: every version of their old form brought up to version 5, their XML and the remapping
// of their picture.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DrawingTestSupport.h"
#include "archive/XMLTestSupport.h"
#include "drawing/CKTSignal.h"
#include "drawing/DrawObjTypes.h"
#include "lib/StyleForms.h"

namespace {

using drawtest::Common;
using drawtest::Load;
using qxtools::ArchiveWriter;

struct SignalForm {
  int32_t offsetX = 10, offsetY = 20;
  int32_t graphId = 3, sourceId = 4, axisPos1 = 5, axisPos2 = 6;
  uint32_t packedDelta = (100u << 16) | 3u;  // versions 3 and 4
  double deltaLn = 2.5;                      // version 5
  int32_t deltaSelect = 7;                   // version 5
  int32_t handle = 9, freeSignal = 0, connection = 1, arrowLength = 75, fillWhite = 1, signalType = 2;
  int32_t includeAxis = 0, align = 0x21;
  std::u16string text = u"Peak";
  int32_t pictureId = 8, pictureCx = 300, pictureCy = 200, frameOver = 4;
};

void WriteSignal(ArchiveWriter& w, int32_t version, const SignalForm& f) {
  Common(w.NewObject("CKTSignal"), version);
  const bool current = version == 5;
  const auto flag = [&](int32_t value) {
    if (current) {
      w.Long(value);
    } else {
      w.Word(static_cast<uint16_t>(value));
    }
  };
  w.Long(f.offsetX).Long(f.offsetY).Long(f.graphId).Long(f.sourceId).Long(f.axisPos1);
  if (version >= 2) w.Long(f.axisPos2);
  if (current) {
    w.Double(f.deltaLn).Long(f.deltaSelect);
  } else if (version >= 3) {
    w.DWord(f.packedDelta);
  }
  flag(f.handle);
  w.Word(static_cast<uint16_t>(f.freeSignal)).Long(f.connection).Long(f.arrowLength);
  flag(f.fillWhite);
  w.Long(f.signalType);
  flag(f.includeAxis);
  w.Long(f.align).String(f.text).Long(f.pictureId).Long(f.pictureCx).Long(f.pictureCy).Long(f.frameOver);
  qxtools::WriteFont(w, qxtools::FontForm{});
  qxtools::PenForm border;
  border.color = 0xFF;
  qxtools::WritePen(w, border);
  qxtools::WritePen(w, qxtools::PenForm{});
  qxtools::WriteFill(w, qxtools::FillForm{});
}

CKTSignal* LoadSignal(CObjectStore& store, int32_t version, const SignalForm& form = {}) {
  ArchiveWriter w;
  WriteSignal(w, version, form);
  return Load<CKTSignal>(store, w);
}

TEST(KTSignal, ConstructionValues) {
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
  for (int32_t version = 1; version <= 5; ++version) {
    SCOPED_TRACE(version);
    CObjectStore store;
    CKTSignal* signal = LoadSignal(store, version);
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
    EXPECT_EQ(signal->m_nAxisPos2, version >= 2 ? 6 : 5);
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
  SignalForm form;
  form.packedDelta = 0xFFFF0001u;
  CObjectStore store;
  CKTSignal* signal = LoadSignal(store, 4, form);
  ASSERT_NE(signal, nullptr);
  EXPECT_EQ(signal->m_nDeltaSelect, 1);
  EXPECT_EQ(signal->m_dDeltaLn, 655.35);
}

TEST(KTSignal, VersionOutsideTheRangeIsRefusedBeforeItsFields) {
  for (int32_t version : {0, 6}) {
    ArchiveWriter w;
    Common(w.NewObject("CKTSignal"), version);
    EXPECT_EQ(drawtest::LoadFailure(w), CArchiveException::badIndex) << version;
  }
  ArchiveWriter shortOffset;
  Common(shortOffset.NewObject("CKTSignal"), 5).Long(1).Word(2);
  EXPECT_EQ(drawtest::LoadFailure(shortOffset), CArchiveException::endOfFile);
}

TEST(KTSignal, RemapsItsPicture) {
  CKTSignal signal;
  signal.m_dwPictureId = 2;
  signal.RemapImageIds({2}, {40});
  EXPECT_EQ(signal.m_dwPictureId, 40u);
  signal.m_dwPictureId = 3;
  signal.RemapImageIds({2}, {40});
  EXPECT_EQ(signal.m_dwPictureId, 3u);
}

TEST(KTSignal, Xml) {
  CObjectStore store;
  CKTSignal* signal = LoadSignal(store, 5);
  ASSERT_NE(signal, nullptr);
  signal->m_dwSourceId = 0xFFFFFFFF;
  signal->m_wFreeSignal = 0xFFFF;
  const std::string xml = drawtest::Xml(*signal);
  EXPECT_EQ(xml, drawtest::Row(drawtest::CommonKeys({}) +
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
  EXPECT_TRUE(xmltest::IsWellFormed(xml));
  EXPECT_EQ(drawtest::RoundTrip(xml, DrawObjType::kSignal), xml);
}

}  // namespace
