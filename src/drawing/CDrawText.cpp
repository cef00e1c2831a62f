/*
 * Reads and writes a text object. The binary form reads the font before the version check. The XML
 * form stores the angle that is kept in the position's right member.
 */
#include "drawing/CDrawText.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "drawing/DrawObjTypes.h"

QX_IMPLEMENT_SERIAL(CDrawText, CDrawObj, VERSIONABLE_SCHEMA | 0)

void CDrawText::Serialize(CArchive& ar) {
  CDrawObj::Serialize(ar);
  m_font.Serialize(ar);
  if (m_nVersion != 1) throw CArchiveException::UnsupportedVersion(m_nVersion, "CDrawText");
  m_nAlign = ar.ReadWord();
  m_strText = ar.ReadString();
}

int32_t CDrawText::GetObjectType() const { return DrawObjType::kText; }

void CDrawText::SerializeXML(CKTAXMLArchive& ar) {
  // The written form holds the angle, half the right member; writing leaves the member as it is.
  RECT position = m_position;
  // E.g. a right member of 900 is written as 450, both as the position's right and as "angle".
  position.right /= 2;
  SerializeCommonXML(ar, position);
  // On loading, this value is replaced by the "angle" key read below.
  int32_t angle = position.right;
  m_font.SerializeXML(ar, "textfont");
  ar.SerializeInt("angle", angle);
  ar.SerializeDWORD("align", m_nAlign);
  ar.SerializeText("text", m_strText);
  if (!ar.IsStoring()) {
    // Only loading copies back, so storing never alters m_position. The right member is then
    // rebuilt from "angle", e.g. 450 becomes 900.
    m_position = position;
    m_position.right = DoubledLength(angle);
  }
}
