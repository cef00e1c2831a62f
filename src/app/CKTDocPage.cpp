/*
 * Reads or writes a page record through the XML archive in one routine; on loading, the group
 * count read sizes both group lists before their ids and members are read.
 */
#include "app/CKTDocPage.h"

#include <string>

#include "archive/CKTAXMLArchive.h"

void CKTDocPage::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeInt("orientation", m_nOrientation);
  ar.SerializeInt("globallayer", m_bGlobalLayer);
  ar.SerializeStruct("lastviewrect", m_rcLastViewRect);
  ar.SerializeIntArray("objid", m_arrObjectIds);
  int32_t groupCount = static_cast<int32_t>(m_arrGroups.size());
  ar.SerializeInt("groupcount", groupCount);
  if (!ar.IsStoring()) {
    // A count read as zero or negative leaves no groups.
    const size_t count = groupCount > 0 ? static_cast<size_t>(groupCount) : 0;
    m_arrGroupNumbers.resize(count);
    m_arrGroups.resize(count);
  }
  ar.SerializeIntArray("groupid", m_arrGroupNumbers);
  // With two groups, the keys are "group0" and "group1".
  for (size_t i = 0; i < m_arrGroups.size(); ++i) {
    ar.SerializeIntArray("group" + std::to_string(i), m_arrGroups[i]);
  }
}

void SerializePageXML(CKTAXMLArchive& ar, CKTDocPage& page) { page.SerializeXML(ar); }
