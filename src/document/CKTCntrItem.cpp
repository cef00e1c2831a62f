#include "document/CKTCntrItem.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/XMLValueText.h"
#include "classlib/CArchive.h"
#include "document/CKTDoc.h"

QX_IMPLEMENT_SERIAL(CKTCntrItem, CDocItem, 0)

void CKTCntrItem::Serialize(CArchive& ar) {
  if (!m_pDocument) {
    if (CKTDoc* doc = DynamicDowncast<CKTDoc>(ar.GetDocument())) doc->AddDocItem(this);
  }
  if (ar.ReadDWord() != kFormat) throw CArchiveException(CArchiveException::genericException);
  m_dwItemNumber = ar.ReadDWord();
  ar.ReadDWord();
  m_bLinkFlag = ar.ReadWord() != 0 ? 1 : 0;
  m_dwDrawAspect = ar.ReadDWord();

  if (!m_pDocument) return;
  // The embedded object itself is never loaded; a missing storage is only noted.
  const platform::Storage* root = m_pDocument->GetRootStorage();
  if (root && !root->OpenStorage(EmbeddingName())) {
    m_nLastOleError = kStorageNotFound;
  }
  m_pDocument->NoteItemNumber(m_dwItemNumber);
}

void CKTCntrItem::SerializeXML(CKTAXMLArchive& ar) {
  if (!ar.IsStoring() && !m_pDocument) {
    if (auto* doc = static_cast<CKTDoc*>(ar.GetContext())) doc->AddDocItem(this);
  }
  ar.SerializeDWORD("itemnumber", m_dwItemNumber);
  // The link flag goes under the same key, as the second value of that name.
  ar.SerializeBYTE("itemnumber", m_bLinkFlag, 1);
  ar.SerializeDWORD("drawaspect", m_dwDrawAspect);
}

std::u16string CKTCntrItem::EmbeddingName() const { return u"Embedding " + DecimalText(m_dwItemNumber); }
