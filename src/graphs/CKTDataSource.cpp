/*
 * Reads a curve's data source from the old binary form, and reads or writes it in XML. Serialize
 * reads the version and keeps it in m_nVersion. Version 13 goes to its own reader; versions 1 to
 * 12 go to a reader that gives fixed values to the fields an early version lacks. For versions up
 * to 9, Serialize then looks up the reference axis in the graph being read, which may replace the
 * reference value. SerializeXML handles the same fields under fixed keys, with no version
 * branches.
 */
#include "graphs/CKTDataSource.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "graphs/CKTAxis.h"
#include "graphs/CKTGraph.h"
#include "graphs/GraphValues.h"

QX_IMPLEMENT_SERIAL(CKTDataSource, CObject, VERSIONABLE_SCHEMA | 0)

namespace {

// Versions before 13 knew integration codes up to 4 in the high byte; others stand for none.
uint16_t CleanIntegration(uint16_t integration) { return (integration >> 8) > 4 ? integration & 0xFF : integration; }

// The axis of the graph being read that the curve refers to: the first one read completely with
// that id. The main axis is not searched.
const CKTAxis* FindReadAxis(const CKTGraph& graph, int32_t id) {
  // Null entries are passed over; when ids repeat, the earliest axis wins because the loop returns
  // at the first match.
  for (const CKTAxis* axis : graph.m_axisArray) {
    if (axis && axis->m_nId == id) return axis;
  }
  // No match, or an empty axis array, gives null, and the caller then leaves the reference value
  // as read.
  return nullptr;
}

}  // namespace

void CKTDataSource::Serialize(CArchive& ar) {
  // The version is stored on the object before any branch, so later code can see which form was
  // read.
  m_nVersion = ReadVersion(ar, 1, 13, "CKTDataSource");
  // Version 13 skips the axis lookup below, because its reference value is stored as a double.
  if (m_nVersion == 13) {
    SerializeVersion13(ar);
    return;
  }
  SerializeVersion1To12(ar, m_nVersion);
  // Versions 10 to 12 stop here; only versions 1 to 9 need the reference-axis check.
  if (m_nVersion > 9) return;
  // Curves of pressure-like units were referred to 1 micro-unit.
  if (const CKTGraph* graph = CurrentGraph(ar)) {
    // The axis array is read by the graph before its data array, so the axes are already there;
    // before version 4 the id is 0.
    const CKTAxis* axis = FindReadAxis(*graph, m_nRefAxisId);
    // Only unit ids 2, 3 and 4 replace the value; any other unit keeps the widened float that was
    // read.
    if (axis && axis->m_nUnitId >= 2 && axis->m_nUnitId <= 4) m_dRefValue = 1e-6;
  }
}

// The order of reads is the whole version-13 layout, with no optional field, so moving one line
// shifts every later field.
void CKTDataSource::SerializeVersion13(CArchive& ar) {
  m_nId = ar.ReadLong();
  m_nMeasId = ar.ReadLong();
  m_nChannel = ar.ReadLong();
  m_nValue = ar.ReadLong();
  m_nSpectrum = ar.ReadLong();
  m_nWeight = ar.ReadLong();
  // Unlike the older reader, the integration word is taken as stored, with no clean-up of its high
  // byte.
  m_nIntegration = ar.ReadWord();
  m_dwFlags = ar.ReadDWord();
  m_nReference = ar.ReadWord();
  m_dRefValue = ar.ReadDouble();
  // Curve mode and display band are DWORDs here, but words in versions 1 to 12.
  m_dwCurveMode = ar.ReadDWord();
  m_nValueOnTop = ar.ReadLong();
  m_topFont.Serialize(ar);
  m_nTextRot = ar.ReadLong();
  m_nSymLine = ar.ReadLong();
  m_nSymSize = ar.ReadLong();
  m_nSymIndex = ar.ReadLong();
  m_strSymSet = ar.ReadString();
  m_dwDisplayBand = ar.ReadDWord();
  m_strValueFormat = ar.ReadString();
  m_nShiftCurve = ar.ReadLong();
  m_dShiftLevel = ar.ReadDouble();
  m_strShiftName = ar.ReadString();
  m_nRefAxisId = ar.ReadLong();
  m_dwSlideSize = ar.ReadDWord();
  m_curvePen.Serialize(ar);
  m_barFill.Serialize(ar);
  m_link.Serialize(ar);
  m_linkChannel.Serialize(ar);
  m_cursor.Serialize(ar);
  m_extraPen.Serialize(ar);
}

