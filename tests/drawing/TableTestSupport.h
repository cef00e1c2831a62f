#pragma once
// Helpers of the report-table tests: the lines of the style structures in an object row's XML,
// written from the values a test gives, and round trips of tables the object factory does not
// make.

#include <cstdint>
#include <string>

#include "DrawingTestSupport.h"

namespace tabletest {

// One value line: "\t<key>text</key>\n".
std::string Line(const std::string& key, const std::string& text);
// "position" and "locked", as every object's XML begins.
std::string Common(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t locked = 0);
std::string Point(const std::string& key, int32_t x, int32_t y);
// An int collection, items "int"; an empty one is a bare element.
std::string Ints(const std::string& key, const std::string& items);

// A KT_PEN structure without dashes, and the pen's colour under colorKey unless it is empty.
std::string Pen(const std::string& key, const std::string& name, uint32_t width, const std::string& colorKey = "",
                const std::string& color = "");
// A KT_FILL structure with all rows 0, pattern type 0 and back mode 0; the colours in decimal.
std::string Fill(const std::string& key, const std::string& name, uint32_t fore, uint32_t back);
// A KT_FONT structure of weight 0, flags, character set and pitch 0.
std::string Font(const std::string& key, uint16_t pointSize = 100, const std::string& face = "Arial",
                 uint32_t color = 0);

// Reads the text into a new T and writes that object again.
template <class T>
std::string RoundTripAs(const std::string& text) {
  T obj;
  drawtest::ReadXml(text, obj);
  return drawtest::Xml(obj);
}

}  // namespace tabletest
