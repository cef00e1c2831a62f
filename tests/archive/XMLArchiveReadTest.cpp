// The reading direction of the archive, and the shared tables of table mode. The tests run with
// TZ=Europe/Rome.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <rapidxml_print.hpp>

#include "archive/CKTAXMLArchive.h"
#include "archive/CKTAXMLStructNode.h"
#include "archive/CQXWXMLArchive.h"
#include "archive/XMLDocumentWriter.h"
#include "classlib/CException.h"
#include "support/XMLTexts.h"

namespace {

// Tests the reading side of CKTAXMLArchive, and the shared style tables that table mode uses. Most
// tests wrap an XML fragment in a declaration and a qxwxml root and parse it with
// testsupport::ReadingArchive. They then open the root with a CKTAXMLNodeScope, run a lambda of
// Serialize calls and check the values those calls filled in. The tests show which kinds keep a
// variable on bad or missing text and which reset it. They also show how local times map to UTC
// under TZ=Europe/Rome and how an index picks among elements of the same name. The table tests
// write through CQXWXMLArchive, read the printed text back and check the packed byte layout of
// table entries.
std::string Wrap(const std::string& content) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<qxwxml>" + content + "</qxwxml>\n";
}

// Opens the root of a parsed text for reading and runs the exchange.
template <class Exchange>
void Read(const std::string& content, Exchange exchange) {
  testsupport::ReadingArchive reading(Wrap(content));
  CKTAXMLArchive& ar = reading.Archive();
  // The exchange's names are children of qxwxml, so the root is opened first; the scope closes it
  // when Read returns.
  CKTAXMLNodeScope root(ar, "qxwxml");
  // ASSERT_TRUE in a void helper returns only from Read, so a missing root skips the exchange and
  // the calling test fails at its checks.
  ASSERT_TRUE(root);
  exchange(ar);
}

TEST(XMLArchiveRead, DataNodesReadTheirWrittenForms) {
  int32_t count = 0;
  uint32_t flags = 0;
  uint16_t word = 0;
  uint8_t byte = 0;
  uint64_t big = 0;
  float scale = 0;
  double level = 0;
  std::u16string title, notes;
  COLORREF color{0xFFFFFFFF};
  int64_t summer = 0;
  uint8_t guid[4] = {};
  // Each element holds the text the writing side produces for that kind; the golden test writes
  // the same forms.
  Read(
      "<count>-1</count><flags>4294967295</flags><word>65535</word><byte>255</byte>"
      "<big>18446744073709551615</big><scale>0x0000803F</scale>"
      "<level>0x000000000000F03F</level><title>Noise &amp; more _TRSP#@</title>"
      "<notes>one\ntwo\rthree</notes><color>64,128,255</color>"
      "<summer>2024/07/01 14:00:00</summer><guid>0x0001ABff</guid>",
      [&](CKTAXMLArchive& ar) {
        ar.SerializeInt("count", count);
        ar.SerializeDWORD("flags", flags);
        ar.SerializeWORD("word", word);
        ar.SerializeBYTE("byte", byte);
        ar.SerializeUInt64("big", big);
        // Floats and doubles are the hex of their bytes in memory order: 0x0000803F is bytes 00 00
        // 80 3F, the little-endian form of 0x3F800000, which is 1.0f.
        ar.SerializeFloat("scale", scale);
        ar.SerializeDouble("level", level);
        // A text ending in a space carries the marker _TRSP#@ after it; reading drops the marker
        // and keeps the space.
        ar.SerializeText("title", title);
        // A lone LF in the element reads as CR LF, while a lone CR stays as it is.
        ar.SerializeText("notes", notes);
        // Color text is red,green,blue in decimal; 64,128,255 packs as 0x00FF8040, with red in the
        // low byte.
        ar.SerializeColor("color", color);
        // Times are local wall-clock text: 14:00 in Rome in July is UTC+2, so 12:00 UTC, which is
        // 1719835200.
        ar.SerializeTime("summer", summer);
        // Binary is 0x followed by two hex digits per byte in order; lower-case digits read too,
        // so ff gives 0xFF.
        ar.SerializeBinary("guid", guid, sizeof guid);
      });
  EXPECT_EQ(count, -1);
  EXPECT_EQ(flags, 4294967295u);
  EXPECT_EQ(word, 65535);
  EXPECT_EQ(byte, 255);
  EXPECT_EQ(big, 18446744073709551615ull);
  EXPECT_EQ(scale, 1.0f);
  EXPECT_EQ(level, 1.0);
  EXPECT_EQ(title, u"Noise & more ");
  EXPECT_EQ(notes, u"one\r\ntwo\rthree");
  EXPECT_EQ(color, COLORREF{0x00FF8040});
  EXPECT_EQ(summer, 1719835200);
  EXPECT_EQ(guid[2], 0xAB);
  EXPECT_EQ(guid[3], 0xFF);
}

