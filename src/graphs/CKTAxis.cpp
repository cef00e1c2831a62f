/*
 * Loads an axis from the old binary form, exchanges it with XML, and parses and builds its
 * printf-style label format. Serialize reads fields in stream order and fills what older versions
 * lack. It hands curves stored inside version 1 to 3 axes over to the graph being read, and
 * rebuilds the label format for versions up to 4. Last, every length passes through DoubledLength
 * and the scale is doubled. The colour and waterfall axes differ from the base only in constructor
 * defaults.
 */
#include "graphs/CKTAxis.h"

#include <limits>

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "archive/XMLValueText.h"
#include "classlib/CObjectStore.h"
#include "document/XMLRecordArrays.h"
#include "graphs/CKTDataSource.h"
#include "graphs/CKTGraph.h"
#include "graphs/GraphValues.h"

QX_IMPLEMENT_SERIAL(CKTAxis, CObject, VERSIONABLE_SCHEMA | 0)
QX_IMPLEMENT_SERIAL(CKTColAxis, CKTAxis, VERSIONABLE_SCHEMA | 0)
QX_IMPLEMENT_SERIAL(CKTWfallAxis, CKTAxis, VERSIONABLE_SCHEMA | 0)
QX_IMPLEMENT_SERIAL(CKTRadialAxis, CKTAxis, VERSIONABLE_SCHEMA | 0)

namespace {

// This bit is set in the label mode of version 1 to 4 axes once their label format is rebuilt.
constexpr uint16_t kLabelsFromFormat = 0x4000;
// RGB(192, 192, 192) is the light grey that both grid pens start with.
constexpr COLORREF kGridColor = RGB(192, 192, 192);

// The range and scale factors: doubles from version 8 on, widened floats before.
double ReadRangeValue(CArchive& ar, int32_t version) { return version >= 8 ? ar.ReadDouble() : ReadWidenedFloat(ar); }

}  // namespace

// Time picture parts go at bit 16 and up, short date parts at bit 8 and up. For example, parts 3
// and 2 give 0x30000 + 0x200 = 0x30200.
uint32_t LocaleTimeFlag() { return (GetTimePictureParts() << 16) + (GetShortDatePictureParts() << 8); }

// New axes add kNewTimeFlag to the locale flag, whereas loading versions 1 and 2 sets the locale
// flag alone.
CKTAxis::CKTAxis(CKTGraph* pOwner) : m_dwTimeFlag(kNewTimeFlag + LocaleTimeFlag()), m_pOwner(pOwner) {
  m_gMajorPen.m_crColor = kGridColor;
  m_gMinorPen.m_crColor = kGridColor;
}

CKTColAxis::CKTColAxis(CKTGraph* pOwner) : CKTAxis(pOwner) {
  m_nOffset = 100;
  m_nLabelMode = 2;
  m_nTMajorMode = 2;
  m_nGMajorMode = 0;
  m_nGMinorMode = 0;
  m_nOverallPos = 2;
  m_nOverallOffset = 80;
}

CKTWfallAxis::CKTWfallAxis(CKTGraph* pOwner) : CKTAxis(pOwner) {
  m_nLabelMode = 2;
  m_nTMajorMode = 2;
  m_nGMajorMode = 0;
  m_nGMinorMode = 0;
}

