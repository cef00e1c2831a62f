/*
 * Reads the Campbell diagram's kind part from the old form and reads or writes its keys in XML.
 * The constructor applies SetDefaults, so any option that an older version does not store keeps
 * its default. SerializeKindPart branches once on the version. Version 4 reads doubles and exactly
 * ten order lines, while versions 1 to 3 read widened floats and a stored count of lines.
 * CreateDataSource makes a CKTCampbellDataSource in the given store.
 */
#include "graphs/CKTCampbell.h"

#include <string>

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "classlib/CObjectStore.h"
#include "drawing/DrawObjTypes.h"
#include "graphs/GraphValues.h"

QX_IMPLEMENT_SERIAL(CKTCampbell, CKTGraph, 0)
QX_IMPLEMENT_SERIAL(CKTCampbellDataSource, CKTDataSource, VERSIONABLE_SCHEMA | 0)

namespace {

// Orders 2 to 6 are shown at first.
constexpr size_t kEnabledOrderLines = 5;
// The least an order line of the older versions takes: enable, order and the pen's version.
constexpr uint64_t kMinOrderLineBytes = 12;

// int32 enable, the order as a double or a widened float, the pen.
void ReadOrderLine(CArchive& ar, int32_t& enable, double& order, CKTPen& pen, bool doubles) {
  enable = ar.ReadLong();
  order = doubles ? ar.ReadDouble() : ReadWidenedFloat(ar);
  pen.Serialize(ar);
}

}  // namespace

CKTCampbell::CKTCampbell() { SetDefaults(); }

// Order line i gets order i + 2, so the ten lines cover orders 2 to 11, and only the first five
// (orders 2 to 6) start enabled. Every pen is one unit wide with the default COLORREF.
void CKTCampbell::SetDefaults() {
  m_dThresholdDb = 60.0;
  m_dScaleDb = 1.0;
  m_dThresholdEuLin = 0.0;
  m_dScaleEuLin = 1.0;
  m_dThresholdEuLog = 0.0;
  m_dScaleEuLog = 1.0;
  m_nLinLog = 0;
  m_nDisplayUnit = 0;
  m_nDisplayMode = 0;
  m_dAutoLineStep = 2.0;
  m_bDrawOrderLine = 1;
  m_bDrawLabel = 1;
  for (size_t line = 0; line < kOrderLines; ++line) {
    m_dOrder[line] = static_cast<double>(line + 2);
    m_bEnable[line] = line < kEnabledOrderLines ? 1 : 0;
    m_orderPen[line].m_nWidth = 1;
    m_orderPen[line].m_crColor = COLORREF{};
  }
  m_autoPen.m_nWidth = 1;
  m_autoPen.m_crColor = COLORREF{};
  // The main axis becomes the speed axis from 1000 to 6000 with a major every 1000, which gives
  // six major ticks.
  m_mainAxis.m_dAxisMinimum = 1000.0;
  m_mainAxis.m_dAxisMaximum = 6000.0;
  m_mainAxis.m_dAxisInterval = 1000.0;
  m_mainAxis.m_dFirstMajor = 1000.0;
  m_mainAxis.m_dLastMajor = 6000.0;
  m_mainAxis.m_nUnitId = -1;
}

int32_t CKTCampbell::GetObjectType() const { return DrawObjType::kCampbell; }

CKTDataSource* CKTCampbell::CreateDataSource(CObjectStore& store) { return store.Make<CKTCampbellDataSource>(); }

