/*
 * Writes the stored forms of the graph kinds and their grid data sources into an ArchiveWriter,
 * with each form's version deciding which fields are written and whether reals go out as floats or
 * doubles. Each graph writer starts with WriteGraphStart. That opens the tagged object, writes the
 * shared graph part, and returns the load index, before the kind's own fields follow. The sample
 * functions build each kind in its oldest and newest version through SampleGraph, Source and
 * GridSource. Their lambdas write the single data source only when the graph part is written.
 * WriteSamplePageGraphs must run first, because WriteSampleListBGraphs only refers back to the
 * waterfall indices it returns.
 */
#include "lib/GraphKindForms.h"

#include "lib/DrawingForms.h"

namespace qxtools {

namespace {

// The class tag and the graph part; the object's load index.
uint32_t WriteGraphStart(ArchiveWriter& w, const GraphForm& graph, std::string_view className) {
  w.NewObject(className);
  // Read straight after NewObject, before WriteGraph writes the graph part with its data-source
  // and axis objects.
  const uint32_t index = w.LastObjectIndex();
  WriteGraph(w, graph);
  return index;
}

void Vector(ArchiveWriter& w, const Vector3DForm& vector) {
  // Each of the three components is narrowed from double to a 4-byte float.
  for (double value : vector) w.Float(static_cast<float>(value));
}

// The grid in floats, as the data sources' own version 1 stores it.
void GridFloats(ArchiveWriter& w, const GridForm& grid) {
  // Three int32 settings, then five reals narrowed to floats, then the DWORD flags; this is the
  // layout of grid version 1.
  w.Long(grid.xGrid).Long(grid.yGrid).Long(grid.gridMode);
  for (double value : {grid.invDistPower, grid.left, grid.right, grid.top, grid.bottom}) {
    w.Float(static_cast<float>(value));
  }
  w.DWord(grid.cmapFlags);
}

// The own version and the part of the 3-D data sources.
void ThreeDGrid(ArchiveWriter& w, const GridForm& grid) {
  w.Long(grid.version);
  // Version 0 stores nothing past the version itself.
  if (grid.version == 0) return;
  GridFloats(w, grid);
  // Only grid version 2 appends the threshold; version 1 stops after the floats.
  if (grid.version >= 2) w.Float(static_cast<float>(grid.threshold));
}

}  // namespace

void WriteColorScaleValues(ArchiveWriter& w, const ColorScaleForm& form, bool doubles) {
  WriteReal(w, form.start, doubles);
  WriteReal(w, form.stop, doubles);
  // The stored count falls back to the number of items, so a form can state a different count:
  // count 5 with the two default items writes 5, then only two pairs.
  w.Long(form.count.value_or(static_cast<int32_t>(form.items.size())));
  for (const auto& [level, color] : form.items) {
    WriteReal(w, level, doubles);
    w.DWord(color);
  }
}

std::vector<OrderLineForm> DefaultOrderLines() {
  std::vector<OrderLineForm> lines(10);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Indices 0 to 4 are enabled, so orders 2 to 6 are on and orders 7 to 11 are off.
    lines[i].enable = i < 5 ? 1 : 0;
    // Order is i + 2: index 0 gives 2, index 9 gives 11.
    lines[i].order = static_cast<double>(i + 2);
  }
  return lines;
}

