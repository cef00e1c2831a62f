// Colour scales: the own old form, the inline forms that the owners read, and the XML with its
// item structures.

#include <gtest/gtest.h>

#include <string>

#include "GraphsTestSupport.h"
#include "classlib/CException.h"
#include "graphs/CKTColorScale.h"
#include "support/XMLTexts.h"

namespace {

using graphtest::Element;
using graphtest::Line;
using qxtools::ArchiveWriter;

// Builds one item as scaleitem plus its index, with level and then colour nested one depth deeper
// than the item.
std::string Item(int depth, int index, const std::string& level, const std::string& color) {
  return Element(depth, "scaleitem" + std::to_string(index),
                 Line(depth + 1, "level", level) + Line(depth + 1, "color", color));
}

// The keys of a scale at depth 2 inside "colorscale", with the items given.
std::string ScaleElement(const std::string& start, const std::string& stop, int length, int position, int thickness,
                         int offset, int size, const std::string& items) {
  // The keys come in a fixed order: seven scalar keys, with the item elements following scalesize
  // directly. Length, position, thickness, offset and size are written as decimal ints.
  return Element(
      1, "colorscale",
      Line(2, "scalestart", start) + Line(2, "scalestop", stop) + Line(2, "scalelength", std::to_string(length)) +
          Line(2, "scaleposition", std::to_string(position)) + Line(2, "scalethickness", std::to_string(thickness)) +
          Line(2, "scaleoffset", std::to_string(offset)) + Line(2, "scalesize", std::to_string(size)) + items);
}

std::string ScaleXml(CKTColorScale& scale) {
  // Writes the scale alone under an element named colorscale, outside any graph, so the text
  // compares directly against DocumentText.
  return testsupport::XMLText([&scale](CKTAXMLArchive& ar) { scale.SerializeXMLNode(ar, "colorscale"); });
}

// A new scale holds two items, level zero black and a higher level white, with length 100,
// position 2, thickness 200 and offset 200.
TEST(ColorScale, DefaultScaleWritesBlackToWhite) {
  CKTColorScale scale;
  const std::string text = ScaleXml(scale);
  EXPECT_EQ(text, testsupport::DocumentText(ScaleElement(
                      "0x0000000000000000", "0x0000000000005940", 100, 2, 200, 200, 2,
                      Item(2, 0, "0x0000000000000000", "0,0,0") + Item(2, 1, "0x000000000000F03F", "255,255,255"))));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
}

TEST(ColorScale, OwnOldFormConvertsFloatsExactlyAndKeepsTheDrawingMembers) {
  ArchiveWriter w;
  // The scale's own old form is version 1, start and stop as floats, then the item count 3,
  // followed by each item as a float level and a DWORD colour.
  w.Long(1).Float(0.1f).Float(2.5f).Long(3);
  w.Float(0.1f).DWord(0xFF8040).Float(0.5f).DWord(0x000000).Float(1.0f).DWord(0x123456);
  CObjectStore store;
  CKTColorScale scale;
  scale.m_nLength = 7;
  graphtest::LoadInPlace(scale, w, store);
  // The float 0.1f is widened exactly rather than rounded to its decimal digits, so both start and
  // the first level come back as 0.10000000149011612.
  EXPECT_EQ(scale.m_dStart, 0.10000000149011612);
  EXPECT_EQ(scale.m_dStop, 2.5);
  ASSERT_EQ(scale.m_items.size(), 3u);
  EXPECT_EQ(scale.m_items[0].level, 0.10000000149011612);
  // The DWORD is a COLORREF 0x00BBGGRR, so 0xFF8040 has red 0x40, green 0x80 and blue 0xFF.
  EXPECT_EQ(scale.m_items[0].color, RGB(0x40, 0x80, 0xFF));
  EXPECT_EQ(scale.m_items[2].color, COLORREF{0x123456});
  // Length was set to 7 before the load, and offset is still the default 200. The old form carries
  // neither, so reading leaves the drawing members as they were.
  EXPECT_EQ(scale.m_nLength, 7);
  EXPECT_EQ(scale.m_nOffset, 200);
}

TEST(ColorScale, OwnOldFormWithNoItemsWritesSizeZero) {
  CObjectStore store;
  CKTColorScale scale;
  // A count of zero empties the two default items instead of keeping them, and the XML then writes
  // scalesize 0 with no item elements.
  graphtest::LoadInPlace(scale, ArchiveWriter().Long(1).Float(0.0f).Float(1.0f).Long(0), store);
  EXPECT_TRUE(scale.m_items.empty());
  EXPECT_EQ(ScaleXml(scale), testsupport::DocumentText(
                                 ScaleElement("0x0000000000000000", "0x000000000000F03F", 100, 2, 200, 200, 0, "")));
}

TEST(ColorScale, OwnOldFormFailures) {
  // Only version 1 is read; both 0 and 2 fail with badIndex.
  for (int32_t version : {0, 2}) {
    CKTColorScale scale;
    EXPECT_EQ(graphtest::LoadInPlaceFailure(scale, ArchiveWriter().Long(version).Float(0).Float(1).Long(0)),
              CArchiveException::badIndex);
  }
  CKTColorScale shortItems;
  // The count promises two items, but the stream ends after one float level and one colour.
  EXPECT_EQ(
      graphtest::LoadInPlaceFailure(shortItems, ArchiveWriter().Long(1).Float(0).Float(1).Long(2).Float(0).DWord(0)),
      CArchiveException::endOfFile);
  // A huge count is refused before anything is sized by it.
  CKTColorScale huge;
  EXPECT_EQ(graphtest::LoadInPlaceFailure(huge, ArchiveWriter().Long(1).Float(0).Float(1).Long(0x7FFFFFFF)),
            CArchiveException::endOfFile);
  CKTColorScale negative;
  // A negative count is not an archive error code. The exception escapes the failure helper and
  // has to be caught by EXPECT_THROW.
  EXPECT_THROW(graphtest::LoadInPlaceFailure(negative, ArchiveWriter().Long(1).Float(0).Float(1).Long(-1)),
               CInvalidArgException);
}

TEST(ColorScale, InlineFormsReadTheirNumbers) {
  struct Case {
    CKTColorScale::Numbers numbers;
    ArchiveWriter bytes;
    double start, level;
  };
  // The inline forms carry no version number and begin with start. The first two cases read the
  // same float bytes, widened or exact, and the third case writes doubles.
  const Case cases[] = {
      {CKTColorScale::Numbers::WidenedFloats, ArchiveWriter().Float(0.1f).Float(1).Long(1).Float(0.2f).DWord(5), 0.1,
       0.2},
      {CKTColorScale::Numbers::ExactFloats, ArchiveWriter().Float(0.1f).Float(1).Long(1).Float(0.2f).DWord(5),
       0.10000000149011612, 0.20000000298023224},
      {CKTColorScale::Numbers::Doubles, ArchiveWriter().Double(0.1).Double(1).Long(1).Double(0.2).DWord(5), 0.1, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.numbers));
    CKTColorScale scale;
    graphtest::ReadWith(c.bytes, [&](CArchive& ar) { scale.ReadValues(ar, c.numbers); });
    // Widened values are the 7-digit decimals; the exact conversion is far from them.
    EXPECT_DOUBLE_EQ(scale.m_dStart, c.start);
    ASSERT_EQ(scale.m_items.size(), 1u);
    // EXPECT_DOUBLE_EQ allows only a few ULPs, so a widened 0.2 and the exact 0.20000000298023224
    // cannot pass for each other.
    EXPECT_DOUBLE_EQ(scale.m_items[0].level, c.level);
    EXPECT_EQ(scale.m_items[0].color, COLORREF{5});
  }
}