void CKTAxis::Serialize(CArchive& ar) {
  const int32_t version = ReadVersion(ar, 1, 8, "CKTAxis");
  CKTGraph* graph = CurrentGraph(ar);
  // In version 1 with a graph, the graph's counter rises through WrappingAdd, so counter 0 gives
  // the first axis id 1 and the second id 2. Without a graph, m_nId keeps its current value.
  if (version >= 2) {
    m_nId = ar.ReadLong();
  } else if (graph) {
    // Version 1 has no id: the axes of a graph are numbered in reading order.
    graph->m_nAxisIdCounter = WrappingAdd(graph->m_nAxisIdCounter, 1);
    m_nId = graph->m_nAxisIdCounter;
  }
  m_strUnitName = ar.ReadString();
  m_nUnitId = ar.ReadLong();
  m_nAxisType = ar.ReadWord();
  // These five values, and the scale and factors below, are doubles from version 8 and widened
  // floats before it.
  m_dAxisMinimum = ReadRangeValue(ar, version);
  m_dAxisMaximum = ReadRangeValue(ar, version);
  m_dAxisInterval = ReadRangeValue(ar, version);
  m_dFirstMajor = ReadRangeValue(ar, version);
  m_dLastMajor = ReadRangeValue(ar, version);
  m_nOffset = ar.ReadLong();
  // Position comes from version 6 and start time from version 7; older versions keep the
  // constructor values.
  if (version >= 6) m_nPosition = ar.ReadLong();
  m_nMinorPerMajor = ar.ReadWord();
  if (version >= 7) m_thStart = ar.ReadTime();
  m_axisPen.Serialize(ar);
  m_nTitleMode = ar.ReadWord();
  m_strTitleName = ar.ReadString();
  m_nOffsetAlong = ar.ReadLong();
  m_nOffsetFrom = ar.ReadLong();
  m_titleFont.Serialize(ar);
  ar >> m_crTitleColor;
  // Up to version 7, the font takes the separately stored colour. Version 8 keeps the colour the
  // font itself stored.
  if (version <= 7) m_titleFont.m_crColor = m_crTitleColor;
  m_nLabelMode = ar.ReadWord();
  m_nLabelOffset = ar.ReadLong();
  m_strLabelFormat = ar.ReadString();
  m_labelFont.Serialize(ar);
  ar >> m_crLabelColor;
  if (version <= 7) m_labelFont.m_crColor = m_crLabelColor;
  m_nTMajorMode = ar.ReadWord();
  m_nTMajorWidth = ar.ReadLong();
  m_nTMinorMode = ar.ReadWord();
  m_nTMinorWidth = ar.ReadLong();
  m_nGMajorMode = ar.ReadWord();
  m_gMajorPen.Serialize(ar);
  m_nGMinorMode = ar.ReadWord();
  m_gMinorPen.Serialize(ar);
  m_nOverallMode = ar.ReadWord();
  // Version 8 keeps the two words of the older versions in the same place and form.
  const uint16_t overall = ar.ReadWord();
  // The low byte is the position and the high byte the stacked value, so word 0x0102 gives
  // position 2 and stacked 1.
  m_nOverallPos = overall & 0xFF;
  m_nOverallStacked = overall >> 8;
  m_nOverallBarWidth = ar.ReadWord();
  m_nOverallOffset = ar.ReadLong();
  m_nHorizontal = ar.ReadLong();
  m_dScale = ReadRangeValue(ar, version);
  m_dMultFactor = ReadRangeValue(ar, version);
  m_dDivFactor = ReadRangeValue(ar, version);
  if (version >= 3) {
    m_dwTimeFlag = ar.ReadDWord();
    m_dwSpecialFlag = ar.ReadDWord();
    m_nLabelAngle = ar.ReadLong();
  } else {
    m_dwTimeFlag = LocaleTimeFlag();
    m_dwSpecialFlag = 0;
    m_nLabelAngle = 0;
  }
  // This must follow the id read, because each handed-over curve is bound to this axis through
  // m_nId. Versions 1 to 3 store those curves at this point in the stream.
  if (version <= 3) HandOverDataSources(ar, graph);
  if (version <= 4) RebuildLabelFormat();
  // This applies to all versions, so lengths and the scale read from version 8 are doubled too.
  m_nOffset = DoubledLength(m_nOffset);
  m_nOffsetAlong = DoubledLength(m_nOffsetAlong);
  m_nOffsetFrom = DoubledLength(m_nOffsetFrom);
  m_nLabelOffset = DoubledLength(m_nLabelOffset);
  m_nTMajorWidth = DoubledLength(m_nTMajorWidth);
  m_nTMinorWidth = DoubledLength(m_nTMinorWidth);
  m_nOverallBarWidth = DoubledLength(m_nOverallBarWidth);
  m_nOverallOffset = DoubledLength(m_nOverallOffset);
  m_dScale *= 2.0;
}

