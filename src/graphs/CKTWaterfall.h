#pragma once
// The waterfall (type 23): curves drawn one behind the other along a waterfall axis, with a height
// ratio and an angle; and its data source, whose grid and threshold are the 3-D data source's.
// The page conversion writes waterfalls only from a page's second object list (their type id
// tells them apart); wherever they stand, they are read in full.
//
// Old form after the graph part: int32 version 1 to 3; int32 height ratio, angle and 3-D option
// bits; the colour scale (widened floats, version 3 doubles); the colour axis; the waterfall axis,
// whose unit version 1 stores as an old index.
// Data source: after the data source's form, from data-source version 8, an int32 own version 0
// to 2 and the grid in the OpenGL data source's layout.
// XML form after the graph's keys: "hratio", "angle" int, "thdflags" DWORD, the colour scale
// "colorscale", the colour axis "colaxis", the waterfall axis "thdaxis".

#include <cstdint>

#include "graphs/CKT3DGraph.h"
#include "graphs/CKTAxis.h"

class CKTWaterfall : public CKT3DGraph {
  QX_DECLARE_SERIAL(CKTWaterfall)

 public:
  CKTWaterfall();

  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;
  CKTDataSource* CreateDataSource(CObjectStore& store) override;

  int32_t m_nHRatio = 60;
  int32_t m_nAngle = 40;
  CKTWfallAxis m_waterfallAxis;

 protected:
  void SerializeKindPart(CArchive& ar) override;
};

class CKTWfallDataSource : public CKT3DDataSource {
  QX_DECLARE_SERIAL(CKTWfallDataSource)

 public:
  CKTWfallDataSource() = default;

  void Serialize(CArchive& ar) override;
};
