// Pictures: both versions of the picture's old form, the legacy pictures' forms, and their XML.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DrawingTestSupport.h"
#include "drawing/CDrawImage.h"
#include "drawing/DrawObjTypes.h"
#include "support/XMLTexts.h"

namespace {

using drawtest::Common;
using qxtools::ArchiveWriter;
using testsupport::Load;

// These are the common keys every picture writes. The position (2,4,6,8) is written exactly as
// set, since XML lengths are not doubled, and the locked flag follows it.
const char kPosition[] =
    "\t<position>\n\t\t<left>2</left>\n\t\t<top>4</top>\n\t\t<right>6</right>\n\t\t<bottom>8</bottom>\n"
    "\t</position>\n\t<locked>0</locked>\n";

TEST(DrawImage, Versions) {
  struct Case {
    int32_t version;
    int32_t expectedFlags;
  };
  // Version 2 stores a flags long before the image id; version 1 stores only the id and loads
  // flags as 0.
  for (const Case& c : {Case{1, 0}, Case{2, 0x10}}) {
    SCOPED_TRACE(c.version);
    ArchiveWriter w;
    Common(w.NewObject("CDrawImage"), c.version);
    if (c.version == 2) w.Long(0x10);
    w.Long(7);
    CObjectStore store;
    auto* image = Load<CDrawImage>(store, w);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->m_nFlags, c.expectedFlags);
    EXPECT_EQ(image->m_nImageId, 7);
    EXPECT_EQ(image->GetObjectType(), DrawObjType::kImage);
  }
  // Each rejected version still carries a flags long and an id, so the failure comes from the
  // version alone.
  for (int32_t version : {0, 3}) {
    ArchiveWriter w;
    Common(w.NewObject("CDrawImage"), version).Long(0).Long(7);
    EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::badIndex) << version;
  }
}

TEST(DrawImage, XmlWritesFlagsAndIdAsDWords) {
  CDrawImage image;
  image.m_position = {2, 4, 6, 8};
  // Flags -1 is written as the unsigned 4294967295, and that text survives a round trip.
  image.m_nFlags = -1;
  image.m_nImageId = 12;
  const std::string text = testsupport::XMLText(image);
  EXPECT_EQ(text, testsupport::DocumentText(std::string(kPosition) + "\t<flags>4294967295</flags>\n\t<id>12</id>\n"));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
  EXPECT_EQ(testsupport::XMLRoundTrip(text, drawtest::New(DrawObjType::kImage)), text);
}

TEST(DrawImage, XmlWithoutFlagsLoadsFlagsZero) {
  CDrawImage image;
  image.m_nFlags = 5;
  // Flags is set to 5 beforehand and ends as 0, so a missing flags key resets it rather than
  // keeping the old value.
  testsupport::ReadXML(testsupport::DocumentText(std::string(kPosition) + "\t<id>3</id>\n"),
                       [&image](CKTAXMLArchive& ar) { image.SerializeXML(ar); });
  EXPECT_EQ(image.m_nFlags, 0);
  EXPECT_EQ(image.m_nImageId, 3);
  EXPECT_EQ(image.m_position.right, 6);
}

TEST(DrawImage, LegacyPicturesWriteOnlyTheCommonKeys) {
  // A legacy metafile writes only position and locked, not its image id, and both legacy classes
  // report type -1.
  CDrawMetaFile metaFile;
  metaFile.m_position = {2, 4, 6, 8};
  metaFile.m_nImageId = 3;
  EXPECT_EQ(testsupport::XMLText(metaFile), testsupport::DocumentText(kPosition));
  EXPECT_EQ(metaFile.GetObjectType(), -1);
  CDrawDIB dib;
  EXPECT_EQ(dib.GetObjectType(), -1);
}

TEST(DrawImage, LegacyPicturesReadTheirImageId) {
  ArchiveWriter metaFile;
  // The metafile form has a word before its image id; the DIB form has the id right after the
  // common part.
  Common(metaFile.NewObject("CDrawMetaFile"), 1).Word(0xFFFF).Long(21);
  CObjectStore store;
  auto* readMetaFile = Load<CDrawMetaFile>(store, metaFile);
  ASSERT_NE(readMetaFile, nullptr);
  EXPECT_EQ(readMetaFile->m_nImageId, 21);
  ArchiveWriter dib;
  Common(dib.NewObject("CDrawDIB"), 1).Long(22);
  auto* readDib = Load<CDrawDIB>(store, dib);
  ASSERT_NE(readDib, nullptr);
  EXPECT_EQ(readDib->m_nImageId, 22);
}

}  // namespace
