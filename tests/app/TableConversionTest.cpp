// An old document whose pages hold every kind of report table, in its oldest stored version on
// the first page and its newest on the second, converted through the host program: the object
// rows with their pages, types and whole XML texts, the "Invalid data." message of a numeric
// table's invalid extra column on standard error, and documents whose tables are damaged.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "lib/QxwSample.h"
#include "lib/TableForms.h"
#include "support/ObjectRowTexts.h"
#include "support/XMLTexts.h"

namespace {

using apptest::Query;
using qxtools::ArchiveWriter;
using tabletest::Common;
using tabletest::Fill;
using tabletest::Font;
using tabletest::Ints;
using tabletest::Line;
using tabletest::Pen;
using tabletest::Point;
using testsupport::DocumentText;
using Rows = std::vector<std::vector<std::string>>;

// Writes a document of one page per list; the global layer and page list B are empty.
void WriteTableDocument(const std::string& path, const std::vector<std::function<void(ArchiveWriter&)>>& pages) {
  qxtools::ContentsForm contents;
  contents.pageCount = static_cast<uint16_t>(pages.size());
  // The page lists go in this order: an empty global layer, then each page's tables as its
  // callback writes them, then one empty list B per page after all the pages.
  contents.pageLists = [&pages](ArchiveWriter& w, uint16_t) {
    w.Count(0);
    for (const auto& page : pages) page(w);
    for (size_t list = 0; list < pages.size(); ++list) w.Count(0);
  };
  // One chosen set for measurement 1 with a single item goes into the CompareTable stream beside
  // Contents.
  qxtools::ResumeDataForm chosen;
  chosen.measureId = 1;
  chosen.items = {{1, 1, 1, 3, u"", u"Leq", 7, 0}};
  CfbWriter cfb;
  cfb.AddStream(u"Version", qxtools::VersionRecord(8));
  cfb.AddStream(u"Contents", qxtools::ContentsArchive(contents));
  cfb.AddStream(u"CompareTable", qxtools::CompareTableArchive({chosen}));
  cfb.Write(path);
}

// Every kind in its oldest version, with values of its own in most fields.
void WriteOldestTables(ArchiveWriter& w) {
  // Six matches the six Write calls below, one per table kind, in the order mask, UNI 9614,
  // numeric, spectrum, exposure, compare; expected rows 1 to 6 follow the same order.
  w.Count(6);
  qxtools::MaskTableForm mask;
  // Of the six common values, the middle four come back doubled, so 10,10,100,50 becomes
  // Common(20,20,200,100); the last is passed to Common only when it is not 0, as for the version
  // 4 mask.
  mask.common = {1, 10, 10, 100, 50, 0};
  mask.version = 1;
  // The origin is doubled as well, so 3,4 reads as tableorigin 6,8.
  mask.originX = 3;
  mask.originY = 4;
  mask.graphid = 1;
  mask.sourceid = 2;
  mask.columnflags = 31;
  // Only three widths are stored; the expected row doubles them to 600,400,200 and fills the
  // remaining five slots with 600, the doubled first width.
  mask.widths = {{300, 200, 100}, {}};
  mask.display.rowheight = 20;
  mask.display.tablestart = 1;
  mask.display.titlemode = 0;
  mask.display.titleheight = 250;
  mask.display.titlealign = 2;
  // The trailing blank of this free text comes back with the mark appended, as Mask _TRSP#@.
  mask.display.titleuser = u"Mask ";
  mask.display.borderPen.name = u"Solid ";
  mask.display.borderPen.width = 3;
  // Red sits in the low byte, so the expected pen colour reads 255,0,0; the width 3 doubles to 6.
  mask.display.borderPen.color = 0x0000FF;
  mask.display.fill.name = u"Grey";
  mask.display.fill.foreColor = 0xC0C0C0;
  // The stored point size 110 does not reach the output, because row 1 expects the default
  // mainfont, while the header and title fonts keep their faces and the title font its colour.
  mask.display.mainFont.version = 1;
  mask.display.mainFont.pointSize = 110;
  mask.display.headerFont.face = "Arial ";
  mask.display.titleFont.face = "Courier New";
  mask.display.titleFont.color = 0x00FF00;
  qxtools::WriteMaskTable(w, mask);

  qxtools::UNI9614TableForm uni;
  uni.common = {1, 10, 60, 100, 100, 0};
  uni.version = 1;
  uni.measureid = 1;
  uni.selectmode = 0;
  uni.enablemask = 1;
  uni.npeak = 3;
  // Doubles appear in the output as their eight bytes in stored order: 0.25 is 0x3FD0000000000000
  // and is written as 0x000000000000D03F, and 30.0 ends in 3E40.
  uni.threshold = 0.25;
  uni.timemask = 30.0;
  uni.displayorder = 1;
  uni.decimal = 2;
  uni.originX = 7;
  uni.originY = 9;
  uni.columnflags = 7;
  // Four widths are stored, but the expected row keeps only 600,300,300, undoubled, and writes 0
  // for the five slots after them.
  uni.widths = {{600, 300, 300, 900}, {}};
  // Row height 30 and title height 250 come back unchanged, unlike the same fields of the mask
  // table.
  uni.display.rowheight = 30;
  uni.display.titleheight = 250;
  uni.display.titleuser = u"UNI v1";
  qxtools::WriteUNI9614Table(w, uni);

  qxtools::NumericTableForm numeric;
  numeric.common = {1, 10, 110, 100, 150, 0};
  numeric.originX = 10;
  numeric.originY = 20;
  numeric.graphid = 1;
  numeric.sourceid = 2;
  numeric.columncount = 4;
  numeric.rowcount = 6;
  numeric.rowcolorder = 1;
  numeric.sorttype = 2;
  numeric.filtertype = 1;
  numeric.filtercount = 10;
  // Both widths double, to 600 and 400, as do the title height 40 to 80 and the origin 10,20 to
  // 20,40.
  numeric.mainwidth = 300;
  numeric.subwidth = 200;
  // This version holds a 16-bit value, so 0xFFFE reads as 65534.
  numeric.flags = 0xFFFE;
  numeric.titleheight = 40;
  numeric.mainformat = u"%.1f";
  numeric.subformat = u"%.2f";
  numeric.titleuser = u"Numeric v1";
  qxtools::WriteNumericTable(w, numeric);

  qxtools::SpectrumTableForm spectrum;
  spectrum.common = {0, 10, 160, 100, 200, 0};
  spectrum.id = 1;
  spectrum.channel = 2;
  spectrum.value = 3;
  spectrum.spectrum = 4;
  // These three sizes double to rowheight2 520, cellheight 420 and colwidth2 1020; the others come
  // back as headerwidth 1000, cellwidth 400, rowheight1 500, headerheight 600 and colwidth1 1000.
  spectrum.rowheight2 = 260;
  spectrum.cellheight = 210;
  spectrum.colwidth2 = 510;
  spectrum.flags = 3;
  spectrum.userxheader = u"Hz";
  spectrum.useryheader = u"dB";
  spectrum.titlemode = 2;
  spectrum.titlealign = 0;
  spectrum.titleuser = u"Spectrum v0";
  qxtools::WriteSpectrumTable(w, spectrum);

  qxtools::LespTableForm lesp;
  lesp.common = {1, 10, 210, 100, 250, 0};
  lesp.version = 1;
  lesp.originX = 1;
  lesp.originY = 2;
  lesp.id = 1;
  lesp.flags = 2;
  lesp.columnflags = 0x1F;
  // Four widths double to 2000,600,600,600, and the five slots after them come back as 1400, 1400,
  // 1400, 1400 and 2800; the row height 25 doubles to 50.
  lesp.widths = {{1000, 300, 300, 300}, {}};
  lesp.rowheight = 25;
  qxtools::WriteLespTable(w, lesp);

  qxtools::CompareTableForm compare;
  compare.common = {1, 10, 260, 100, 300, 0};
  compare.version = 1;
  compare.originX = 5;
  compare.originY = 6;
  compare.measureid = 1;
  // With a leading 0 the item reads as version 0, and its stored flags 5 come back as 0; the
  // newest table's second item, led by 1, keeps its flags 1.
  compare.items = {{0, 1, 1, 3, u"", u"Leq", 7, 5}};
  // The single width doubles to 800, the origin 5,6 becomes 10,12 and the row height 40 becomes
  // 80.
  compare.widths = {400};
  compare.numformat = 1;
  compare.decimals = 2;
  compare.rowheight = 40;
  compare.titlemode = 1;
  compare.titleuser = u"Compare v1";
  qxtools::WriteCompareTable(w, compare);
}

// Every kind in its newest version; the numeric table holds two invalid extra column ids.
void WriteNewestTables(ArchiveWriter& w) {
  // Newest versions leave most fields at the form defaults, so expected rows 7 to 12 mostly show
  // those defaults after conversion.
  w.Count(6);
  qxtools::MaskTableForm mask;
  // The last common value 1 shows up as the fifth argument of Common in row 7.
  mask.common = {1, 110, 10, 200, 50, 1};
  mask.version = 4;
  // Type 2 has seven columns: of the ten widths below, 100 to 160 double to 200 to 320 and the
  // last three come out as 0.
  mask.tableType = 2;
  mask.graphid = 3;
  // All bits are set, and the output prints the value unsigned, as 4294967295.
  mask.sourceid = 0xFFFFFFFF;
  mask.widths = {{100, 110, 120, 130, 140, 150, 160, 170, 180, 190}, {}};
  mask.display.rowheight = 15;
  mask.display.maxdisplay = 12;
  mask.display.tablestart = 2;
  mask.display.titleuser = u"Mask v4";
  qxtools::WriteMaskTable(w, mask);

  qxtools::UNI9614TableForm uni;
  uni.common = {1, 110, 60, 200, 100, 0};
  uni.measureid = 2;
  // 0.5 reads as 0x000000000000E03F, its eight bytes in stored order.
  uni.threshold = 0.5;
  uni.displaymms2 = 1;
  uni.excludemasked = 1;
  uni.display.rowheight = 30;
  uni.display.maxdisplay = 8;
  qxtools::WriteUNI9614Table(w, uni);

  qxtools::NumericTableForm numeric;
  numeric.common = {6, 110, 110, 200, 150, 0};
  numeric.graphid = 1;
  numeric.sourceid = 2;
  numeric.filterthreshold = 65.5;
  numeric.lnlist = u"1,5,10";
  // This value needs all 32 bits: the high bit plus 1 reads as 2147483649.
  numeric.flags = 0x80000001;
  numeric.userxheader = u"Hz";
  // The trailing blank of this header comes back marked, as dB _TRSP#@.
  numeric.useryheader = u"dB ";
  numeric.mainformat = u"%g";
  numeric.subformat = u"%.1f";
  // Seven ids go with seven names, and the expected row turns them into
  // 3,65541,9,4294901765,4294967295,0,4294967295; two are invalid, and each adds one Invalid data.
  // line to standard error while the conversion still finishes.
  numeric.extraIds = {0x00030000, 0x04050007, 0x03FF0009, 0xFC000005, 0xFFFFFFFF, 0x00000003, 0xFFFFFFFF};
  numeric.extraNames = {u"a", u"b", u"c", u"d", u"e", u"f", u"g"};
  qxtools::WriteNumericTable(w, numeric);

  qxtools::SpectrumTableForm spectrum;
  spectrum.common = {3, 110, 160, 200, 200, 0};
  // Unlike the numeric table's ids, these are copied through unconverted, so 0xFFFFFFFF adds
  // nothing to standard error.
  spectrum.extraIds = {9, 0xFFFFFFFF};
  spectrum.extraNames = {u"Lceq", u"Peak "};
  qxtools::WriteSpectrumTable(w, spectrum);

  qxtools::LespTableForm lesp;
  lesp.common = {1, 110, 210, 200, 250, 0};
  lesp.id = 2;
  // Twelve widths are stored, but only the first nine are kept, doubled to 2 through 18; the row
  // height written after them, 7, reads as 14.
  lesp.widths = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {}};
  lesp.rowheight = 7;
  lesp.jobdescription = u"Press operator";
  qxtools::WriteLespTable(w, lesp);

