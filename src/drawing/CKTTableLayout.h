#pragma once
// The display settings that the mask and UNI 9614 tables share: origin, columns, rows, title,
// pens, fill and fonts. Each of the two tables holds one; they differ in what they show and in
// where their own fields stand among these.
//
// Old form, in pieces that each table reads at its place:
//   ReadColumnWidths   int32 n, then n x int32 widths
//   ReadDisplay        int32 rowheight, int32 maxdisplay (table versions 3 and 4), int32
//                      tablestart, titlemode, titleheight, titlealign, text titleuser, border pen,
//                      grid pen, fill, main font, header font, title font
// XML, from "tablestart" on (SerializeTitleXML): "tablestart", "titlemode", "titleheight",
// "titlealign" int, "titleuser" text, "borderpen" + "bordercolor", "gridpen" + "gridcolor",
// "fill" + "fillforecolor" + "fillbackcolor", "mainfont", "headerfont", "titlefont".

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/WindowsRecords.h"
#include "styles/CKTFill.h"
#include "styles/CKTFont.h"
#include "styles/CKTPen.h"

class CArchive;
class CKTAXMLArchive;

// The table origin of every report table: one 8-byte block (x, y), endOfFile when shorter.
POINT ReadTableOrigin(CArchive& ar);
POINT DoubledPoint(POINT point);
// The key of one width slot of the tables that write their widths one by one: "columnwidth%d".
std::string ColumnWidthKey(size_t column);

struct CKTTableLayout {
  // The values of a new table.
  void SetDefaults();

  // Sizes the width list by the stored count (checked against the bytes left; negative is an
  // invalid argument) and keeps the first columnCount widths read, the others 0. A list shorter
  // than columnCount is filled with copies of its first width; an empty one is an invalid
  // argument, so a stored count of 0 fails the load.
  void ReadColumnWidths(CArchive& ar, size_t columnCount);
  // From the row height to the title font; maxdisplay is read from table version 3, else 0.
  void ReadDisplay(CArchive& ar, int32_t tableVersion);
  // The keys from "tablestart" to "titlefont".
  void SerializeTitleXML(CKTAXMLArchive& ar);

  POINT m_tableorigin{};
  uint32_t m_columnflags = 9;
  std::vector<int32_t> m_columnwidths;
  int32_t m_rowheight = 0;
  int32_t m_tablestart = 0;
  CKTPen m_borderPen;
  CKTPen m_gridPen;
  CKTFill m_fill;
  int32_t m_titlemode = 1;
  int32_t m_titleheight = 500;
  int32_t m_titlealign = 1;
  std::u16string m_titleuser;
  CKTFont m_mainFont;
  CKTFont m_headerFont;
  CKTFont m_titleFont;
  // Every old-form read sets it; a table that was never read has 0.
  int32_t m_maxdisplay = 0;
};
