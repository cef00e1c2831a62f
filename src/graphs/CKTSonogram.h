#pragma once
// The sonogram (type 17): levels over time and frequency shown in colour, with a colour scale
// and a colour axis; and the sonogram data source, which stores nothing beyond the common data
// source (the sonogram itself makes plain data sources).
//
// Old form after the graph part: int32 version 1 to 4; int32 colour resolution; the colour scale
// (widened floats, version 4 doubles); the colour axis (versions 2 to 4). Versions 1 to 3 derive
// where the scale is drawn from the colour axis and, when the main axis runs over frequency and
// the first axis over time, swap the two; versions 1 and 2 store the unit of the first axis as
// an old index.
// XML form after the graph's keys: "colorres" int, the colour scale "colorscale", the colour
// axis "thdaxis".

#include <cstdint>

#include "graphs/CKTAxis.h"
#include "graphs/CKTColorScale.h"
#include "graphs/CKTDataSource.h"
#include "graphs/CKTGraph.h"

class CKTSonogram : public CKTGraph {
  QX_DECLARE_SERIAL(CKTSonogram)

 public:
  CKTSonogram();

  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;

  CKTColorScale m_colorScale;
  int32_t m_nColorRes = 0;
  // The version of the sonogram's own part while it is read; the current one afterwards.
  int32_t m_nSonogramVersion = 4;
  CKTColAxis m_colorAxis;

 protected:
  void SerializeKindPart(CArchive& ar) override;

 private:
  // The older versions drew the scale where the colour axis put its bars.
  void TakeScalePlaceFromColorAxis();
  // The older versions could hold the time axis as main axis under a frequency-like first axis.
  void SwapMainAndFirstAxisOfTimeOverFrequency();
};

class CKTSonoDataSource : public CKTDataSource {
  QX_DECLARE_SERIAL(CKTSonoDataSource)

 public:
  CKTSonoDataSource() = default;
};
