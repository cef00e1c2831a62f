#include "drawing/CKTTableLayout.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "platform/CArchive.h"
#include "platform/CException.h"

POINT ReadTableOrigin(CArchive& ar) {
  POINT origin;
  ar.ReadBytes(&origin, sizeof origin);
  return origin;
}

POINT DoubledPoint(POINT point) { return POINT{DoubledLength(point.x), DoubledLength(point.y)}; }

std::string ColumnWidthKey(size_t column) { return "columnwidth" + std::to_string(column); }

void CKTTableLayout::SetDefaults() {
  m_tableorigin = POINT{};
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
  const size_t count = ar.CheckedCount(ar.ReadLong(), sizeof(int32_t));
  m_columnwidths.assign(count, 0);
  for (size_t i = 0; i < count; ++i) {
    const int32_t width = ar.ReadLong();
    if (i < columnCount) m_columnwidths[i] = width;
  }
  if (m_columnwidths.empty()) throw CInvalidArgException();
  while (m_columnwidths.size() < columnCount) m_columnwidths.push_back(m_columnwidths.front());
}

void CKTTableLayout::ReadDisplay(CArchive& ar, int32_t tableVersion) {
  m_rowheight = ar.ReadLong();
  m_maxdisplay = tableVersion >= 3 ? ar.ReadLong() : 0;
  m_tablestart = ar.ReadLong();
  m_titlemode = ar.ReadLong();
  m_titleheight = ar.ReadLong();
  m_titlealign = ar.ReadLong();
  m_titleuser = ar.ReadString();
  m_borderPen.Serialize(ar);
  m_gridPen.Serialize(ar);
  m_fill.Serialize(ar);
  m_mainFont.Serialize(ar);
  m_headerFont.Serialize(ar);
  m_titleFont.Serialize(ar);
}

void CKTTableLayout::SerializeTitleXML(CKTAXMLArchive& ar) {
  ar.SerializeInt("tablestart", m_tablestart);
  ar.SerializeInt("titlemode", m_titlemode);
  ar.SerializeInt("titleheight", m_titleheight);
  ar.SerializeInt("titlealign", m_titlealign);
  ar.SerializeText("titleuser", m_titleuser);
  m_borderPen.SerializeXML(ar, "borderpen", "bordercolor");
  m_gridPen.SerializeXML(ar, "gridpen", "gridcolor");
  m_fill.SerializeXML(ar, "fill", "fillforecolor", "fillbackcolor");
  m_mainFont.SerializeXML(ar, "mainfont");
  m_headerFont.SerializeXML(ar, "headerfont");
  m_titleFont.SerializeXML(ar, "titlefont");
}