void CKTAxis::HandOverDataSources(CArchive& ar, CKTGraph* pGraph) {
  std::vector<CKTDataSource*> held;
  // Null entries are skipped, so every element of held is a curve.
  ar.ReadObjects<CKTDataSource>(held, CArchive::NullEntries::Skip);
  for (CKTDataSource* source : held) {
    source->m_nRefAxisId = m_nId;
    // Without a graph being read the curves have no owner; they stay in the load's store.
    if (pGraph) pGraph->m_dataArray.push_back(source);
  }
}

// Nonzero decimals of any size become 1, and zero stays 0. With no percent signs around it, "Hz
// %.3f" parses to decimals 3 and is rebuilt with one decimal.
void CKTAxis::RebuildLabelFormat() {
  m_nLabelMode |= kLabelsFromFormat;
  LabelFormat format = ParseLabelFormat(m_strLabelFormat);
  if (format.decimals != 0) format.decimals = 1;
  m_strLabelFormat = BuildLabelFormat(format);
}

void CKTAxis::SerializeXMLNode(CKTAXMLArchive& ar, std::string_view key) {
  // When the scope opens no node, nothing is exchanged.
  CKTAXMLNodeScope node(ar, key);
  if (!node) return;
  SerializeXML(ar);
}

void CKTAxis::SerializeXML(CKTAXMLArchive& ar) {
  // The XML kind is fixed per key, whatever the member's type. The id and tick widths go as DWORD,
  // and the modes, axis type and minor count as WORD.
  ar.SerializeDWORD("id", m_nId);
  ar.SerializeText("unitname", m_strUnitName);
  ar.SerializeInt("unitid", m_nUnitId);
  ar.SerializeWORD("axistype", m_nAxisType);
  ar.SerializeDouble("axisminimum", m_dAxisMinimum);
  ar.SerializeDouble("axismaximum", m_dAxisMaximum);
  ar.SerializeDouble("axisinterval", m_dAxisInterval);
  ar.SerializeDouble("firstmajor", m_dFirstMajor);
  ar.SerializeDouble("lastmajor", m_dLastMajor);
  ar.SerializeInt("offset", m_nOffset);
  ar.SerializeInt("position", m_nPosition);
  ar.SerializeWORD("minorpermajor", m_nMinorPerMajor);
  ar.SerializeTime("thstart", m_thStart);
  m_axisPen.SerializeXML(ar, "axispen", "axiscolor");
  ar.SerializeWORD("titlemode", m_nTitleMode);
  ar.SerializeText("titlename", m_strTitleName);
  ar.SerializeInt("offsetalong", m_nOffsetAlong);
  ar.SerializeInt("offsetfrom", m_nOffsetFrom);
  m_titleFont.SerializeXML(ar, "titlefont");
  ar.SerializeColor("titlecolor", m_crTitleColor);
  ar.SerializeWORD("labelmode", m_nLabelMode);
  ar.SerializeInt("labeloffset", m_nLabelOffset);
  ar.SerializeText("labelformat", m_strLabelFormat);
  m_labelFont.SerializeXML(ar, "labelfont");
  ar.SerializeColor("labelcolor", m_crLabelColor);
  ar.SerializeWORD("tmajormode", m_nTMajorMode);
  ar.SerializeDWORD("tmajorwidth", m_nTMajorWidth);
  ar.SerializeWORD("tminormode", m_nTMinorMode);
  ar.SerializeDWORD("tminorwidth", m_nTMinorWidth);
  ar.SerializeWORD("gmajormode", m_nGMajorMode);
  m_gMajorPen.SerializeXML(ar, "gmajorpen", "majorcolor");
  ar.SerializeWORD("gminormode", m_nGMinorMode);
  m_gMinorPen.SerializeXML(ar, "gminorpen", "minorcolor");
  ar.SerializeWORD("overallmode", m_nOverallMode);
  ar.SerializeWORD("overallpos", m_nOverallPos);
  ar.SerializeWORD("overallstacked", m_nOverallStacked);
  ar.SerializeInt("overallbarwidth", m_nOverallBarWidth);
  ar.SerializeInt("overalloffset", m_nOverallOffset);
  ar.SerializeInt("horizontal", m_nHorizontal);
  ar.SerializeDouble("scale", m_dScale);
  ar.SerializeDouble("multfactor", m_dMultFactor);
  ar.SerializeDouble("divfactor", m_dDivFactor);
  ar.SerializeDWORD("timeflag", m_dwTimeFlag);
  ar.SerializeDWORD("specialflag", m_dwSpecialFlag);
  ar.SerializeInt("labelangle", m_nLabelAngle);
}

