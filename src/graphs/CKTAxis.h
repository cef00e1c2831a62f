#pragma once
// The axes of a graph: range and ticks, unit, title, label format, tick marks, grid lines and
// overall bars. Every graph holds a main axis by value and further axes in its axis array; the
// graph kinds add colour, third and radial axes through the three subclasses, which share the
// stored forms and differ only in their defaults. Lengths are stored at half resolution and
// doubled after every load.
//
// Old form (int32 version 1 to 8): versions 2 to 8 start with the id; version 1 numbers itself
// from the graph being read. Versions 1 to 7 store the range and the scale factors as floats
// (widened), version 8 as doubles; versions 1 and 2 take the time flag from the regional
// settings; versions 1 to 3 end with the curves that the axis held, which go to the graph being
// read; versions 1 to 4 get their label format rebuilt.
// XML form: the 48 keys of SerializeXML, into the current element ("axisnode" of the axis array)
// or a child element named by the owner (SerializeXMLNode).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/CObject.h"
#include "classlib/ColorRef.h"
#include "styles/CKTFont.h"
#include "styles/CKTPen.h"

class CKTAXMLArchive;
class CKTGraph;

class CKTAxis : public CObject {
  QX_DECLARE_SERIAL(CKTAxis)

 public:
  // The time-flag bit of the current form; the older forms' flags lack it.
  static constexpr uint32_t kNewTimeFlag = 0x80000000u;

  // An axis of that graph; none when made by its class name.
  explicit CKTAxis(CKTGraph* pOwner = nullptr);
  CKTAxis(const CKTAxis&) = default;
  // Copies every field, the owner included; pens through CKTPen's assignment.
  CKTAxis& operator=(const CKTAxis&) = default;

  void Serialize(CArchive& ar) override;
  // The keys in a child element of that name; nothing happens when it cannot be opened.
  virtual void SerializeXMLNode(CKTAXMLArchive& ar, std::string_view key);
  // The keys in the current element.
  virtual void SerializeXML(CKTAXMLArchive& ar);

  uint16_t m_nAxisType = 0;
  double m_dAxisMinimum = 0.0;
  double m_dAxisMaximum = 100.0;
  double m_dAxisInterval = 10.0;
  double m_dFirstMajor = 0.0;
  double m_dLastMajor = 100.0;
  int32_t m_nOffset = 0;
  int32_t m_nPosition = 0;
  uint16_t m_nMinorPerMajor = 4;
  int64_t m_thStart = 0;  // seconds since 1970
  CKTPen m_axisPen;
  uint16_t m_nTitleMode = 0;
  std::u16string m_strTitleName;
  int32_t m_nOffsetAlong = 0;
  int32_t m_nOffsetFrom = 0;
  CKTFont m_titleFont;
  COLORREF m_crTitleColor{};
  uint16_t m_nLabelMode = 0x4001;
  int32_t m_nLabelOffset = 0;
  std::u16string m_strLabelFormat = u"%.2f";
  CKTFont m_labelFont;
  COLORREF m_crLabelColor{};
  int32_t m_nLabelAngle = 0;
  uint32_t m_dwSpecialFlag = 0;
  uint32_t m_dwTimeFlag;
  uint16_t m_nTMajorMode = 1;
  int32_t m_nTMajorWidth = 100;
  uint16_t m_nTMinorMode = 0;
  int32_t m_nTMinorWidth = 50;
  uint16_t m_nGMajorMode = 1;
  CKTPen m_gMajorPen;
  uint16_t m_nGMinorMode = 0;
  CKTPen m_gMinorPen;
  uint16_t m_nOverallMode = 3;
  uint16_t m_nOverallPos = 0;
  uint16_t m_nOverallStacked = 1;
  int32_t m_nOverallBarWidth = 250;
  int32_t m_nOverallOffset = 0;
  std::u16string m_strUnitName;
  int32_t m_nUnitId = -1;
  int32_t m_nHorizontal = 0;
  int32_t m_nId = 0;
  // An axis that is written without being read has the scale 1.
  double m_dScale = 1.0;
  double m_dMultFactor = 1.0;
  double m_dDivFactor = 1.0;
  // Not owned.
  CKTGraph* m_pOwner;

 private:
  // Versions 1 to 3: the curves the axis held join the graph being read, referring to this axis.
  void HandOverDataSources(CArchive& ar, CKTGraph* pGraph);
  // Versions 1 to 4: one decimal at most, and labels marked as built from the format.
  void RebuildLabelFormat();
};

// The colour axis of the colour-mapped graphs.
class CKTColAxis : public CKTAxis {
  QX_DECLARE_SERIAL(CKTColAxis)

 public:
  explicit CKTColAxis(CKTGraph* pOwner = nullptr);
};

// The third axis of the waterfall.
class CKTWfallAxis : public CKTAxis {
  QX_DECLARE_SERIAL(CKTWfallAxis)

 public:
  explicit CKTWfallAxis(CKTGraph* pOwner = nullptr);
};

// The radial axis of polar graphs.
class CKTRadialAxis : public CKTAxis {
  QX_DECLARE_SERIAL(CKTRadialAxis)

 public:
  explicit CKTRadialAxis(CKTGraph* pOwner = nullptr) : CKTAxis(pOwner) {}
};

// The further axes of a graph; the axes belong to the load's object store.
class CKTAxisArray : public std::vector<CKTAxis*> {
 public:
  // The element "axisarray" with one "axisnode" per axis. Loading makes a plain CKTAxis of the
  // graph for every "axisnode", whatever class was stored, in the store of the graph's document.
  void SerializeXML(CKTAXMLArchive& ar, CKTGraph& graph);
};

// The time flag of the regional settings: bits 16 to 23 the parts of the time picture, bits 8 to
// 15 those of the short-date picture.
uint32_t LocaleTimeFlag();

// A printf-style label format split at its first "%." conversion.
struct LabelFormat {
  std::u16string prefix;  // percent escaping undone
  int32_t decimals = 1;
  int32_t type = 0;       // 0 "f", 1 "e", 2 "g"
  std::u16string suffix;  // percent escaping undone
};
LabelFormat ParseLabelFormat(std::u16string_view format);
std::u16string BuildLabelFormat(const LabelFormat& format);
