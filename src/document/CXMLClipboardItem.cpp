/*
 * Moves each clipboard item's type, id, stream type and name to and from XML keys; the array holds
 * one "clipitemnode" per item inside "clipitemarray".
 */
#include "document/CXMLClipboardItem.h"

#include "archive/CKTAXMLArchive.h"
#include "document/XMLRecordArrays.h"

void CXMLClipboardItem::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeInt("type", m_nType);
  ar.SerializeInt("id", m_nID);
  ar.SerializeInt("streamtype", m_nStreamType);
  ar.SerializeText("name", m_strName);
}

void CXMLClipboardItemArray::SerializeXML(CKTAXMLArchive& ar) {
  SerializeRecordArray(ar, *this, "clipitemarray", "clipitemnode");
}
