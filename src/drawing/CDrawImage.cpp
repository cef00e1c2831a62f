#include "drawing/CDrawImage.h"

#include <utility>

#include "archive/CKTAXMLArchive.h"
#include "classlib/CArchive.h"
#include "classlib/CObjectStore.h"
#include "drawing/DrawObjTypes.h"

QX_IMPLEMENT_SERIAL(CDrawImage, CDrawObj, VERSIONABLE_SCHEMA | 0)
QX_IMPLEMENT_DYNAMIC(CDrawLegacyPicture, CDrawObj)
QX_IMPLEMENT_SERIAL(CDrawMetaFile, CDrawLegacyPicture, VERSIONABLE_SCHEMA | 0)
QX_IMPLEMENT_SERIAL(CDrawDIB, CDrawLegacyPicture, VERSIONABLE_SCHEMA | 0)

void CDrawImage::Serialize(CArchive& ar) {
  CDrawObj::Serialize(ar);
  switch (m_nVersion) {
    case 1: m_nFlags = 0; break;
    case 2: m_nFlags = ar.ReadLong(); break;
    default: throw CArchiveException::UnsupportedVersion(m_nVersion, "CDrawImage");
  }
  m_nImageId = ar.ReadLong();
}

int32_t CDrawImage::GetObjectType() const { return DrawObjType::kImage; }

void CDrawImage::SerializeXML(CKTAXMLArchive& ar) {
  CDrawObj::SerializeXML(ar);
  if (!ar.IsStoring()) m_nFlags = 0;
  ar.SerializeDWORD("flags", m_nFlags);
  ar.SerializeDWORD("id", m_nImageId);
}

void CDrawImage::RemapImageIds(const DrawObjIdMap& ids) { RemapId(m_nImageId, ids); }

void CDrawLegacyPicture::RemapImageIds(const DrawObjIdMap& ids) { RemapId(m_nImageId, ids); }

CDrawImage* CDrawLegacyPicture::MakeReplacement(CObjectStore& store) const {
  CDrawImage* image = store.Make<CDrawImage>();
  RECT position = m_position;
  if (position.left > position.right) std::swap(position.left, position.right);
  if (position.top > position.bottom) std::swap(position.top, position.bottom);
  image->m_position = position;
  image->m_pDocument = m_pDocument;
  image->m_nImageId = m_nImageId;
  return image;
}

void CDrawLegacyPicture::SerializeVersion1(CArchive& ar) {
  CDrawObj::Serialize(ar);
  if (m_nVersion != 1) throw CArchiveException::UnsupportedVersion(m_nVersion, GetRuntimeClass()->name);
}

void CDrawMetaFile::Serialize(CArchive& ar) {
  SerializeVersion1(ar);
  ar.ReadWord();
  m_nImageId = ar.ReadLong();
}

void CDrawDIB::Serialize(CArchive& ar) {
  SerializeVersion1(ar);
  m_nImageId = ar.ReadLong();
}
