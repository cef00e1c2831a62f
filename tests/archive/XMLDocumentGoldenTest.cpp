// Whole XML texts of small objects, one per family of value nodes, compared byte for byte with
// texts written by hand. The tests run with TZ=Europe/Rome.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/CKTAXMLArchive.h"
#include "archive/XMLDocumentWriter.h"
#include "support/XMLTexts.h"

namespace {

// Checks the full text the writer makes for small objects against texts written by hand, byte for
// byte. Each sample struct fills its fields with edge values and has a SerializeXML that writes
// them through CKTAXMLArchive. TextOf hands the sample to ObjectToXMLText, which returns the
// declaration, a qxwxml root holding the values, and a closing blank line. The samples cover data
// nodes, collections, structs and nested groups. Further tests cover the time range, an empty
// object, exchanges whose elements do not balance, well-formedness, repeated writes and the
// context pointer.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Each field holds a value at or near the edge of its kind, and kDataText gives the expected text
// in the same order.
struct DataSample {
  int32_t count = -1;
  uint32_t flags = 4294967295u;
  uint16_t word = 65535;
  uint8_t byte = 255;
  uint64_t big = std::numeric_limits<uint64_t>::max();
  float scale = 1.0f;
  // -2.5f has the bit pattern 0xC0200000, written in memory order as 0x000020C0.
  float negative = -2.5f;
  double level = 1.0;
  // 0.1 is not exact in binary; the hex keeps every bit of 0x3FB999999999999A, written in
  // byte-reversed order.
  double tenth = 0.1;
  // Every XML special character is escaped, and the trailing space gets the marker _TRSP#@.
  std::u16string title = u"Noise & <level> \"A\" 'B' ";
  // CR LF is written as LF and a lone CR is kept; reading turns the LF back into CR LF.
  std::u16string notes = u"one\r\ntwo\rthree";
  std::u16string empty;
  // The text is written only up to the embedded NUL, so the element holds ab.
  std::u16string cut = std::u16string(u"ab\0cd", 5);
  // Non-ASCII characters are written as UTF-8: é and à take two bytes each and € takes three.
  std::u16string accents = u"d\u00E9j\u00E0 \u20AC";
  // The high byte 0xAA is not written; the text holds only red 64, green 128 and blue 255 from the
  // low three bytes.
  COLORREF color{0xAAFF8040};
  // 0 is midnight UTC, which is 01:00 in Rome in winter.
  int64_t winter = 0;
  int64_t summer = 1719835200;
  // This is past the last convertible time, so the element is written empty.
  int64_t unconvertible = std::numeric_limits<int64_t>::max();
  // Written as 0x followed by two upper-case hex digits per byte, in array order.
  uint8_t guid[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

  void SerializeXML(CKTAXMLArchive& ar) {
    ar.SerializeInt("count", count);
    ar.SerializeDWORD("flags", flags);
    ar.SerializeWORD("word", word);
    ar.SerializeBYTE("byte", byte);
    ar.SerializeUInt64("big", big);
    ar.SerializeFloat("scale", scale);
    ar.SerializeFloat("negative", negative);
    ar.SerializeDouble("level", level);
    ar.SerializeDouble("tenth", tenth);
    ar.SerializeText("title", title);
    ar.SerializeText("notes", notes);
    ar.SerializeText("empty", empty);
    ar.SerializeText("cut", cut);
    ar.SerializeText("accents", accents);
    ar.SerializeColor("color", color);
    ar.SerializeTime("winter", winter);
    ar.SerializeTime("summer", summer);
    ar.SerializeTime("unconvertible", unconvertible);
    ar.SerializeBinary("guid", guid, sizeof guid);
  }
};

const std::string kDataText = kDeclaration +
                              "<qxwxml>\n"
                              "\t<count>-1</count>\n"
                              "\t<flags>4294967295</flags>\n"
                              "\t<word>65535</word>\n"
                              "\t<byte>255</byte>\n"
                              "\t<big>18446744073709551615</big>\n"
                              "\t<scale>0x0000803F</scale>\n"
                              "\t<negative>0x000020C0</negative>\n"
                              "\t<level>0x000000000000F03F</level>\n"
                              "\t<tenth>0x9A9999999999B93F</tenth>\n"
                              "\t<title>Noise &amp; &lt;level&gt; &quot;A&quot; &apos;B&apos; _TRSP#@</title>\n"
                              "\t<notes>one\ntwo\rthree</notes>\n"
                              "\t<empty/>\n"
                              "\t<cut>ab</cut>\n"
                              "\t<accents>d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC</accents>\n"
                              "\t<color>64,128,255</color>\n"
                              "\t<winter>1970/01/01 01:00:00</winter>\n"
                              "\t<summer>2024/07/01 14:00:00</summer>\n"
                              "\t<unconvertible/>\n"
                              "\t<guid>0x000102030405060708090A0B0C0D0E0F</guid>\n"
                              "</qxwxml>\n"
                              "\n";

// Int, DWORD and text arrays name their items int unless told otherwise; levels uses n.
struct CollectionSample {
  std::vector<int32_t> widths{10, -20};
  std::vector<uint32_t> ids{4294967295u, 7};
  std::vector<double> levels{1.0};
  // Array items keep CR LF as it is, unlike single text values, while the trailing space still
  // gets the marker.
  std::vector<std::u16string> names{u"first", u"a b ", u"x\r\ny"};
  // An empty collection gives an empty element, not an absent one.
  std::vector<int32_t> none;

