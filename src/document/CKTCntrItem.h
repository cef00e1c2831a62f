#pragma once
// An embedded OLE item: an object of another application placed on a page. Its data lies in the
// sub-storage "Embedding <item number>" of the root storage; the converter never loads it, since
// nothing of it reaches the new document, but reads the item's record so that the main archive
// stays in step. Items are read at the end of the main archive and, where an OLE drawing object
// holds one, inside the page lists; either way each joins the document's item list once.

#include <cstdint>

#include "classlib/CDocItem.h"

class CKTAXMLArchive;
class CKTDoc;

class CKTCntrItem : public CDocItem {
  QX_DECLARE_SERIAL(CKTCntrItem)

 public:
  // The record's format value.
  static constexpr uint32_t kFormat = 256;
  // The error kept when the item's embedding storage is missing (STG_E_FILENOTFOUND).
  static constexpr int32_t kStorageNotFound = static_cast<int32_t>(0x80030002u);

  CKTCntrItem() = default;

  // The item record; a wrong format value raises genericException. The item joins the
  // archive's document first when it has none.
  void Serialize(CArchive& ar) override;
  // Writes the keys into the archive's current element. Loading joins the context document.
  virtual void SerializeXML(CKTAXMLArchive& ar);

  // "Embedding <item number>".
  std::u16string EmbeddingName() const;

  CKTDoc* GetDocument() const { return m_pDocument; }
  void SetDocument(CKTDoc* pDocument) { m_pDocument = pDocument; }

  // The OLE drawing object that holds the item; null when made. Not owned.
  CObject* m_pOwner = nullptr;
  // The error of the last OLE failure while the item read itself; 0 when none.
  int32_t m_nLastOleError = 0;
  uint32_t m_dwItemNumber = 0;
  uint32_t m_dwDrawAspect = 0;
  uint8_t m_bLinkFlag = 0;

 private:
  CKTDoc* m_pDocument = nullptr;
};
