#pragma once
// The compare table of a report page: chosen result items of one measurement beside those of
// other measurements (all others, or a stored list of their ids), one column per item. The
// items are held by value, like the table's pens and fonts.
//
// Old form after the common part: int32 version 1 or 2 (both alike); origin (8 bytes); int32
// measurement id, all other; int32 n; n items (inline, without a class tag); n x int32 column
// widths; when all other is 0: int32 m, m x int32 other measurement ids; int32 number format,
// decimals, row height, table start, title mode, title height, title align; text title user;
// border pen, grid pen, fill, main font, header font, title font. The origin, the widths, the row
// height and the title height are stored at half resolution.
// XML keys after the common ones: "origin" POINT; "measureid" DWORD; "allother" int; "itemarray"
// with one "itemnode" per item; "colwidth" int collection; "othermis" DWORD collection;
// "numformat", "decimal", "rowheight", "tablestart", "titlemode", "titleheight", "titlealign" int;
// "titleuser" text; "borderpen", "gridpen" KT_PEN (no colour keys); "fill" KT_FILL; "mainfont",
// "headerfont", "titlefont".

#include <cstdint>
#include <string>
#include <vector>

#include "archive/WindowsRecords.h"
#include "document/CResumeTableItem.h"
#include "drawing/CDrawObj.h"
#include "styles/CKTFill.h"
#include "styles/CKTFont.h"
#include "styles/CKTPen.h"

class CKTCompareTable : public CDrawObj {
  QX_DECLARE_SERIAL(CKTCompareTable)

 public:
  CKTCompareTable();

  void Serialize(CArchive& ar) override;
  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;

  POINT m_origin{};
  int32_t m_rowheight = 0;
  int32_t m_tablestart = 0;
  uint32_t m_measureid = 0;
  // Non-zero: compared with every other measurement, else with those of m_othermis.
  int32_t m_allother = 1;
  std::vector<uint32_t> m_othermis;
  std::vector<CResumeTableItem> m_items;
  std::vector<int32_t> m_colwidths;
  CKTPen m_borderPen;
  CKTPen m_gridPen;
  CKTFill m_fill;
  int32_t m_titlemode = 0;
  int32_t m_titleheight = 500;
  int32_t m_titlealign = 1;
  std::u16string m_titleuser;
  CKTFont m_mainFont;
  CKTFont m_headerFont;
  CKTFont m_titleFont;
  int32_t m_numformat = 0;
  int32_t m_decimals = 1;
};
