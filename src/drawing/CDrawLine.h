#pragma once
// A line on a page, with its pen and a terminator at each end (arrow heads or symbols).
//
// Old form after the common part: versions 1 and 2. POINT from, POINT to (both doubled); version 2
// only: int32 flags, then the terminator data the flags ask for; the pen. Flags bits 0-1 are the
// from terminator type, bit 7 its white arrow, bits 8-9 the to terminator type, bit 15 its white
// arrow; a terminator type not 0 stores its length, type 2 also its symbol index and symbol set.
// The lengths are doubled whether read or not.
// XML keys after the common ones: "from", "to" POINT; "fromterminatortype", "fromwhitearrow",
// "fromlength", "fromsymindex" int, "fromsymset" text; the same five for "to"; "pen" KT_PEN and
// "color" (the pen's colour). The flags word itself is not written.

#include <cstdint>
#include <string>

#include "archive/WindowsRecords.h"
#include "drawing/CDrawObj.h"
#include "styles/CKTPen.h"

class CDrawLine : public CDrawObj {
  QX_DECLARE_SERIAL(CDrawLine)

 public:
  CDrawLine() = default;

  void Serialize(CArchive& ar) override;
  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;

  POINT m_from{};
  POINT m_to{};
  CKTPen m_pen;
  int32_t m_nFlags = 0;
  int32_t m_nFromTerminatorType = 0;
  int32_t m_nFromWhiteArrow = 0;
  int32_t m_nFromLength = 100;
  int32_t m_nFromSymbolIndex = 8;
  std::u16string m_strFromSymbolSet;
  int32_t m_nToTerminatorType = 0;
  int32_t m_nToWhiteArrow = 0;
  int32_t m_nToLength = 100;
  int32_t m_nToSymbolIndex = 8;
  std::u16string m_strToSymbolSet;
};
