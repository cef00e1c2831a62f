#pragma once
// One curve of a graph: what is shown (measurement number, channel, value and spectrum codes,
// weighting-curve reference, integration code), how (curve mode, pens, bar fill, symbols, value
// texts, level shift), and with which axis and which other data sources it is linked. The graph
// owns its data sources in its data array; the graph kinds derive their own data sources from
// this class.
//
// Old form: int32 version 1 to 13; version 13 has an order of its own. Versions 1 and 2 store the
// measurement number less one, versions 1 to 12 the reference value as a float (widened), and
// versions 1 to 9 take a reference value of 1e-6 from an axis of pressure-like unit.
// XML form: 35 keys into the "datasource" element that the graph opens; the kinds append theirs.

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/CObject.h"
#include "graphs/CKTCursor.h"
#include "graphs/CKTLink.h"
#include "styles/CKTFill.h"
#include "styles/CKTFont.h"
#include "styles/CKTPen.h"

class CKTAXMLArchive;
class CKTGraph;

class CKTDataSource : public CObject {
  QX_DECLARE_SERIAL(CKTDataSource)

 public:
  CKTDataSource() = default;

  void Serialize(CArchive& ar) override;
  // The keys in the current element.
  virtual void SerializeXML(CKTAXMLArchive& ar);

  int32_t m_nId = 0;
  int32_t m_nRefAxisId = 0;
  int32_t m_nMeasId = 0;
  int32_t m_nChannel = 0;
  int32_t m_nValue = 0;
  int32_t m_nSpectrum = 1;
  // 0 none; else |weight| - 1 is the old position of the weighting curve, until the weighting
  // step replaces it by the sign times the curve's new id.
  int32_t m_nWeight = 0;
  uint16_t m_nIntegration = 0;
  uint32_t m_dwFlags = 0;
  uint16_t m_nReference = 9;
  double m_dRefValue = 1.0;
  uint32_t m_dwSlideSize = 0x015F000A;
  uint32_t m_dwDisplayBand = 0;
  uint32_t m_dwCurveMode = 0;
  int32_t m_nValueOnTop = 0;
  CKTFont m_topFont;
  int32_t m_nTextRot = 1;
  int32_t m_nSymLine = 2;
  int32_t m_nSymSize = 100;
  int32_t m_nSymIndex = 8;
  std::u16string m_strSymSet;
  CKTPen m_extraPen;
  CKTPen m_curvePen;
  CKTFill m_barFill;
  CKTLink m_link;
  CKTLink m_linkChannel;
  CKTCurveCursor m_cursor;
  std::u16string m_strValueFormat = u"%.2f";
  int32_t m_nShiftCurve = 0;
  double m_dShiftLevel = 0.0;
  std::u16string m_strShiftName;
  // The graph that read this data source from XML; not owned.
  CKTGraph* m_pGraph = nullptr;
  // The version of the old form that was read.
  int32_t m_nVersion = 13;

 private:
  void SerializeVersion13(CArchive& ar);
  void SerializeVersion1To12(CArchive& ar, int32_t version);
};

// The data sources of a graph; they belong to the load's object store.
class CKTDataArray : public std::vector<CKTDataSource*> {};
