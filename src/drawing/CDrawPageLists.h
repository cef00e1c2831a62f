#pragma once
// The document's drawing objects: the global layer (page 0) and, for every page, a list of page
// list A and one of page list B. Installed into a CKTDoc before the first open.

#include <cstdint>
#include <vector>

#include "document/CKTDoc.h"
#include "drawing/CDrawObjList.h"

class CDrawPageLists final : public CKTDocPageLists {
 public:
  // Restarts the drawing-object ids, as a new document does.
  CDrawPageLists();

  void Serialize(CKTDoc& doc, CArchive& ar, uint16_t pageCount) override;
  void DeleteContents() override;

  CDrawObjList m_GlobalLayer;
  // Element k holds the objects of page k + 1.
  std::vector<CDrawObjList> m_arrPageListA;
  std::vector<CDrawObjList> m_arrPageListB;
};

// Installs the drawing objects' page lists into the document.
void InstallDrawPageLists(CKTDoc& doc);
// The document's drawing page lists, or null when none are installed.
CDrawPageLists* GetDrawPageLists(CKTDoc& doc);
