/*
 * Serializes a group. The binary form reads the common part and then the member list, while the
 * XML form writes only the group number. Each id remap hands the group to a CDrawObjRemap of the
 * matching kind.
 */
#include "drawing/CKTGroup.h"

#include "archive/CKTAXMLArchive.h"
#include "drawing/DrawObjRemap.h"
#include "drawing/DrawObjTypes.h"

QX_IMPLEMENT_SERIAL(CKTGroup, CDrawObj, VERSIONABLE_SCHEMA | 0)

void CKTGroup::Serialize(CArchive& ar) {
  CDrawObj::Serialize(ar);
  // Members go through CDrawObjList::Serialize, so null entries are skipped and legacy pictures
  // are replaced there.
  m_members.Serialize(ar);
}

int32_t CKTGroup::GetObjectType() const { return DrawObjType::kGroup; }

void CKTGroup::SerializeXML(CKTAXMLArchive& ar) {
  CDrawObj::SerializeXML(ar);
  ar.SerializeInt("group", m_nGroupNumber);
}

void CKTGroup::RemapImageIds(const DrawObjIdMap& ids) { CDrawObjRemap(DrawObjRemapKind::Image, ids).Remap(*this); }

void CKTGroup::RemapWeightingIds(const DrawObjIdMap& ids) {
  CDrawObjRemap(DrawObjRemapKind::Weighting, ids).Remap(*this);
}

void CKTGroup::RemapRefCurveIds(const DrawObjIdMap& ids) {
  CDrawObjRemap(DrawObjRemapKind::RefCurve, ids).Remap(*this);
}
