#include "drawing/CDrawOleObj.h"

#include "archive/CKTAXMLArchive.h"
#include "classlib/CArchive.h"
#include "document/CKTCntrItem.h"
#include "drawing/DrawObjTypes.h"

QX_IMPLEMENT_SERIAL(CDrawOleObj, CDrawObj, 0)

void CDrawOleObj::Serialize(CArchive& ar) {
  CDrawObj::Serialize(ar);
  if (m_nVersion != 1) throw CArchiveException::UnsupportedVersion(m_nVersion, "CDrawOleObj");
  m_extent.cx = ar.ReadLong();
  m_extent.cy = ar.ReadLong();
  // Anything but an OLE item is refused (badClass); the item knows the object that holds it.
  m_pItem = ar.ReadObjectAs<CKTCntrItem>();
  if (m_pItem) m_pItem->m_pOwner = this;
}

int32_t CDrawOleObj::GetObjectType() const { return DrawObjType::kOleObj; }

void CDrawOleObj::SerializeXML(CKTAXMLArchive& ar) {
  CDrawObj::SerializeXML(ar);
  ar.SerializeStruct("extent", m_extent);
}