  qxtools::CompareTableForm compare;
  compare.common = {1, 110, 260, 200, 300, 0};
  compare.originX = 5;
  compare.originY = 6;
  compare.measureid = 1;
  compare.allother = 0;
  // Only this version stores other measurement ids; the oldest compare table comes back with an
  // empty othermis list and allother 1.
  compare.othermis = {2, 3};
  // The second item is of version 1, and the trailing blank of its user name comes back marked.
  compare.items = {{0, 1, 1, 3, u"", u"Leq", 7, 5}, {1, 2, 1, 4, u"Peak ", u"Lpk", 8, 1}};
  compare.widths = {400, 300};
  compare.rowheight = 40;
  compare.titleuser = u"Compare v2";
  qxtools::WriteCompareTable(w, compare);
}

// The pens and the fill of a table whose old form holds them as stored by default: unnamed
// records load as "NoName", pen widths are doubled, the fill is black on white.
std::string StoredPens(bool colors = true) {
  // Width 2 is the stored default width doubled; with colors false an empty colour key is passed,
  // as the compare table rows use.
  return Pen("borderpen", "NoName", 2, colors ? "bordercolor" : "", "0,0,0") +
         Pen("gridpen", "NoName", 2, colors ? "gridcolor" : "", "0,0,0");
}
// An empty foreKey leaves out both colour lines, as for the compare table; the spectrum table
// passes foreground and background instead.
std::string StoredFill(const std::string& foreKey = "fillforecolor", const std::string& backKey = "fillbackcolor") {
  std::string lines = Fill("fill", "NoName", 0, 0xFFFFFF);
  if (!foreKey.empty()) lines += Line(foreKey, "0,0,0") + Line(backKey, "255,255,255");
  return lines;
}
// Writes one default font line per key in the order given, since the rows are compared as exact
// text.
std::string Fonts(std::initializer_list<const char*> keys) {
  std::string lines;
  for (const char* key : keys) lines += Font(key);
  return lines;
}
// Writes one numbered key per width, from columnwidth0 upward, the shape the UNI 9614 and exposure
// rows use; the mask rows use a single Ints list instead.
std::string WidthSlots(std::initializer_list<int> widths) {
  std::string lines;
  int slot = 0;
  for (int width : widths) lines += Line("columnwidth" + std::to_string(slot++), std::to_string(width));
  return lines;
}
std::string ItemNode(const std::string& section, const std::string& channel, const std::string& item,
                     const std::string& username, const std::string& name, const std::string& id,
                     const std::string& flags) {
  // An empty value prints as a self-closing tag, so an empty username reads <username/>.
  const auto value = [](const std::string& key, const std::string& text) {
    return "\t\t\t" + (text.empty() ? "<" + key + "/>" : "<" + key + ">" + text + "</" + key + ">") + "\n";
  };
  // Item nodes sit two tabs deep, inside the one-tab itemarray lines that the callers add around
  // them.
  return "\t\t<itemnode>\n" + value("section", section) + value("channel", channel) + value("item", item) +
         value("username", username) + value("name", name) + value("id", id) + value("flags", flags) +
         "\t\t</itemnode>\n";
}

