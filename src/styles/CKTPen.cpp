#include "styles/CKTPen.h"

#include <algorithm>

#include "archive/CKTAXMLArchive.h"
#include "archive/KTRecords.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"

QX_IMPLEMENT_SERIAL(CKTPenStyle, CObject, 0)
QX_IMPLEMENT_SERIAL(CKTPen, CKTPenStyle, 0)

void CKTPenStyle::Serialize(CArchive& ar) {
  const int32_t version = ar.ReadLong();
  if (version != 1) throw CArchiveException::UnsupportedVersion(version, "CKTPenStyle");
  m_nVersion = version;
  m_strName = ar.ReadString();
  for (int32_t& length : m_nDashLengths) length = DoubledLength(ar.ReadLong());
  if (m_strName.empty()) m_strName = u"NoName";
}

CKTPen& CKTPen::operator=(const CKTPen& other) {
  m_strName = other.m_strName;
  m_nDashLengths = other.m_nDashLengths;
  m_nWidth = other.m_nWidth;
  m_crColor = other.m_crColor;
  return *this;
}

void CKTPen::Serialize(CArchive& ar) {
  CKTPenStyle::Serialize(ar);
  m_nWidth = DoubledLength(ar.ReadLong());
  ar >> m_crColor;
}

void CKTPen::SerializeXML(CKTAXMLArchive& ar, std::string_view key) {
  KT_PEN record;
  SetFixedText(record.styleName, m_strName);
  std::copy(m_nDashLengths.begin(), m_nDashLengths.end(), record.dashLengths);
  record.width = static_cast<uint32_t>(m_nWidth);
  ar.SerializeStruct(key, record);
  if (ar.IsStoring()) return;
  m_strName = FixedText(record.styleName);
  std::copy(std::begin(record.dashLengths), std::end(record.dashLengths), m_nDashLengths.begin());
  m_nWidth = static_cast<int32_t>(record.width);
}

void CKTPen::SerializeXML(CKTAXMLArchive& ar, std::string_view key, std::string_view colorKey) {
  SerializeXML(ar, key);
  ar.SerializeColor(colorKey, m_crColor);
}
