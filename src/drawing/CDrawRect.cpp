/*
 * Reads and writes a rectangle-type object: after the common part come the shape, the roundness,
 * the pen and the fill, in the binary form and under their XML keys.
 */
#include "drawing/CDrawRect.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "drawing/DrawObjTypes.h"

QX_IMPLEMENT_SERIAL(CDrawRect, CDrawObj, VERSIONABLE_SCHEMA | 0)

void CDrawRect::Serialize(CArchive& ar) {
  CDrawObj::Serialize(ar);
  if (m_nVersion != 1) throw CArchiveException::UnsupportedVersion(m_nVersion, "CDrawRect");
  m_nShape = ar.ReadWord();
  // Roundness is stored at half resolution, so it is doubled on reading, while the XML form keeps
  // the full value.
  m_roundness.x = DoubledLength(ar.ReadLong());
  m_roundness.y = DoubledLength(ar.ReadLong());
  m_pen.Serialize(ar);
  m_fill.Serialize(ar);
}

int32_t CDrawRect::GetObjectType() const { return DrawObjType::kRect; }

void CDrawRect::SerializeXML(CKTAXMLArchive& ar) {
  CDrawObj::SerializeXML(ar);
  ar.SerializeStruct("roundness", m_roundness);
  ar.SerializeInt("shape", m_nShape);
  m_pen.SerializeXML(ar, "pen", "color");
  m_fill.SerializeXML(ar, "fill", "foreground", "background");
}