Rows ExpectedObjectRows() {
  // The two written pages become pages 3 and 4 of the destination, after the two pages the page
  // query finds with number 0.
  const std::string firstPage = "3";
  const std::string secondPage = "4";
  // Rows go in id order: ids 1 to 6 are the oldest tables and 7 to 12 the newest, with types 13
  // mask, 25 UNI 9614, 12 numeric, 15 spectrum, 14 exposure and 24 compare.
  return {
      // Mask table, version 1: no table type or maximum stored; three widths filled up to eight
      // with copies of the first, all eight doubled.
      {"1", firstPage, "13",
       DocumentText(Common(20, 20, 200, 100) + Point("tableorigin", 6, 8) + Line("graphid", "1") +
                    Line("sourceid", "2") + Line("columnflags", "31") +
                    Ints("columnwidth", "600,400,200,600,600,600,600,600") + Line("rowheight", "40") +
                    Line("maxdisplay", "0") + Line("tablestype", "0") + Line("tablestart", "1") +
                    Line("titlemode", "0") + Line("titleheight", "500") + Line("titlealign", "2") +
                    Line("titleuser", "Mask _TRSP#@") +
                    // A fixed-width name keeps its trailing blank without the mark.
                    Pen("borderpen", "Solid ", 6, "bordercolor", "255,0,0") +
                    Pen("gridpen", "NoName", 2, "gridcolor", "0,0,0") + Fill("fill", "Grey", 0xC0C0C0, 0xFFFFFF) +
                    Line("fillforecolor", "192,192,192") + Line("fillbackcolor", "255,255,255") + Font("mainfont") +
                    Font("headerfont", 100, "Arial ") + Font("titlefont", 100, "Courier New", 0x00FF00))},
      // UNI 9614 table, version 1: nothing of its own doubled; the fourth stored width is
      // dropped, and the slots beyond the list write 0.
      {"2", firstPage, "25",
       DocumentText(Common(20, 120, 200, 200) + Line("measureid", "1") + Line("selectmode", "0") +
                    Line("enablemask", "1") + Line("npeak", "3") + Line("threshold", "0x000000000000D03F") +
                    Line("timemask", "0x0000000000003E40") + Line("displayorder", "1") + Line("decimal", "2") +
                    Line("displaymms2", "0") + Line("excludemasked", "0") + Point("tableorigin", 7, 9) +
                    Line("columnflags", "7") + WidthSlots({600, 300, 300, 0, 0, 0, 0, 0}) + Line("rowheight", "30") +
                    Line("maxdisplay", "0") + Line("tablestart", "0") + Line("titlemode", "1") +
                    Line("titleheight", "250") + Line("titlealign", "1") + Line("titleuser", "UNI v1") + StoredPens() +
                    StoredFill() + Fonts({"mainfont", "headerfont", "titlefont"}))},
      // Numeric table, version 1: threshold 70, no list, 16-bit flags, no user headers and no
      // extra columns.
      {"3", firstPage, "12",
       DocumentText(Common(20, 220, 200, 300) + Point("tableorigin", 20, 40) + Line("graphid", "1") +
                    Line("sourceid", "2") + Line("tablestart", "0") + Line("columncount", "4") + Line("rowcount", "6") +
                    Line("rowcolorder", "1") + Line("sorttype", "2") + Line("filtertype", "1") +
                    Line("filtercount", "10") + Line("filterthreshold", "0x0000000000805140") + Line("lnlist", "") +
                    Line("mainwidth", "600") + Line("subwidth", "400") + Line("flags", "65534") +
                    Line("userxheader", "") + Line("useryheader", "") + Line("titlemode", "1") +
                    Line("titleheight", "80") + Line("titlealign", "1") + Line("titleuser", "Numeric v1") +
                    Line("mainformat", "%.1f") + Line("subformat", "%.2f") + StoredPens() + StoredFill() +
                    Fonts({"xfont", "yfont", "headerfont", "titlefont"}) + Ints("extraid", "") +
                    Ints("extraname", ""))},
      // Spectrum table, version 0: no extra columns; the eight sizes and the title height doubled.
      {"4", firstPage, "15",
       DocumentText(Common(20, 320, 200, 400) + Line("id", "1") + Line("channel", "2") + Line("value", "3") +
                    Line("spectrum", "4") + Ints("extraid", "") + Ints("extraname", "") + Line("headerwidth", "1000") +
                    Line("cellwidth", "400") + Line("rowheight1", "500") + Line("rowheight2", "520") +
                    Line("headerheight", "600") + Line("cellheight", "420") + Line("colwidth1", "1000") +
                    Line("colwidth2", "1020") + Line("flags", "3") + Line("userxheader", "Hz") +
                    Line("useryheader", "dB") + Line("titlemode", "2") + Line("titleheight", "500") +
                    Line("titlealign", "0") + Line("titleuser", "Spectrum v0") + Line("mainformat", "%g") +
                    Line("subformat", "%.1f") + StoredPens() + StoredFill("foreground", "background") +
                    Fonts({"mainfont", "headerfont", "titlefont"}))},
      // Exposure table, version 1: four stored widths, the other five keep their defaults, all
      // doubled; no job description.
      {"5", firstPage, "14",
       DocumentText(Common(20, 420, 200, 500) + Point("tableorigin", 2, 4) + Line("id", "1") + Line("flags", "2") +
                    Line("columnflags", "31") + WidthSlots({2000, 600, 600, 600, 1400, 1400, 1400, 1400, 2800}) +
                    Line("rowheight", "50") + StoredPens() + StoredFill() + Fonts({"mainfont", "headerfont"}) +
                    Line("jobdescription", ""))},
      // Compare table, version 1: one item (of version 0: its flags read as 0) and one width; no
      // other measurements; no colour keys.
      {"6", firstPage, "24",
       DocumentText(Common(20, 520, 200, 600) + Point("origin", 10, 12) + Line("measureid", "1") +
                    Line("allother", "1") + "\t<itemarray>\n" + ItemNode("1", "1", "3", "", "Leq", "7", "0") +
                    "\t</itemarray>\n" + Ints("colwidth", "800") + Ints("othermis", "") + Line("numformat", "1") +
                    Line("decimal", "2") + Line("rowheight", "80") + Line("tablestart", "0") + Line("titlemode", "1") +
                    Line("titleheight", "500") + Line("titlealign", "1") + Line("titleuser", "Compare v1") +
                    StoredPens(false) + StoredFill("") + Fonts({"mainfont", "headerfont", "titlefont"}))},
      // Mask table, version 4, of a type with seven columns: ten stored widths, the first seven
      // doubled and the other three 0.
      {"7", secondPage, "13",
       DocumentText(Common(220, 20, 400, 100, 1) + Point("tableorigin", 0, 0) + Line("graphid", "3") +
                    Line("sourceid", "4294967295") + Line("columnflags", "9") +
                    Ints("columnwidth", "200,220,240,260,280,300,320,0,0,0") + Line("rowheight", "30") +
                    Line("maxdisplay", "12") + Line("tablestype", "2") + Line("tablestart", "2") +
                    Line("titlemode", "1") + Line("titleheight", "1000") + Line("titlealign", "1") +
                    Line("titleuser", "Mask v4") + StoredPens() + StoredFill() +
                    Fonts({"mainfont", "headerfont", "titlefont"}))},
      // UNI 9614 table, version 4: both display switches and the maximum stored.
      {"8", secondPage, "25",
       DocumentText(Common(220, 120, 400, 200) + Line("measureid", "2") + Line("selectmode", "-1") +
                    Line("enablemask", "0") + Line("npeak", "5") + Line("threshold", "0x000000000000E03F") +
                    Line("timemask", "0x0000000000004E40") + Line("displayorder", "0") + Line("decimal", "3") +
                    Line("displaymms2", "1") + Line("excludemasked", "1") + Point("tableorigin", 0, 0) +
                    Line("columnflags", "9") + WidthSlots({1000, 800, 800, 0, 0, 0, 0, 0}) + Line("rowheight", "30") +
                    Line("maxdisplay", "8") + Line("tablestart", "0") + Line("titlemode", "1") +
                    Line("titleheight", "500") + Line("titlealign", "1") + Line("titleuser", "") + StoredPens() +
                    StoredFill() + Fonts({"mainfont", "headerfont", "titlefont"}))},
      // Numeric table, version 6: the extra column ids in the new encoding; the invalid ones
      // unchanged.
      {"9", secondPage, "12",
       DocumentText(
           Common(220, 220, 400, 300) + Point("tableorigin", 0, 0) + Line("graphid", "1") + Line("sourceid", "2") +
           Line("tablestart", "0") + Line("columncount", "3") + Line("rowcount", "5") + Line("rowcolorder", "0") +
           Line("sorttype", "0") + Line("filtertype", "0") + Line("filtercount", "20") +
           Line("filterthreshold", "0x0000000000605040") + Line("lnlist", "1,5,10") + Line("mainwidth", "1000") +
           Line("subwidth", "1000") + Line("flags", "2147483649") + Line("userxheader", "Hz") +
           Line("useryheader", "dB _TRSP#@") + Line("titlemode", "1") + Line("titleheight", "500") +
           Line("titlealign", "1") + Line("titleuser", "") + Line("mainformat", "%g") + Line("subformat", "%.1f") +
           StoredPens() + StoredFill() + Fonts({"xfont", "yfont", "headerfont", "titlefont"}) +
           Ints("extraid", "3,65541,9,4294901765,4294967295,0,4294967295") + Ints("extraname", "a,b,c,d,e,f,g"))},
      // Spectrum table, version 3: the extra columns as stored, the invalid id without a message.
      {"10", secondPage, "15",
       DocumentText(Common(220, 320, 400, 400) + Line("id", "0") + Line("channel", "0") + Line("value", "0") +
                    Line("spectrum", "0") + Ints("extraid", "9,4294967295") + Ints("extraname", "Lceq,Peak _TRSP#@") +
                    Line("headerwidth", "1000") + Line("cellwidth", "400") + Line("rowheight1", "500") +
                    Line("rowheight2", "500") + Line("headerheight", "600") + Line("cellheight", "400") +
                    Line("colwidth1", "1000") + Line("colwidth2", "1000") + Line("flags", "1") +
                    Line("userxheader", "") + Line("useryheader", "") + Line("titlemode", "0") +
                    Line("titleheight", "500") + Line("titlealign", "1") + Line("titleuser", "") +
                    Line("mainformat", "%g") + Line("subformat", "%.1f") + StoredPens() +
                    StoredFill("foreground", "background") + Fonts({"mainfont", "headerfont", "titlefont"}))},
      // Exposure table, version 3: twelve stored widths, nine kept and doubled; the row height
      // after the dropped ones.
      {"11", secondPage, "14",
       DocumentText(Common(220, 420, 400, 500) + Point("tableorigin", 0, 0) + Line("id", "2") + Line("flags", "0") +
                    Line("columnflags", "255") + WidthSlots({2, 4, 6, 8, 10, 12, 14, 16, 18}) +
                    Line("rowheight", "14") + StoredPens() + StoredFill() + Fonts({"mainfont", "headerfont"}) +
                    Line("jobdescription", "Press operator"))},
      // Compare table, version 2: two items and two widths under one count, then the list of other
      // measurements.
      {"12", secondPage, "24",
       DocumentText(Common(220, 520, 400, 600) + Point("origin", 10, 12) + Line("measureid", "1") +
                    Line("allother", "0") + "\t<itemarray>\n" + ItemNode("1", "1", "3", "", "Leq", "7", "0") +
                    ItemNode("2", "1", "4", "Peak _TRSP#@", "Lpk", "8", "1") + "\t</itemarray>\n" +
                    Ints("colwidth", "800,600") + Ints("othermis", "2,3") + Line("numformat", "0") +
                    Line("decimal", "1") + Line("rowheight", "80") + Line("tablestart", "0") + Line("titlemode", "0") +
                    Line("titleheight", "500") + Line("titlealign", "1") + Line("titleuser", "Compare v2") +
                    StoredPens(false) + StoredFill("") + Fonts({"mainfont", "headerfont", "titlefont"}))},
  };
}

