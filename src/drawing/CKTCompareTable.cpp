/*
 * Reads and writes the compare table. The binary path reads its fields in stored order and sizes
 * the item and width arrays from one checked column count. It reads the other-measurement ids only
 * when "all other" is 0. The half-resolution lengths are doubled at the very end, and the XML path
 * maps each field to its key.
 */
#include "drawing/CKTCompareTable.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "document/XMLRecordArrays.h"
#include "drawing/CKTTableLayout.h"
#include "drawing/DrawObjTypes.h"

QX_IMPLEMENT_SERIAL(CKTCompareTable, CDrawObj, VERSIONABLE_SCHEMA | 0)

namespace {

// Least bytes of one column: its item (version, three ints, two empty texts, id, flags and the
// dropped int) and its width.
constexpr uint64_t kMinColumnBytes = 4 + 3 * 4 + 2 * 1 + 4 + 4 + 4 + 4;

}  // namespace

// The fill foreground defaults to white.
CKTCompareTable::CKTCompareTable() { m_fill.m_crForeColor = RGB(255, 255, 255); }

void CKTCompareTable::Serialize(CArchive& ar) {
  CDrawObj::Serialize(ar);
  const int32_t version = ar.ReadLong();
  // Versions 1 and 2 share one layout, so the value only decides whether reading goes on.
  if (version < 1 || version > 2) throw CArchiveException::UnsupportedVersion(version, "CKTCompareTable");
  m_origin = ReadTableOrigin(ar);
  m_measureid = ar.ReadDWord();
  m_allother = ar.ReadLong();
  const size_t columns = ar.CheckedCount(ar.ReadLong(), kMinColumnBytes);
  // Items and widths share one count, so the item and width of column i line up.
  m_items.assign(columns, CResumeTableItem());
  for (CResumeTableItem& item : m_items) item.Serialize(ar);
  m_colwidths.resize(columns);
  for (int32_t& width : m_colwidths) width = ar.ReadLong();
  // Cleared first so that a table whose all-other value is non-zero keeps no ids from before.
  m_othermis.clear();
  if (m_allother == 0) {
    // Each id is four bytes, so e.g. m = 3 needs 12 bytes left.
    m_othermis.resize(ar.CheckedCount(ar.ReadLong(), sizeof(uint32_t)));
    for (uint32_t& id : m_othermis) id = ar.ReadDWord();
  }
  m_numformat = ar.ReadLong();
  m_decimals = ar.ReadLong();
  m_rowheight = ar.ReadLong();
  m_tablestart = ar.ReadLong();
  ReadTitleFields(ar, m_titlemode, m_titleheight, m_titlealign, m_titleuser);
  ReadFrame(ar, m_borderPen, m_gridPen, m_fill);
  ReadFonts(ar, m_mainFont, m_headerFont, m_titleFont);

  // Doubling comes after every read, so only the stored half values are touched; e.g. a stored row
  // height of 250 becomes 500.
  m_origin = DoubledPoint(m_origin);
  m_titleheight = DoubledLength(m_titleheight);
  m_rowheight = DoubledLength(m_rowheight);
  for (int32_t& width : m_colwidths) width = DoubledLength(width);
}

int32_t CKTCompareTable::GetObjectType() const { return DrawObjType::kCompareTable; }

void CKTCompareTable::SerializeXML(CKTAXMLArchive& ar) {
  CDrawObj::SerializeXML(ar);
  ar.SerializeStruct("origin", m_origin);
  ar.SerializeDWORD("measureid", m_measureid);
  ar.SerializeInt("allother", m_allother);
  SerializeRecordArray(ar, m_items, "itemarray", "itemnode", [&ar](CResumeTableItem& item) { item.SerializeXML(ar); });
  ar.SerializeIntArray("colwidth", m_colwidths);
  ar.SerializeDWORDArray("othermis", m_othermis);
  ar.SerializeInt("numformat", m_numformat);
  ar.SerializeInt("decimal", m_decimals);
  ar.SerializeInt("rowheight", m_rowheight);
  ar.SerializeInt("tablestart", m_tablestart);
  SerializeTitleFieldsXML(ar, m_titlemode, m_titleheight, m_titlealign, m_titleuser);
  // The compare table writes its frame without colour keys.
  SerializeFrameXML(ar, m_borderPen, m_gridPen, m_fill);
  SerializeFontsXML(ar, m_mainFont, m_headerFont, m_titleFont);
}
