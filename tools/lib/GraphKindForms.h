#pragma once
// The old forms of the graph kinds and their data sources, field by field in stored order: each
// writer writes the class tag, the graph part (GraphForm) or the data-source part
// (DataSourceForm), then the kind's own part with the fields that its version stores; a graph
// writer returns the graph's load index, for references to it. Floats of
// the older versions are written from the double fields as 4-byte floats; lengths at half
// resolution, as stored.
//
//   ArchiveWriter w;
//   CampbellForm campbell;
//   campbell.version = 3;
//   campbell.lines.resize(12);
//   WriteCampbellObject(w, campbell);

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/ArchiveWriter.h"
#include "lib/GraphForms.h"
#include "lib/StyleForms.h"

namespace qxtools {

// A colour scale as its owners store it inline.
struct ColorScaleForm {
  double start = 0.0, stop = 100.0;
  std::vector<std::pair<double, uint32_t>> items = {{0.0, 0x000000}, {1.0, 0xFFFFFF}};
  std::optional<int32_t> count;  // the stored count, when it is not the number of items
};
// Start, stop, the int32 count and the items (level, DWORD colour), as doubles or as floats.
void WriteColorScaleValues(ArchiveWriter& w, const ColorScaleForm& form, bool doubles);

using Vector3DForm = std::array<double, 3>;

struct OrderLineForm {
  int32_t enable = 0;
  double order = 0.0;
  PenForm pen;
};
// Orders 2 to 11, the first five enabled.
std::vector<OrderLineForm> DefaultOrderLines();

struct CampbellForm {
  GraphForm graph;
  int32_t version = 4;
  double thresholdDb = 60.0, scaleDb = 1.0;
  double thresholdEuLin = 0.0, scaleEuLin = 1.0, thresholdEuLog = 0.0, scaleEuLog = 1.0;  // versions 2 to 4
  int32_t displayUnit = 0, linLog = 0, drawLabel = 1;                                     // versions 2 to 4
  int32_t displayMode = 0;                                                                // versions 3 and 4
  double autoLineStep = 2.0;
  PenForm autoPen;
  int32_t drawOrderLine = 1;
  int32_t passedOver = 0;  // version 4
  // Version 4 writes exactly ten (the defaults past the end of these); versions 1 to 3 the count
  // of these, then these.
  std::vector<OrderLineForm> lines = DefaultOrderLines();
};
uint32_t WriteCampbellObject(ArchiveWriter& w, const CampbellForm& form);

struct ContourMapForm {
  GraphForm graph;
  int32_t version = 9;
  ColorScaleForm scale;
  int32_t colorResolution = 0;
  AxisForm colorAxis;
  PenForm pen;
  int32_t backgroundMode = 0;
  uint32_t imageId = 0;
  uint32_t mapFlags = 5;
  int32_t xGrid = 50, yGrid = 50, gridMode = 0;  // versions 1 to 3
  float invDistPower = 0.2f;
  int32_t symSize = 50, symIndex = 8;
  std::u16string symSet;
  double curveTolerance = 1.015;
  int32_t label2LabelDist = 0, label2EdgeDist = 0;  // versions 1 to 3: two values passed over
  int32_t passedOverA = 0, passedOverB = 0;         // version 1
  FontForm labelFont;                               // versions 2 to 9
  FontForm valueFont;                               // versions 3 to 9, like the value position
  int32_t valuePosition = 0;
  double texMapX0 = 0.0, texMapY0 = 0.0, texMapX1 = 1.0, texMapY1 = 1.0;  // versions 6 to 9
  int32_t intensityMode = 0;                                              // versions 7 to 9
  uint32_t intensityColor = 0;
  int32_t clipMode = 0;  // versions 8 and 9, like the clip lists
  std::vector<int32_t> clipCounts;
  std::vector<std::pair<float, float>> clipPoints;
};
uint32_t WriteContourMapObject(ArchiveWriter& w, const ContourMapForm& form);

// The grid of a colour-mapped data source and its own version.
struct GridForm {
  int32_t version = 2;
  int32_t xGrid = 50, yGrid = 50, gridMode = 0;
  double invDistPower = 0.2, left = 0.0, right = 1.0, top = 1.0, bottom = 0.0;
  uint32_t cmapFlags = 3;
  double threshold = 0.0;  // the 3-D data sources' version 2
};
// From data-source version 8 the own version, then 1: the grid in floats, 2: in doubles.
void WriteCMapDataSourceObject(ArchiveWriter& w, const DataSourceForm& source, const GridForm& grid);
// The own version always; 1: the grid in floats, 2: the same, then a float threshold.
void WriteOpenGLDataSourceObject(ArchiveWriter& w, const DataSourceForm& source, const GridForm& grid);
// From data-source version 8 the own version 0 to 2, then as the OpenGL data source.
void WriteWfallDataSourceObject(ArchiveWriter& w, const DataSourceForm& source, const GridForm& grid);

struct OpenGLGraphForm {
  GraphForm graph;
  int32_t version = 6;
  int32_t projection = 0;
  double angle = 45.0, orthoScale = 0.72;
  Vector3DForm translation{-0.6, -0.4, 0.0}, rotation{-20.0, 30.0, 0.0};
  double maxAxis = 1.0;
  Vector3DForm axisLength{1.0, 1.0, 1.0};
  Vector3DForm axisOffset{0.0, 0.0, 0.0};  // versions 4 to 6
  int32_t xPlane = 1, yPlane = 0, zPlane = 0;
  int32_t passedOver = 0;  // version 1
  int32_t lightning = 0;
  Vector3DForm lightPos{0.5, 0.8, 1.0};
  double lightAmb = 0.15, lightDif = 0.7, lightSpec = 1.0, matAmb = 1.0, matDif = 1.0, matSpec = 0.4;
  int32_t flags = 0;                                                      // version 1
  int32_t surfaceMode = 0, textureImageId = 0;                            // versions 2 to 6
  int32_t texMapMode = 0, texMapRes = 1;                                  // versions 3 to 6
  double texMapX0 = 0.0, texMapY0 = 0.0, texMapX1 = 1.0, texMapY1 = 1.0;  // version 6
  int32_t baseMode = 1;
  int32_t oldImageId = 0;           // versions 2 to 5
  int32_t oldMode = 0, oldRes = 0;  // versions 3 to 5
  int32_t wallMode = 0;
  PenForm wallPen;
  uint32_t wallColor = 0xFFFFFF;
  uint32_t thdFlags = 0x500000;
  int32_t passedOverB = 0;
  ColorScaleForm scale;
  AxisForm colorAxis;
  AxisForm zAxis;
};
uint32_t WriteOpenGLGraphObject(ArchiveWriter& w, const OpenGLGraphForm& form);

struct WaterfallForm {
  GraphForm graph;
  int32_t version = 3;
  int32_t hRatio = 60, angle = 40;
  uint32_t thdFlags = 1;
  ColorScaleForm scale;  // doubles in version 3
  AxisForm colorAxis;
  AxisForm waterfallAxis;
};
uint32_t WriteWaterfallObject(ArchiveWriter& w, const WaterfallForm& form);

struct SonogramForm {
  GraphForm graph;
  int32_t version = 4;
  int32_t colorRes = 0;
  ColorScaleForm scale;  // doubles in version 4
  AxisForm colorAxis;    // versions 2 to 4
};
uint32_t WriteSonogramObject(ArchiveWriter& w, const SonogramForm& form);

struct PolarForm {
  GraphForm graph;
  int32_t version = 2;
  double zeroDirection = 0.0;  // version 1: a float
};
uint32_t WritePolarObject(ArchiveWriter& w, const PolarForm& form);

struct SoundIntensityForm {
  GraphForm graph;
  int32_t version = 1;
  int32_t type = 10;
  uint32_t flags = 1;  // bit 0 bipolar, bit 1 versus time
  std::array<double, 9> ranges{0.0, 60.0, 10.0, 40.0, 10000.0, 1000.0, 0.0, 10000.0, 2000.0};
  std::array<double, 7> subMin{0, 0, 0, 0, 0, 0, 20.0};
  std::array<double, 7> subMax{10.0, 10.0, 30.0, 10.0, 10.0, 10.0, 100.0};
  std::array<double, 7> subInterval{1.0, 1.0, 5.0, 1.0, 1.0, 1.0, 20.0};
  double elementArea = 1.0;  // version 1
};
uint32_t WriteSoundIntensityObject(ArchiveWriter& w, const SoundIntensityForm& form);

// The graphs of the sample document: every kind in its oldest and in its newest stored version,
// each with a data source of its kind, named after its kind and version, graph ids 1 to 14.
// Global layer: the oldest Campbell diagram (twelve order lines stored), contour map and
// sonogram. Page list A: the oldest polar, sound-intensity and OpenGL graphs and waterfall, then
// a group of the newest of every kind. Page list B: both waterfalls again. Each writer writes the
// objects of its list after the caller's count; the group counts as one object.
inline constexpr uint32_t kSampleGlobalGraphCount = 3;
inline constexpr uint32_t kSamplePageGraphCount = 5;
inline constexpr uint32_t kSampleListBGraphCount = 2;
void WriteSampleGlobalGraphs(ArchiveWriter& w);
// Returns what WriteSampleListBGraphs refers to.
std::vector<uint32_t> WriteSamplePageGraphs(ArchiveWriter& w);
void WriteSampleListBGraphs(ArchiveWriter& w, const std::vector<uint32_t>& waterfalls);

}  // namespace qxtools