  void SerializeXML(CKTAXMLArchive& ar) {
    ar.SerializeIntArray("widths", widths);
    ar.SerializeDWORDArray("ids", ids);
    ar.SerializeDoubleArray("levels", levels, "n");
    ar.SerializeTextArray("names", names);
    ar.SerializeIntArray("none", none);
  }
};

const std::string kCollectionText = kDeclaration +
                                    "<qxwxml>\n"
                                    "\t<widths>\n"
                                    "\t\t<int>10</int>\n"
                                    "\t\t<int>-20</int>\n"
                                    "\t</widths>\n"
                                    "\t<ids>\n"
                                    "\t\t<int>4294967295</int>\n"
                                    "\t\t<int>7</int>\n"
                                    "\t</ids>\n"
                                    "\t<levels>\n"
                                    "\t\t<n>0x000000000000F03F</n>\n"
                                    "\t</levels>\n"
                                    "\t<names>\n"
                                    "\t\t<int>first</int>\n"
                                    "\t\t<int>a b _TRSP#@</int>\n"
                                    "\t\t<int>x\r\ny</int>\n"
                                    "\t</names>\n"
                                    "\t<none/>\n"
                                    "</qxwxml>\n"
                                    "\n";

// Every struct kind the archive writes, with fields set where their text form is not obvious.
struct StructSample {
  POINT origin{3, -4};
  // SIZE is written with x and y elements, the same as POINT.
  SIZE extent{640, 480};
  RECT frame{1, 2, 3, 4};
  KT_FPOINT anchor{1.0f, -2.5f};
  KT_FONT font;
  KT_PEN plain;
  KT_PEN dashed;
  KT_FILL fill;
  LOGFONT face;
  LOGPEN line;

