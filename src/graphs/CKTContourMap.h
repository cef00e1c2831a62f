#pragma once
// The contour map (type 19): a colour-mapped surface over the graph, optionally over a background
// picture and clipped by an outline, with level lines, labels and values; and its data source,
// which adds the interpolation grid and the area it covers.
//
// Old form after the graph part: int32 version 1 to 9. Versions 1 to 8 store widened floats,
// version 9 doubles, in one order: colour scale, colour resolution, colour axis, pen, background
// mode, picture id, map flags, (versions 1 to 3: the grid settings, given to the data sources),
// symbols, curve tolerance, label distances (versions 1 to 3 derive them from the width), fonts
// and value position (from version 2 and 3), texture corners (from 6), intensity (from 7), clip
// outline (from 8). Versions 1 to 4 map the unit of the first axis. Label distances and symbol
// size are doubled after every load.
// Data source: after the data source's form, from data-source version 8 an int32 own version
// 0 to 2: 0 stores nothing, 1 the grid in widened floats, 2 in doubles.
// XML forms: see SerializeXML.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/KTRecords.h"
#include "graphs/CKT3DGraph.h"
#include "graphs/CKTAxis.h"
#include "graphs/CKTColorScale.h"
#include "graphs/CKTDataSource.h"
#include "graphs/CKTGraph.h"
#include "styles/CKTFont.h"
#include "styles/CKTPen.h"

class CKTContourMap : public CKTGraph {
  QX_DECLARE_SERIAL(CKTContourMap)

 public:
  CKTContourMap();

  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;
  // The background picture's id.
  void RemapImageIds(const DrawObjIdMap& ids) override;
  CKTDataSource* CreateDataSource(CObjectStore& store) override;
  int32_t GetSpecialKind() const override { return 4; }
  CKTColorScale* GetColorScale() override { return &m_colorScale; }

  CKTColorScale m_colorScale;
  int32_t m_nColorResolution = 0;
  CKTPen m_pen;
  CKTColAxis m_colorAxis;
  int32_t m_nBackgroundMode = 0;
  // An embedded picture of the document, shown with background modes 2 and 3.
  uint32_t m_dwImageId = 0;
  uint32_t m_dwMapFlags = 5;
  double m_dTexMapX0 = 0.0;
  double m_dTexMapY0 = 0.0;
  double m_dTexMapX1 = 1.0;
  double m_dTexMapY1 = 1.0;
  int32_t m_nIntensityMode = 0;
  COLORREF m_crIntensityColor{};
  double m_dCurveTolerance = static_cast<double>(1.015f);
  int32_t m_nLabel2LabelDist;
  int32_t m_nLabel2EdgeDist;
  CKTFont m_labelFont;
  int32_t m_nSymSize = 100;
  int32_t m_nSymIndex = 8;
  std::u16string m_strSymSet;
  CKTFont m_valueFont;
  int32_t m_nValuePosition = 0;
  int32_t m_nClipMode = 0;
  std::vector<KT_FPOINT> m_clipPoints;
  std::vector<int32_t> m_clipCounts;

 protected:
  void SerializeKindPart(CArchive& ar) override;

 private:
  // A tenth of the object's width: the label distance of a new map and of the oldest forms.
  int32_t TenthOfWidth() const;
  // Versions 1 to 3 kept the grid in the graph: it goes to every contour-map data source.
  void ReadGridSettings(CArchive& ar);
  void SerializeClipPointsXML(CKTAXMLArchive& ar);
};

class CKTCMapDataSource : public CKTDataSource {
  QX_DECLARE_SERIAL(CKTCMapDataSource)

 public:
  CKTCMapDataSource() = default;

  void Serialize(CArchive& ar) override;
  // The data source's keys, then the grid's.
  void SerializeXML(CKTAXMLArchive& ar) override;

  CKTColorMapGrid m_grid;
};
