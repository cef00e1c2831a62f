#pragma once
// A polyline or polygon on a page: its points, outline pen and fill.
//
// Old form after the common part (version 1): uint16 count; uint16 (ignored); count POINTs (not
// doubled); pen; fill. XML keys after the common ones: "points" holding one "p" POINT per point,
// "pen" KT_PEN, "color" (the pen's colour), "fill" KT_FILL, "foreground" and "background".

#include <cstdint>
#include <vector>

#include "archive/WindowsRecords.h"
#include "drawing/CDrawObj.h"
#include "styles/CKTFill.h"
#include "styles/CKTPen.h"

class CDrawPoly : public CDrawObj {
  QX_DECLARE_SERIAL(CDrawPoly)

 public:
  CDrawPoly() = default;

  void Serialize(CArchive& ar) override;
  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;

  std::vector<POINT> m_points;
  CKTPen m_pen;
  CKTFill m_fill;
};