uint32_t WriteCampbellObject(ArchiveWriter& w, const CampbellForm& form) {
  const uint32_t index = WriteGraphStart(w, form.graph, "CKTCampbell");
  const int32_t v = form.version;
  w.Long(v);
  // Version 4 has its own all-double layout and returns early; versions 1 to 3 take the float path
  // below.
  if (v == 4) {
    for (double value :
         {form.thresholdDb, form.scaleDb, form.thresholdEuLin, form.scaleEuLin, form.thresholdEuLog, form.scaleEuLog}) {
      w.Double(value);
    }
    w.Long(form.displayUnit).Long(form.linLog).Long(form.drawLabel).Long(form.displayMode);
    w.Double(form.autoLineStep);
    WritePen(w, form.autoPen);
    w.Long(form.drawOrderLine).Long(form.passedOver);
    for (size_t i = 0; i < 10; ++i) {
      // Always exactly ten lines: a form with 12 lines writes the first ten, and one with 3 pads
      // indices 3 to 9 with a default OrderLineForm (disabled, order 0).
      const OrderLineForm line = i < form.lines.size() ? form.lines[i] : OrderLineForm{};
      w.Long(line.enable).Double(line.order);
      WritePen(w, line.pen);
    }
    return index;
  }
  // Versions 1 to 3 store reals as floats and add field groups cumulatively, from version 2 and
  // then from version 3.
  w.Float(static_cast<float>(form.thresholdDb)).Float(static_cast<float>(form.scaleDb));
  if (v >= 2) {
    for (double value : {form.thresholdEuLin, form.scaleEuLin, form.thresholdEuLog, form.scaleEuLog}) {
      w.Float(static_cast<float>(value));
    }
    w.Long(form.displayUnit).Long(form.linLog).Long(form.drawLabel);
  }
  if (v >= 3) {
    w.Long(form.displayMode).Float(static_cast<float>(form.autoLineStep));
    WritePen(w, form.autoPen);
  }
  // These versions store the line count and then every line, so the sample's version-1 diagram
  // writes 12 and all twelve lines.
  w.Long(form.drawOrderLine).Long(static_cast<int32_t>(form.lines.size()));
  for (const OrderLineForm& line : form.lines) {
    w.Long(line.enable).Float(static_cast<float>(line.order));
    WritePen(w, line.pen);
  }
  return index;
}

uint32_t WriteContourMapObject(ArchiveWriter& w, const ContourMapForm& form) {
  const uint32_t index = WriteGraphStart(w, form.graph, "CKTContourMap");
  const int32_t v = form.version;
  // Only version 9 stores the scale, curve tolerance and texture corners as doubles; every other
  // version stores them as floats.
  const bool doubles = v == 9;
  w.Long(v);
  WriteColorScaleValues(w, form.scale, doubles);
  w.Long(form.colorResolution);
  WriteAxis(w, form.colorAxis);
  WritePen(w, form.pen);
  w.Long(form.backgroundMode).DWord(form.imageId).DWord(form.mapFlags);
  // Grid settings are kept in the graph only up to version 3; invDistPower is already a float, so
  // there is no cast.
  if (v <= 3) w.Long(form.xGrid).Long(form.yGrid).Long(form.gridMode).Float(form.invDistPower);
  w.Long(form.symSize).Long(form.symIndex).String(form.symSet);
  WriteReal(w, form.curveTolerance, doubles);
  w.Long(form.label2LabelDist).Long(form.label2EdgeDist);
  // Version 1 has two passed-over values where later versions have the label font.
  if (v == 1) {
    w.Long(form.passedOverA).Long(form.passedOverB);
  } else {
    WriteFont(w, form.labelFont);
    // Value font and position come from version 3 on.
    if (v >= 3) {
      WriteFont(w, form.valueFont);
      w.Long(form.valuePosition);
    }
  }
  if (v >= 6) {
    for (double value : {form.texMapX0, form.texMapY0, form.texMapX1, form.texMapY1}) WriteReal(w, value, doubles);
  }
  if (v >= 7) w.Long(form.intensityMode).DWord(form.intensityColor);
  if (v >= 8) {
    // From version 8: the clip mode, then the counts list and the point list, each prefixed by its
    // size as an int32.
    w.Long(form.clipMode).Long(static_cast<int32_t>(form.clipCounts.size()));
    for (int32_t count : form.clipCounts) w.Long(count);
    w.Long(static_cast<int32_t>(form.clipPoints.size()));
    for (const auto& [x, y] : form.clipPoints) w.Float(x).Float(y);
  }
  return index;
}

void WriteCMapDataSourceObject(ArchiveWriter& w, const DataSourceForm& source, const GridForm& grid) {
  WriteDataSourceObject(w, source, "CKTCMapDataSource");
  // Before data-source version 8 no grid part is stored at all.
  if (source.version < 8) return;
  w.Long(grid.version);
  // Grid versions 1 and 2 differ only in float versus double reals; any other grid version, for
  // example 0, writes the version alone.
  if (grid.version == 1) GridFloats(w, grid);
  if (grid.version == 2) {
    w.Long(grid.xGrid).Long(grid.yGrid).Long(grid.gridMode);
    for (double value : {grid.invDistPower, grid.left, grid.right, grid.top, grid.bottom}) w.Double(value);
    w.DWord(grid.cmapFlags);
  }
}

