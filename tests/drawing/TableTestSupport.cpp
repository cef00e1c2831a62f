/*
 * Builds the expected XML text of an object row piece by piece, so tests can join pieces with +
 * and then search for them in, or compare them with, what an object writes. Each element opens
 * with one tab and ends in a newline, and its children take two tabs. Empty text gives a bare
 * self-closing element, and numbers go through std::to_string.
 */
#include "TableTestSupport.h"

namespace tabletest {

std::string Line(const std::string& key, const std::string& text) {
  // For example, rowheight 40 gives a tab, <rowheight>40</rowheight> and a newline, while an empty
  // lnlist gives <lnlist/>.
  return text.empty() ? "\t<" + key + "/>\n" : "\t<" + key + ">" + text + "</" + key + ">\n";
}

// locked goes through Line as a number, so 0 still gives <locked>0</locked> and not a bare
// element.
std::string Common(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t locked) {
  return "\t<position>\n\t\t<left>" + std::to_string(left) + "</left>\n\t\t<top>" + std::to_string(top) +
         "</top>\n\t\t<right>" + std::to_string(right) + "</right>\n\t\t<bottom>" + std::to_string(bottom) +
         "</bottom>\n\t</position>\n" + Line("locked", std::to_string(locked));
}

std::string Point(const std::string& key, int32_t x, int32_t y) {
  return "\t<" + key + ">\n\t\t<x>" + std::to_string(x) + "</x>\n\t\t<y>" + std::to_string(y) + "</y>\n\t</" +
         key + ">\n";
}

std::string Ints(const std::string& key, const std::string& items) {
  if (items.empty()) return "\t<" + key + "/>\n";
  std::string lines = "\t<" + key + ">\n";
  size_t start = 0;
  // The loop runs while start <= size, so each comma opens another item: "1,5,10" gives three int
  // lines, and a trailing comma gives an empty last one. With no comma left, min clamps the npos
  // returned by find to the size.
  while (start <= items.size()) {
    const size_t end = std::min(items.find(',', start), items.size());
    lines += "\t\t<int>" + items.substr(start, end - start) + "</int>\n";
    start = end + 1;
  }
  return lines + "\t</" + key + ">\n";
}

std::string Pen(const std::string& key, const std::string& name, uint32_t width, const std::string& colorKey,
                const std::string& color) {
  // The style is always 0x followed by eighty zeros, and the colour line is added only when
  // colorKey is not empty.
  std::string lines = "\t<" + key + ">\n" + (name.empty() ? "\t\t<stylename/>\n" : "\t\t<stylename>" + name + "</stylename>\n") +
                      "\t\t<style>0x" + std::string(80, '0') + "</style>\n\t\t<width>" + std::to_string(width) +
                      "</width>\n\t</" + key + ">\n";
  if (!colorKey.empty()) lines += Line(colorKey, color);
  return lines;
}

std::string Fill(const std::string& key, const std::string& name, uint32_t fore, uint32_t back) {
  return "\t<" + key + ">\n" + (name.empty() ? "\t\t<fillname/>\n" : "\t\t<fillname>" + name + "</fillname>\n") +
         "\t\t<pattern>0x" + std::string(32, '0') + "</pattern>\n\t\t<pattype>0</pattype>\n\t\t<forecolor>" +
         std::to_string(fore) + "</forecolor>\n\t\t<backcolor>" + std::to_string(back) +
         "</backcolor>\n\t\t<backmode>0</backmode>\n\t</" + key + ">\n";
}

std::string Font(const std::string& key, uint16_t pointSize, const std::string& face, uint32_t color) {
  return "\t<" + key + ">\n\t\t<pointsize>" + std::to_string(pointSize) +
         "</pointsize>\n\t\t<weight>0</weight>\n\t\t<flags>0</flags>\n\t\t<charset>0</charset>\n\t\t<pitch>0</pitch>\n"
         "\t\t<facename>" + face + "</facename>\n\t\t<color>" + std::to_string(color) + "</color>\n\t</" + key + ">\n";
}

}  // namespace tabletest
