/*
 * Reads the sonogram's own old-form part and writes its XML keys. Version 4 is read as it stands.
 * Older versions are brought up to version 4 while they are read: the first axis's unit is
 * remapped for versions 1 and 2, the scale's place is taken from the colour axis, and the main and
 * first axes may be swapped. The stored version is then set to 4.
 */
#include "graphs/CKTSonogram.h"

#include "archive/CKTAXMLArchive.h"
#include "classlib/CArchive.h"
#include "drawing/DrawObjTypes.h"
#include "graphs/GraphValues.h"

QX_IMPLEMENT_SERIAL(CKTSonogram, CKTGraph, 0)
QX_IMPLEMENT_SERIAL(CKTSonoDataSource, CKTDataSource, VERSIONABLE_SCHEMA | 0)

namespace {

constexpr int32_t kSonogramVersion = 4;

// The swap needs the main axis to hold one of these unit ids and the first axis one of the ids on
// the next line.
bool IsMainUnitOfSwap(int32_t unitId) { return unitId == 18 || unitId == 22 || unitId == 23; }
bool IsFirstUnitOfSwap(int32_t unitId) { return unitId == 4 || unitId == 9 || unitId == 10 || unitId == 11; }

}  // namespace

CKTSonogram::CKTSonogram() : m_colorAxis(this) { m_bMainHoriz = 1; }

int32_t CKTSonogram::GetObjectType() const { return DrawObjType::kSonogram; }

void CKTSonogram::SerializeKindPart(CArchive& ar) {
  m_nSonogramVersion = ReadVersion(ar, 1, kSonogramVersion, "CKTSonogram");
  // The current version needs none of the conversions below.
  if (m_nSonogramVersion == kSonogramVersion) {
    m_nColorRes = ar.ReadLong();
    m_colorScale.ReadValues(ar, CKTColorScale::Numbers::Doubles);
    m_colorAxis.Serialize(ar);
    return;
  }
  if (m_nSonogramVersion <= 2) {
    CKTAxis& first = FirstAxis();
    first.m_nUnitId = MapOldUnitId(first.m_nUnitId);
  }
  m_nColorRes = ar.ReadLong();
  m_colorScale.ReadValues(ar, CKTColorScale::Numbers::WidenedFloats);
  // For version 1 no colour axis is read, so the steps below work on the axis the constructor set
  // up.
  if (m_nSonogramVersion >= 2) m_colorAxis.Serialize(ar);
  TakeScalePlaceFromColorAxis();
  SwapMainAndFirstAxisOfTimeOverFrequency();
  m_nSonogramVersion = kSonogramVersion;
}

void CKTSonogram::TakeScalePlaceFromColorAxis() {
  // Integer halving: an overall offset of 41 gives a scale length of 20.
  m_colorScale.m_nLength = m_colorAxis.m_nOverallOffset / 2;
  m_colorScale.m_nPosition = m_colorAxis.m_nOverallPos;
  m_colorScale.m_nThickness = m_colorAxis.m_nOverallBarWidth;
  m_colorScale.m_nOffset = 0;
}

void CKTSonogram::SwapMainAndFirstAxisOfTimeOverFrequency() {
  if (!IsMainUnitOfSwap(m_mainAxis.m_nUnitId)) return;
  CKTAxis& first = FirstAxis();
  if (!IsFirstUnitOfSwap(first.m_nUnitId)) return;
  // The main axis is copied first so that the two axes can trade places in full.
  const CKTAxis main = m_mainAxis;
  m_mainAxis = first;
  first = main;
}

void CKTSonogram::SerializeXML(CKTAXMLArchive& ar) {
  CKTGraph::SerializeXML(ar);
  ar.SerializeInt("colorres", m_nColorRes);
  m_colorScale.SerializeXMLNode(ar, "colorscale");
  m_colorAxis.SerializeXMLNode(ar, "thdaxis");
}