  StructSample() {
    font.pointSize = -8;
    font.weight = 700;
    // Sixteen-bit fields are written unsigned: pointSize -8 gives 65528 and flags -1 gives 65535.
    font.flags = -1;
    font.charSet = 238;
    font.pitch = 2;
    SetFixedText(font.faceName, u"Arial");
    // Font color is written as one decimal number, 2164195328, high byte included, unlike the
    // r,g,b text of color values.
    font.color = COLORREF{0x80FF0000};

    // A default pen still writes an empty stylename and 40 zero bytes of style.
    plain.width = 3;

    SetFixedText(dashed.styleName, u"Dash & dot");
    // The style hex is the ten 32-bit dash lengths in little-endian order: 16 gives 10000000, 8
    // gives 08000000, the seven zero lengths give 56 zeros and -1 gives FFFFFFFF.
    dashed.dashLengths[0] = 16;
    dashed.dashLengths[1] = 8;
    dashed.dashLengths[9] = -1;
    dashed.width = 4294967295u;

    // The fill name ends in a space but gets no marker, unlike text values.
    SetFixedText(fill.fillName, u"Hatch ");
    for (int row = 0; row < 8; ++row) fill.pattern[row] = static_cast<int16_t>(row + 1);
    fill.patternType = 5;
    // Fill colors are plain decimals too: 0x00FF0000 is 16711680.
    fill.foreColor = COLORREF{0x00FF0000};
    fill.backColor = COLORREF{0xFFFFFF};
    fill.backMode = -2;

    // LOGFONT writes all fourteen fields under their own names, zeros included.
    face.lfHeight = -13;
    face.lfWeight = 400;
    face.lfItalic = 1;
    face.lfCharSet = 255;
    face.lfOutPrecision = 3;
    face.lfClipPrecision = 2;
    face.lfQuality = 1;
    face.lfPitchAndFamily = 34;
    SetFixedText(face.lfFaceName, u"Times");

    line.lopnStyle = 2;
    // Only the x of lopnWidth is written, so the 9 is lost.
    line.lopnWidth = {3, 9};
    // LOGPEN color uses r,g,b text: 0x01020304 has red 4, green 3 and blue 2, and the high byte 01
    // is dropped.
    line.lopnColor = COLORREF{0x01020304};
  }

  void SerializeXML(CKTAXMLArchive& ar) {
    ar.SerializeStruct("origin", origin);
    ar.SerializeStruct("extent", extent);
    ar.SerializeStruct("frame", frame);
    ar.SerializeStruct("anchor", anchor);
    ar.SerializeStruct("font", font);
    ar.SerializeStruct("pen", plain);
    ar.SerializeStruct("dashed", dashed);
    ar.SerializeStruct("fill", fill);
    ar.SerializeStruct("face", face);
    ar.SerializeStruct("line", line);
  }
};

const std::string kStructText = kDeclaration +
                                "<qxwxml>\n"
                                "\t<origin>\n\t\t<x>3</x>\n\t\t<y>-4</y>\n\t</origin>\n"
                                "\t<extent>\n\t\t<x>640</x>\n\t\t<y>480</y>\n\t</extent>\n"
                                "\t<frame>\n"
                                "\t\t<left>1</left>\n\t\t<top>2</top>\n\t\t<right>3</right>\n\t\t<bottom>4</bottom>\n"
                                "\t</frame>\n"
                                "\t<anchor>\n\t\t<x>0x0000803F</x>\n\t\t<y>0x000020C0</y>\n\t</anchor>\n"
                                "\t<font>\n"
                                "\t\t<pointsize>65528</pointsize>\n"
                                "\t\t<weight>700</weight>\n"
                                "\t\t<flags>65535</flags>\n"
                                "\t\t<charset>238</charset>\n"
                                "\t\t<pitch>2</pitch>\n"
                                "\t\t<facename>Arial</facename>\n"
                                "\t\t<color>2164195328</color>\n"
                                "\t</font>\n"
                                "\t<pen>\n"
                                "\t\t<stylename/>\n"
                                "\t\t<style>0x" +
                                std::string(80, '0') +
                                "</style>\n"
                                "\t\t<width>3</width>\n"
                                "\t</pen>\n"
                                "\t<dashed>\n"
                                "\t\t<stylename>Dash &amp; dot</stylename>\n"
                                "\t\t<style>0x1000000008000000" +
                                std::string(56, '0') +
                                "FFFFFFFF</style>\n"
                                "\t\t<width>4294967295</width>\n"
                                "\t</dashed>\n"
                                "\t<fill>\n"
                                "\t\t<fillname>Hatch </fillname>\n"
                                "\t\t<pattern>0x01000200030004000500060007000800</pattern>\n"
                                "\t\t<pattype>5</pattype>\n"
                                "\t\t<forecolor>16711680</forecolor>\n"
                                "\t\t<backcolor>16777215</backcolor>\n"
                                "\t\t<backmode>65534</backmode>\n"
                                "\t</fill>\n"
                                "\t<face>\n"
                                "\t\t<lfHeight>-13</lfHeight>\n"
                                "\t\t<lfWidth>0</lfWidth>\n"
                                "\t\t<lfEscapement>0</lfEscapement>\n"
                                "\t\t<lfOrientation>0</lfOrientation>\n"
                                "\t\t<lfWeight>400</lfWeight>\n"
                                "\t\t<lfItalic>1</lfItalic>\n"
                                "\t\t<lfUnderline>0</lfUnderline>\n"
                                "\t\t<lfStrikeOut>0</lfStrikeOut>\n"
                                "\t\t<lfCharSet>255</lfCharSet>\n"
                                "\t\t<lfOutPrecision>3</lfOutPrecision>\n"
                                "\t\t<lfClipPrecision>2</lfClipPrecision>\n"
                                "\t\t<lfQuality>1</lfQuality>\n"
                                "\t\t<lfPitchAndFamily>34</lfPitchAndFamily>\n"
                                "\t\t<lfFaceName>Times</lfFaceName>\n"
                                "\t</face>\n"
                                "\t<line>\n"
                                "\t\t<lopnStyle>2</lopnStyle>\n"
                                "\t\t<lopnWidth>3</lopnWidth>\n"
                                "\t\t<lopnColor>4,3,2</lopnColor>\n"
                                "\t</line>\n"
                                "</qxwxml>\n"
                                "\n";

// Groups: a sub-object opens an element of its own, which closes before its owner goes on.
struct GroupSample {
  int32_t before = 1;
  double minimum = 1.0;
  std::u16string unit = u"dB";
  int32_t after = 2;

