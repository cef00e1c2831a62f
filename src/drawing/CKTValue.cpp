/*
 * Loads a value text from the old binary form and exchanges it with XML. Serialize reads the
 * text's part, then an own version from 1 to 9. Version 9 is read straight through. Versions 1 to
 * 8 go to SerializeOldVersion, which reads only the fields that version stored and then repairs
 * the group, calculated value, value and units. The three Read*Fields helpers serve both paths, so
 * their field order must match every version that stores them. After either path, the tab
 * positions pass through DoubledLength.
 */
#include "drawing/CKTValue.h"

#include <string>

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "drawing/DrawObjTypes.h"

QX_IMPLEMENT_SERIAL(CKTValue, CDrawText, VERSIONABLE_SCHEMA | 0)

namespace {

// Group and calculated values whose meaning moved after version 2.
constexpr int32_t kGroupMovedFrom = 2;
constexpr int32_t kGroupMovedTo = 3;
// A misc value counted from 0 before version 5.
constexpr int32_t kMiscGroup = 5;

// Source units that later versions know; any other becomes kDefaultUnit.
bool IsKnownSourceUnit(int32_t unit) { return unit == 0 || unit == 8 || unit == 12 || unit == 13 || unit == 14; }
constexpr int32_t kDefaultUnit = 8;

}  // namespace

CKTValue::CKTValue() { m_strText = u"$"; }

void CKTValue::Serialize(CArchive& ar) {
  CDrawText::Serialize(ar);
  const int32_t version = ar.ReadLong();
  // The text's own fields are already consumed when this throws; both version 0 and anything above
  // kLastVersion fail here.
  if (version < 1 || version > kLastVersion) throw CArchiveException::UnsupportedVersion(version, "CKTValue");
  m_nGroup = ar.ReadLong();
  m_nCalcValue = ar.ReadLong();
  m_dwReference = ar.ReadDWord();
  m_nMeasureId = ar.ReadLong();
  m_dwGraphId = ar.ReadDWord();
  m_dwSourceId = ar.ReadDWord();
  // Only version 9 stores the reference value and factors as doubles, and it gets none of the
  // group or unit repairs that older versions receive.
  if (version == kLastVersion) {
    ReadChannelFields(ar);
    ReadMiscFields(ar);
    ReadLayoutFields(ar);
    m_nSourceUnit = ar.ReadLong();
    m_nDestUnit = ar.ReadLong();
    m_dRefValue = ar.ReadDouble();
    m_dMultFactor = ar.ReadDouble();
    m_dDivFactor = ar.ReadDouble();
    m_dwFlags = ar.ReadDWord();
  } else {
    SerializeOldVersion(ar, version);
  }
  // This runs for every version. In versions 1 and 2, which store no tab positions, the
  // construction values go through it.
  for (int32_t& position : m_nTabPositions) position = DoubledLength(position);
}

void CKTValue::ReadChannelFields(CArchive& ar) {
  m_nChannel = ar.ReadLong();
  m_nValue = ar.ReadLong();
  m_nSpectrum = ar.ReadLong();
}

void CKTValue::ReadMiscFields(CArchive& ar) {
  m_strMiscName = ar.ReadString();
  m_dwMiscId = ar.ReadDWord();
}

void CKTValue::ReadLayoutFields(CArchive& ar) {
  m_strValuePostfix = ar.ReadString();
  m_nNumberFormat = ar.ReadLong();
  m_nDecimals = ar.ReadLong();
  m_nLayoutMode = ar.ReadLong();
  for (int32_t& position : m_nTabPositions) position = ar.ReadLong();
  for (int32_t& align : m_nTabAligns) align = ar.ReadLong();
}

