#pragma once
// Lines: a named dash style and the pen built on it. Owners hold pens by value; an old document
// stores them inline in the owner's data, the new one as a KT_PEN structure under a key the owner
// chooses, which most owners follow with the pen's colour under a key of their own.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/CObject.h"
#include "classlib/ColorRef.h"

class CKTAXMLArchive;

class CKTPenStyle : public CObject {
  QX_DECLARE_SERIAL(CKTPenStyle)

 public:
  CKTPenStyle() = default;

  // Old form, version 1. Dash lengths are stored at half resolution; an unnamed style is
  // "NoName".
  void Serialize(CArchive& ar) override;

  int32_t m_nVersion = 1;
  std::u16string m_strName;
  std::array<int32_t, 10> m_nDashLengths{};
  float m_fScale = 1.0f;  // never stored
};

class CKTPen : public CKTPenStyle {
  QX_DECLARE_SERIAL(CKTPen)

 public:
  CKTPen() = default;
  CKTPen(const CKTPen&) = default;
  // Takes the other pen's look (name, dash lengths, width, colour); version and scale stay.
  CKTPen& operator=(const CKTPen& other);

  // The style's old form, then the width (at half resolution) and the colour.
  void Serialize(CArchive& ar) override;
  // The KT_PEN structure under the key: name, dash lengths and width, not the colour.
  void SerializeXML(CKTAXMLArchive& ar, std::string_view key);
  // The structure, then the colour as a COLORREF value under colorKey.
  void SerializeXML(CKTAXMLArchive& ar, std::string_view key, std::string_view colorKey);

  int32_t m_nWidth = 1;
  COLORREF m_crColor{};
};