  // At the inner closing brace, label closes and then axis, so unit sits in label inside axis;
  // tail stays open until the method returns, so after goes into tail and tail closes before the
  // root.
  void SerializeXML(CKTAXMLArchive& ar) {
    ar.SerializeInt("before", before);
    {
      CKTAXMLNodeScope axis(ar, "axis");
      ASSERT_TRUE(axis);
      ar.SerializeDouble("axisminimum", minimum);
      CKTAXMLNodeScope label(ar, "label");
      ar.SerializeText("unit", unit);
    }
    CKTAXMLNodeScope tail(ar, "tail");
    ar.SerializeInt("after", after);
  }
};

const std::string kGroupText = kDeclaration +
                               "<qxwxml>\n"
                               "\t<before>1</before>\n"
                               "\t<axis>\n"
                               "\t\t<axisminimum>0x000000000000F03F</axisminimum>\n"
                               "\t\t<label>\n"
                               "\t\t\t<unit>dB</unit>\n"
                               "\t\t</label>\n"
                               "\t</axis>\n"
                               "\t<tail>\n"
                               "\t\t<after>2</after>\n"
                               "\t</tail>\n"
                               "</qxwxml>\n"
                               "\n";

// Writes an object with no context and returns the whole text, declaration and final blank line
// included.
template <class Object>
std::string TextOf(Object& object) {
  return ObjectToXMLText(nullptr, object, [](CKTAXMLArchive& ar, Object& o) { o.SerializeXML(ar); });
}

TEST(XMLDocumentGolden, DataNodes) {
  DataSample sample;
  EXPECT_EQ(TextOf(sample), kDataText);
}

TEST(XMLDocumentGolden, CollectionNodes) {
  CollectionSample sample;
  EXPECT_EQ(TextOf(sample), kCollectionText);
}

TEST(XMLDocumentGolden, StructNodes) {
  StructSample sample;
  EXPECT_EQ(TextOf(sample), kStructText);
}

TEST(XMLDocumentGolden, GroupsNestAndCloseInOrder) {
  GroupSample sample;
  EXPECT_EQ(TextOf(sample), kGroupText);
}

// Only times from 1970 to early on 1 January 3001 (UTC) have a text; others are left empty.
TEST(XMLDocumentGolden, TimesOutsideTheConvertibleRangeAreEmpty) {
  struct Times {
    int64_t early = -1;
    // 32535244799 is the last second with a text, 08:59:59 in Rome; one second more, or any
    // negative time, writes an empty element.
    int64_t last = 32535244799;
    int64_t late = 32535244800;
  } times;
  const std::string text = ObjectToXMLText(nullptr, times, [](CKTAXMLArchive& ar, Times& t) {
    ar.SerializeTime("early", t.early);
    ar.SerializeTime("last", t.last);
    ar.SerializeTime("late", t.late);
  });
  EXPECT_EQ(text, kDeclaration +
                      "<qxwxml>\n"
                      "\t<early/>\n"
                      "\t<last>3001/01/01 08:59:59</last>\n"
                      "\t<late/>\n"
                      "</qxwxml>\n"
                      "\n");
}

TEST(XMLDocumentGolden, ObjectWritingNothingGivesAnEmptyRoot) {
  int unused = 0;
  // With no values, the root is written as a self-closing element.
  const std::string text = ObjectToXMLText(nullptr, unused, [](CKTAXMLArchive&, int&) {});
  EXPECT_EQ(text, kDeclaration + "<qxwxml/>\n\n");
}

// An exchange whose elements do not balance would lose the object: making its text fails.
TEST(XMLDocumentGolden, AnUnbalancedExchangeRaisesAnError) {
  // Leaving an element open, leaving one open inside a closed scope, and closing more than was
  // opened each unbalance the exchange.
  const XMLExchange unbalanced[] = {
      [](CKTAXMLArchive& ar) { ar.OpenNode("left"); },
      [](CKTAXMLArchive& ar) {
        CKTAXMLNodeScope outer(ar, "outer");
        ar.OpenNode("inner");
      },
      [](CKTAXMLArchive& ar) { ar.CloseNode(); },
  };
  for (const XMLExchange& exchange : unbalanced) {
    // ExchangeToXMLText takes a plain exchange lambda; ObjectToXMLText below raises the same
    // error.
    EXPECT_THROW(ExchangeToXMLText(nullptr, exchange), std::logic_error);
  }
  int unused = 0;
  EXPECT_THROW(ObjectToXMLText(nullptr, unused, [](CKTAXMLArchive& ar, int&) { ar.OpenNode("left"); }),
               std::logic_error);
}

// What the writer gives for values that need escaping, line ends and every node family is
// well-formed XML to a parser of its own.
TEST(XMLDocumentGolden, WrittenTextsAreWellFormed) {
  DataSample data;
  CollectionSample collections;
  StructSample structs;
  GroupSample groups;
  for (const std::string& text : {TextOf(data), TextOf(collections), TextOf(structs), TextOf(groups)}) {
    // Each text goes to the test support's own parser, which must accept it.
    EXPECT_TRUE(testsupport::IsWellFormed(text)) << text;
  }
}

TEST(XMLDocumentGolden, WritingLeavesTheObjectAsItWas) {
  DataSample data;
  const std::string first = TextOf(data);
  // A second write of the same object must give the same text, and the written fields must be
  // unchanged.
  EXPECT_EQ(TextOf(data), first);
  EXPECT_EQ(data.notes, u"one\r\ntwo\rthree");
  EXPECT_EQ(data.title, u"Noise & <level> \"A\" 'B' ");

  StructSample structs;
  const std::string structText = TextOf(structs);
  EXPECT_EQ(TextOf(structs), structText);
  EXPECT_EQ(structs.dashed.width, 4294967295u);
}

TEST(XMLDocumentGolden, ContextReachesTheExchange) {
  int document = 0;
  void* seen = nullptr;
  // The first argument of ObjectToXMLText is what GetContext returns during the exchange.
  ObjectToXMLText(&document, seen, [](CKTAXMLArchive& ar, void*& out) { out = ar.GetContext(); });
  EXPECT_EQ(seen, &document);
}

}  // namespace
