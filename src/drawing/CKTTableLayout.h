#pragma once
// What the report tables share. Every table carries the same trailer pieces: the title fields,
// the frame (border pen, grid pen, fill) and the fonts. The tables place them differently among
// their own fields and some write other keys, so each piece is a routine over the table's own
// members, called by each table at its place. The mask and UNI 9614 tables also share their display
// settings (origin, columns, rows, title, pens, fill and fonts): each holds a CKTTableLayout.
//
// The layout's old form, in pieces that each of the two tables reads at its place:
//   ReadColumnWidths   int32 n, then n x int32 widths
//   ReadDisplay        int32 rowheight, int32 maxdisplay (table versions 3 and 4), int32
//                      tablestart, the title fields, the frame, main, header and title fonts
// The layout's XML, from "tablestart" on (SerializeTitleXML): "tablestart", the title fields, the
// frame with "fillforecolor" + "fillbackcolor", "mainfont", "headerfont", "titlefont".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

// The title fields. Old form: int32 titlemode, titleheight, titlealign, text titleuser.
// XML: "titlemode", "titleheight", "titlealign" int, "titleuser" text.
void ReadTitleFields(CArchive& ar, int32_t& mode, int32_t& height, int32_t& align, std::u16string& user);
void SerializeTitleFieldsXML(CKTAXMLArchive& ar, int32_t& mode, int32_t& height, int32_t& align, std::u16string& user);
// The frame. Old form: border pen, grid pen, fill. XML: "borderpen" + "bordercolor", "gridpen" +
// "gridcolor", "fill" + the fill colour keys the table gives; without them, the three records
// alone.
void ReadFrame(CArchive& ar, CKTPen& borderPen, CKTPen& gridPen, CKTFill& fill);
void SerializeFrameXML(CKTAXMLArchive& ar, CKTPen& borderPen, CKTPen& gridPen, CKTFill& fill,
                       std::string_view fillForeKey, std::string_view fillBackKey);
void SerializeFrameXML(CKTAXMLArchive& ar, CKTPen& borderPen, CKTPen& gridPen, CKTFill& fill);
// The three fonts of most tables. Old form: main, header, title font. XML: "mainfont",
// "headerfont", "titlefont".
void ReadFonts(CArchive& ar, CKTFont& mainFont, CKTFont& headerFont, CKTFont& titleFont);
void SerializeFontsXML(CKTAXMLArchive& ar, CKTFont& mainFont, CKTFont& headerFont, CKTFont& titleFont);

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
