#pragma once
// The caption (legend block) of a graph, held by value by its graph and stored inline in the
// graph's data. Its lengths are stored at half resolution and doubled on loading.
//
// Old form: int32 version 1 or 2; int32 mode, x offset, y offset, width, height; version 2 int32
// layout, DWORD flags, text separator (version 1: layout 1); font, pen and fill records.
// XML form: a child element named by the owner holding "didamode", "offsetx", "offsety",
// "width", "height", "layout" (int), "flags" DWORD, "separator" text, "font" KT_FONT, "pen"
// KT_PEN, "color", "fill" KT_FILL, "foreground", "background".

#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/CObject.h"
#include "styles/CKTFill.h"
#include "styles/CKTFont.h"
#include "styles/CKTPen.h"

class CKTAXMLArchive;
class CKTGraph;

class CKTDidascalia : public CObject {
  QX_DECLARE_SERIAL(CKTDidascalia)

 public:
  // The caption of that graph; none when made by its class name.
  explicit CKTDidascalia(CKTGraph* pOwner = nullptr) : m_pOwner(pOwner) {}

  void Serialize(CArchive& ar) override;
  // Nothing happens when the element cannot be opened.
  virtual void SerializeXMLNode(CKTAXMLArchive& ar, std::string_view key);

  int32_t m_nDidaMode = 0;
  int32_t m_nOffsetX = 0;
  int32_t m_nOffsetY = 0;
  int32_t m_nWidth = 2000;
  int32_t m_nHeight = 600;
  int32_t m_nLayout = 0;
  uint32_t m_dwFlags = 0x1F;
  std::u16string m_strSeparator = u" - ";
  CKTFont m_font;
  CKTPen m_pen;
  CKTFill m_fill;
  // Not owned.
  CKTGraph* m_pOwner;
  int32_t m_nVersion = 2;
};
