#pragma once
// Compare-table data: the result items chosen for comparison (a section, channel and item of a
// measurement's results). A compare table on a page holds its own items; the old document also
// keeps a store of chosen items per measurement in its stream "CompareTable", which the document
// loads and keeps.

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/CObject.h"
#include "classlib/CObjectStore.h"
#include "compoundfile/CompoundFile.h"

class CKTAXMLArchive;

class CResumeTableItem : public CObject {
 public:
  // Least bytes of the old form: version, three numbers, two name lengths, id, flags, the
  // dropped value.
  static constexpr uint64_t kMinOldFormBytes = 4 + 12 + 2 + 8 + 4;

  // The old form, versions 0 and 1, read in place; another version raises badIndex.
  void Serialize(CArchive& ar) override;
  // Writes the keys into the archive's current element.
  virtual void SerializeXML(CKTAXMLArchive& ar);

  int32_t m_nSection = 0;
  int32_t m_nChannel = 0;
  int32_t m_nItem = 0;
  std::u16string m_strUserName;
  std::u16string m_strName;
  // Read from version 1 and kept; nothing uses or writes them.
  int32_t m_nSpareA = -1;
  int32_t m_nSpareB = -1;
  double m_dFactor = 1.0;
  uint32_t m_dwID = 0;
  uint32_t m_dwFlags = 0;
};

// Result items; their owner (the load's store) frees them.
class CResumeTableItemArray : public std::vector<CResumeTableItem*> {
 public:
  using vector::vector;
  using vector::operator=;

  // The element "itemarray" holding one "itemnode" per item. Loading makes the items in the store
  // of the document that is the archive's context.
  void SerializeXML(CKTAXMLArchive& ar);
};

// The items chosen for one measurement.
class CResumeTableData : public CObject {
 public:
  // The old form, version 0 only (another raises badIndex); the items go to the archive's store.
  void Serialize(CArchive& ar) override;
  // "measureid", then the items.
  virtual void SerializeXML(CKTAXMLArchive& ar);

  uint32_t m_dwMeasureID = 0;
  CResumeTableItemArray m_Items;
};

// The chosen items of every measurement, as the stream "CompareTable" holds them.
class CResumeTableDatabase : public std::vector<CResumeTableData*> {
 public:
  using vector::vector;
  using vector::operator=;

  // The old form, version 0 only (another raises badIndex); the data go to the archive's store.
  void Serialize(CArchive& ar);
  // Reads the root storage's "CompareTable"; false when it is missing or fails to read (*failure
  // says why). The data go to the store.
  bool LoadCompareTable(const platform::Storage& root, CObjectStore& store, std::u16string* failure = nullptr);
};

// Empties an array of model objects; their owner (the load's store) frees them.
template <class Array>
void DeleteAll(Array& array) {
  array.clear();
}
