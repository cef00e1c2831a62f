/*
 * Reads and writes the pieces every report table carries, plus the shared layout record that
 * CKTUNI9614Table holds. Each free function handles one piece over members passed by reference, so
 * a table can call it at its own place in the stream. CKTTableLayout builds on them:
 * ReadColumnWidths and then ReadDisplay for the binary form, and SerializeTitleXML for the XML
 * keys from "tablestart" on.
 */
#include "drawing/CKTTableLayout.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "classlib/CException.h"

POINT ReadTableOrigin(CArchive& ar) {
  POINT origin;
  // The origin is copied raw as sizeof(POINT) bytes, x then y, rather than through two ReadLong
  // calls.
  ar.ReadBytes(&origin, sizeof origin);
  return origin;
}

POINT DoubledPoint(POINT point) { return POINT{DoubledLength(point.x), DoubledLength(point.y)}; }

// For example, column 3 gives "columnwidth3".
std::string ColumnWidthKey(size_t column) { return "columnwidth" + std::to_string(column); }

void ReadTitleFields(CArchive& ar, int32_t& mode, int32_t& height, int32_t& align, std::u16string& user) {
  mode = ar.ReadLong();
  height = ar.ReadLong();
  align = ar.ReadLong();
  user = ar.ReadString();
}

void SerializeTitleFieldsXML(CKTAXMLArchive& ar, int32_t& mode, int32_t& height, int32_t& align, std::u16string& user) {
  ar.SerializeInt("titlemode", mode);
  ar.SerializeInt("titleheight", height);
  ar.SerializeInt("titlealign", align);
  ar.SerializeText("titleuser", user);
}

void ReadFrame(CArchive& ar, CKTPen& borderPen, CKTPen& gridPen, CKTFill& fill) {
  borderPen.Serialize(ar);
  gridPen.Serialize(ar);
  fill.Serialize(ar);
}

void SerializeFrameXML(CKTAXMLArchive& ar, CKTPen& borderPen, CKTPen& gridPen, CKTFill& fill,
                       std::string_view fillForeKey, std::string_view fillBackKey) {
  borderPen.SerializeXML(ar, "borderpen", "bordercolor");
  gridPen.SerializeXML(ar, "gridpen", "gridcolor");
  fill.SerializeXML(ar, "fill", fillForeKey, fillBackKey);
}

// This overload writes the pens and the fill without colour keys.
void SerializeFrameXML(CKTAXMLArchive& ar, CKTPen& borderPen, CKTPen& gridPen, CKTFill& fill) {
  borderPen.SerializeXML(ar, "borderpen");
  gridPen.SerializeXML(ar, "gridpen");
  fill.SerializeXML(ar, "fill");
}

void ReadFonts(CArchive& ar, CKTFont& mainFont, CKTFont& headerFont, CKTFont& titleFont) {
  mainFont.Serialize(ar);
  headerFont.Serialize(ar);
  titleFont.Serialize(ar);
}

void SerializeFontsXML(CKTAXMLArchive& ar, CKTFont& mainFont, CKTFont& headerFont, CKTFont& titleFont) {
  mainFont.SerializeXML(ar, "mainfont");
  headerFont.SerializeXML(ar, "headerfont");
  titleFont.SerializeXML(ar, "titlefont");
}

void CKTTableLayout::SetDefaults() {
  m_tableorigin = POINT{};
  // Resets every member to a new table's values except m_columnwidths, which is left as it is.
  m_columnflags = 9;
  m_rowheight = 0;
  m_tablestart = 0;
  m_borderPen = CKTPen();
  m_gridPen = CKTPen();
  m_fill = CKTFill();
  m_fill.m_crForeColor = RGB(255, 255, 255);
  m_titlemode = 1;
  m_titleheight = 500;
  m_titlealign = 1;
  m_titleuser.clear();
  m_mainFont = CKTFont();
  m_headerFont = CKTFont();
  m_titleFont = CKTFont();
  m_maxdisplay = 0;
}

void CKTTableLayout::ReadColumnWidths(CArchive& ar, size_t columnCount) {
  // Each width takes 4 bytes, which is the size CheckedCount checks the count against.
  const size_t count = ar.CheckedCount(ar.ReadLong(), sizeof(int32_t));
  m_columnwidths.assign(count, 0);
  // Every stored width is read to keep the stream in step, but only the first columnCount are
  // kept. A count of 5 with 3 columns reads five values and leaves a list of 5 with slots 3 and 4
  // at 0.
  for (size_t i = 0; i < count; ++i) {
    const int32_t width = ar.ReadLong();
    if (i < columnCount) m_columnwidths[i] = width;
  }
  // With a stored count of 2 and 3 columns, the list [a, b] becomes [a, b, a], while a count of 0
  // throws here.
  if (m_columnwidths.empty()) throw CInvalidArgException("a table without column widths");
  while (m_columnwidths.size() < columnCount) m_columnwidths.push_back(m_columnwidths.front());
}

void CKTTableLayout::ReadDisplay(CArchive& ar, int32_t tableVersion) {
  m_rowheight = ar.ReadLong();
  // Versions 1 and 2 store no maxdisplay, so it becomes 0 and tablestart directly follows the row
  // height.
  m_maxdisplay = tableVersion >= 3 ? ar.ReadLong() : 0;
  m_tablestart = ar.ReadLong();
  ReadTitleFields(ar, m_titlemode, m_titleheight, m_titlealign, m_titleuser);
  ReadFrame(ar, m_borderPen, m_gridPen, m_fill);
  ReadFonts(ar, m_mainFont, m_headerFont, m_titleFont);
}

void CKTTableLayout::SerializeTitleXML(CKTAXMLArchive& ar) {
  ar.SerializeInt("tablestart", m_tablestart);
  SerializeTitleFieldsXML(ar, m_titlemode, m_titleheight, m_titlealign, m_titleuser);
  SerializeFrameXML(ar, m_borderPen, m_gridPen, m_fill, "fillforecolor", "fillbackcolor");
  SerializeFontsXML(ar, m_mainFont, m_headerFont, m_titleFont);
}
