/*
 * Builds the expected texts and old archive pieces that the graph-kind tests share. KindLines cuts
 * a written object's XML down to the part a kind adds. OneAxis writes a one-axis array for old
 * forms. ColAxisLines and NewColorScaleLines give new-object defaults with chosen keys replaced,
 * and NewKindDocument joins the common, graph and kind lines into one document text.
 */
#include "GraphKindsTestSupport.h"

namespace graphtest {

std::string KindLines(const std::string& text) {
  // Tries the closed array end first, then the empty-element form written when the array has no
  // members.
  for (const std::string end : {"\t</datasourcearray>\n", "\t<datasourcearray/>\n"}) {
    const size_t at = text.find(end);
    if (at == std::string::npos) continue;
    const size_t from = at + end.size();
    const size_t to = text.rfind("</qxwxml>");
    // If "</qxwxml>" is missing or lies before the start, substr takes the rest of the text.
    return text.substr(from, to == std::string::npos || to < from ? std::string::npos : to - from);
  }
  // With neither array end found, the test records a failure and returns an empty string, so the
  // comparison that follows also fails.
  ADD_FAILURE() << "no data-source array in " << text;
  return {};
}

qxtools::ObjectArrayWriter OneAxis(int32_t unitId) {
  return [unitId](qxtools::ArchiveWriter& w) {
    qxtools::AxisForm axis;
    axis.id = 2;
    axis.unitId = unitId;
    // The count of one precedes the single axis object, as an old object array expects.
    w.Count(1);
    qxtools::WriteAxisObject(w, axis);
  };
}

std::string ColAxisLines(int depth, const Replaced& replaced) {
  Replaced values = {{"offset", "100"},   {"labelmode", "2"},  {"tmajormode", "2"},    {"gmajormode", "0"},
                     {"gminormode", "0"}, {"overallpos", "2"}, {"overalloffset", "80"}};
  // Replaced keys overwrite the colour-axis defaults, and keys absent from the defaults are added.
  for (const auto& [key, value] : replaced) values[key] = value;
  return AxisLines(depth, values);
}

std::string NewColorScaleLines(const std::string& key) {
  const auto item = [](int index, const char* level, const char* color) {
    const std::string name = "scaleitem" + std::to_string(index);
    return Element(2, name, Line(3, "level", level) + Line(3, "color", color));
  };
  return Element(1, key,
                 Line(2, "scalestart", kZero) + Line(2, "scalestop", "0x0000000000005940") +
                     Line(2, "scalelength", "100") + Line(2, "scaleposition", "2") + Line(2, "scalethickness", "200") +
                     Line(2, "scaleoffset", "200") + Line(2, "scalesize", "2") + item(0, kZero, "0,0,0") +
                     item(1, kOne, "255,255,255"));
}

std::string NewKindDocument(const Replaced& graphReplaced, const std::string& kindLines) {
  return testsupport::DocumentText(CommonLines(1) + GraphLines(1, graphReplaced) + kindLines);
}

}  // namespace graphtest
