/*
 * Reads and writes the exposure table. The binary path reads fields in stored order, keeps only
 * the first nine stored widths, and reads a job description from version 2 on. The half-resolution
 * lengths are doubled after every read. The XML path writes one width key per column.
 */
#include "drawing/CKTLespTable.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "drawing/CKTTableLayout.h"
#include "drawing/DrawObjTypes.h"

QX_IMPLEMENT_SERIAL(CKTLespTable, CDrawObj, VERSIONABLE_SCHEMA | 0)

CKTLespTable::CKTLespTable() { m_fill.m_crForeColor = RGB(255, 255, 255); }

void CKTLespTable::Serialize(CArchive& ar) {
  CDrawObj::Serialize(ar);
  const int32_t version = ar.ReadLong();
  // Version 3 is read exactly like version 2.
  if (version < 1 || version > 3) throw CArchiveException::UnsupportedVersion(version, "CKTLespTable");
  m_tableorigin = ReadTableOrigin(ar);
  m_id = ar.ReadDWord();
  m_flags = ar.ReadDWord();
  m_columnflags = ar.ReadDWord();
  // Widths beyond the nine columns are read and dropped; none stored keeps the defaults.
  const int32_t count = ar.ReadLong();
  // A count of zero or less skips both the check and the loop. A positive count must fit count × 4
  // bytes, e.g. 12 widths need 48.
  if (count > 0) ar.EnsureAvailable(static_cast<uint64_t>(count), sizeof(int32_t));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t width = ar.ReadLong();
    // E.g. n = 12 keeps widths 0 to 8 and reads and drops 9 to 11; n = 5 leaves columns 5 to 8 at
    // their defaults.
    if (static_cast<size_t>(i) < kColumns) m_columnwidths[static_cast<size_t>(i)] = width;
  }
  m_rowheight = ar.ReadLong();
  ReadFrame(ar, m_borderPen, m_gridPen, m_fill);
  m_mainFont.Serialize(ar);
  m_headerFont.Serialize(ar);
  if (version >= 2) {
    m_jobdescription = ar.ReadString();
  } else {
    // Version 1 stores no description, so any earlier text is cleared.
    m_jobdescription.clear();
  }

  m_tableorigin = DoubledPoint(m_tableorigin);
  m_rowheight = DoubledLength(m_rowheight);
  // All nine widths are doubled, those left at their defaults as well.
  for (int32_t& width : m_columnwidths) width = DoubledLength(width);
}

int32_t CKTLespTable::GetObjectType() const { return DrawObjType::kLespTable; }

void CKTLespTable::SerializeXML(CKTAXMLArchive& ar) {
  CDrawObj::SerializeXML(ar);
  ar.SerializeStruct("tableorigin", m_tableorigin);
  ar.SerializeDWORD("id", m_id);
  ar.SerializeDWORD("flags", m_flags);
  ar.SerializeDWORD("columnflags", m_columnflags);
  // One key per column, nine in all.
  for (size_t column = 0; column < kColumns; ++column) ar.SerializeInt(ColumnWidthKey(column), m_columnwidths[column]);
  ar.SerializeInt("rowheight", m_rowheight);
  SerializeFrameXML(ar, m_borderPen, m_gridPen, m_fill, "fillforecolor", "fillbackcolor");
  m_mainFont.SerializeXML(ar, "mainfont");
  m_headerFont.SerializeXML(ar, "headerfont");
  ar.SerializeText("jobdescription", m_jobdescription);
}
