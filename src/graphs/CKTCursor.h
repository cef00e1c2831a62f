#pragma once
// The cursors of a curve: CKTCursor is one cursor line with its pen, CKTCurveCursor the pair of
// cursors and the two links that every data source holds. Both are held by value and stored
// inline in their owner's data.
//
// Old forms:
//   CKTCursor       int32 version 1 or 2; int32 interpolation; int32 scalar; real (version 1 a
//                   float, widened; version 2 a double); pen record
//   CKTCurveCursor  int32 version 1 or 2; an int32 passed over ("both" is always cleared); int32
//                   scroll; first and second cursor; first link; version 2 the second link
// XML forms, each a child element named by the owner:
//   CKTCursor       "interpolation" int, "scalar" int, "real" double, "pen" KT_PEN, "color"
//   CKTCurveCursor  "both" int, "scroll" int, children "cursor1", "cursor2", "curslink1",
//                   "curslink2"

#include <cstdint>
#include <string_view>

#include "classlib/CObject.h"
#include "graphs/CKTLink.h"
#include "styles/CKTPen.h"

class CKTAXMLArchive;

class CKTCursor : public CObject {
  QX_DECLARE_SERIAL(CKTCursor)

 public:
  CKTCursor() = default;
  CKTCursor(const CKTCursor&) = default;
  CKTCursor& operator=(const CKTCursor&) = default;

  void Serialize(CArchive& ar) override;
  // Nothing happens when the element cannot be opened.
  virtual void SerializeXMLNode(CKTAXMLArchive& ar, std::string_view key);

  int32_t m_nInterpolation = 0;
  CKTPen m_pen;
  int32_t m_nScalar = 0;
  double m_dReal = 0.0;
};

class CKTCurveCursor : public CObject {
  QX_DECLARE_SERIAL(CKTCurveCursor)

 public:
  CKTCurveCursor() = default;
  CKTCurveCursor(const CKTCurveCursor&) = default;
  CKTCurveCursor& operator=(const CKTCurveCursor&) = default;

  void Serialize(CArchive& ar) override;
  // Nothing happens when the element cannot be opened.
  virtual void SerializeXMLNode(CKTAXMLArchive& ar, std::string_view key);

  int32_t m_bBoth = 0;
  CKTCursor m_cursor1;
  CKTCursor m_cursor2;
  CKTLink m_link1;
  CKTLink m_link2;
  int32_t m_nScroll = 0;
};
