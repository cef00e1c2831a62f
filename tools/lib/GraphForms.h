#pragma once
// The old forms of graphs and their parts (links, cursors, captions, data sources, axes), field by
// field in stored order; each writer writes the fields that the form's version stores. Lengths
// are at half resolution, as stored. Floats of the older versions are written from the double
// fields as 4-byte floats.
//
//   ArchiveWriter w;
//   GraphForm graph;
//   graph.version = 5;
//   graph.dataSources = [](ArchiveWriter& w) {
//     DataSourceForm source;
//     w.Count(1);
//     WriteDataSourceObject(w, source);
//   };
//   WriteGraphObject(w, graph);

#include <cstdint>
#include <functional>
#include <string>

#include "lib/ArchiveWriter.h"
#include "lib/StyleForms.h"

namespace qxtools {

// A double field as the version stores it: a double, or a 4-byte float in older versions.
void WriteReal(ArchiveWriter& w, double value, bool asDouble);

// Writes an object array: its count and its class-tagged objects.
using ObjectArrayWriter = std::function<void(ArchiveWriter&)>;
inline const ObjectArrayWriter kEmptyArray = [](ArchiveWriter& w) { w.Count(0); };

struct LinkForm {
  int32_t version = 3;
  int32_t graphId = 0;
  int32_t passedOver = 0;  // versions 1 and 2
  int32_t dataSourceId = 0;
  int32_t is2D = 0;  // version 3
};
void WriteLink(ArchiveWriter& w, const LinkForm& form);

struct CursorForm {
  int32_t version = 2;
  int32_t interpolation = 0;
  int32_t scalar = 0;
  double real = 0.0;  // version 1: a float
  PenForm pen;
};
void WriteCursor(ArchiveWriter& w, const CursorForm& form);

struct CurveCursorForm {
  int32_t version = 2;
  int32_t both = 0;
  int32_t scroll = 0;
  CursorForm cursor1;
  CursorForm cursor2;
  LinkForm link1;
  LinkForm link2;  // version 2
};
void WriteCurveCursor(ArchiveWriter& w, const CurveCursorForm& form);

struct CaptionForm {
  int32_t version = 2;
  int32_t didaMode = 0;
  int32_t offsetX = 0, offsetY = 0, width = 1000, height = 300;
  int32_t layout = 0;  // version 2, like flags and separator
  uint32_t flags = 0x1F;
  std::u16string separator = u" - ";
  FontForm font;
  PenForm pen;
  FillForm fill;
};
void WriteCaption(ArchiveWriter& w, const CaptionForm& form);

struct DataSourceForm {
  int32_t version = 13;
  int32_t id = 0;  // versions 2 to 13
  int32_t measId = 0;
  int32_t channel = 0;
  int32_t value = 0;
  int32_t spectrum = 1;
  int32_t weight = 0;
  uint16_t integration = 0;
  uint32_t flags = 0;
  uint16_t reference = 9;
  double refValue = 1.0;
  uint32_t curveMode = 0;  // a WORD before version 13
  int32_t valueOnTop = 0;  // versions 7 to 13, like the symbol fields
  FontForm topFont;        // versions 11 to 13
  int32_t textRot = 1;
  int32_t symLine = 2;
  int32_t symSize = 100;
  int32_t symIndex = 8;
  std::u16string symSet;
  uint32_t displayBand = 0;  // a WORD before version 13
  std::u16string valueFormat = u"%.2f";
  int32_t shiftCurve = 0;  // versions 12 and 13, like the shift level and name
  double shiftLevel = 0.0;
  std::u16string shiftName;
  int32_t refAxisId = 0;            // versions 4 to 13
  uint32_t slideSize = 0x015F000A;  // versions 6 to 13
  PenForm curvePen;
  FillForm barFill;
  LinkForm link;
  LinkForm linkChannel;  // versions 9 to 13
  CurveCursorForm cursor;
  PenForm extraPen;  // versions 5 to 13
};
void WriteDataSource(ArchiveWriter& w, const DataSourceForm& form);
// The class tag, then the data source.
void WriteDataSourceObject(ArchiveWriter& w, const DataSourceForm& form, std::string_view className = "CKTDataSource");

struct AxisForm {
  int32_t version = 8;
  int32_t id = 0;  // versions 2 to 8
  std::u16string unitName;
  int32_t unitId = -1;
  uint16_t axisType = 0;
  double minimum = 0.0, maximum = 100.0, interval = 10.0, firstMajor = 0.0, lastMajor = 100.0;
  int32_t offset = 0;
  int32_t position = 0;  // versions 6 to 8
  uint16_t minorPerMajor = 4;
  int64_t thStart = 0;  // versions 7 and 8
  PenForm axisPen;
  uint16_t titleMode = 0;
  std::u16string titleName;
  int32_t offsetAlong = 0, offsetFrom = 0;
  FontForm titleFont;
  uint32_t titleColor = 0;
  uint16_t labelMode = 0x4001;
  int32_t labelOffset = 0;
  std::u16string labelFormat = u"%.2f";
  FontForm labelFont;
  uint32_t labelColor = 0;
  uint16_t tMajorMode = 1;
  int32_t tMajorWidth = 50;
  uint16_t tMinorMode = 0;
  int32_t tMinorWidth = 25;
  uint16_t gMajorMode = 1;
  PenForm gMajorPen;
  uint16_t gMinorMode = 0;
  PenForm gMinorPen;
  uint16_t overallMode = 3;
  uint16_t overallPosStacked = 0x0100;  // low byte position, high byte stacked
  uint16_t overallBarWidth = 125;
  int32_t overallOffset = 0;
  int32_t horizontal = 0;
  double scale = 0.5, multFactor = 1.0, divFactor = 1.0;
  uint32_t timeFlag = 0x80000000;  // versions 3 to 8, like the special flag and label angle
  uint32_t specialFlag = 0;
  int32_t labelAngle = 0;
  ObjectArrayWriter dataSources = kEmptyArray;  // versions 1 to 3
};
void WriteAxis(ArchiveWriter& w, const AxisForm& form);
// The class tag, then the axis.
void WriteAxisObject(ArchiveWriter& w, const AxisForm& form, std::string_view className = "CKTAxis");

struct GraphForm {
  int32_t version = 7;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  uint16_t locked = 0;
  PenForm borderPen;
  FillForm fill;
  AxisForm mainAxis;
  ObjectArrayWriter axes = kEmptyArray;
  CaptionForm caption;
  FontForm cursWndFont;
  PenForm cursWndBorder;
  FillForm cursWndFill;
  FontForm markerFont;  // versions 6 and 7, like the marker pens and fill
  PenForm markerBorder;
  PenForm markerSeparator;
  FillForm markerFill;
  std::u16string name;
  int32_t id = 0;
  uint16_t graphFlags = 1;  // bit 0 main axis horizontal, bit 1 time history
  int32_t boundLeft = 0, boundTop = 0, boundRight = 0, boundBottom = 0;
  int32_t cursWndMode = 1;
  int32_t offsetX = 0, offsetY = 0;
  int32_t displayOther = 0, interpolateOther = 0;
  int32_t markerMode = 0, markerShow = 0, markerHeight = 25;  // versions 6 and 7
  int32_t doNotPrintLine = 0;                                 // versions 4 to 7
  int32_t refCurveIndex = 0;  // versions 2 to 7, like the reference fields up to the pen
  int32_t refLabel = 0;
  int32_t refOffsetX = 0, refOffsetY = 0;
  uint16_t refFlags = 5;  // bits 0 to 2: reference curve switches 1 to 3
  FontForm refFont;
  PenForm refPen;
  int32_t highlight = 0;  // version 7, like the highlight pen
  PenForm highlightPen;
  ObjectArrayWriter dataSources = kEmptyArray;  // versions 3 to 7
};
void WriteGraph(ArchiveWriter& w, const GraphForm& form);
// The class tag, then the graph.
void WriteGraphObject(ArchiveWriter& w, const GraphForm& form, std::string_view className = "CKTGraph");

}  // namespace qxtools