// Ordering by id lines the rows up with ExpectedObjectRows, which lists them in writing order.
constexpr const char* kObjectRowsQuery = "SELECT QX_ID, QX_PageID, QX_Type, QX_Data FROM QX_DrawObj ORDER BY QX_ID";

TEST(TableConversion, HostConvertsEveryTableKindInItsOldestAndNewestVersion) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/Tables.qxw";
  // The host gets only the source path, and the converted document is looked for beside it with
  // the qx3 extension.
  const std::string destination = folder + "/Tables.qx3";
  // The oldest tables go on the first page and the newest on the second.
  WriteTableDocument(source, {WriteOldestTables, WriteNewestTables});

  const auto result = apptest::RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(result.exitCode, 0);
  // Twelve objects and the three exposure databases.
  EXPECT_EQ(apptest::WithoutHostLines(result.out), "progress start 15\nprogress end\n");
  // One message per invalid extra column id of the numeric table; the conversion goes on.
  EXPECT_EQ(result.err, "Invalid data.\nInvalid data.\n");

  // Page numbers 1 and 2 belong to the written pages, ids 3 and 4, which the object rows refer to.
  EXPECT_EQ(Query(destination, "SELECT QX_ID, QX_PageNumber FROM QX_Page ORDER BY QX_ID"),
            (Rows{{"1", "0"}, {"2", "0"}, {"3", "1"}, {"4", "2"}}));
  const Rows rows = Query(destination, kObjectRowsQuery);
  const Rows expected = ExpectedObjectRows();
  // ASSERT stops the test here if the counts differ, so the loop below never indexes past either
  // vector.
  ASSERT_EQ(rows.size(), expected.size());
  // Each row is compared alone, with its one-based number in the failure message, since a row
  // holds a whole XML text.
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "row " << i + 1;
}

