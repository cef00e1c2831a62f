#include "lib/GraphKindForms.h"

namespace qxtools {

namespace {

void Real(ArchiveWriter& w, double value, bool asDouble) {
  if (asDouble) {
    w.Double(value);
  } else {
    w.Float(static_cast<float>(value));
  }
}

void Vector(ArchiveWriter& w, const Vector3DForm& vector) {
  for (double value : vector) w.Float(static_cast<float>(value));
}

// The grid in floats, as the data sources' own version 1 stores it.
void GridFloats(ArchiveWriter& w, const GridForm& grid) {
  w.Long(grid.xGrid).Long(grid.yGrid).Long(grid.gridMode);
  for (double value : {grid.invDistPower, grid.left, grid.right, grid.top, grid.bottom}) {
    w.Float(static_cast<float>(value));
  }
  w.DWord(grid.cmapFlags);
}

// The own version and the part of the 3-D data sources.
void ThreeDGrid(ArchiveWriter& w, const GridForm& grid) {
  w.Long(grid.version);
  if (grid.version == 0) return;
  GridFloats(w, grid);
  if (grid.version >= 2) w.Float(static_cast<float>(grid.threshold));
}

}  // namespace

void WriteColorScaleValues(ArchiveWriter& w, const ColorScaleForm& form, bool doubles) {
  Real(w, form.start, doubles);
  Real(w, form.stop, doubles);
  w.Long(form.count.value_or(static_cast<int32_t>(form.items.size())));
  for (const auto& [level, color] : form.items) {
    Real(w, level, doubles);
    w.DWord(color);
  }
}

std::vector<OrderLineForm> DefaultOrderLines() {
  std::vector<OrderLineForm> lines(10);
  for (size_t i = 0; i < lines.size(); ++i) {
    lines[i].enable = i < 5 ? 1 : 0;
    lines[i].order = static_cast<double>(i + 2);
  }
  return lines;
}

void WriteCampbellObject(ArchiveWriter& w, const CampbellForm& form) {
  WriteGraphObject(w, form.graph, "CKTCampbell");
  const int32_t v = form.version;
  w.Long(v);
  if (v == 4) {
    for (double value : {form.thresholdDb, form.scaleDb, form.thresholdEuLin, form.scaleEuLin, form.thresholdEuLog,
                         form.scaleEuLog}) {
      w.Double(value);
    }
    w.Long(form.displayUnit).Long(form.linLog).Long(form.drawLabel).Long(form.displayMode);
    w.Double(form.autoLineStep);
    WritePen(w, form.autoPen);
    w.Long(form.drawOrderLine).Long(form.passedOver);
    for (size_t i = 0; i < 10; ++i) {
      const OrderLineForm line = i < form.lines.size() ? form.lines[i] : OrderLineForm{};
      w.Long(line.enable).Double(line.order);
      WritePen(w, line.pen);
    }
    return;
  }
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
  w.Long(form.drawOrderLine).Long(static_cast<int32_t>(form.lines.size()));
  for (const OrderLineForm& line : form.lines) {
    w.Long(line.enable).Float(static_cast<float>(line.order));
    WritePen(w, line.pen);
  }
}

void WriteContourMapObject(ArchiveWriter& w, const ContourMapForm& form) {
  WriteGraphObject(w, form.graph, "CKTContourMap");
  const int32_t v = form.version;
  const bool doubles = v == 9;
  w.Long(v);
  WriteColorScaleValues(w, form.scale, doubles);
  w.Long(form.colorResolution);
  WriteAxis(w, form.colorAxis);
  WritePen(w, form.pen);
  w.Long(form.backgroundMode).DWord(form.imageId).DWord(form.mapFlags);
  if (v <= 3) w.Long(form.xGrid).Long(form.yGrid).Long(form.gridMode).Float(form.invDistPower);
  w.Long(form.symSize).Long(form.symIndex).String(form.symSet);
  Real(w, form.curveTolerance, doubles);
  w.Long(form.label2LabelDist).Long(form.label2EdgeDist);
  if (v == 1) {
    w.Long(form.passedOverA).Long(form.passedOverB);
  } else {
    WriteFont(w, form.labelFont);
    if (v >= 3) {
      WriteFont(w, form.valueFont);
      w.Long(form.valuePosition);
    }
  }
  if (v >= 6) {
    for (double value : {form.texMapX0, form.texMapY0, form.texMapX1, form.texMapY1}) Real(w, value, doubles);
  }
  if (v >= 7) w.Long(form.intensityMode).DWord(form.intensityColor);
  if (v >= 8) {
    w.Long(form.clipMode).Long(static_cast<int32_t>(form.clipCounts.size()));
    for (int32_t count : form.clipCounts) w.Long(count);
    w.Long(static_cast<int32_t>(form.clipPoints.size()));
    for (const auto& [x, y] : form.clipPoints) w.Float(x).Float(y);
  }
}

void WriteCMapDataSourceObject(ArchiveWriter& w, const DataSourceForm& source, const GridForm& grid) {
  WriteDataSourceObject(w, source, "CKTCMapDataSource");
  if (source.version < 8) return;
  w.Long(grid.version);
  if (grid.version == 1) GridFloats(w, grid);
  if (grid.version == 2) {
    w.Long(grid.xGrid).Long(grid.yGrid).Long(grid.gridMode);
    for (double value : {grid.invDistPower, grid.left, grid.right, grid.top, grid.bottom}) w.Double(value);
    w.DWord(grid.cmapFlags);
  }
}

void WriteOpenGLDataSourceObject(ArchiveWriter& w, const DataSourceForm& source, const GridForm& grid) {
  WriteDataSourceObject(w, source, "CKTOpenGLDataSource");
  ThreeDGrid(w, grid);
}

void WriteWfallDataSourceObject(ArchiveWriter& w, const DataSourceForm& source, const GridForm& grid) {
  WriteDataSourceObject(w, source, "CKTWfallDataSource");
  if (source.version >= 8) ThreeDGrid(w, grid);
}

void WriteOpenGLGraphObject(ArchiveWriter& w, const OpenGLGraphForm& form) {
  WriteGraphObject(w, form.graph, "CKTOpenGLGraph");
  const int32_t v = form.version;
  w.Long(v).Long(form.projection).Float(static_cast<float>(form.angle)).Float(static_cast<float>(form.orthoScale));
  Vector(w, form.translation);
  Vector(w, form.rotation);
  w.Float(static_cast<float>(form.maxAxis));
  Vector(w, form.axisLength);
  if (v >= 4) Vector(w, form.axisOffset);
  w.Long(form.xPlane).Long(form.yPlane).Long(form.zPlane);
  if (v == 1) w.Long(form.passedOver);
  w.Long(form.lightning);
  Vector(w, form.lightPos);
  for (double value : {form.lightAmb, form.lightDif, form.lightSpec, form.matAmb, form.matDif, form.matSpec}) {
    w.Float(static_cast<float>(value));
  }
  if (v == 1) {
    w.Long(form.flags).Long(form.baseMode).Long(form.wallMode);
  } else {
    w.Long(form.surfaceMode).Long(form.textureImageId);
    if (v >= 3) w.Long(form.texMapMode).Long(form.texMapRes);
    if (v == 6) {
      for (double value : {form.texMapX0, form.texMapY0, form.texMapX1, form.texMapY1}) {
        w.Float(static_cast<float>(value));
      }
    }
    w.Long(form.baseMode);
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
}

void WriteWaterfallObject(ArchiveWriter& w, const WaterfallForm& form) {
  WriteGraphObject(w, form.graph, "CKTWaterfall");
  w.Long(form.version).Long(form.hRatio).Long(form.angle).DWord(form.thdFlags);
  WriteColorScaleValues(w, form.scale, form.version == 3);
  WriteAxis(w, form.colorAxis);
  WriteAxis(w, form.waterfallAxis);
}

void WriteSonogramObject(ArchiveWriter& w, const SonogramForm& form) {
  WriteGraphObject(w, form.graph, "CKTSonogram");
  w.Long(form.version).Long(form.colorRes);
  WriteColorScaleValues(w, form.scale, form.version == 4);
  if (form.version >= 2) WriteAxis(w, form.colorAxis);
}

void WritePolarObject(ArchiveWriter& w, const PolarForm& form) {
  WriteGraphObject(w, form.graph, "CKTPolar");
  w.Long(form.version);
  Real(w, form.zeroDirection, form.version >= 2);
}

void WriteSoundIntensityObject(ArchiveWriter& w, const SoundIntensityForm& form) {
  WriteGraphObject(w, form.graph, "CKTSoundIntensityGraph");
  w.Long(form.version).Long(form.type).DWord(form.flags);
  for (double value : form.ranges) w.Float(static_cast<float>(value));
  for (const auto* values : {&form.subMin, &form.subMax, &form.subInterval}) {
    for (double value : *values) w.Float(static_cast<float>(value));
  }
  if (form.version >= 1) w.Float(static_cast<float>(form.elementArea));
}

}  // namespace qxtools