TEST(XMLArchiveRead, OddTextsKeepOrResetValuesAsTheirKindSays) {
  struct Case {
    const char* content;
    COLORREF color;
    int64_t time;
  };
  // Color and time reset to zero when their text does not parse. In the first case 300 wraps to 44
  // (300 - 256), and the year 1969 reads as 1970/12/31 23:59:59 UTC+1, which is 31536000 - 3601 =
  // 31532399.
  const Case cases[] = {
      {"<c>300,1,2</c><t>1969/12/31 23:59:59</t>", RGB(44, 1, 2), 31532399},  // 1969 reads as 1970
      {"<c>1,2</c><t>2024/07/01 14:00</t>", COLORREF{}, 0},                   // too few numbers
      {"<c>red</c><t/>", COLORREF{}, 0},
  };
  for (const Case& c : cases) {
    // Start from values that neither a read nor a reset would give, so each outcome can be told
    // apart.
    COLORREF color{0xFFFFFFFF};
    int64_t time = -1;
    Read(c.content, [&](CKTAXMLArchive& ar) {
      ar.SerializeColor("c", color);
      ar.SerializeTime("t", time);
    });
    EXPECT_EQ(color, c.color) << c.content;
    EXPECT_EQ(time, c.time) << c.content;
  }

  // Numeric kinds keep their old value when the text is too short for the type, is not a number,
  // or the element is absent.
  float scale = 7.0f;
  double level = 7.0;
  uint32_t flags = 7;
  int32_t missing = 7;
  // 0x0000 holds two bytes, fewer than a float needs, and 0x00 holds fewer than a double needs.
  Read("<scale>0x0000</scale><level>0x00</level><flags>none</flags>", [&](CKTAXMLArchive& ar) {
    ar.SerializeFloat("scale", scale);
    ar.SerializeDouble("level", level);
    ar.SerializeDWORD("flags", flags);
    ar.SerializeInt("missing", missing);
  });
  EXPECT_EQ(scale, 7.0f);
  EXPECT_EQ(level, 7.0);
  EXPECT_EQ(flags, 7u);
  EXPECT_EQ(missing, 7);
}

TEST(XMLArchiveRead, TimeFieldsOutOfRangeAreRejected) {
  int64_t time = 0;
  // A month, day, hour, minute or second past its range, or a zero month or day, makes the read
  // throw rather than reset the value.
  for (const char* content : {"<t>2024/13/01 00:00:00</t>", "<t>2024/01/01 24:00:00</t>", "<t>2024/01/01 00:60:00</t>",
                              "<t>2024/01/01 00:00:60</t>", "<t>2024/01/32 00:00:00</t>", "<t>2024/00/01 00:00:00</t>",
                              "<t>2024/01/00 00:00:00</t>",
                              // Local times before 1970 UTC and after early 3001 UTC.
                              "<t>1970/01/01 00:30:00</t>", "<t>3001/01/01 09:00:00</t>"}) {
    // 1970/01/01 00:30 in Rome is 23:30 UTC the day before, which is before the epoch; 3001/01/01
    // 09:00 is 08:00 UTC, past the last convertible second at 07:59:59 UTC.
    EXPECT_ANY_THROW(Read(content, [&](CKTAXMLArchive& ar) { ar.SerializeTime("t", time); })) << content;
  }
  // The last value of each field still reads.
  Read("<t>2024/12/31 23:59:59</t>", [&](CKTAXMLArchive& ar) { ar.SerializeTime("t", time); });
  EXPECT_EQ(time, 1735685999);  // 2024-12-31 22:59:59 UTC
}

