#include "drawing/CDrawLine.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "drawing/DrawObjTypes.h"

QX_IMPLEMENT_SERIAL(CDrawLine, CDrawObj, VERSIONABLE_SCHEMA | 0)

namespace {

constexpr int32_t kSymbolTerminator = 2;

// The terminator data of one end, as far as its type (a field of the flags) asks for them.
void ReadTerminator(CArchive& ar, int32_t type, int32_t& length, int32_t& symbolIndex, std::u16string& symbolSet) {
  if (type == 0) return;
  length = ar.ReadLong();
  if (type != kSymbolTerminator) return;
  symbolIndex = ar.ReadLong();
  symbolSet = ar.ReadString();
}

POINT ReadDoubledPoint(CArchive& ar) {
  POINT point;
  point.x = DoubledLength(ar.ReadLong());
  point.y = DoubledLength(ar.ReadLong());
  return point;
}

}  // namespace

void CDrawLine::Serialize(CArchive& ar) {
  CDrawObj::Serialize(ar);
  if (m_nVersion != 1 && m_nVersion != 2) throw CArchiveException::UnsupportedVersion(m_nVersion, "CDrawLine");
  m_from = ReadDoubledPoint(ar);
  m_to = ReadDoubledPoint(ar);
  m_nFlags = 0;
  if (m_nVersion == 2) {
    m_nFlags = ar.ReadLong();
    ReadTerminator(ar, m_nFlags & 0x3, m_nFromLength, m_nFromSymbolIndex, m_strFromSymbolSet);
    ReadTerminator(ar, (m_nFlags >> 8) & 0x3, m_nToLength, m_nToSymbolIndex, m_strToSymbolSet);
  }
  m_nFromLength = DoubledLength(m_nFromLength);
  m_nToLength = DoubledLength(m_nToLength);
  m_nFromTerminatorType = m_nFlags & 0x3;
  m_nFromWhiteArrow = (m_nFlags >> 7) & 0x1;
  m_nToTerminatorType = (m_nFlags >> 8) & 0x3;
  m_nToWhiteArrow = (m_nFlags >> 15) & 0x1;
  m_pen.Serialize(ar);
}

int32_t CDrawLine::GetObjectType() const { return DrawObjType::kLine; }

void CDrawLine::SerializeXML(CKTAXMLArchive& ar) {
  CDrawObj::SerializeXML(ar);
  ar.SerializeStruct("from", m_from);
  ar.SerializeStruct("to", m_to);
  ar.SerializeInt("fromterminatortype", m_nFromTerminatorType);
  ar.SerializeInt("fromwhitearrow", m_nFromWhiteArrow);
  ar.SerializeInt("fromlength", m_nFromLength);
  ar.SerializeInt("fromsymindex", m_nFromSymbolIndex);
  ar.SerializeText("fromsymset", m_strFromSymbolSet);
  ar.SerializeInt("toterminatortype", m_nToTerminatorType);
  ar.SerializeInt("towhitearrow", m_nToWhiteArrow);
  ar.SerializeInt("tolength", m_nToLength);
  ar.SerializeInt("tosymindex", m_nToSymbolIndex);
  ar.SerializeText("tosymset", m_strToSymbolSet);
  m_pen.SerializeXML(ar, "pen", "color");
}
