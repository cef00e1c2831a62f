/*
 * Reads a link from the old binary form, adjusting for its versions, and reads or writes it as a
 * child XML element under the owner's key.
 */
#include "graphs/CKTLink.h"

#include "archive/CKTAXMLArchive.h"
#include "graphs/GraphValues.h"

QX_IMPLEMENT_SERIAL(CKTLink, CObject, VERSIONABLE_SCHEMA | 0)

void CKTLink::Serialize(CArchive& ar) {
  const int32_t version = ReadVersion(ar, 1, 3, "CKTLink");
  m_nGraphId = ar.ReadLong();
  // The extra long is read only to keep the position; its value is dropped.
  if (version <= 2) ar.ReadLong();
  m_nDataSourceId = ar.ReadLong();
  // Version 1 counted data sources from 0.
  if (version == 1) m_nDataSourceId = WrappingAdd(m_nDataSourceId, 1);
  m_bLinkIs2D = version == 3 ? (ar.ReadLong() != 0 ? 1 : 0) : 0;
}

void CKTLink::SerializeXMLNode(CKTAXMLArchive& ar, std::string_view key) {
  CKTAXMLNodeScope node(ar, key);
  if (!node) return;
  ar.SerializeDWORD("graphid", m_nGraphId);
  ar.SerializeDWORD("datasourceid", m_nDataSourceId);
  ar.SerializeInt("linkis2d", m_bLinkIs2D);
}