// Fields an early version lacks get the values the branches set. Members with no branch keep what
// they held before the call: the symbol set before version 7, the top font before 11, the link
// channel before 9 and the extra pen before 5.
void CKTDataSource::SerializeVersion1To12(CArchive& ar, int32_t version) {
  // Version 1 stores no id, so its data sources start at 0; the graph's repair step later makes
  // repeated ids distinct.
  m_nId = version >= 2 ? ar.ReadLong() : 0;
  m_nMeasId = ar.ReadLong();
  // Versions 1 and 2 counted measurements from 0.
  if (version <= 2) m_nMeasId = WrappingAdd(m_nMeasId, 1);
  m_nChannel = ar.ReadLong();
  m_nValue = ar.ReadLong();
  m_nSpectrum = ar.ReadLong();
  m_nWeight = ar.ReadLong();
  m_nIntegration = CleanIntegration(ar.ReadWord());
  m_dwFlags = ar.ReadDWord();
  m_nReference = ar.ReadWord();
  // The reference value is a float here, widened to double; for versions up to 9, Serialize may
  // replace it afterwards.
  m_dRefValue = ReadWidenedFloat(ar);
  m_dwCurveMode = ar.ReadWord();
  if (version >= 7) {
    m_nValueOnTop = ar.ReadLong();
    if (version >= 11) m_topFont.Serialize(ar);
    m_nTextRot = ar.ReadLong();
    m_nSymLine = ar.ReadLong();
    m_nSymSize = ar.ReadLong();
    m_nSymIndex = ar.ReadLong();
    m_strSymSet = ar.ReadString();
  } else {
    // These defaults equal the member initialisers in the header, and the two must be changed
    // together.
    m_nValueOnTop = 0;
    m_nTextRot = 1;
    m_nSymLine = 2;
    m_nSymSize = 100;
    m_nSymIndex = 8;
  }
  m_dwDisplayBand = ar.ReadWord();
  m_strValueFormat = ar.ReadString();
  if (version >= 12) {
    m_nShiftCurve = ar.ReadLong();
    m_dShiftLevel = ReadWidenedFloat(ar);
    m_strShiftName = ar.ReadString();
  } else {
    m_nShiftCurve = 0;
    m_dShiftLevel = 0.0;
    m_strShiftName.clear();
  }
  // Version 4 added the reference axis id; the default 0 finds an axis only when one has id 0.
  m_nRefAxisId = version >= 4 ? ar.ReadLong() : 0;
  m_dwSlideSize = version >= 6 ? ar.ReadDWord() : 0x015F000A;
  m_curvePen.Serialize(ar);
  m_barFill.Serialize(ar);
  m_link.Serialize(ar);
  if (version >= 9) m_linkChannel.Serialize(ar);
  m_cursor.Serialize(ar);
  if (version >= 5) m_extraPen.Serialize(ar);
}

// The same calls serve storing and loading, one key per member in this order; m_nVersion and
// m_pGraph have no key. Ids go through DWORD keys although the members are signed.
void CKTDataSource::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeDWORD("id", m_nId);
  ar.SerializeInt("measid", m_nMeasId);
  ar.SerializeInt("channel", m_nChannel);
  ar.SerializeInt("value", m_nValue);
  ar.SerializeInt("spectrum", m_nSpectrum);
  ar.SerializeInt("weight", m_nWeight);
  ar.SerializeWORD("integration", m_nIntegration);
  ar.SerializeDWORD("flags", m_dwFlags);
  ar.SerializeWORD("reference", m_nReference);
  ar.SerializeDouble("refvalue", m_dRefValue);
  ar.SerializeDWORD("curvemode", m_dwCurveMode);
  ar.SerializeInt("valueontop", m_nValueOnTop);
  m_topFont.SerializeXML(ar, "topfont");
  ar.SerializeInt("textrot", m_nTextRot);
  ar.SerializeInt("symline", m_nSymLine);
  ar.SerializeInt("symsize", m_nSymSize);
  ar.SerializeInt("symindex", m_nSymIndex);
  ar.SerializeText("symset", m_strSymSet);
  ar.SerializeDWORD("displayband", m_dwDisplayBand);
  ar.SerializeText("valueformat", m_strValueFormat);
  ar.SerializeInt("shiftcurve", m_nShiftCurve);
  ar.SerializeDouble("shiftlevel", m_dShiftLevel);
  ar.SerializeText("shiftname", m_strShiftName);
  ar.SerializeDWORD("refaxisid", m_nRefAxisId);
  ar.SerializeDWORD("slidesize", m_dwSlideSize);
  m_curvePen.SerializeXML(ar, "curvepen", "color");
  m_barFill.SerializeXML(ar, "barfill", "foreground", "background");
  m_link.SerializeXMLNode(ar, "link");
  m_linkChannel.SerializeXMLNode(ar, "linkchannel");
  m_cursor.SerializeXMLNode(ar, "cursor");
  m_extraPen.SerializeXML(ar, "extrapen", "extracolor");
}
