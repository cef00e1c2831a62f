#pragma once
// Helpers of the report-table tests: the lines of an object row's XML written from the values a
// test gives (the style structures and value lines are the drawing tests' own), and round trips
// of tables the object factory does not make.

#include <cstdint>
#include <string>

#include "DrawingTestSupport.h"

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

// Reads the text into a new T and writes that object again.
template <class T>
std::string RoundTripAs(const std::string& text) {
  T obj;
  drawtest::ReadXml(text, obj);
  return drawtest::Xml(obj);
}

}  // namespace tabletest
