#pragma once
// Expected XML lines of an object row, one tab deep: value lines, the common keys and the style
// structures, and the lines of the report tables; for the drawing tests and the conversion tests
// that read object rows back from documents.

#include <cstdint>
#include <string>

#include "archive/WindowsRecords.h"

namespace drawtest {

// One element line at the given indent, a bare element when the value is empty.
inline std::string Element(const std::string& name, const std::string& value, const std::string& indent) {
  return value.empty() ? indent + "<" + name + "/>\n" : indent + "<" + name + ">" + value + "</" + name + ">\n";
}

// One value line: "\t<key>text</key>\n", a bare element when the text is empty.
inline std::string Line(const std::string& key, const std::string& text) { return Element(key, text, "\t"); }

// A KT_PEN structure without dashes, and the pen's colour under colorKey unless it is empty.
inline std::string Pen(const std::string& key, const std::string& name, uint32_t width,
                       const std::string& colorKey = "", const std::string& color = "") {
  std::string lines = "\t<" + key + ">\n" + Element("stylename", name, "\t\t") +
                      Element("style", "0x" + std::string(80, '0'), "\t\t") +
                      Element("width", std::to_string(width), "\t\t") + "\t</" + key + ">\n";
  if (!colorKey.empty()) lines += Line(colorKey, color);
  return lines;
}

// A KT_FILL structure with all rows 0, pattern type 0 and back mode 0; the colours in decimal.
inline std::string Fill(const std::string& key, const std::string& name, uint32_t fore, uint32_t back) {
  return "\t<" + key + ">\n" + Element("fillname", name, "\t\t") +
         Element("pattern", "0x" + std::string(32, '0'), "\t\t") + Element("pattype", "0", "\t\t") +
         Element("forecolor", std::to_string(fore), "\t\t") + Element("backcolor", std::to_string(back), "\t\t") +
         Element("backmode", "0", "\t\t") + "\t</" + key + ">\n";
}

// A KT_FONT structure of weight 0, flags, character set and pitch 0.
inline std::string Font(const std::string& key, uint16_t pointSize = 100, const std::string& face = "Arial",
                        uint32_t color = 0) {
  return "\t<" + key + ">\n" + Element("pointsize", std::to_string(pointSize), "\t\t") +
         Element("weight", "0", "\t\t") + Element("flags", "0", "\t\t") + Element("charset", "0", "\t\t") +
         Element("pitch", "0", "\t\t") + Element("facename", face, "\t\t") +
         Element("color", std::to_string(color), "\t\t") + "\t</" + key + ">\n";
}

// "position" and "locked", as every object's XML begins.
inline std::string CommonKeys(RECT position, int32_t locked = 0) {
  return "\t<position>\n" + Element("left", std::to_string(position.left), "\t\t") +
         Element("top", std::to_string(position.top), "\t\t") +
         Element("right", std::to_string(position.right), "\t\t") +
         Element("bottom", std::to_string(position.bottom), "\t\t") + "\t</position>\n" +
         Line("locked", std::to_string(locked));
}

}  // namespace drawtest

namespace tabletest {

using drawtest::Fill;
using drawtest::Font;
using drawtest::Line;
using drawtest::Pen;
// "position" and "locked", as every object's XML begins.
std::string Common(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t locked = 0);
std::string Point(const std::string& key, int32_t x, int32_t y);
// An int collection, items "int"; an empty one is a bare element.
std::string Ints(const std::string& key, const std::string& items);

}  // namespace tabletest
