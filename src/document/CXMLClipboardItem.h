#pragma once
// Clipboard items of the XML export: a list the document holds and that no old file fills.

#include <cstdint>
#include <string>
#include <vector>

class CKTAXMLArchive;

class CXMLClipboardItem {
 public:
  virtual ~CXMLClipboardItem() = default;
  // Writes the keys into the archive's current element.
  virtual void SerializeXML(CKTAXMLArchive& ar);

  int32_t m_nType = 0;
  int32_t m_nID = 0;
  int32_t m_nStreamType = 0;
  std::u16string m_strName;
  // Kept for the record's shape; nothing uses it.
  std::u16string m_strSpare;
};

class CXMLClipboardItemArray : public std::vector<CXMLClipboardItem> {
 public:
  using vector::vector;
  using vector::operator=;

  // The element "clipitemarray" holding one "clipitemnode" per item.
  void SerializeXML(CKTAXMLArchive& ar);
};
