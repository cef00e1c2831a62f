#pragma once
// A text that links to a target, shown in one colour until visited and another afterwards.
//
// Old form: the text's (version 1); int32 (ignored); int32 link mode; link text; link string;
// int32 value; int32 unvisited colour; int32 visited colour; link postfix.
// XML keys after the text's: "linkmode" int, "linktext", "linkstring" text, "value" int,
// "unvisited", "visited" COLORREF, "linkpostfix" text.

#include <cstdint>
#include <string>

#include "archive/WindowsRecords.h"
#include "drawing/CDrawText.h"

class CKTHyperLink : public CDrawText {
  QX_DECLARE_SERIAL(CKTHyperLink)

 public:
  CKTHyperLink() = default;

  void Serialize(CArchive& ar) override;
  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;

  std::u16string m_strLinkPostfix;
  int32_t m_nLinkMode = 0;
  std::u16string m_strLinkText;
  std::u16string m_strLinkString;
  int32_t m_nValue = 0;
  COLORREF m_crUnvisited = RGB(0, 0, 255);
  COLORREF m_crVisited = RGB(128, 0, 128);
};
