#include "styles/CKTFill.h"

#include <algorithm>

#include "archive/CKTAXMLArchive.h"
#include "archive/KTRecords.h"
#include "classlib/CArchive.h"

QX_IMPLEMENT_SERIAL(CKTPattern, CObject, 0)
QX_IMPLEMENT_SERIAL(CKTFill, CKTPattern, 0)

void CKTPattern::Serialize(CArchive& ar) {
  const int32_t version = ar.ReadLong();
  if (version != 1) throw CArchiveException::UnsupportedVersion(version, "CKTPattern");
  m_nVersion = version;
  m_strName = ar.ReadString();
  m_nPatternType = ar.ReadShort();
  for (int16_t& row : m_nRows) row = ar.ReadShort();
  if (m_strName.empty()) m_strName = u"NoName";
}

CKTFill& CKTFill::operator=(const CKTFill& other) {
  m_strName = other.m_strName;
  m_nRows = other.m_nRows;
  m_nPatternType = other.m_nPatternType;
  m_crForeColor = other.m_crForeColor;
  m_crBackColor = other.m_crBackColor;
  m_nBackMode = other.m_nBackMode;
  return *this;
}

void CKTFill::Serialize(CArchive& ar) {
  CKTPattern::Serialize(ar);
  ar >> m_crForeColor >> m_crBackColor;
  m_nBackMode = ar.ReadShort();
}

void CKTFill::SerializeXML(CKTAXMLArchive& ar, std::string_view key) {
  KT_FILL record;
  SetFixedText(record.fillName, m_strName);
  std::copy(m_nRows.begin(), m_nRows.end(), record.pattern);
  record.patternType = m_nPatternType;
  record.foreColor = m_crForeColor;
  record.backColor = m_crBackColor;
  record.backMode = m_nBackMode;
  ar.SerializeStruct(key, record);
  if (ar.IsStoring()) return;
  m_strName = FixedText(record.fillName);
  std::copy(std::begin(record.pattern), std::end(record.pattern), m_nRows.begin());
  m_nPatternType = record.patternType;
  m_crForeColor = record.foreColor;
  m_crBackColor = record.backColor;
  m_nBackMode = record.backMode;
}

void CKTFill::SerializeXML(CKTAXMLArchive& ar, std::string_view key, std::string_view foreKey,
                           std::string_view backKey) {
  SerializeXML(ar, key);
  ar.SerializeColor(foreKey, m_crForeColor);
  ar.SerializeColor(backKey, m_crBackColor);
}
