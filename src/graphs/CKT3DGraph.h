#pragma once
// The bases of the 3-D graphs (OpenGL graph and waterfall) and of their data sources, and the
// interpolation grid that the 3-D data sources share with the contour map's.
//
// CKT3DGraph adds a colour scale, a colour axis and option bits to the graph; each 3-D kind reads
// and writes them in its own field order. CKT3DDataSource adds the grid and a threshold to the
// data source; its XML form (the data source's keys, then the grid's, then "threshold") serves
// both 3-D kinds. Neither base has class information of its own: the kinds' records name the
// graph and the data source as their bases.

#include <cstdint>

#include "graphs/CKTAxis.h"
#include "graphs/CKTColorScale.h"
#include "graphs/CKTDataSource.h"
#include "graphs/CKTGraph.h"

class CArchive;
class CKTAXMLArchive;

// How a colour-mapped curve is interpolated over a grid, and the area it covers.
struct CKTColorMapGrid {
  // Old form: int32 xgrid, ygrid, gridmode; invdistpower, left, right, top, bottom as widened
  // floats or as doubles; DWORD cmapflags.
  void Read(CArchive& ar, bool doubles);
  // Data sources older than the grid cover the area from right to left.
  void SetUnread();
  // "xgrid", "ygrid", "gridmode" int; "invdistpower", "left", "right", "top", "bottom" double;
  // "cmapflags" DWORD; into the current element.
  void SerializeXML(CKTAXMLArchive& ar);

  uint32_t m_dwCMapFlags = 3;
  double m_dLeft = 0.0;
  double m_dRight = 1.0;
  double m_dTop = 1.0;
  double m_dBottom = 0.0;
  int32_t m_nGridMode = 0;
  int32_t m_nXGrid = 50;
  int32_t m_nYGrid = 50;
  double m_dInvDistPower = static_cast<double>(0.2f);
};

class CKT3DGraph : public CKTGraph {
 public:
  CKTColorScale* GetColorScale() override { return &m_colorScale; }
  virtual bool Is3DGraph() const { return true; }

  CKTColorScale m_colorScale;
  CKTColAxis m_colorAxis;
  int32_t m_nThdFlags = 1;

 protected:
  CKT3DGraph();
};

class CKT3DDataSource : public CKTDataSource {
 public:
  void SerializeXML(CKTAXMLArchive& ar) override;

  CKTColorMapGrid m_grid;
  double m_dThreshold = 0.0;

 protected:
  CKT3DDataSource() = default;

  // The part after the data source's in the layout of an own version: 0 stores nothing; 1 the
  // grid in widened floats; 2 the same, then a widened float threshold. Without a stored
  // threshold it is the grid's bottom.
  void ReadGridPart(CArchive& ar, int32_t ownVersion);
};