TEST(XMLArchiveRead, LocalTimesAroundTheChangesOfDaylightSaving) {
  // Rome, 2024: on 31 March 02:00 winter time becomes 03:00 summer time, so 02:30 does not exist;
  // on 27 October 03:00 summer time becomes 02:00 winter time, so 02:30 comes twice.
  struct Case {
    const char* content;
    int64_t time;
  };
  // The missing 02:30 in March moves forward an hour and so equals 03:30; the repeated 02:30 in
  // October takes the second pass, an hour after the first.
  const Case cases[] = {
      {"<t>2024/03/31 01:30:00</t>", 1711845000},  // 00:30 UTC, winter time
      {"<t>2024/03/31 02:30:00</t>", 1711848600},  // missing: read as 03:30 summer time, 01:30 UTC
      {"<t>2024/03/31 03:30:00</t>", 1711848600},  // 01:30 UTC, summer time
      {"<t>2024/10/27 01:30:00</t>", 1729985400},  // 23:30 UTC the day before, summer time
      {"<t>2024/10/27 02:30:00</t>", 1729992600},  // repeated: the later one, winter time, 01:30 UTC
      {"<t>2024/10/27 03:30:00</t>", 1729996200},  // 02:30 UTC, winter time
  };
  for (const Case& c : cases) {
    int64_t time = -1;
    Read(c.content, [&](CKTAXMLArchive& ar) { ar.SerializeTime("t", time); });
    EXPECT_EQ(time, c.time) << c.content;
  }
}

TEST(XMLArchiveRead, IndexPicksAmongEqualNamedValuesAndGroups) {
  int32_t second = 0, third = 5;
  int32_t inner = 0;
  Read("<v>1</v><v>2</v><g><x>10</x></g><g><x>20</x></g>", [&](CKTAXMLArchive& ar) {
    // The index counts from zero among equal-named siblings: 1 is the second <v>, giving 2, and 2
    // finds no element, so third keeps 5.
    ar.SerializeInt("v", second, 1);
    ar.SerializeInt("v", third, 2);
    // Index 1 opens the second <g>, so x reads 20 rather than 10.
    CKTAXMLNodeScope group(ar, "g", 1);
    ASSERT_TRUE(group);
    ar.SerializeInt("x", inner);
  });
  EXPECT_EQ(second, 2);
  EXPECT_EQ(third, 5);
  EXPECT_EQ(inner, 20);
}

TEST(XMLArchiveRead, AMissingGroupSkipsItsValues) {
  int32_t value = 3;
  Read("<x>10</x>", [&](CKTAXMLArchive& ar) {
    // A group that is not found still gives a truthy scope whose element is null, so the calls
    // inside it read nothing; the root's <x>10</x> is not read in its place.
    CKTAXMLNodeScope group(ar, "absent");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetElement(), nullptr);
    ar.SerializeInt("x", value);
  });
  EXPECT_EQ(value, 3);
}

TEST(XMLArchiveRead, CollectionsTakeTheCountOfTheirItems) {
  // Five nines show that reading replaces the whole vector rather than overwriting its first
  // items.
  std::vector<int32_t> widths(5, 9);
  std::vector<uint32_t> ids;
  std::vector<double> levels;
  std::vector<std::u16string> names;
  std::vector<int32_t> absent{1, 2};
  Read(
      "<widths><int>1</int><other>5</other><int>-2</int></widths>"
      "<ids><int>4294967295</int></ids><levels><n>0x000000000000F03F</n><n>0x0000803F</n></levels>"
      "<names><int>a b _TRSP#@</int><int/></names>",
      [&](CKTAXMLArchive& ar) {
        // Only children with the item name, int by default, are taken; <other> is skipped, giving
        // {1, -2}.
        ar.SerializeIntArray("widths", widths);
        ar.SerializeDWORDArray("ids", ids);
        // Items here are named n; the second holds only four bytes and still reads as 1.0.
        ar.SerializeDoubleArray("levels", levels, "n");
        // Text items also default to the name int; <int/> gives an empty string, and the marker is
        // dropped as it is for single texts.
        ar.SerializeTextArray("names", names);
        // An absent collection clears the vector, unlike an absent single value, which is kept.
        ar.SerializeIntArray("absent", absent);
      });
  EXPECT_EQ(widths, (std::vector<int32_t>{1, -2}));
  EXPECT_EQ(ids, (std::vector<uint32_t>{4294967295u}));
  EXPECT_EQ(levels, (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"a b ", u""}));
  EXPECT_TRUE(absent.empty());
}

