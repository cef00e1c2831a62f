/*
 * Loads and stores a list of drawing-object pointers. The binary path reads the objects, skipping
 * null entries, then swaps each legacy picture for a CDrawImage made in the archive's store. The
 * XML path writes or reads one "objnode" per object, keyed by its type id. RemoveDuplicates is a
 * separate call, so callers choose when repeats are dropped.
 */
#include "drawing/CDrawObjList.h"

#include <unordered_set>

#include "archive/CKTAXMLArchive.h"
#include "classlib/CArchive.h"
#include "drawing/CDrawImage.h"
#include "drawing/DrawObjTypes.h"

void CDrawObjList::Serialize(CArchive& ar) {
  ar.ReadObjects<CDrawObj>(m_objects, CArchive::NullEntries::Skip);
  ReplaceLegacyPictures(ar.GetStore());
}

void CDrawObjList::ReplaceLegacyPictures(CObjectStore& store) {
  for (CDrawObj*& entry : m_objects) {
    auto* legacy = DynamicDowncast<CDrawLegacyPicture>(entry);
    if (!legacy) continue;
    // The replacement is made first, then the legacy object lets go of its picture. The entry is
    // simply overwritten, because the store, not the list, owns the old object.
    CDrawImage* replacement = legacy->MakeReplacement(store);
    legacy->ReleasePicture();
    entry = replacement;
  }
}

void CDrawObjList::RemoveDuplicates() {
  // A set of the objects seen keeps long hostile lists linear.
  std::unordered_set<const CDrawObj*> seen;
  // insert reports false for a pointer already seen, so only later repeats are erased and the
  // first keeps its place; e.g. A, B, A, C becomes A, B, C.
  std::erase_if(m_objects, [&seen](const CDrawObj* obj) { return !seen.insert(obj).second; });
}

void CDrawObjList::SerializeXML(CKTAXMLArchive& ar, std::string_view name, CObjectStore& store) {
  CKTAXMLNodeScope list(ar, name);
  if (!list) return;
  if (ar.IsStoring()) {
    for (CDrawObj* obj : m_objects) {
      CKTAXMLNodeScope node(ar, "objnode");
      if (!node) continue;
      int32_t type = obj->GetObjectType();
      ar.SerializeInt("objid", type);
      obj->SerializeXML(ar);
    }
    return;
  }
  // A scope without an element finds no children, so the count is 0 and nothing is loaded.
  const size_t count = list->GetElement() ? list->FindChildren("objnode") : 0;
  for (size_t i = 0; i < count; ++i) {
    CKTAXMLNodeScope node(ar, "objnode", static_cast<int>(i));
    if (!node) continue;
    int32_t type = 0;
    ar.SerializeInt("objid", type);
    // A type id that makes no object yields null, and that objnode is skipped without its keys
    // being read.
    CDrawObj* obj = CreateObjectByType(store, type);
    if (!obj) continue;
    obj->SerializeXML(ar);
    m_objects.push_back(obj);
  }
}
