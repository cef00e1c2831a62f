/*
 * Reads and exchanges the colour-map grid, and reads the part of a 3-D data source that follows
 * the data source's own fields. ReadGridPart chooses by own version whether the grid and threshold
 * are stored. SerializeXML writes the base keys, then the grid's, then the threshold, all into one
 * element.
 */
#include "graphs/CKT3DGraph.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"

void CKTColorMapGrid::Read(CArchive& ar, bool doubles) {
  // The width is fixed per call, so all five values share it.
  const auto number = [&ar, doubles] { return doubles ? ar.ReadDouble() : ReadWidenedFloat(ar); };
  m_nXGrid = ar.ReadLong();
  m_nYGrid = ar.ReadLong();
  m_nGridMode = ar.ReadLong();
  m_dInvDistPower = number();
  m_dLeft = number();
  m_dRight = number();
  m_dTop = number();
  m_dBottom = number();
  m_dwCMapFlags = ar.ReadDWord();
}

// Left 1 and right 0 reverse the default span of 0 to 1. Bottom is left untouched.
void CKTColorMapGrid::SetUnread() {
  m_dLeft = 1.0;
  m_dRight = 0.0;
}

void CKTColorMapGrid::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeInt("xgrid", m_nXGrid);
  ar.SerializeInt("ygrid", m_nYGrid);
  ar.SerializeInt("gridmode", m_nGridMode);
  ar.SerializeDouble("invdistpower", m_dInvDistPower);
  ar.SerializeDouble("left", m_dLeft);
  ar.SerializeDouble("right", m_dRight);
  ar.SerializeDouble("top", m_dTop);
  ar.SerializeDouble("bottom", m_dBottom);
  ar.SerializeDWORD("cmapflags", m_dwCMapFlags);
}

CKT3DGraph::CKT3DGraph() : m_colorAxis(this) { m_bMainHoriz = 1; }

void CKT3DDataSource::SerializeXML(CKTAXMLArchive& ar) {
  CKTDataSource::SerializeXML(ar);
  m_grid.SerializeXML(ar);
  ar.SerializeDouble("threshold", m_dThreshold);
}

void CKT3DDataSource::ReadGridPart(CArchive& ar, int32_t ownVersion) {
  if (ownVersion == 0) {
    m_grid.SetUnread();
  } else {
    m_grid.Read(ar, false);
  }
  // Version 1 takes the bottom it just read. Version 0 takes the bottom as it stands, which is 0.0
  // on a new source.
  m_dThreshold = ownVersion == 2 ? ReadWidenedFloat(ar) : m_grid.m_dBottom;
}