TEST(XMLArchiveRead, StructsReadTheirFieldsAndKeepMissingOnes) {
  RECT frame{9, 9, 9, 9};
  KT_FONT font;
  KT_PEN pen;
  KT_FILL fill;
  LOGPEN line;
  // Fields missing from a struct element keep their value, as top does here; 16-bit fields take
  // the text modulo 65536, so 65528 gives -8 and 65534 gives -2.
  Read(
      "<frame><left>1</left><bottom>4</bottom></frame>"
      "<font><pointsize>65528</pointsize><weight>700</weight><facename>" +
          std::string(40, 'F') +
          "</facename><color>2164195328</color></font>"
          "<pen><stylename>Dash</stylename><style>0x10000000080000</style><width>3</width></pen>"
          "<fill><fillname>Hatch</fillname><pattern>0x0100020003000400050006000700FFFF</pattern>"
          "<backmode>65534</backmode></fill>"
          "<line><lopnStyle>-1</lopnStyle><lopnWidth>3</lopnWidth><lopnColor>4,3,2</lopnColor></line>",
      [&](CKTAXMLArchive& ar) {
        ar.SerializeStruct("frame", frame);
        ar.SerializeStruct("font", font);
        ar.SerializeStruct("pen", pen);
        ar.SerializeStruct("fill", fill);
        ar.SerializeStruct("line", line);
      });
  EXPECT_EQ(frame.left, 1);
  EXPECT_EQ(frame.top, 9);
  EXPECT_EQ(frame.bottom, 4);
  EXPECT_EQ(font.pointSize, -8);
  EXPECT_EQ(font.weight, 700);
  // Reading keeps only the first 31 of the 40 Fs.
  EXPECT_EQ(FixedText(font.faceName), std::u16string(31, u'F'));
  // Font color is a plain decimal of the whole value: 2164195328 is 0x80FF0000, high byte
  // included.
  EXPECT_EQ(font.color, COLORREF{0x80FF0000});
  EXPECT_EQ(FixedText(pen.styleName), u"Dash");
  EXPECT_EQ(pen.dashLengths[0], 0);  // a short hex text is not read
  EXPECT_EQ(pen.width, 3u);
  EXPECT_EQ(FixedText(fill.fillName), u"Hatch");
  EXPECT_EQ(fill.pattern[0], 1);
  // The pattern hex is eight 16-bit values in little-endian byte order; the last, FFFF, reads as
  // -1.
  EXPECT_EQ(fill.pattern[7], -1);
  EXPECT_EQ(fill.backMode, -2);
  // LOGPEN keeps its color as r,g,b text, and its width element fills only lopnWidth.x.
  EXPECT_EQ(line.lopnStyle, 0xFFFFFFFFu);
  EXPECT_EQ(line.lopnWidth.x, 3);
  EXPECT_EQ(line.lopnColor, COLORREF{0x00020304});
}

TEST(XMLArchiveRead, AbsentRootOpensNothing) {
  testsupport::ReadingArchive reading(Wrap(""));
  // Before the root is opened, a name other than qxwxml finds nothing and leaves no current node.
  EXPECT_EQ(reading.Archive().OpenNode("other"), nullptr);
  EXPECT_EQ(reading.Archive().GetCurrentNode(), nullptr);
}

TEST(XMLArchive, ValuesWithoutAnOpenElementAreSkipped) {
  XMLDocument document;
  // With no element open, the value has nowhere to go, so the document stays empty rather than
  // gaining a top-level element.
  CKTAXMLArchive ar(document, nullptr, true);
  int32_t value = 1;
  ar.SerializeInt("value", value);
  EXPECT_EQ(document.first_node(), nullptr);
}

