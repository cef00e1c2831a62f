/*
 * Builds expected XML lines one tab deep for object rows: the common position and locked keys, a
 * point with x and y, and an int collection from a comma-separated list.
 */
#include "ObjectRowTexts.h"

#include <algorithm>

namespace tabletest {

std::string Common(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t locked) {
  return drawtest::CommonKeys(RECT{left, top, right, bottom}, locked);
}

std::string Point(const std::string& key, int32_t x, int32_t y) {
  return "\t<" + key + ">\n\t\t<x>" + std::to_string(x) + "</x>\n\t\t<y>" + std::to_string(y) + "</y>\n\t</" + key +
         ">\n";
}

std::string Ints(const std::string& key, const std::string& items) {
  if (items.empty()) return "\t<" + key + "/>\n";
  std::string lines = "\t<" + key + ">\n";
  size_t start = 0;
  // The loop runs once past the last comma. For "3,,4" it yields 3, an empty item and 4; "3,"
  // yields 3 and an empty item.
  while (start <= items.size()) {
    const size_t end = std::min(items.find(',', start), items.size());
    lines += "\t\t<int>" + items.substr(start, end - start) + "</int>\n";
    start = end + 1;
  }
  return lines + "\t</" + key + ">\n";
}

}  // namespace tabletest
