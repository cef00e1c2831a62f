#pragma once
// An embedded OLE item on a page. The item itself is read with the document's items; the page
// conversion writes no row for this object, but its data must be read to keep the archive in step.
//
// Old form after the common part (version 1): SIZE extent (not doubled), then the item as an
// object with its class tag. XML keys after the common ones: "extent" SIZE, then the item's own.

#include <cstdint>

#include "archive/WindowsRecords.h"
#include "drawing/CDrawObj.h"

class CKTCntrItem;

class CDrawOleObj : public CDrawObj {
  QX_DECLARE_SERIAL(CDrawOleObj)

 public:
  CDrawOleObj() = default;

  void Serialize(CArchive& ar) override;
  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;

  // Not owned; null until read.
  CKTCntrItem* m_pItem = nullptr;
  SIZE m_extent{};
};