// Table mode: style records written once in a shared table, referred to by position.
struct StyledObject {
  // title and again hold equal fonts, so in table mode they share one entry while body takes its
  // own; border is a pen, and no pen table is added.
  KT_FONT title, body, again;
  KT_PEN border;

  StyledObject() {
    SetFixedText(title.faceName, u"Arial");
    title.pointSize = 120;
    SetFixedText(body.faceName, u"Arial");
    body.pointSize = 100;
    again = title;
    border.width = 2;
  }
  // The order of calls fixes the order of first appearance, and so the table positions: title 0,
  // body 1, again 0.
  void SerializeXML(CKTAXMLArchive& ar) {
    ar.SerializeStruct("title", title);
    ar.SerializeStruct("body", body);
    ar.SerializeStruct("again", again);
    ar.SerializeStruct("border", border);
  }
};

// One font entry as the printer lays it out, three tabs deep; %s takes the point size.
const std::string kFontEntry =
    "\t\t<ktfont>\n\t\t\t<pointsize>%s</pointsize>\n\t\t\t<weight>0</weight>\n"
    "\t\t\t<flags>0</flags>\n\t\t\t<charset>0</charset>\n\t\t\t<pitch>0</pitch>\n"
    "\t\t\t<facename>Arial</facename>\n\t\t\t<color>0</color>\n\t\t</ktfont>\n";

// Replaces only the first %s; kFontEntry has just one.
std::string FontEntry(const std::string& pointSize) {
  std::string entry = kFontEntry;
  return entry.replace(entry.find("%s"), 2, pointSize);
}

TEST(XMLArchiveTables, EqualRecordsShareOneTableEntry) {
  XMLDocument document;
  CQXWXMLArchive ar(document, nullptr, true);
  // Fonts go to the table named __ktfonttable; the pen has no table and is written inline below.
  ar.AddTable("__ktfonttable");
  ar.SetTableMode(1);
  StyledObject object;
  ASSERT_TRUE(ar.OpenNode("qxwxml"));
  object.SerializeXML(ar);
  // StoreTables runs while the root is still open, so the table element lands inside qxwxml after
  // the object's values.
  ar.StoreTables();
  ar.CloseNode();
  // Storing the tables leaves table mode on.
  EXPECT_EQ(ar.GetTableMode(), 1);

  std::string text;
  // Flags 0 give tab indentation and a newline after each element, which the expected text
  // follows.
  rapidxml::print(std::back_inserter(text), document, 0);
  const std::string expected =
      "<qxwxml>\n"
      "\t<title>0</title>\n"
      "\t<body>1</body>\n"
      "\t<again>0</again>\n"
      "\t<border>\n\t\t<stylename/>\n\t\t<style>0x" +
      std::string(80, '0') +
      "</style>\n\t\t<width>2</width>\n\t</border>\n"
      "\t<__ktfonttable>\n" +
      FontEntry("120") + FontEntry("100") +
      "\t</__ktfonttable>\n"
      "</qxwxml>\n\n";
  EXPECT_EQ(text, expected);
  EXPECT_TRUE(testsupport::IsWellFormed(text));

  // Reading back through the table.
  testsupport::ReadingArchive reading(text);
  CKTAXMLArchive& in = reading.Archive();
  // The reading archive needs the same table and mode to turn the positions in title, body and
  // again back into fonts.
  in.AddTable("__ktfonttable");
  in.SetTableMode(1);
  StyledObject read;
  // Clear the fonts the constructor set, so the checked values must come from the text.
  read.title = read.body = read.again = KT_FONT{};
  CKTAXMLNodeScope root(in, "qxwxml");
  ASSERT_TRUE(root);
  read.SerializeXML(in);
  EXPECT_EQ(read.title.pointSize, 120);
  EXPECT_EQ(read.body.pointSize, 100);
  EXPECT_EQ(FixedText(read.again.faceName), u"Arial");
}

