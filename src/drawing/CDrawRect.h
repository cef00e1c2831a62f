#pragma once
// A rectangle, rounded rectangle or ellipse on a page, with its outline pen and its fill.
//
// Old form after the common part (version 1): uint16 shape; POINT roundness (doubled); pen; fill.
// XML keys after the common ones: "roundness" POINT, "shape" int, "pen" KT_PEN, "color" (the
// pen's colour), "fill" KT_FILL, "foreground" and "background" (the fill's colours).

#include <cstdint>

#include "archive/WindowsRecords.h"
#include "drawing/CDrawObj.h"
#include "styles/CKTFill.h"
#include "styles/CKTPen.h"

class CDrawRect : public CDrawObj {
  QX_DECLARE_SERIAL(CDrawRect)

 public:
  CDrawRect() = default;

  void Serialize(CArchive& ar) override;
  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;

  int32_t m_nShape = 0;
  POINT m_roundness{400, 400};
  CKTPen m_pen;
  CKTFill m_fill;
};
