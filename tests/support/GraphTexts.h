#pragma once
// Expected XML texts of graphs and their parts, written out by hand key by key, for the graph
// tests and the conversion tests that read graphs back from documents.
//
// The time flag of a new axis is the one under the short-date picture "MM/yy" and the time
// picture "h:mm tt"; times are those of the zone Europe/Rome, which every test runs in.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace graphtest {

// Expected texts. Each gives lines at the given depth of tabs, each ending with a line feed.
std::string Line(int depth, const std::string& key, const std::string& value);
// A pen structure: the name (empty for none), no dashes, the width.
std::string PenLines(int depth, const std::string& key, const std::string& name, int width);
// A font structure of the face "Arial", weight, flags, character set and pitch 0.
std::string FontLines(int depth, const std::string& key, int pointSize, uint32_t color);
// A fill structure without pattern, back mode 0.
std::string FillLines(int depth, const std::string& key, const std::string& name, uint32_t fore, uint32_t back);
// The element around the lines.
std::string Element(int depth, const std::string& key, const std::string& lines);
std::string LinkLines(int depth, const std::string& key, const std::string& graphId = "0",
                      const std::string& dataSourceId = "0", const std::string& is2D = "0");
// A cursor with interpolation and scalar 0.
std::string CursorLines(int depth, const std::string& key, const std::string& real, const std::string& penName,
                        int penWidth, const std::string& color);
// A curve cursor with both 0, cursors of real 0.0 and pens of that name and width, and links of 0.
std::string CurveCursorLines(int depth, const std::string& key, const std::string& penName, int penWidth,
                             const std::string& scroll = "0");

// The keys of a new object at that depth, written out by hand, with the values of some keys
// replaced: a value key takes the given text, a structure or child element key the given lines.
using Replaced = std::map<std::string, std::string>;
// One key of an expected text: its default as a value text, or as lines at a depth.
struct Key {
  std::string name;
  std::string value;
  std::function<std::string(int)> lines;
};
Key Value(std::string name, std::string value);
Key Lines(std::string name, std::function<std::string(int)> lines);
// A new pen, font or fill (with that foreground) under the key.
Key Pen(const std::string& name);
Key Font(const std::string& name);
Key Fill(const std::string& name, uint32_t fore);
// The keys at that depth in order, a replaced key with the given text or lines; a replaced key
// that is not in the list fails the test.
std::string KeyLines(int depth, const std::vector<Key>& keys, const Replaced& replaced = {});
std::string AxisLines(int depth, const Replaced& replaced = {});
std::string DataSourceLines(int depth, const Replaced& replaced = {});
// The keys after the common ones of a new graph; "mainaxis" and "legend" as new ones.
std::string GraphLines(int depth, const Replaced& replaced = {});
// "position" and "locked" of a new drawing object.
std::string CommonLines(int depth);

// Texts of objects read from the default old forms of lib/GraphForms: pens and fills are named
// "NoName" and pen widths doubled.
std::string StoredPenLines(int depth, const std::string& key);
std::string StoredFillLines(int depth, const std::string& key);
// The values with those of more put over them.
Replaced Merged(Replaced values, const Replaced& more);
// An axis element read from the default form of that version, with more put over it. Versions 1
// and 2 take their time flag from the regional settings: more names it.
std::string StoredAxisElement(int depth, const std::string& key, int32_t version, const Replaced& more);
// A "datasource" element read from the default form of that version, with more put over it.
std::string StoredDataSourceElement(int depth, int32_t version, const Replaced& more);
// The keys of a graph read from the default form that come from its frame, its caption (of
// version 2) and its cursor window.
Replaced StoredGraphParts();

// The object rows of the graphs of lib/GraphDocumentForms once the curve steps have run: the new
// ids of weighting curves 1 and 2 and of reference curves 1 and 2, and the time flag that old axes
// take from the regional settings in force.
struct GraphDocumentIds {
  int32_t weight1 = 1;
  int32_t weight2 = 2;
  int32_t refCurve1 = 1;
  int32_t refCurve2 = 2;
  uint32_t oldTimeFlag = 0;
};
std::string OldestDocumentGraphRow(const GraphDocumentIds& ids);
std::string NewestDocumentGraphRow(const GraphDocumentIds& ids);
std::string MiddleDocumentGraphRow(const GraphDocumentIds& ids);

}  // namespace graphtest