void WriteOpenGLDataSourceObject(ArchiveWriter& w, const DataSourceForm& source, const GridForm& grid) {
  WriteDataSourceObject(w, source, "CKTOpenGLDataSource");
  // Unlike the other two sources, this one writes its grid part whatever the data-source version.
  ThreeDGrid(w, grid);
}

void WriteWfallDataSourceObject(ArchiveWriter& w, const DataSourceForm& source, const GridForm& grid) {
  WriteDataSourceObject(w, source, "CKTWfallDataSource");
  // Source versions below 8 stop after the data-source part; from 8 on the layout matches the
  // OpenGL source.
  if (source.version >= 8) ThreeDGrid(w, grid);
}

uint32_t WriteOpenGLGraphObject(ArchiveWriter& w, const OpenGLGraphForm& form) {
  const uint32_t index = WriteGraphStart(w, form.graph, "CKTOpenGLGraph");
  const int32_t v = form.version;
  // Every OpenGL version stores its reals as floats, including its colour scale, which passes
  // false below.
  w.Long(v).Long(form.projection).Float(static_cast<float>(form.angle)).Float(static_cast<float>(form.orthoScale));
  Vector(w, form.translation);
  Vector(w, form.rotation);
  w.Float(static_cast<float>(form.maxAxis));
  Vector(w, form.axisLength);
  if (v >= 4) Vector(w, form.axisOffset);
  w.Long(form.xPlane).Long(form.yPlane).Long(form.zPlane);
  // The passedOver value is present only in version 1.
  if (v == 1) w.Long(form.passedOver);
  w.Long(form.lightning);
  Vector(w, form.lightPos);
  for (double value : {form.lightAmb, form.lightDif, form.lightSpec, form.matAmb, form.matDif, form.matSpec}) {
    w.Float(static_cast<float>(value));
  }
  // Version 1 groups flags, base and wall modes; later versions put the surface, texture and
  // old-image fields between the base and wall modes.
  if (v == 1) {
    w.Long(form.flags).Long(form.baseMode).Long(form.wallMode);
  } else {
    w.Long(form.surfaceMode).Long(form.textureImageId);
    if (v >= 3) w.Long(form.texMapMode).Long(form.texMapRes);
    // The texture-map corners exist only in version 6.
    if (v == 6) {
      for (double value : {form.texMapX0, form.texMapY0, form.texMapX1, form.texMapY1}) {
        w.Float(static_cast<float>(value));
      }
    }
    w.Long(form.baseMode);
    // The old image id is in versions 2 to 5, and its mode and resolution from version 3.
    if (v <= 5) {
      w.Long(form.oldImageId);
      if (v >= 3) w.Long(form.oldMode).Long(form.oldRes);
    }
    w.Long(form.wallMode);
  }
  WritePen(w, form.wallPen);
  w.DWord(form.wallColor).DWord(form.thdFlags).Long(form.passedOverB);
  WriteColorScaleValues(w, form.scale, false);
  WriteAxis(w, form.colorAxis);
  WriteAxis(w, form.zAxis);
  return index;
}

uint32_t WriteWaterfallObject(ArchiveWriter& w, const WaterfallForm& form) {
  const uint32_t index = WriteGraphStart(w, form.graph, "CKTWaterfall");
  w.Long(form.version).Long(form.hRatio).Long(form.angle).DWord(form.thdFlags);
  // Only version 3 writes the scale as doubles.
  WriteColorScaleValues(w, form.scale, form.version == 3);
  WriteAxis(w, form.colorAxis);
  WriteAxis(w, form.waterfallAxis);
  return index;
}

uint32_t WriteSonogramObject(ArchiveWriter& w, const SonogramForm& form) {
  const uint32_t index = WriteGraphStart(w, form.graph, "CKTSonogram");
  w.Long(form.version).Long(form.colorRes);
  // Only version 4 stores doubles; the colour axis is absent in version 1.
  WriteColorScaleValues(w, form.scale, form.version == 4);
  if (form.version >= 2) WriteAxis(w, form.colorAxis);
  return index;
}

uint32_t WritePolarObject(ArchiveWriter& w, const PolarForm& form) {
  const uint32_t index = WriteGraphStart(w, form.graph, "CKTPolar");
  w.Long(form.version);
  // zeroDirection is a float in version 1 (the sample writes 90.0) and a double from version 2.
  WriteReal(w, form.zeroDirection, form.version >= 2);
  return index;
}