TEST(ColorScale, XmlRoundTripOfItems) {
  CKTColorScale scale;
  // Levels are neither sorted nor kept within 0 to 1. Here -1.5 sits between 0.25 and 1.0 and must
  // come back in the same place.
  scale.m_items = {{0.25, RGB(64, 128, 255)}, {-1.5, RGB(1, 2, 3)}, {1.0, RGB(0, 0, 0)}};
  scale.m_dStart = 20.0;
  scale.m_nOffset = 0;
  const std::string text = ScaleXml(scale);
  EXPECT_EQ(text, testsupport::DocumentText(ScaleElement("0x0000000000003440", "0x0000000000005940", 100, 2, 200, 0, 3,
                                                         Item(2, 0, "0x000000000000D03F", "64,128,255") +
                                                             Item(2, 1, "0x000000000000F8BF", "1,2,3") +
                                                             Item(2, 2, "0x000000000000F03F", "0,0,0"))));
  CKTColorScale read;
  testsupport::ReadXML(text, [&read](CKTAXMLArchive& ar) { read.SerializeXMLNode(ar, "colorscale"); });
  ASSERT_EQ(read.m_items.size(), 3u);
  EXPECT_EQ(read.m_items[0].color, RGB(64, 128, 255));
  EXPECT_EQ(read.m_items[1].level, -1.5);
  // Writing the read scale again gives the same text, so every key survives the round trip.
  EXPECT_EQ(ScaleXml(read), text);
}

TEST(ColorScale, XmlItemTextsAreMaskedOrZeroAndSizesAreChecked) {
  const std::string start = "<?xml version=\"1.0\"?><qxwxml><colorscale><scalesize>";
  CKTColorScale read;
  testsupport::ReadXML(start + "1</scalesize><scaleitem0><color>300,2,3</color></scaleitem0></colorscale></qxwxml>",
                       [&read](CKTAXMLArchive& ar) { read.SerializeXMLNode(ar, "colorscale"); });
  ASSERT_EQ(read.m_items.size(), 1u);
  // Each colour part is kept to its low byte, so 300 becomes 300 - 256 = 44.
  EXPECT_EQ(read.m_items[0].color, RGB(44, 2, 3));
  EXPECT_EQ(read.m_items[0].level, 0.0);  // the first default item's level stays
  // The same scale is read again; a colour text that is not a number gives 0.
  testsupport::ReadXML(start + "1</scalesize><scaleitem0><color>red</color></scaleitem0></colorscale></qxwxml>",
                       [&read](CKTAXMLArchive& ar) { read.SerializeXMLNode(ar, "colorscale"); });
  EXPECT_EQ(read.m_items[0].color, COLORREF{});
  // A negative size and a size of 5, with no items in the text, both throw CInvalidArgException.
  for (const char* size : {"-1", "5"}) {
    SCOPED_TRACE(size);
    CKTColorScale bad;
    EXPECT_THROW(testsupport::ReadXML(start + size + "</scalesize></colorscale></qxwxml>",
                                      [&bad](CKTAXMLArchive& ar) { bad.SerializeXMLNode(ar, "colorscale"); }),
                 CInvalidArgException);
  }
  // A missing element reads nothing.
  CKTColorScale untouched;
  testsupport::ReadXML("<?xml version=\"1.0\"?><qxwxml/>",
                       [&untouched](CKTAXMLArchive& ar) { untouched.SerializeXMLNode(ar, "colorscale"); });
  // Without a colorscale element the scale keeps its two default items.
  EXPECT_EQ(untouched.m_items.size(), 2u);
}

}  // namespace
