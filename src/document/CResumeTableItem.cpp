/*
 * Reads the old binary compare-table data and writes it as XML. CResumeTableDatabase::Serialize
 * reads a version and a count of measurements, and then each CResumeTableData reads its measure id
 * and its items. Every object is made in the archive's store, so the store owns it and the arrays
 * hold only pointers. LoadCompareTable runs the same read over the root's "CompareTable" stream.
 * On the XML side, each item writes its keys, and the item array wraps them as "itemnode" elements
 * inside "itemarray".
 */
#include "document/CResumeTableItem.h"

#include "archive/CKTAXMLArchive.h"
#include "classlib/CArchive.h"
#include "document/CKTDoc.h"
#include "document/StreamArchive.h"
#include "document/XMLRecordArrays.h"

namespace {

// Least bytes of the data of one measurement: version, measure id, dropped value, count.
constexpr uint64_t kMinDataBytes = 4 + 4 + 4 + 4;

}  // namespace

void CResumeTableItem::Serialize(CArchive& ar) {
  const uint32_t version = ar.ReadDWord();
  if (version > 1) throw CArchiveException::UnsupportedVersion(version, "CResumeTableItem");
  m_nSection = ar.ReadLong();
  m_nChannel = ar.ReadLong();
  m_nItem = ar.ReadLong();
  m_strUserName = ar.ReadString();
  m_strName = ar.ReadString();
  m_dwID = ar.ReadDWord();
  m_dwFlags = ar.ReadDWord();
  // Only version 1 stores the two spare numbers and the factor after the flags.
  if (version == 1) {
    m_nSpareA = ar.ReadLong();
    m_nSpareB = ar.ReadLong();
    m_dFactor = ar.ReadDouble();
  } else {
    // Version 0 stored flags of no meaning.
    m_dwFlags = 0;
  }
  // Both versions end with a value that is read to stay in step with the stream and then dropped.
  ar.ReadLong();
}

void CResumeTableItem::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeInt("section", m_nSection);
  ar.SerializeInt("channel", m_nChannel);
  ar.SerializeInt("item", m_nItem);
  ar.SerializeText("username", m_strUserName);
  ar.SerializeText("name", m_strName);
  ar.SerializeDWORD("id", m_dwID);
  ar.SerializeDWORD("flags", m_dwFlags);
}

void CResumeTableItemArray::SerializeXML(CKTAXMLArchive& ar) {
  SerializeObjectArray(ar, *this, "itemarray", "itemnode");
}

void CResumeTableData::Serialize(CArchive& ar) {
  if (const int32_t version = ar.ReadLong(); version != 0)
    throw CArchiveException::UnsupportedVersion(version, "CResumeTableData");
  m_dwMeasureID = ar.ReadDWord();
  // This is the dropped value that sits between the measure id and the count.
  ar.ReadLong();
  const uint32_t count = ar.ReadDWord();
  // Before any item is made, the count is checked against the stream at kMinOldFormBytes (30) per
  // item, so 10 items need at least 300 bytes.
  ar.EnsureAvailable(count, CResumeTableItem::kMinOldFormBytes);
  for (uint32_t i = 0; i < count; ++i) {
    CResumeTableItem* item = ar.GetStore().Make<CResumeTableItem>();
    item->Serialize(ar);
    m_Items.push_back(item);
  }
}

void CResumeTableData::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeDWORD("measureid", m_dwMeasureID);
  m_Items.SerializeXML(ar);
}

void CResumeTableDatabase::Serialize(CArchive& ar) {
  if (const int32_t version = ar.ReadLong(); version != 0)
    throw CArchiveException::UnsupportedVersion(version, "CResumeTableDatabase");
  // The count is checked at 16 bytes per measurement, so 5 measurements need at least 80 bytes.
  const size_t count = ar.CheckedCount(ar.ReadLong(), kMinDataBytes);
  for (size_t i = 0; i < count; ++i) {
    CResumeTableData* data = ar.GetStore().Make<CResumeTableData>();
    data->Serialize(ar);
    push_back(data);
  }
}

bool CResumeTableDatabase::LoadCompareTable(const platform::Storage& root, CObjectStore& store,
                                            std::u16string* failure) {
  return LoadStreamArchive(
      root, u"CompareTable", store, [this](CArchive& ar) { Serialize(ar); }, failure);
}