TEST(XMLArchiveTables, APositionOutsideTheTableIsRejected) {
  // The table has one entry, so 0 is the only valid position; 1 and -1 both raise
  // CInvalidArgException.
  testsupport::ReadingArchive reading(
      Wrap("<__ktfonttable><ktfont><pointsize>1</pointsize></ktfont></__ktfonttable>"
           "<good>0</good><bad>1</bad><negative>-1</negative>"));
  CKTAXMLArchive& in = reading.Archive();
  in.AddTable("__ktfonttable");
  in.SetTableMode(1);
  CKTAXMLNodeScope root(in, "qxwxml");
  ASSERT_TRUE(root);
  KT_FONT font;
  in.SerializeStruct("good", font);
  EXPECT_EQ(font.pointSize, 1);
  EXPECT_THROW(in.SerializeStruct("bad", font), CInvalidArgException);
  EXPECT_THROW(in.SerializeStruct("negative", font), CInvalidArgException);
}

TEST(XMLArchiveTables, EntriesHoldTheFieldsWithoutGaps) {
  KT_FONT font;
  font.pointSize = -8;
  font.weight = 0x01020304;
  font.faceName[0] = u'A';
  font.color = COLORREF{0xA1B2C3D4};
  KT_PEN pen;
  pen.dashLengths[9] = -1;
  pen.width = 0x11223344;
  KT_FILL fill;
  fill.pattern[7] = 0x0506;
  fill.patternType = 7;
  fill.foreColor = COLORREF{0x0A0B0C0D};
  fill.backMode = 0x0102;

  const CKTAXMLStructNode_KT_FONT fontNode("f", font);
  const CKTAXMLStructNode_KT_PEN penNode("p", pen);
  const CKTAXMLStructNode_KT_FILL fillNode("l", fill);
  // Entry sizes are the sums of the field sizes with no padding: 78 bytes for a font, 176 for a
  // pen, 156 for a fill.
  ASSERT_EQ(fontNode.GetStructSize(), 78u);
  ASSERT_EQ(penNode.GetStructSize(), 176u);
  ASSERT_EQ(fillNode.GetStructSize(), 156u);

  // 176 bytes fit the largest entry; 0xEE marks the bytes that CopyOut does not touch.
  std::vector<uint8_t> entry(176, 0xEE);
  fontNode.CopyOut(entry.data());
  // Fields are little-endian and packed: pointSize -8 as F8 FF, weight as 04 03 02 01, four zero
  // bytes, then the face name as UTF-16 from byte 10.
  EXPECT_EQ(std::vector<uint8_t>(entry.begin(), entry.begin() + 12),
            (std::vector<uint8_t>{0xF8, 0xFF, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 'A', 0}));
  // The color takes bytes 74 to 77, the last of the 78, and byte 78 keeps 0xEE.
  EXPECT_EQ(std::vector<uint8_t>(entry.begin() + 74, entry.begin() + 79),
            (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1, 0xEE}));

  penNode.CopyOut(entry.data());
  // dashLengths[9] ends at byte 167, width takes bytes 168 to 171, and the last four bytes are
  // written as zero.
  EXPECT_EQ(std::vector<uint8_t>(entry.begin() + 164, entry.end()),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0}));

  // Refill the buffer so the bytes past the 156-byte fill entry show as untouched.
  std::fill(entry.begin(), entry.end(), 0xEE);
  fillNode.CopyOut(entry.data());
  // pattern[7] is at 142, patternType at 144, foreColor at 146, a zero backColor at 150 and
  // backMode at 154, leaving byte 156 as 0xEE.
  EXPECT_EQ(std::vector<uint8_t>(entry.begin() + 142, entry.begin() + 157),
            (std::vector<uint8_t>{0x06, 0x05, 0x07, 0x00, 0x0D, 0x0C, 0x0B, 0x0A, 0, 0, 0, 0, 0x02, 0x01, 0xEE}));

  KT_FILL copy;
  // CopyIn reads the same layout back, so the values survive a round trip through the bytes.
  CKTAXMLStructNode_KT_FILL("l", copy).CopyIn(entry.data());
  EXPECT_EQ(copy.pattern[7], 0x0506);
  EXPECT_EQ(copy.foreColor, COLORREF{0x0A0B0C0D});
  EXPECT_EQ(copy.backMode, 0x0102);
}

}  // namespace
