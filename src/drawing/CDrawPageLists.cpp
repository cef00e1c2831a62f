#include "drawing/CDrawPageLists.h"

#include <memory>

#include "classlib/CArchive.h"

namespace {

// Reads a list, drops its repeated entries and tells its objects their page.
void LoadList(CDrawObjList& list, CArchive& ar, int32_t page) {
  list.Serialize(ar);
  list.RemoveDuplicates();
  for (CDrawObj* obj : list) obj->SetObjectPage(page);
}

void LoadPageLists(std::vector<CDrawObjList>& lists, CArchive& ar, uint16_t pageCount) {
  lists.clear();
  lists.resize(pageCount);
  for (uint16_t k = 0; k < pageCount; ++k) LoadList(lists[k], ar, k + 1);
}

}  // namespace

CDrawPageLists::CDrawPageLists() { DeleteContents(); }

void CDrawPageLists::Serialize(CKTDoc&, CArchive& ar, uint16_t pageCount) {
  // Every list takes at least its count: the stream must hold them before the arrays are sized.
  ar.EnsureAvailable(1 + 2 * uint64_t{pageCount}, 2);
  LoadList(m_GlobalLayer, ar, 0);
  LoadPageLists(m_arrPageListA, ar, pageCount);
  LoadPageLists(m_arrPageListB, ar, pageCount);
}

void CDrawPageLists::DeleteContents() {
  m_GlobalLayer.clear();
  m_arrPageListA.assign(1, CDrawObjList());
  m_arrPageListB.assign(1, CDrawObjList());
  g_nObjectIdCounter = 0;
}

void InstallDrawPageLists(CKTDoc& doc) { doc.SetPageLists(std::make_unique<CDrawPageLists>()); }

CDrawPageLists* GetDrawPageLists(CKTDoc& doc) { return dynamic_cast<CDrawPageLists*>(&doc.GetPageLists()); }
