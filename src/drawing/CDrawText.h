#pragma once
// A text on a page, with its font and alignment. Its angle is kept in the right member of the
// position: the XML form writes half of that member both as the position's right and as "angle",
// and loading the XML doubles the angle back.
//
// Old form after the common part: the font; then the version, which must be 1; uint16 align; the
// text. XML keys after the common ones: "textfont" KT_FONT, "angle" int, "align" DWORD, "text".

#include <cstdint>
#include <string>

#include "drawing/CDrawObj.h"
#include "styles/CKTFont.h"

class CDrawText : public CDrawObj {
  QX_DECLARE_SERIAL(CDrawText)

 public:
  CDrawText() = default;

  void Serialize(CArchive& ar) override;
  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;

  std::u16string m_strText;
  CKTFont m_font;
  uint32_t m_nAlign = 0;
};
