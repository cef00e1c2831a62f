/*
 * Reads the waterfall's own old-form part and writes its XML keys, makes its waterfall data
 * source, and reads that data source's grid. The part's version decides whether the colour scale
 * holds widened floats or doubles, and whether the waterfall axis's unit needs remapping.
 */
#include "graphs/CKTWaterfall.h"

#include "archive/CKTAXMLArchive.h"
#include "classlib/CArchive.h"
#include "classlib/CObjectStore.h"
#include "drawing/DrawObjTypes.h"
#include "graphs/GraphValues.h"

QX_IMPLEMENT_SERIAL(CKTWaterfall, CKTGraph, 0)
QX_IMPLEMENT_SERIAL(CKTWfallDataSource, CKTDataSource, VERSIONABLE_SCHEMA | 0)

CKTWaterfall::CKTWaterfall() : m_waterfallAxis(this) {}

int32_t CKTWaterfall::GetObjectType() const { return DrawObjType::kWaterfall; }

CKTDataSource* CKTWaterfall::CreateDataSource(CObjectStore& store) { return store.Make<CKTWfallDataSource>(); }

void CKTWaterfall::SerializeKindPart(CArchive& ar) {
  const int32_t version = ReadVersion(ar, 1, 3, "CKTWaterfall");
  m_nHRatio = ar.ReadLong();
  m_nAngle = ar.ReadLong();
  m_nThdFlags = ar.ReadLong();
  // Only version 3 holds doubles; versions 1 and 2 hold floats that are widened on reading.
  m_colorScale.ReadValues(ar, version == 3 ? CKTColorScale::Numbers::Doubles : CKTColorScale::Numbers::WidenedFloats);
  m_colorAxis.Serialize(ar);
  m_waterfallAxis.Serialize(ar);
  // The unit can only be remapped after the whole axis has been read.
  if (version == 1) m_waterfallAxis.m_nUnitId = MapOldUnitId(m_waterfallAxis.m_nUnitId);
}

void CKTWaterfall::SerializeXML(CKTAXMLArchive& ar) {
  CKTGraph::SerializeXML(ar);
  ar.SerializeInt("hratio", m_nHRatio);
  ar.SerializeInt("angle", m_nAngle);
  ar.SerializeDWORD("thdflags", m_nThdFlags);
  m_colorScale.SerializeXMLNode(ar, "colorscale");
  m_colorAxis.SerializeXMLNode(ar, "colaxis");
  m_waterfallAxis.SerializeXMLNode(ar, "thdaxis");
}

// Data sources before version 8 store no own version, so the grid part is handed 0 and no version
// is read for it.
void CKTWfallDataSource::Serialize(CArchive& ar) {
  CKTDataSource::Serialize(ar);
  // The grid came with data-source version 8.
  ReadGridPart(ar, m_nVersion >= 8 ? ReadVersion(ar, 0, 2, "CKTWfallDataSource") : 0);
}
