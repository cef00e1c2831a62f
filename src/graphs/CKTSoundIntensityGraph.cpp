/*
 * Gives the sound-intensity graph its defaults, reads its own old-form part and writes its XML
 * keys; the intensity data source starts with colours of its own. SetDefaults, which the
 * constructor calls, sets every display range and a main axis from 40 to 10000. Reading the old
 * form then replaces every range, and sets the element area only from version 1.
 */
#include "graphs/CKTSoundIntensityGraph.h"

#include <string>

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "drawing/DrawObjTypes.h"
#include "graphs/GraphValues.h"

QX_IMPLEMENT_SERIAL(CKTSoundIntensityGraph, CKTGraph, 0)
QX_IMPLEMENT_SERIAL(CKTIntensityDataSource, CKTDataSource, VERSIONABLE_SCHEMA | 0)

namespace {

// Bits of the stored flags word. Each bit becomes a 0-or-1 member, and any other bits are dropped.
constexpr uint32_t kBipolar = 0x1;
constexpr uint32_t kVersusTime = 0x2;

}  // namespace

CKTSoundIntensityGraph::CKTSoundIntensityGraph() { SetDefaults(); }

void CKTSoundIntensityGraph::SetDefaults() {
  m_dwType = 10;
  m_bBipolar = 1;
  m_bVsTime = 0;
  m_dElementArea = 1.0;
  m_dMMinTime = 0.0;
  m_dMMaxTime = 60.0;
  m_dMIntvTime = 10.0;
  m_dMMinLog = 40.0;
  m_dMMaxLog = 10000.0;
  m_dMIntvLog = 1000.0;
  m_dMMinLin = 0.0;
  m_dMMaxLin = 10000.0;
  m_dMIntvLin = 2000.0;
  // There is one entry per sub-range, 0 to 6. The last one runs from 20 to 100 in steps of 20.
  m_dSubMin = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 20.0};
  m_dSubMax = {10.0, 10.0, 30.0, 10.0, 10.0, 10.0, 100.0};
  m_dSubIntv = {1.0, 1.0, 5.0, 1.0, 1.0, 1.0, 20.0};
  m_mainAxis.m_nUnitId = -1;
  m_mainAxis.m_nAxisType = 2;
  // The main axis's range and its first and last majors match m_dMMinLog and m_dMMaxLog above.
  m_mainAxis.m_dAxisMinimum = 40.0;
  m_mainAxis.m_dAxisMaximum = 10000.0;
  m_mainAxis.m_dAxisInterval = 1000.0;
  m_mainAxis.m_dFirstMajor = 40.0;
  m_mainAxis.m_dLastMajor = 10000.0;
  // The flag is OR-ed in, so any time-flag bits the axis already holds are kept.
  m_mainAxis.m_dwTimeFlag |= CKTAxis::kNewTimeFlag;
}

int32_t CKTSoundIntensityGraph::GetObjectType() const { return DrawObjType::kSoundIntensityGraph; }

void CKTSoundIntensityGraph::SerializeKindPart(CArchive& ar) {
  const int32_t version = ReadVersion(ar, 0, 1, "CKTSoundIntensityGraph");
  m_dwType = ar.ReadDWord();
  const uint32_t flags = ar.ReadDWord();
  m_bBipolar = flags & kBipolar ? 1 : 0;
  m_bVsTime = flags & kVersusTime ? 1 : 0;
  // Nine values in stored order: minimum, maximum and interval for time, then for logarithmic,
  // then for linear.
  for (double* range : {&m_dMMinTime, &m_dMMaxTime, &m_dMIntvTime, &m_dMMinLog, &m_dMMaxLog, &m_dMIntvLog, &m_dMMinLin,
                        &m_dMMaxLin, &m_dMIntvLin}) {
    *range = ReadWidenedFloat(ar);
  }
  // Each array is read whole, all seven values, before the next one starts.
  for (double& value : m_dSubMin) value = ReadWidenedFloat(ar);
  for (double& value : m_dSubMax) value = ReadWidenedFloat(ar);
  for (double& value : m_dSubIntv) value = ReadWidenedFloat(ar);
  // Version 0 has no element area and gets 1.0, the same value as the default.
  m_dElementArea = version >= 1 ? ReadWidenedFloat(ar) : 1.0;
}

void CKTSoundIntensityGraph::SerializeXML(CKTAXMLArchive& ar) {
  CKTGraph::SerializeXML(ar);
  ar.SerializeDWORD("type", m_dwType);
  ar.SerializeInt("bipolar", m_bBipolar);
  ar.SerializeInt("vstime", m_bVsTime);
  ar.SerializeDouble("elementarea", m_dElementArea);
  ar.SerializeDouble("mmintime", m_dMMinTime);
  ar.SerializeDouble("mmaxtime", m_dMMaxTime);
  ar.SerializeDouble("mintvtime", m_dMIntvTime);
  ar.SerializeDouble("mminlog", m_dMMinLog);
  ar.SerializeDouble("mmaxlog", m_dMMaxLog);
  ar.SerializeDouble("mintvlog", m_dMIntvLog);
  ar.SerializeDouble("mminlin", m_dMMinLin);
  ar.SerializeDouble("mmaxlin", m_dMMaxLin);
  ar.SerializeDouble("mintvlin", m_dMIntvLin);
  // Keys are numbered from 0, so they run from "submin0" to "submin6".
  for (size_t i = 0; i < kSubRanges; ++i) ar.SerializeDouble("submin" + std::to_string(i), m_dSubMin[i]);
  for (size_t i = 0; i < kSubRanges; ++i) ar.SerializeDouble("submax" + std::to_string(i), m_dSubMax[i]);
  for (size_t i = 0; i < kSubRanges; ++i) ar.SerializeDouble("subintv" + std::to_string(i), m_dSubIntv[i]);
}

CKTIntensityDataSource::CKTIntensityDataSource() {
  m_barFill.m_crForeColor = RGB(0x00, 0x40, 0x00);
  m_barFill.m_crBackColor = RGB(0x80, 0x80, 0x00);
  m_extraPen.m_crColor = RGB(0xC0, 0xC0, 0xC0);
}
