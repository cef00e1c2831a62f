/*
 * Reads one resume-table item from the old binary form and exchanges seven of its fields with XML.
 * The two spare values and the factor have no XML key, so XML leaves them untouched.
 */
#include "drawing/ResumeTableItemStandIn.h"

#include "archive/CKTAXMLArchive.h"
#include "platform/CArchive.h"

void CResumeTableItem::Serialize(CArchive& ar) {
  const uint32_t version = ar.ReadDWord();
  // Any version above 1 throws badIndex before a field is read.
  if (version > 1) throw CArchiveException(CArchiveException::badIndex);
  m_nSection = ar.ReadLong();
  m_nChannel = ar.ReadLong();
  m_nItem = ar.ReadLong();
  m_strUserName = ar.ReadString();
  m_strName = ar.ReadString();
  m_nId = ar.ReadDWord();
  m_nFlags = ar.ReadDWord();
  if (version == 1) {
    m_nSpareA = ar.ReadLong();
    m_nSpareB = ar.ReadLong();
    m_dFactor = ar.ReadDouble();
  } else {
    // Version 0 zeroes the flags it just read; the spares and factor keep their prior values.
    m_nFlags = 0;
  }
  // The trailing int32 is consumed so that reading ends after the record.
  ar.ReadLong();
}

void CResumeTableItem::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeInt("section", m_nSection);
  ar.SerializeInt("channel", m_nChannel);
  ar.SerializeInt("item", m_nItem);
  ar.SerializeText("username", m_strUserName);
  ar.SerializeText("name", m_strName);
  ar.SerializeDWORD("id", m_nId);
  ar.SerializeDWORD("flags", m_nFlags);
}
