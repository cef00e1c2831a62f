#pragma once
// The font of a drawing object, table, graph or axis text. Owners hold it by value; an old
// document stores it inline in the owner's data, the new one as a KT_FONT structure under a key
// the owner chooses.

#include <cstdint>
#include <string_view>

#include "archive/KTRecords.h"
#include "classlib/CObject.h"

class CKTAXMLArchive;

class CKTFont : public CObject {
  QX_DECLARE_SERIAL(CKTFont)

 public:
  CKTFont();

  // Old form, versions 1 and 2 (a version 1 size is 10 larger); afterwards the font is version 2.
  void Serialize(CArchive& ar) override;
  // The KT_FONT structure under the key; the version is not part of it.
  void SerializeXML(CKTAXMLArchive& ar, std::string_view key);

  int32_t m_nVersion = 2;
  int16_t m_nPointSize = 100;
  int32_t m_nWeight = 0;
  int16_t m_nFlags = 0;
  uint8_t m_nCharSet = 0;
  uint8_t m_nPitch = 0;
  char16_t m_szFaceName[KT_FACESIZE] = {};  // NUL-terminated
  COLORREF m_crColor{};
};
