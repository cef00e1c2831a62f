/*
 * Builds the expected XML texts of graph documents as tab-indented strings. Line and Element make
 * single elements, and the Pen, Font, Fill, Link and Cursor helpers make the nested style and link
 * elements. AxisLines, DataSourceLines and GraphLines each list their fields in written order with
 * defaults, and a Replaced map swaps a value or a whole nested text by key. The Stored functions
 * layer on the values that records read from old archives carry for a given version, and the three
 * document-row functions assemble whole graph rows from them. Depth is the indentation level, so a
 * replacement text must already be built at the depth its key is written.
 */
#include "GraphTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "support/XMLTexts.h"

namespace graphtest {

// An empty value gives a self-closing tag; Line(2, "width", "0") yields two tabs, then
// <width>0</width> and a newline.
std::string Line(int depth, const std::string& key, const std::string& value) {
  const std::string indent(static_cast<size_t>(depth), '\t');
  if (value.empty()) return indent + "<" + key + "/>\n";
  return indent + "<" + key + ">" + value + "</" + key + ">\n";
}

// Wraps lines that the caller has already indented at depth + 1; nothing here re-indents them.
std::string Element(int depth, const std::string& key, const std::string& lines) {
  const std::string indent(static_cast<size_t>(depth), '\t');
  return indent + "<" + key + ">\n" + lines + indent + "</" + key + ">\n";
}

// Writes the three link fields in fixed order under the given key.
std::string LinkLines(int depth, const std::string& key, const std::string& graphId, const std::string& dataSourceId,
                      const std::string& is2D) {
  return Element(depth, key,
                 Line(depth + 1, "graphid", graphId) + Line(depth + 1, "datasourceid", dataSourceId) +
                     Line(depth + 1, "linkis2d", is2D));
}

// Interpolation and scalar are always 0; the pen is nested one level deeper than the cursor's own
// fields.
std::string CursorLines(int depth, const std::string& key, const std::string& real, const std::string& penName,
                        int penWidth, const std::string& color) {
  return Element(depth, key,
                 Line(depth + 1, "interpolation", "0") + Line(depth + 1, "scalar", "0") +
                     Line(depth + 1, "real", real) + PenLines(depth + 1, "pen", penName, penWidth) +
                     Line(depth + 1, "color", color));
}

// Both cursors get a zero real and a black colour and share one pen name and width; only the
// scroll value varies.
std::string CurveCursorLines(int depth, const std::string& key, const std::string& penName, int penWidth,
                             const std::string& scroll) {
  const std::string zero = "0x0000000000000000";
  return Element(depth, key,
                 Line(depth + 1, "both", "0") + Line(depth + 1, "scroll", scroll) +
                     CursorLines(depth + 1, "cursor1", zero, penName, penWidth, "0,0,0") +
                     CursorLines(depth + 1, "cursor2", zero, penName, penWidth, "0,0,0") +
                     LinkLines(depth + 1, "curslink1") + LinkLines(depth + 1, "curslink2"));
}

// The style is "0x" followed by 80 zero digits, that is 40 zero bytes.
std::string PenLines(int depth, const std::string& key, const std::string& name, int width) {
  return Element(depth, key,
                 Line(depth + 1, "stylename", name) + Line(depth + 1, "style", "0x" + std::string(80, '0')) +
                     Line(depth + 1, "width", std::to_string(width)));
}

// Only the point size and the colour vary; the colour is written as an unsigned decimal number.
std::string FontLines(int depth, const std::string& key, int pointSize, uint32_t color) {
  return Element(depth, key,
                 Line(depth + 1, "pointsize", std::to_string(pointSize)) + Line(depth + 1, "weight", "0") +
                     Line(depth + 1, "flags", "0") + Line(depth + 1, "charset", "0") + Line(depth + 1, "pitch", "0") +
                     Line(depth + 1, "facename", "Arial") + Line(depth + 1, "color", std::to_string(color)));
}

// The pattern is "0x" followed by 32 zero digits, that is 16 zero bytes, and both colours are
// written as unsigned decimals.
std::string FillLines(int depth, const std::string& key, const std::string& name, uint32_t fore, uint32_t back) {
  return Element(depth, key,
                 Line(depth + 1, "fillname", name) + Line(depth + 1, "pattern", "0x" + std::string(32, '0')) +
                     Line(depth + 1, "pattype", "0") + Line(depth + 1, "forecolor", std::to_string(fore)) +
                     Line(depth + 1, "backcolor", std::to_string(back)) + Line(depth + 1, "backmode", "0"));
}

// A key without a lines function, which KeyLines writes through Line with this value.
Key Value(std::string name, std::string value) { return Key{std::move(name), std::move(value), nullptr}; }
// A key whose whole text is produced for a given depth, used for nested elements.
Key Lines(std::string name, std::function<std::string(int)> lines) {
  return Key{std::move(name), {}, std::move(lines)};
}
Key Pen(const std::string& name) {
  // The name is captured by value because the lambda is called later, after this argument is gone.
  return Lines(name, [name](int depth) { return PenLines(depth, name, "", 1); });
}
Key Font(const std::string& name) {
  // The default font text: point size 100 and colour 0.
  return Lines(name, [name](int depth) { return FontLines(depth, name, 100, 0); });
}
Key Fill(const std::string& name, uint32_t fore) {
  // The background is always 0xFFFFFF; only the foreground varies.
  return Lines(name, [name, fore](int depth) { return FillLines(depth, name, "", fore, 0xFFFFFF); });
}

// Keys come out in list order. A replacement for a lines key must be the complete element text,
// tags and indentation included; for a value key only the value changes. A replacement naming no
// listed key is never written and is reported as a test failure below.
std::string KeyLines(int depth, const std::vector<Key>& keys, const Replaced& replaced) {
  std::string text;
  for (const Key& key : keys) {
    const auto found = replaced.find(key.name);
    if (key.lines) {
      text += found != replaced.end() ? found->second : key.lines(depth);
    } else {
      text += Line(depth, key.name, found != replaced.end() ? found->second : key.value);
    }
  }
  // A misspelled override would otherwise vanish silently, leaving the default in the text.
  for (const auto& [name, value] : replaced) {
    const bool known = std::any_of(keys.begin(), keys.end(), [&](const Key& key) { return key.name == name; });
    EXPECT_TRUE(known) << "no key " << name;
  }
  return text;
}

namespace {

// Doubles as the XML writes them: 0x followed by the eight bytes of the value.
const char kZero[] = "0x0000000000000000";
const char kOne[] = "0x000000000000F03F";
const char kHundred[] = "0x0000000000005940";

}  // namespace

// The fields of an axis at their defaults, in written order; the Pen and Font entries expand to
// nested elements at the given depth.
std::string AxisLines(int depth, const Replaced& replaced) {
  const std::vector<Key> keys = {Value("id", "0"),
                                 Value("unitname", ""),
                                 Value("unitid", "-1"),
                                 Value("axistype", "0"),
                                 Value("axisminimum", kZero),
                                 Value("axismaximum", kHundred),
                                 Value("axisinterval", "0x0000000000002440"),
                                 Value("firstmajor", kZero),
                                 Value("lastmajor", kHundred),
                                 Value("offset", "0"),
                                 Value("position", "0"),
                                 Value("minorpermajor", "4"),
                                 Value("thstart", "1970/01/01 01:00:00"),
                                 Pen("axispen"),
                                 Value("axiscolor", "0,0,0"),
                                 Value("titlemode", "0"),
                                 Value("titlename", ""),
                                 Value("offsetalong", "0"),
                                 Value("offsetfrom", "0"),
                                 Font("titlefont"),
                                 Value("titlecolor", "0,0,0"),
                                 Value("labelmode", "16385"),
                                 Value("labeloffset", "0"),
                                 Value("labelformat", "%.2f"),
                                 Font("labelfont"),
                                 Value("labelcolor", "0,0,0"),
                                 Value("tmajormode", "1"),
                                 Value("tmajorwidth", "100"),
                                 Value("tminormode", "0"),
                                 Value("tminorwidth", "50"),
                                 Value("gmajormode", "1"),
                                 Pen("gmajorpen"),
                                 Value("majorcolor", "192,192,192"),
                                 Value("gminormode", "0"),
                                 Pen("gminorpen"),
                                 Value("minorcolor", "192,192,192"),
                                 Value("overallmode", "3"),
                                 Value("overallpos", "0"),
                                 Value("overallstacked", "1"),
                                 Value("overallbarwidth", "250"),
                                 Value("overalloffset", "0"),
                                 Value("horizontal", "0"),
                                 Value("scale", kOne),
                                 Value("multfactor", kOne),
                                 Value("divfactor", kOne),
                                 Value("timeflag", "2148206080"),
                                 Value("specialflag", "0"),
                                 Value("labelangle", "0")};
  // Replaced entries reach this axis only, not nested elements built from it.
  return KeyLines(depth, keys, replaced);
}

// The fields of a data source at their defaults; link, linkchannel and cursor are built with the
// key as their element name.
std::string DataSourceLines(int depth, const Replaced& replaced) {
  const std::vector<Key> keys = {Value("id", "0"),
                                 Value("measid", "0"),
                                 Value("channel", "0"),
                                 Value("value", "0"),
                                 Value("spectrum", "1"),
                                 Value("weight", "0"),
                                 Value("integration", "0"),
                                 Value("flags", "0"),
                                 Value("reference", "9"),
                                 Value("refvalue", kOne),
                                 Value("curvemode", "0"),
                                 Value("valueontop", "0"),
                                 Font("topfont"),
                                 Value("textrot", "1"),
                                 Value("symline", "2"),
                                 Value("symsize", "100"),
                                 Value("symindex", "8"),
                                 Value("symset", ""),
                                 Value("displayband", "0"),
                                 Value("valueformat", "%.2f"),
                                 Value("shiftcurve", "0"),
                                 Value("shiftlevel", kZero),
                                 Value("shiftname", ""),
                                 Value("refaxisid", "0"),
                                 Value("slidesize", "23003146"),
                                 Pen("curvepen"),
                                 Value("color", "0,0,0"),
                                 Fill("barfill", 0),
                                 Value("foreground", "0,0,0"),
                                 Value("background", "255,255,255"),
                                 Lines("link", [](int d) { return LinkLines(d, "link"); }),
                                 Lines("linkchannel", [](int d) { return LinkLines(d, "linkchannel"); }),
                                 Lines("cursor", [](int d) { return CurveCursorLines(d, "cursor", "", 1); }),
                                 Pen("extrapen"),
                                 Value("extracolor", "0,0,0")};
  // The Stored variant passes its version-dependent overrides through the same replaced map.
  return KeyLines(depth, keys, replaced);
}

// Each document row starts with a zero position rectangle and an unlocked flag, then the graph's
// keys at the same depth.
std::string CommonLines(int depth) {
  return Element(depth, "position",
                 Line(depth + 1, "left", "0") + Line(depth + 1, "top", "0") + Line(depth + 1, "right", "0") +
                     Line(depth + 1, "bottom", "0")) +
         Line(depth, "locked", "0");
}

// Defaults of a graph: axisarray and datasourcearray are empty self-closing elements, so rows
// replace them with an Element wrapping the axes or curves.
std::string GraphLines(int depth, const Replaced& replaced) {
  const std::vector<Key> keys = {
      Pen("borderpen"),
      Value("bordercolor", "0,0,0"),
      Fill("fill", 0),
      Value("fillforecolor", "0,0,0"),
      Value("fillbackcolor", "255,255,255"),
      Lines("mainaxis", [](int d) { return Element(d, "mainaxis", AxisLines(d + 1)); }),
      Lines("axisarray", [](int d) { return Line(d, "axisarray", ""); }),
      Lines("legend",
            [](int d) {
              // The default legend flags 2147483679 are 2147483648 + 31, that is 31 with bit 31
              // set; stored graph parts use plain 31.
              return Element(d, "legend",
                             Line(d + 1, "didamode", "0") + Line(d + 1, "offsetx", "0") + Line(d + 1, "offsety", "0") +
                                 Line(d + 1, "width", "2000") + Line(d + 1, "height", "600") +
                                 Line(d + 1, "layout", "0") + Line(d + 1, "flags", "2147483679") +
                                 Line(d + 1, "separator", " - _TRSP#@") + FontLines(d + 1, "font", 100, 0) +
                                 PenLines(d + 1, "pen", "", 1) + Line(d + 1, "color", "0,0,0") +
                                 FillLines(d + 1, "fill", "", 0, 0xFFFFFF) + Line(d + 1, "foreground", "0,0,0") +
                                 Line(d + 1, "background", "255,255,255"));
            }),
      Value("highlight", "0"),
      Pen("highlightpen"),
      Value("highlightcolor", "0,0,0"),
      Font("curswndfont"),
      Pen("curswndborder"),
      Value("curswndbordercolor", "0,0,0"),
      Fill("curswndfill", 0xFFFFFF),
      Value("curswndfillfore", "255,255,255"),
      Value("curswndfillback", "255,255,255"),
      Value("name", ""),
      Value("id", "0"),
      Value("mainhoriz", "1"),
      Value("timehistory", "0"),
      Lines("boundrect",
            [](int d) {
              // A zero bounding rectangle, which none of the rows override.
              return Element(d, "boundrect",
                             Line(d + 1, "left", "0") + Line(d + 1, "top", "0") + Line(d + 1, "right", "0") +
                                 Line(d + 1, "bottom", "0"));
            }),
      Value("curswndmode", "1"),
      Value("offsetx", "0"),
      Value("offsety", "0"),
      Value("displayother", "0"),
      Value("interpolateother", "0"),
      Value("donotprintline", "0"),
      Value("refcurveid", "0"),
      Value("reflabel", "0"),
      Value("refoffsetx", "0"),
      Value("refoffsety", "0"),
      Value("refcurve1", "1"),
      Value("refcurve2", "0"),
      Value("refcurve3", "1"),
      Font("reffont"),
      Pen("refpen"),
      Value("refcurvecolor", "0,0,0"),
      Value("markermode", "0"),
      Value("markershow", "0"),
      Value("markerheight", "50"),
      Font("markerfont"),
      Pen("markerborder"),
      Value("markerbordercolor", "0,0,0"),
      Pen("markerseparator"),
      Value("markerseparatorcolor", "0,0,0"),
      Fill("markerfill", 0),
      Value("markerforecolor", "0,0,0"),
      Value("markerbackcolor", "255,255,255"),
      Lines("datasourcearray", [](int d) { return Line(d, "datasourcearray", ""); })};
  return KeyLines(depth, keys, replaced);
}

// Pens read from archives carry the name "NoName" and width 2, unlike the default empty name and
// width 1.
std::string StoredPenLines(int depth, const std::string& key) { return PenLines(depth, key, "NoName", 2); }

// Stored fills likewise carry "NoName", with a black foreground and a white background.
std::string StoredFillLines(int depth, const std::string& key) { return FillLines(depth, key, "NoName", 0, 0xFFFFFF); }

// Entries of more win on a shared key; values is taken by copy, so the caller's map stays
// unchanged.
Replaced Merged(Replaced values, const Replaced& more) {
  for (const auto& [key, value] : more) values[key] = value;
  return values;
}

// Builds the axis content at depth + 1 inside the element. Overrides apply in three layers: the
// base values every stored axis has, then the version thresholds, then more, which wins last. A
// version 3 axis, for example, gets the float-widened maximum and "%.1f", while version 8 gets
// only the base values.
std::string StoredAxisElement(int depth, const std::string& key, int32_t version, const Replaced& more) {
  const int d = depth + 1;
  Replaced values = {{"tmajorwidth", "100"},
                     {"tminorwidth", "50"},
                     {"overallbarwidth", "250"},
                     {"axispen", StoredPenLines(d, "axispen")},
                     {"gmajorpen", StoredPenLines(d, "gmajorpen")},
                     {"majorcolor", "0,0,0"},
                     {"gminorpen", StoredPenLines(d, "gminorpen")},
                     {"minorcolor", "0,0,0"},
                     {"timeflag", "2147483648"}};
  // Floats before version 8; 100.0f widens to the double just below 100.
  if (version <= 7) {
    values["axismaximum"] = "0xFFFFFFFFFFFF5840";
    values["lastmajor"] = "0xFFFFFFFFFFFF5840";
  }
  // The label format of versions 1 to 4 is rebuilt with one decimal.
  if (version <= 4) values["labelformat"] = "%.1f";
  // Without an override the default timeflag of AxisLines returns unless more supplies one, as
  // OldAxis does.
  if (version <= 2) values.erase("timeflag");
  return Element(depth, key, AxisLines(d, Merged(values, more)));
}

// The element is always named "datasource"; before version 5 the extra pen keeps the default empty
// name and width 1.
std::string StoredDataSourceElement(int depth, int32_t version, const Replaced& more) {
  const int d = depth + 1;
  Replaced values = {{"curvepen", StoredPenLines(d, "curvepen")},
                     {"barfill", StoredFillLines(d, "barfill")},
                     {"cursor", CurveCursorLines(d, "cursor", "NoName", 2)}};
  if (version >= 5) values["extrapen"] = StoredPenLines(d, "extrapen");
  return Element(depth, "datasource", DataSourceLines(d, Merged(values, more)));
}

// All texts are built at depth 1 because every row writes the graph keys at depth 1; the legend
// here has flags 31 and stored pen and fill.
Replaced StoredGraphParts() {
  return {{"borderpen", StoredPenLines(1, "borderpen")},
          {"fill", StoredFillLines(1, "fill")},
          {"legend",
           Element(1, "legend",
                   Line(2, "didamode", "0") + Line(2, "offsetx", "0") + Line(2, "offsety", "0") +
                       Line(2, "width", "2000") + Line(2, "height", "600") + Line(2, "layout", "0") +
                       Line(2, "flags", "31") + Line(2, "separator", " - _TRSP#@") + FontLines(2, "font", 100, 0) +
                       StoredPenLines(2, "pen") + Line(2, "color", "0,0,0") + StoredFillLines(2, "fill") +
                       Line(2, "foreground", "0,0,0") + Line(2, "background", "255,255,255"))},
          {"curswndborder", StoredPenLines(1, "curswndborder")},
          {"curswndfill", StoredFillLines(1, "curswndfill")},
          {"curswndfillfore", "0,0,0"}};
}

namespace {

// A version-1 axis of the oldest graph.
std::string OldAxis(int depth, const std::string& key, const GraphDocumentIds& ids, Replaced more) {
  // Set before the version-1 erase takes effect, since more is merged after it.
  more["timeflag"] = std::to_string(ids.oldTimeFlag);
  return StoredAxisElement(depth, key, 1, more);
}

// The first curve of the oldest graph: its version-1 link and curve cursor count data sources from
// 0, so their data-source ids gain 1; the cursor's "both" is cleared.
std::string OldestFirstCurve(const GraphDocumentIds& ids) {
  const std::string zero = "0x0000000000000000";
  // Built by hand at depths 3 and 4 instead of CurveCursorLines because curslink1 needs graph "0"
  // and data source "1".
  const std::string cursor =
      Element(3, "cursor",
              Line(4, "both", "0") + Line(4, "scroll", "0") + CursorLines(4, "cursor1", zero, "NoName", 2, "0,0,0") +
                  CursorLines(4, "cursor2", zero, "NoName", 2, "0,0,0") + LinkLines(4, "curslink1", "0", "1") +
                  LinkLines(4, "curslink2"));
  // As a version 1 curve it keeps the default extra pen; its link points at graph 1 and data
  // source 1.
  return StoredDataSourceElement(2, 1,
                                 {{"measid", "1"},
                                  {"weight", std::to_string(ids.weight2)},
                                  {"refaxisid", "1"},
                                  {"link", LinkLines(3, "link", "1", "1")},
                                  {"cursor", cursor}});
}

}  // namespace

// The oldest row holds version 1 axes, one extra axis in axisarray, curves of versions 1 to 3, and
// a legend with layout 1 and the default flags 2147483679 instead of the stored 31.
std::string OldestDocumentGraphRow(const GraphDocumentIds& ids) {
  // A caption of version 1: layout 1, the constructor's flags with the graph's bit 31.
  const std::string legend =
      Element(1, "legend",
              Line(2, "didamode", "0") + Line(2, "offsetx", "0") + Line(2, "offsety", "0") + Line(2, "width", "2000") +
                  Line(2, "height", "600") + Line(2, "layout", "1") + Line(2, "flags", "2147483679") +
                  Line(2, "separator", " - _TRSP#@") + FontLines(2, "font", 100, 0) + StoredPenLines(2, "pen") +
                  Line(2, "color", "0,0,0") + StoredFillLines(2, "fill") + Line(2, "foreground", "0,0,0") +
                  Line(2, "background", "255,255,255"));
  // Curves in reading order, the repeated entry and the empty one gone, numbered 0, 1, 2; each on
  // the axis that held it; version 2 adds 1 to the measurement; weighting curve 3 stays as it is.
  const std::string curves =
      OldestFirstCurve(ids) +
      StoredDataSourceElement(
          2, 2, {{"id", "1"}, {"measid", "5"}, {"weight", std::to_string(-ids.weight1)}, {"refaxisid", "1"}}) +
      StoredDataSourceElement(2, 3, {{"id", "2"}, {"weight", "3"}, {"refaxisid", "2"}});
  // The main axis sits at depth 1 beside the graph keys, while an extra axis sits at depth 2
  // inside axisarray.
  const std::string mainAxis = OldAxis(1, "mainaxis", ids, {{"id", "1"}, {"unitid", "22"}});
  const std::string axes = OldAxis(2, "axisnode", ids, {{"id", "2"}});
  return testsupport::DocumentText(
      CommonLines(1) +
      GraphLines(1, Merged(StoredGraphParts(), {{"mainaxis", mainAxis},
                                                {"axisarray", Element(1, "axisarray", axes)},
                                                {"legend", legend},
                                                {"name", "Oldest"},
                                                {"id", "1"},
                                                {"markerheight", "100"},
                                                {"datasourcearray", Element(1, "datasourcearray", curves)}})));
}

// Version 13 curves carry the stored extra pen. The extra axes are versions 8 and 3, so only the
// second gets the float maximum and "%.1f". Highlight, reference and marker styles are all stored
// pens and fills.
std::string NewestDocumentGraphRow(const GraphDocumentIds& ids) {
  // The stored curves without the empty and the repeated entry; the second takes the next id.
  const std::string curves = StoredDataSourceElement(2, 13, {{"id", "1"}, {"weight", std::to_string(ids.weight2)}}) +
                             StoredDataSourceElement(2, 13, {{"id", "2"}, {"weight", std::to_string(-ids.weight2)}});
  // Ids 2 and 3 follow the main axis's id 1.
  const std::string axes =
      StoredAxisElement(2, "axisnode", 8, {{"id", "2"}}) + StoredAxisElement(2, "axisnode", 3, {{"id", "3"}});
  const std::string mainAxis = StoredAxisElement(1, "mainaxis", 8, {{"id", "1"}, {"unitid", "18"}});
  return testsupport::DocumentText(
      CommonLines(1) +
      GraphLines(1, Merged(StoredGraphParts(), {{"mainaxis", mainAxis},
                                                {"axisarray", Element(1, "axisarray", axes)},
                                                {"highlightpen", StoredPenLines(1, "highlightpen")},
                                                {"name", "Newest"},
                                                {"id", "2"},
                                                {"refcurveid", std::to_string(ids.refCurve2)},
                                                {"refpen", StoredPenLines(1, "refpen")},
                                                {"markerheight", "50"},
                                                {"markerborder", StoredPenLines(1, "markerborder")},
                                                {"markerseparator", StoredPenLines(1, "markerseparator")},
                                                {"markerfill", StoredFillLines(1, "markerfill")},
                                                {"datasourcearray", Element(1, "datasourcearray", curves)}})));
}

// Version 5 curves with ids 4 and 5; the main axis is version 4, so it has the float maximum and
// "%.1f". No axisarray replacement is made, so it stays empty.
std::string MiddleDocumentGraphRow(const GraphDocumentIds& ids) {
  // The second curve takes the next id after the largest.
  const std::string curves = StoredDataSourceElement(2, 5, {{"id", "4"}, {"weight", std::to_string(ids.weight1)}}) +
                             StoredDataSourceElement(2, 5, {{"id", "5"}, {"weight", std::to_string(-ids.weight2)}});
  // Unit index 7 maps to unit 22, whose graphs keep their reference curve.
  const std::string mainAxis = StoredAxisElement(1, "mainaxis", 4, {{"id", "1"}, {"unitid", "22"}});
  return testsupport::DocumentText(
      CommonLines(1) +
      GraphLines(1, Merged(StoredGraphParts(), {{"mainaxis", mainAxis},
                                                {"name", "Middle"},
                                                {"id", "3"},
                                                {"refcurveid", std::to_string(ids.refCurve1)},
                                                {"refpen", StoredPenLines(1, "refpen")},
                                                {"markerheight", "100"},
                                                {"datasourcearray", Element(1, "datasourcearray", curves)}})));
}

}  // namespace graphtest
