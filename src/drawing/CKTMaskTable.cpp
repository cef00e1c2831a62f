/*
 * Reads and writes the mask table, whose origin, widths and display live in a shared
 * CKTTableLayout. The table type decides how many column widths are read and doubled, so it is
 * read before the layout fields. The XML form writes the layout's fields under its own keys and
 * then lets the layout write its title keys.
 */
#include "drawing/CKTMaskTable.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "drawing/DrawObjTypes.h"

QX_IMPLEMENT_SERIAL(CKTMaskTable, CDrawObj, VERSIONABLE_SCHEMA | 0)

CKTMaskTable::CKTMaskTable() { SetDefaults(); }

// Resets the table's own fields and the layout's; the constructor calls it.
void CKTMaskTable::SetDefaults() {
  m_tablestype = 0;
  m_graphid = 0;
  m_sourceid = 0;
  m_layout.SetDefaults();
}

// Type 0 gives 8 columns, and any other value, negative ones included, gives 7.
size_t CKTMaskTable::GetColumnCount() const { return m_tablestype == 0 ? 8 : 7; }

void CKTMaskTable::Serialize(CArchive& ar) {
  CDrawObj::Serialize(ar);
  const int32_t version = ar.ReadLong();
  if (version < 1 || version > 4) throw CArchiveException::UnsupportedVersion(version, "CKTMaskTable");
  // Version 1 has no type field and counts as type 0, so 8 widths follow.
  m_tablestype = version >= 2 ? ar.ReadLong() : 0;
  m_layout.m_tableorigin = ReadTableOrigin(ar);
  m_graphid = ar.ReadDWord();
  m_sourceid = ar.ReadDWord();
  m_layout.m_columnflags = ar.ReadDWord();
  const size_t columns = GetColumnCount();
  // The count must come from the type just read, since the type decides how many widths the stream
  // holds.
  m_layout.ReadColumnWidths(ar, columns);
  m_layout.ReadDisplay(ar, version);

  m_layout.m_tableorigin = DoubledPoint(m_layout.m_tableorigin);
  m_layout.m_titleheight = DoubledLength(m_layout.m_titleheight);
  m_layout.m_rowheight = DoubledLength(m_layout.m_rowheight);
  // Only the stored columns are doubled; with type 1, the eighth width stays as it was.
  for (size_t i = 0; i < columns; ++i) m_layout.m_columnwidths[i] = DoubledLength(m_layout.m_columnwidths[i]);
}

int32_t CKTMaskTable::GetObjectType() const { return DrawObjType::kMaskTable; }

void CKTMaskTable::SerializeXML(CKTAXMLArchive& ar) {
  CDrawObj::SerializeXML(ar);
  ar.SerializeStruct("tableorigin", m_layout.m_tableorigin);
  ar.SerializeDWORD("graphid", m_graphid);
  ar.SerializeDWORD("sourceid", m_sourceid);
  ar.SerializeDWORD("columnflags", m_layout.m_columnflags);
  ar.SerializeIntArray("columnwidth", m_layout.m_columnwidths);
  ar.SerializeInt("rowheight", m_layout.m_rowheight);
  ar.SerializeInt("maxdisplay", m_layout.m_maxdisplay);
  ar.SerializeInt("tablestype", m_tablestype);
  m_layout.SerializeTitleXML(ar);
}
