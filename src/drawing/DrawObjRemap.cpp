#include "drawing/DrawObjRemap.h"

#include "drawing/CDrawObjList.h"
#include "drawing/CKTGroup.h"

void CDrawObjRemap::Remap(CDrawObj& obj) {
  // Marking happens before any work, and a group is marked before its members. A repeated or
  // cyclic object is therefore skipped on its second visit.
  if (!m_done.insert(&obj).second) return;
  if (auto* group = DynamicDowncast<CKTGroup>(&obj)) {
    Remap(group->m_members);
    return;
  }
  switch (m_kind) {
    case DrawObjRemapKind::Image: obj.RemapImageIds(m_ids); break;
    case DrawObjRemapKind::Weighting: obj.RemapWeightingIds(m_ids); break;
    case DrawObjRemapKind::RefCurve: obj.RemapRefCurveIds(m_ids); break;
  }
}

void CDrawObjRemap::Remap(const CDrawObjList& list) {
  for (CDrawObj* obj : list) Remap(*obj);
}
