#include "drawing/CDrawOleObj.h"

#include "archive/CKTAXMLArchive.h"
#include "drawing/DrawObjTypes.h"
#include "platform/CArchive.h"
#include "platform/CDocItem.h"

QX_IMPLEMENT_SERIAL(CDrawOleObj, CDrawObj, 0)

void CDrawOleObj::Serialize(CArchive& ar) {
  CDrawObj::Serialize(ar);
  if (m_nVersion != 1) throw CArchiveException(CArchiveException::badIndex);
  m_extent.cx = ar.ReadLong();
  m_extent.cy = ar.ReadLong();
  m_pItem = ar.ReadObjectAs<CDocItem>();
}

int32_t CDrawOleObj::GetObjectType() const { return DrawObjType::kOleObj; }

void CDrawOleObj::SerializeXML(CKTAXMLArchive& ar) {
  CDrawObj::SerializeXML(ar);
  ar.SerializeStruct("extent", m_extent);
}
