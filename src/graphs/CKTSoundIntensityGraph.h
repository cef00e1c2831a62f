#pragma once
// The sound-intensity graph (type 21): display ranges for time, logarithmic and linear scales
// and seven sub-ranges; and the intensity data source, which stores nothing beyond the common
// data source and starts with colours of its own.
//
// Old form after the graph part: int32 version 0 or 1; int32 type; DWORD flags (bit 0 bipolar,
// bit 1 versus time); nine range floats; seven sub-range minima, maxima and intervals; version 1
// the element area. Floats are widened.
// XML form after the graph's keys: see SerializeXML.

#include <array>
#include <cstdint>

#include "graphs/CKTDataSource.h"
#include "graphs/CKTGraph.h"

class CKTSoundIntensityGraph : public CKTGraph {
  QX_DECLARE_SERIAL(CKTSoundIntensityGraph)

 public:
  static constexpr size_t kSubRanges = 7;

  CKTSoundIntensityGraph();

  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;
  // The graph's own defaults and the range of its main axis.
  void SetDefaults();

  uint32_t m_dwType;
  int32_t m_bBipolar;
  int32_t m_bVsTime;
  double m_dElementArea;
  double m_dMMinTime;
  double m_dMMaxTime;
  double m_dMIntvTime;
  double m_dMMinLog;
  double m_dMMaxLog;
  double m_dMIntvLog;
  double m_dMMinLin;
  double m_dMMaxLin;
  double m_dMIntvLin;
  std::array<double, kSubRanges> m_dSubMin;
  std::array<double, kSubRanges> m_dSubMax;
  std::array<double, kSubRanges> m_dSubIntv;

 protected:
  void SerializeKindPart(CArchive& ar) override;
};

class CKTIntensityDataSource : public CKTDataSource {
  QX_DECLARE_SERIAL(CKTIntensityDataSource)

 public:
  CKTIntensityDataSource();
};