TEST(TableConversion, AnInvalidExtraColumnNeverWaitsForAUserEvenWithADisplay) {
  apptest::Sandbox sandbox;
  // Even with DISPLAY set, the invalid extra columns must only be reported on standard error; exit
  // code 0 and six converted objects show that the run went on without stopping for a user.
  const apptest::ScopedEnv display("DISPLAY", ":99");
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/Tables.qxw";
  // Only the newest page is written, so both messages come from its numeric table alone.
  WriteTableDocument(source, {WriteNewestTables});

  const auto result = apptest::RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "Invalid data.\nInvalid data.\n");
  EXPECT_EQ(Query(folder + "/Tables.qx3", "SELECT COUNT(*) FROM QX_DrawObj"), (Rows{{"6"}}));
}

TEST(TableConversion, ADamagedTableRefusesTheDocument) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  struct Case {
    std::string name;
    std::function<void(ArchiveWriter&)> table;
    std::string reason;
  };
  // Each case writes a document whose single page holds one damaged table, and expects exit code 1
  // with its reason after the fixed prefix.
  const Case cases[] = {
      {"more extra columns than bytes",
       [](ArchiveWriter& w) {
         qxtools::NumericTableForm numeric;
         // The count times the minimum size is compared with the bytes left: 2147483647 ids of at
         // least 5 bytes cannot fit in 14, so the document is refused.
         numeric.storedExtraCount = 0x7FFFFFFF;
         qxtools::WriteNumericTable(w, numeric);
       },
       // What follows the count: the last page list and the ends of the main archive.
       "count 2147483647 of at least 5 bytes each exceeds the 14 bytes left"},
      {"more compared items than bytes",
       [](ArchiveWriter& w) {
         qxtools::CompareTableForm compare;
         // 16777215 items of 34 or more bytes each cannot fit in the 344 bytes left, so the damage
         // is reported from the count alone.
         compare.storedCount = 0x00FFFFFF;
         qxtools::WriteCompareTable(w, compare);
       },
       "count 16777215 of at least 34 bytes each exceeds the 344 bytes left"},
      {"no column widths",
       [](ArchiveWriter& w) {
         qxtools::MaskTableForm mask;
         // With both width lists empty the converter refuses the table as one without column
         // widths.
         mask.widths = {{}, {}};
         qxtools::WriteMaskTable(w, mask);
       },
       "a table without column widths"},
      {"a version above the newest",
       [](ArchiveWriter& w) {
         qxtools::UNI9614TableForm uni;
         // This is one past version 4, the newest that the first test converts.
         uni.version = 5;
         qxtools::WriteUNI9614Table(w, uni);
       },
       "unsupported version 5 of CKTUNI9614Table"},
  };
  for (const Case& c : cases) {
    // Labels failures with the case name, since all cases run in one loop.
    SCOPED_TRACE(c.name);
    // Each case gets its own file, named after it, so cases do not overwrite each other's source.
    const std::string source = folder + "/" + c.name + ".qxw";
    WriteTableDocument(source, {[&c](ArchiveWriter& w) {
                         // The page holds exactly one table, the damaged one.
                         w.Count(1);
                         c.table(w);
                       }});
    const auto result = apptest::RunProgram({apptest::HostPath(), source});
    // Expects exit code 1 and a single damaged line on standard error once the host's own lines
    // are removed.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(apptest::WithoutHostLines(result.err), "Conversion failed: damaged: " + c.reason + "\n");
  }
}

}  // namespace