void CKTAxisArray::SerializeXML(CKTAXMLArchive& ar, CKTGraph& graph) {
  // Loading clears the array first, so the axes read replace those present. Each axis node is made
  // through GraphXMLStore with the graph as owner.
  if (!ar.IsStoring()) clear();
  SerializeObjectArray(ar, *this, "axisarray", "axisnode",
                       [&graph] { return GraphXMLStore(graph).Make<CKTAxis>(&graph); });
}

LabelFormat ParseLabelFormat(std::u16string_view text) {
  LabelFormat format;
  const size_t conversion = text.find(u"%.");
  // Text without "%." returns a default LabelFormat, keeping its initial prefix, suffix, decimals
  // and type.
  if (conversion == std::u16string_view::npos) return format;
  format.prefix = text.substr(0, conversion);
  EscapePercentSigns(format.prefix, 0);
  const std::u16string_view rest = text.substr(conversion + 2);
  size_t digits = 0;
  int32_t decimals = 0;
  bool cut = false;
  for (; digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9'; ++digits) {
    const int32_t digit = rest[digits] - u'0';
    // The run is cut at the first digit that an int32 cannot take.
    if (cut || decimals > (std::numeric_limits<int32_t>::max() - digit) / 10) {
      cut = true;
      continue;
    }
    decimals = decimals * 10 + digit;
  }
  format.decimals = decimals;
  if (digits < rest.size()) {
    // The character after the digits is consumed as the type letter, whatever it is: 'e' gives 1,
    // 'g' gives 2, and anything else, 'f' or 'd' alike, gives 0. The rest becomes the suffix; when
    // the digits reach the end, the suffix keeps its default.
    format.type = rest[digits] == u'e' ? 1 : rest[digits] == u'g' ? 2 : 0;
    format.suffix = rest.substr(digits + 1);
    EscapePercentSigns(format.suffix, 0);
  } else {
    format.type = 0;
  }
  return format;
}

// Prefix and suffix pass through EscapePercentSigns with mode 1, where ParseLabelFormat used mode
// 0.
std::u16string BuildLabelFormat(const LabelFormat& format) {
  static constexpr char16_t kTypeLetters[] = {u'f', u'e', u'g'};
  std::u16string prefix = format.prefix;
  EscapePercentSigns(prefix, 1);
  std::u16string suffix = format.suffix;
  EscapePercentSigns(suffix, 1);
  const std::u16string decimals = DecimalText(format.decimals);
  // Any type outside 1 and 2 falls back to 'f', so an out-of-range type still yields a fixed
  // format.
  const char16_t letter = format.type >= 1 && format.type <= 2 ? kTypeLetters[format.type] : u'f';
  return prefix + u"%." + decimals + letter + suffix;
}