void CKTValue::SerializeOldVersion(CArchive& ar, int32_t version) {
  // Fields a version does not store keep their construction values.
  if (version >= 2) ReadChannelFields(ar);
  // Misc fields precede layout fields in the stream, so version 4 and up read them first, although
  // layout fields date from version 3.
  if (version >= 4) ReadMiscFields(ar);
  if (version >= 3) ReadLayoutFields(ar);

  // This applies to versions 1 and 2 in group 2. Calculated value 8 becomes 14 in group 3, and 11
  // becomes 15 in group 3. Value 10 becomes 8 but stays in group 2; since the switch runs once,
  // that new 8 is not moved again to 14.
  if (version <= 2 && m_nGroup == kGroupMovedFrom) {
    switch (m_nCalcValue) {
      case 8:
        m_nCalcValue = 14;
        m_nGroup = kGroupMovedTo;
        break;
      case 10: m_nCalcValue = 8; break;
      case 11:
        m_nCalcValue = 15;
        m_nGroup = kGroupMovedTo;
        break;
      default: break;
    }
  }

  // A misc value from versions 1 to 4 was counted from 0, so value 0 becomes 1. This branch reads
  // no unit fields, which those versions never stored.
  if (m_nGroup == kMiscGroup && m_nCalcValue == 0 && version <= 4) {
    ++m_nValue;
  } else {
    if (version >= 6) {
      m_nSourceUnit = ar.ReadLong();
      m_nDestUnit = ar.ReadLong();
      m_dRefValue = ReadWidenedFloat(ar);
      m_dMultFactor = ReadWidenedFloat(ar);
      m_dDivFactor = ReadWidenedFloat(ar);
    }
    // Version 7's extra int32 is consumed only to keep the stream position; it is not stored.
    if (version == 7) ar.ReadLong();
    if (version == 8) m_dwFlags = ar.ReadDWord();
  }

  // Example: source unit 5 becomes 8, and any destination unit other than -1 then becomes 0.
  // Source 0 forces destination 8. Other known sources keep their destination, and -1 stays -1.
  if (!IsKnownSourceUnit(m_nSourceUnit)) m_nSourceUnit = kDefaultUnit;
  if (m_nDestUnit != -1) {
    if (m_nSourceUnit == 0) {
      m_nDestUnit = 8;
    } else if (m_nSourceUnit == 8) {
      m_nDestUnit = 0;
    }
  }
}

int32_t CKTValue::GetObjectType() const { return DrawObjType::kValue; }

void CKTValue::SerializeXML(CKTAXMLArchive& ar) {
  CDrawText::SerializeXML(ar);
  ar.SerializeInt("group", m_nGroup);
  ar.SerializeInt("calcvalue", m_nCalcValue);
  ar.SerializeDWORD("reference", m_dwReference);
  ar.SerializeInt("measureid", m_nMeasureId);
  ar.SerializeDWORD("graphid", m_dwGraphId);
  ar.SerializeDWORD("sourceid", m_dwSourceId);
  ar.SerializeInt("channel", m_nChannel);
  ar.SerializeInt("value", m_nValue);
  ar.SerializeInt("spectrum", m_nSpectrum);
  ar.SerializeText("miscname", m_strMiscName);
  ar.SerializeDWORD("miscid", m_dwMiscId);
  ar.SerializeText("valuepostfix", m_strValuePostfix);
  ar.SerializeInt("numformat", m_nNumberFormat);
  ar.SerializeInt("decimal", m_nDecimals);
  ar.SerializeInt("layoutmode", m_nLayoutMode);
  // Keys come from the index, so i = 1 gives "tabpos1". The XML path applies neither the
  // old-version repairs nor the doubling.
  for (size_t i = 0; i < m_nTabPositions.size(); ++i) {
    ar.SerializeInt("tabpos" + std::to_string(i), m_nTabPositions[i]);
  }
  for (size_t i = 0; i < m_nTabAligns.size(); ++i) {
    ar.SerializeInt("tabalign" + std::to_string(i), m_nTabAligns[i]);
  }
  ar.SerializeInt("sourceunit", m_nSourceUnit);
  ar.SerializeInt("destunit", m_nDestUnit);
  ar.SerializeDouble("refvalue", m_dRefValue);
  ar.SerializeDouble("multfactor", m_dMultFactor);
  ar.SerializeDouble("divfactor", m_dDivFactor);
  ar.SerializeDWORD("flags", m_dwFlags);
}
