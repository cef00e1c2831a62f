#include "drawing/CKTGroup.h"

#include "archive/CKTAXMLArchive.h"
#include "drawing/DrawObjRemap.h"
#include "drawing/DrawObjTypes.h"

QX_IMPLEMENT_SERIAL(CKTGroup, CDrawObj, VERSIONABLE_SCHEMA | 0)

void CKTGroup::Serialize(CArchive& ar) {
  CDrawObj::Serialize(ar);
  m_members.Serialize(ar);
}

int32_t CKTGroup::GetObjectType() const { return DrawObjType::kGroup; }

void CKTGroup::SerializeXML(CKTAXMLArchive& ar) {
  CDrawObj::SerializeXML(ar);
  ar.SerializeInt("group", m_nGroupNumber);
}

void CKTGroup::RemapImageIds(const DrawObjIdArray& oldIds, const DrawObjIdArray& newIds) {
  CDrawObjRemap(DrawObjRemapKind::Image, oldIds, newIds).Remap(*this);
}

void CKTGroup::RemapWeightingIds(const DrawObjIdArray& oldIds, const DrawObjIdArray& newIds) {
  CDrawObjRemap(DrawObjRemapKind::Weighting, oldIds, newIds).Remap(*this);
}

void CKTGroup::RemapRefCurveIds(const DrawObjIdArray& oldIds, const DrawObjIdArray& newIds) {
  CDrawObjRemap(DrawObjRemapKind::RefCurve, oldIds, newIds).Remap(*this);
}