void CKTCampbell::SerializeKindPart(CArchive& ar) {
  const int32_t version = ReadVersion(ar, 1, 4, "CKTCampbell");
  if (version == 4) {
    m_dThresholdDb = ar.ReadDouble();
    m_dScaleDb = ar.ReadDouble();
    m_dThresholdEuLin = ar.ReadDouble();
    m_dScaleEuLin = ar.ReadDouble();
    m_dThresholdEuLog = ar.ReadDouble();
    m_dScaleEuLog = ar.ReadDouble();
    m_nDisplayUnit = ar.ReadLong();
    m_nLinLog = ar.ReadLong();
    m_bDrawLabel = ar.ReadLong();
    m_nDisplayMode = ar.ReadLong();
    m_dAutoLineStep = ar.ReadDouble();
    m_autoPen.Serialize(ar);
    m_bDrawOrderLine = ar.ReadLong();
    // One int32 sits between the order-line switch and the lines; it is read and dropped to keep
    // the archive in step.
    ar.ReadLong();
    for (size_t line = 0; line < kOrderLines; ++line) {
      ReadOrderLine(ar, m_bEnable[line], m_dOrder[line], m_orderPen[line], true);
    }
    return;
  }
  // For versions 1 to 3 each number is a float widened through ReadWidenedFloat. Version 1 stops
  // after the dB pair and goes straight to the order-line switch.
  m_dThresholdDb = ReadWidenedFloat(ar);
  m_dScaleDb = ReadWidenedFloat(ar);
  if (version >= 2) {
    m_dThresholdEuLin = ReadWidenedFloat(ar);
    m_dScaleEuLin = ReadWidenedFloat(ar);
    m_dThresholdEuLog = ReadWidenedFloat(ar);
    m_dScaleEuLog = ReadWidenedFloat(ar);
    m_nDisplayUnit = ar.ReadLong();
    m_nLinLog = ar.ReadLong();
    m_bDrawLabel = ar.ReadLong();
  }
  if (version >= 3) {
    m_nDisplayMode = ar.ReadLong();
    m_dAutoLineStep = ReadWidenedFloat(ar);
    m_autoPen.Serialize(ar);
  }
  m_bDrawOrderLine = ar.ReadLong();
  const int32_t count = ar.ReadLong();
  // A count of zero or less leaves every order line as it was, defaults included.
  if (count < 1) return;
  // The count and the least size of a line are passed to EnsureAvailable before any line is read.
  ar.EnsureAvailable(static_cast<uint64_t>(count), kMinOrderLineBytes);
  for (size_t line = 0; line < static_cast<size_t>(count); ++line) {
    if (line < kOrderLines) {
      ReadOrderLine(ar, m_bEnable[line], m_dOrder[line], m_orderPen[line], false);
      continue;
    }
    // The model holds ten lines; later ones are read only to stay in step.
    int32_t enable = 0;
    double order = 0.0;
    CKTPen pen;
    ReadOrderLine(ar, enable, order, pen, false);
  }
}

void CKTCampbell::SerializeXML(CKTAXMLArchive& ar) {
  CKTGraph::SerializeXML(ar);
  ar.SerializeDouble("thresholddb", m_dThresholdDb);
  ar.SerializeDouble("scaledb", m_dScaleDb);
  ar.SerializeDouble("thresholdeulin", m_dThresholdEuLin);
  ar.SerializeDouble("scaleeulin", m_dScaleEuLin);
  ar.SerializeDouble("thresholdeulog", m_dThresholdEuLog);
  ar.SerializeDouble("scaleeulog", m_dScaleEuLog);
  ar.SerializeInt("displayunit", m_nDisplayUnit);
  ar.SerializeInt("linlog", m_nLinLog);
  ar.SerializeInt("drawlabel", m_bDrawLabel);
  ar.SerializeInt("displaymode", m_nDisplayMode);
  ar.SerializeDouble("autolinestep", m_dAutoLineStep);
  m_autoPen.SerializeXML(ar, "autopen", "autocolor");
  ar.SerializeInt("draworderline", m_bDrawOrderLine);
  for (size_t line = 0; line < kOrderLines; ++line) {
    const std::string number = std::to_string(line);
    ar.SerializeInt("enable" + number, m_bEnable[line]);
    ar.SerializeDouble("order" + number, m_dOrder[line]);
    m_orderPen[line].SerializeXML(ar, "orderpen" + number, "orderpencolor" + number);
  }
}
