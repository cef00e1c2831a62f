/*
 * Loads a signal from the old binary form, versions 1 to 5, and maps it both ways to XML.
 * Serialize reads the fields in stored order and unpacks the delta of versions 3 and 4. It also
 * widens the 16-bit flags of versions before 5, doubles the stored lengths and leaves the object
 * at version 5. SerializeXML handles the same members by key, and RemapImageIds renumbers the
 * picture id through the given map.
 */
#include "drawing/CKTSignal.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "drawing/DrawObjTypes.h"

QX_IMPLEMENT_SERIAL(CKTSignal, CDrawObj, VERSIONABLE_SCHEMA | 0)

CKTSignal::CKTSignal() {
  // Both fill colours start white, and a new signal is at the current version.
  m_fill.m_crForeColor = RGB(255, 255, 255);
  m_fill.m_crBackColor = RGB(255, 255, 255);
  m_nVersion = kCurrentVersion;
}

void CKTSignal::Serialize(CArchive& ar) {
  CDrawObj::Serialize(ar);
  const int32_t version = m_nVersion;
  if (version < 1 || version > kCurrentVersion) throw CArchiveException::UnsupportedVersion(version, "CKTSignal");
  // Before version 5, three flags and the handle were stored as words.
  const auto readFlag = [&ar, version]() -> int32_t {
    return version == kCurrentVersion ? ar.ReadLong() : ar.ReadWord();
  };

  m_offset.x = DoubledLength(ar.ReadLong());
  m_offset.y = DoubledLength(ar.ReadLong());
  m_dwGraphId = ar.ReadDWord();
  m_dwSourceId = ar.ReadDWord();
  m_nAxisPos1 = ar.ReadLong();
  // Version 1 stores one axis position, which is used for both.
  m_nAxisPos2 = version >= 2 ? ar.ReadLong() : m_nAxisPos1;
  // Versions 1 and 2 store no delta, so both parts stay at zero.
  m_nDeltaSelect = 0;
  m_dDeltaLn = 0.0;
  if (version == kCurrentVersion) {
    m_dDeltaLn = ar.ReadDouble();
    m_nDeltaSelect = ar.ReadLong();
  } else if (version >= 3) {
    // The low word is the select and the high word is ln times 100, so 0x00960002 gives select 2
    // and ln 150 / 100 = 1.5.
    const uint32_t delta = ar.ReadDWord();
    m_nDeltaSelect = static_cast<int32_t>(delta & 0xFFFF);
    m_dDeltaLn = static_cast<double>(delta >> 16) / 100.0;
  }
  m_nHandle = readFlag();
  // The free signal is a word in every version, so it does not go through readFlag.
  m_wFreeSignal = ar.ReadWord();
  m_nConnection = ar.ReadLong();
  m_nArrowLength = DoubledLength(ar.ReadLong());
  m_bFillWhite = readFlag();
  m_nSignalType = ar.ReadLong();
  m_bIncludeAxis = readFlag();
  m_dwAlign = ar.ReadDWord();
  m_strText = ar.ReadString();
  m_dwPictureId = ar.ReadDWord();
  m_pictureSize.cx = ar.ReadLong();
  m_pictureSize.cy = ar.ReadLong();
  m_bFrameOver = DoubledLength(ar.ReadLong());
  m_font.Serialize(ar);
  m_borderPen.Serialize(ar);
  m_connectionPen.Serialize(ar);
  m_fill.Serialize(ar);
  m_nVersion = kCurrentVersion;
}

int32_t CKTSignal::GetObjectType() const { return DrawObjType::kSignal; }

void CKTSignal::SerializeXML(CKTAXMLArchive& ar) {
  CDrawObj::SerializeXML(ar);
  ar.SerializeStruct("offset", m_offset);
  ar.SerializeDWORD("graphid", m_dwGraphId);
  ar.SerializeDWORD("sourceid", m_dwSourceId);
  ar.SerializeInt("axispos1", m_nAxisPos1);
  ar.SerializeInt("axispos2", m_nAxisPos2);
  ar.SerializeInt("deltaselect", m_nDeltaSelect);
  ar.SerializeDouble("deltaln", m_dDeltaLn);
  ar.SerializeInt("handle", m_nHandle);
  ar.SerializeWORD("freesignal", m_wFreeSignal);
  ar.SerializeInt("connection", m_nConnection);
  ar.SerializeInt("arrowlength", m_nArrowLength);
  ar.SerializeInt("fillwhite", m_bFillWhite);
  ar.SerializeInt("signaltype", m_nSignalType);
  ar.SerializeInt("includeaxis", m_bIncludeAxis);
  ar.SerializeDWORD("align", m_dwAlign);
  ar.SerializeText("text", m_strText);
  ar.SerializeDWORD("pictureid", m_dwPictureId);
  ar.SerializeStruct("picturesize", m_pictureSize);
  ar.SerializeInt("frameover", m_bFrameOver);
  m_borderPen.SerializeXML(ar, "borderpen", "bordercolor");
  m_connectionPen.SerializeXML(ar, "connectionpen", "connectioncolor");
  m_fill.SerializeXML(ar, "fill", "fillforecolor", "fillbackcolor");
  m_font.SerializeXML(ar, "mainfont");
}

void CKTSignal::RemapImageIds(const DrawObjIdMap& ids) { RemapId(m_dwPictureId, ids); }
