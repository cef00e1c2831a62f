#pragma once
// Areas: a named 8-row pattern and the fill built on it. Owners hold fills by value; an old
// document stores them inline in the owner's data, the new one as a KT_FILL structure under a key
// the owner chooses, which most owners follow with the fore and back colours under keys of their
// own.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/CObject.h"
#include "classlib/ColorRef.h"

class CKTAXMLArchive;

class CKTPattern : public CObject {
  QX_DECLARE_SERIAL(CKTPattern)

 public:
  CKTPattern() = default;

  // Old form, version 1: the pattern type comes before the rows. An unnamed pattern is "NoName".
  void Serialize(CArchive& ar) override;

  std::u16string m_strName;
  std::array<int16_t, 8> m_nRows{};
  int16_t m_nPatternType = 0;
  int32_t m_nVersion = 1;
};

class CKTFill : public CKTPattern {
  QX_DECLARE_SERIAL(CKTFill)

 public:
  CKTFill() = default;
  CKTFill(const CKTFill&) = default;
  // Takes the other fill's look (name, rows, pattern type, colours, back mode); the version stays.
  CKTFill& operator=(const CKTFill& other);

  // The pattern's old form, then the fore colour, the back colour and the back mode.
  void Serialize(CArchive& ar) override;
  // The KT_FILL structure under the key, colours included.
  void SerializeXML(CKTAXMLArchive& ar, std::string_view key);
  // The structure, then the fore and back colours again as COLORREF values under their keys.
  void SerializeXML(CKTAXMLArchive& ar, std::string_view key, std::string_view foreKey, std::string_view backKey);

  COLORREF m_crForeColor{};
  COLORREF m_crBackColor = RGB(255, 255, 255);
  int16_t m_nBackMode = 0;
};
