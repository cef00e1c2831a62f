/*
 * Reads a graph caption from the old binary form, and reads or writes it as a child XML element.
 * The old reader fills layout, flags and separator only for version 2, giving layout 1 otherwise.
 * It then doubles the four stored lengths and reads font, pen and fill. The XML method handles the
 * same fields inside an element opened under the owner's key.
 */
#include "graphs/CKTDidascalia.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "graphs/GraphValues.h"

QX_IMPLEMENT_SERIAL(CKTDidascalia, CObject, VERSIONABLE_SCHEMA | 0)

void CKTDidascalia::Serialize(CArchive& ar) {
  const int32_t version = ReadVersion(ar, 1, 2, "CKTDidascalia");
  m_nDidaMode = ar.ReadLong();
  m_nOffsetX = ar.ReadLong();
  m_nOffsetY = ar.ReadLong();
  m_nWidth = ar.ReadLong();
  m_nHeight = ar.ReadLong();
  if (version == 2) {
    m_nLayout = ar.ReadLong();
    m_dwFlags = ar.ReadDWord();
    m_strSeparator = ar.ReadString();
  } else {
    // Version 1 leaves flags and separator at the values they held before the read.
    m_nLayout = 1;
  }
  // The object holds version-2 content from here, whichever version was read.
  m_nVersion = 2;
  // The doubling comes after the version branch, so both versions are scaled alike; a stored 300
  // becomes 600.
  m_nOffsetX = DoubledLength(m_nOffsetX);
  m_nOffsetY = DoubledLength(m_nOffsetY);
  m_nWidth = DoubledLength(m_nWidth);
  m_nHeight = DoubledLength(m_nHeight);
  m_font.Serialize(ar);
  m_pen.Serialize(ar);
  m_fill.Serialize(ar);
}

void CKTDidascalia::SerializeXMLNode(CKTAXMLArchive& ar, std::string_view key) {
  CKTAXMLNodeScope node(ar, key);
  // If the element is not there, every field keeps its value.
  if (!node) return;
  ar.SerializeInt("didamode", m_nDidaMode);
  ar.SerializeInt("offsetx", m_nOffsetX);
  ar.SerializeInt("offsety", m_nOffsetY);
  ar.SerializeInt("width", m_nWidth);
  ar.SerializeInt("height", m_nHeight);
  ar.SerializeInt("layout", m_nLayout);
  ar.SerializeDWORD("flags", m_dwFlags);
  ar.SerializeText("separator", m_strSeparator);
  m_font.SerializeXML(ar, "font");
  m_pen.SerializeXML(ar, "pen", "color");
  m_fill.SerializeXML(ar, "fill", "foreground", "background");
}