uint32_t WriteSoundIntensityObject(ArchiveWriter& w, const SoundIntensityForm& form) {
  const uint32_t index = WriteGraphStart(w, form.graph, "CKTSoundIntensityGraph");
  w.Long(form.version).Long(form.type).DWord(form.flags);
  // Nine ranges, then three arrays of seven: 30 floats in every version.
  for (double value : form.ranges) w.Float(static_cast<float>(value));
  for (const auto* values : {&form.subMin, &form.subMax, &form.subInterval}) {
    for (double value : *values) w.Float(static_cast<float>(value));
  }
  // Version 0 ends without the element area.
  if (form.version >= 1) w.Float(static_cast<float>(form.elementArea));
  return index;
}

namespace {

// The graph part of a sample graph: its name and id, one data source of the kind's class and of
// that data-source version, and, for the kinds whose oldest forms need one, a further axis.
GraphForm SampleGraph(const std::u16string& name, int32_t id, std::function<void(ArchiveWriter&)> dataSource,
                      bool withAxis = false) {
  GraphForm graph;
  graph.name = name;
  graph.id = id;
  graph.left = 100;
  graph.right = 600;
  // The data-source writer runs only when the graph part is written, after a count of 1.
  graph.dataSources = [dataSource](ArchiveWriter& w) {
    w.Count(1);
    dataSource(w);
  };
  if (withAxis) {
    // Only the oldest contour map and sonogram samples ask for this axis.
    graph.axes = [](ArchiveWriter& w) {
      AxisForm axis;
      axis.id = 2;
      axis.unitId = 3;  // an old unit index of the oldest forms
      w.Count(1);
      WriteAxisObject(w, axis);
    };
  }
  return graph;
}

std::function<void(ArchiveWriter&)> Source(std::string_view className, int32_t version) {
  // Builds a data-source part with id 1 and the given version, written only when the lambda is
  // called.
  return [className, version](ArchiveWriter& w) {
    DataSourceForm source;
    source.version = version;
    source.id = 1;
    WriteDataSourceObject(w, source, className);
  };
}

std::function<void(ArchiveWriter&)> GridSource(void (*write)(ArchiveWriter&, const DataSourceForm&, const GridForm&),
                                               int32_t sourceVersion, int32_t gridVersion) {
  // Wraps one of the three grid data-source writers. Bottom 0.25 is written with any grid part,
  // and threshold 0.5 only by ThreeDGrid at grid version 2.
  return [write, sourceVersion, gridVersion](ArchiveWriter& w) {
    DataSourceForm source;
    source.version = sourceVersion;
    source.id = 1;
    GridForm grid;
    grid.version = gridVersion;
    grid.bottom = 0.25;
    grid.threshold = 0.5;
    write(w, source, grid);
  };
}

}  // namespace

void WriteSampleGlobalGraphs(ArchiveWriter& w) {
  CampbellForm campbell;
  campbell.graph = SampleGraph(u"Campbell 1", 1, Source("CKTCampbellDataSource", 1));
  campbell.version = 1;
  // Twelve enabled lines of order 4; version 1 stores the count, so all twelve are written.
  campbell.lines.assign(12, {1, 4.0, {}});
  WriteCampbellObject(w, campbell);

  ContourMapForm map;
  // Source version 7 is below 8, so the data source writes no grid; map version 1 keeps the grid
  // settings in the graph, including gridMode 2.
  map.graph = SampleGraph(u"Contour map 1", 2, GridSource(WriteCMapDataSourceObject, 7, 0), true);
  map.version = 1;
  map.symSize = 100;
  map.gridMode = 2;
  WriteContourMapObject(w, map);

  SonogramForm sonogram;
  // Sonogram version 1 writes float reals and no colour axis.
  sonogram.graph = SampleGraph(u"Sonogram 1", 3, Source("CKTSonoDataSource", 1), true);
  sonogram.version = 1;
  WriteSonogramObject(w, sonogram);
}

