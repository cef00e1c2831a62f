#pragma once
// The Campbell diagram (type 18): levels over a speed axis (by default 1000 to 6000) with up to
// ten order lines, and its data source, which stores nothing beyond the common data source.
//
// Old form after the graph part: int32 version 1 to 4. Version 4: six doubles (thresholds and
// scales), four int32 options, the auto line step, the auto pen, the order-line switch, one int32
// passed over, then exactly ten order lines (int32 enable, double order, pen). Versions 1 to 3
// store widened floats, fewer options (version 1 only the dB threshold and scale, version 2 not
// the display mode, the step and the auto pen), then the order-line switch and a count of order
// lines; lines after the tenth are read and dropped.
// XML form after the graph's keys: see SerializeXML.

#include <array>
#include <cstdint>

#include "graphs/CKTDataSource.h"
#include "graphs/CKTGraph.h"
#include "styles/CKTPen.h"

class CKTCampbell : public CKTGraph {
  QX_DECLARE_SERIAL(CKTCampbell)

 public:
  static constexpr size_t kOrderLines = 10;

  CKTCampbell();

  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;
  CKTDataSource* CreateDataSource(CObjectStore& store) override;
  int32_t GetSpecialKind() const override { return 3; }
  // The diagram's own defaults and the speed range of its main axis.
  void SetDefaults();

  double m_dThresholdDb;
  double m_dScaleDb;
  double m_dThresholdEuLin;
  double m_dScaleEuLin;
  double m_dThresholdEuLog;
  double m_dScaleEuLog;
  int32_t m_nLinLog;
  int32_t m_nDisplayUnit;
  int32_t m_nDisplayMode;
  double m_dAutoLineStep;
  int32_t m_bDrawOrderLine;
  int32_t m_bDrawLabel;
  std::array<double, kOrderLines> m_dOrder;
  std::array<int32_t, kOrderLines> m_bEnable;
  std::array<CKTPen, kOrderLines> m_orderPen;
  CKTPen m_autoPen;

 protected:
  void SerializeKindPart(CArchive& ar) override;
};

class CKTCampbellDataSource : public CKTDataSource {
  QX_DECLARE_SERIAL(CKTCampbellDataSource)

 public:
  CKTCampbellDataSource() = default;
};