std::vector<uint32_t> WriteSamplePageGraphs(ArchiveWriter& w) {
  PolarForm polar;
  polar.graph = SampleGraph(u"Polar 1", 4, Source("CKTPolarDataSource", 1));
  polar.version = 1;
  polar.zeroDirection = 90.0;
  WritePolarObject(w, polar);

  SoundIntensityForm intensity;
  intensity.graph = SampleGraph(u"Sound intensity 0", 5, Source("CKTIntensityDataSource", 1));
  // Version 0 omits the element area.
  intensity.version = 0;
  intensity.flags = 2;
  WriteSoundIntensityObject(w, intensity);

  OpenGLGraphForm openGL;
  // OpenGL source with grid version 1 writes float grid values and no threshold.
  openGL.graph = SampleGraph(u"OpenGL 1", 6, GridSource(WriteOpenGLDataSourceObject, 1, 1));
  openGL.version = 1;
  openGL.flags = 5;
  openGL.baseMode = 2;
  openGL.wallMode = 7;
  openGL.zAxis.unitId = 3;
  WriteOpenGLGraphObject(w, openGL);

  std::vector<uint32_t> waterfalls;
  WaterfallForm oldestWaterfall;
  // Source version 7 means this waterfall source stores no grid.
  oldestWaterfall.graph = SampleGraph(u"Waterfall 1", 7, GridSource(WriteWfallDataSourceObject, 7, 0));
  oldestWaterfall.version = 1;
  oldestWaterfall.waterfallAxis.unitId = 7;
  waterfalls.push_back(WriteWaterfallObject(w, oldestWaterfall));

  // The 7 matches the seven newest graphs written after it; together they form one object in the
  // page list.
  WriteGroupStart(w, DrawObjForm{}, 7);
  CampbellForm campbell;
  // The newest forms keep the struct default versions (Campbell 4, contour 9, sonogram 4, polar 2,
  // intensity 1, OpenGL 6, waterfall 3) with data sources of version 13.
  campbell.graph = SampleGraph(u"Campbell 4", 8, Source("CKTCampbellDataSource", 13));
  campbell.thresholdEuLog = 5.0;
  campbell.scaleEuLin = 6.0;
  WriteCampbellObject(w, campbell);

  ContourMapForm map;
  // Source version 13 with grid version 2 stores the grid in doubles.
  map.graph = SampleGraph(u"Contour map 9", 9, GridSource(WriteCMapDataSourceObject, 13, 2));
  map.backgroundMode = 2;
  map.imageId = 6;
  map.scale.items = {{0.0, 0xFF0000}, {0.5, 0x00FF00}, {1.0, 0x0000FF}};
  // One count of 3 matches the three clip points that follow.
  map.clipCounts = {3};
  map.clipPoints = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 1.0f}};
  WriteContourMapObject(w, map);

  SonogramForm sonogram;
  sonogram.graph = SampleGraph(u"Sonogram 4", 10, Source("CKTSonoDataSource", 13));
  sonogram.scale.items = {{0.0, 1}, {0.25, 2}, {0.5, 3}, {0.75, 4}, {1.0, 5}};
  WriteSonogramObject(w, sonogram);

  PolarForm polarNewest;
  polarNewest.graph = SampleGraph(u"Polar 2", 11, Source("CKTPolarDataSource", 13));
  polarNewest.zeroDirection = 0.1;
  WritePolarObject(w, polarNewest);

  SoundIntensityForm intensityNewest;
  intensityNewest.graph = SampleGraph(u"Sound intensity 1", 12, Source("CKTIntensityDataSource", 13));
  intensityNewest.elementArea = 0.5;
  WriteSoundIntensityObject(w, intensityNewest);

  OpenGLGraphForm openGLNewest;
  openGLNewest.graph = SampleGraph(u"OpenGL 6", 13, GridSource(WriteOpenGLDataSourceObject, 13, 2));
  openGLNewest.textureImageId = 6;
  WriteOpenGLGraphObject(w, openGLNewest);

  WaterfallForm waterfall;
  waterfall.graph = SampleGraph(u"Waterfall 3", 14, GridSource(WriteWfallDataSourceObject, 13, 2));
  waterfall.scale.items = {{0.0, 1}, {0.25, 2}, {0.5, 3}, {1.0, 4}};
  // Indices are returned in writing order, oldest waterfall first.
  waterfalls.push_back(WriteWaterfallObject(w, waterfall));
  return waterfalls;
}

void WriteSampleListBGraphs(ArchiveWriter& w, const std::vector<uint32_t>& waterfalls) {
  // Writes references to already written objects rather than new ones, so each index must come
  // from WriteSamplePageGraphs on this same writer.
  for (uint32_t waterfall : waterfalls) w.ObjectRef(waterfall);
}

}  // namespace qxtools
