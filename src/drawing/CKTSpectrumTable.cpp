/*
 * Loads a spectrum table from the old binary form and maps it both ways to XML. Serialize reads
 * the fields in stored order, with the extra columns only from version 2 on. It then marks the
 * object as version 3 and doubles the nine stored lengths. SerializeXML writes the extra ids as
 * stored and puts the title fields before the number formats, whereas the binary form places the
 * formats between the title placement and the title text.
 */
#include "drawing/CKTSpectrumTable.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "drawing/CKTTableLayout.h"
#include "drawing/DrawObjTypes.h"

QX_IMPLEMENT_SERIAL(CKTSpectrumTable, CDrawObj, VERSIONABLE_SCHEMA | 0)

namespace {
constexpr int32_t kNewestVersion = 3;
}  // namespace

CKTSpectrumTable::CKTSpectrumTable() {
  // A new table has border and grid pens of width 10 and a white fill foreground, and starts at
  // the newest version.
  m_borderPen.m_nWidth = 10;
  m_gridPen.m_nWidth = 10;
  m_fill.m_crForeColor = RGB(255, 255, 255);
  m_nVersion = kNewestVersion;
}

void CKTSpectrumTable::Serialize(CArchive& ar) {
  CDrawObj::Serialize(ar);
  const int32_t version = m_nVersion;
  if (version > kNewestVersion) throw CArchiveException::UnsupportedVersion(version, "CKTSpectrumTable");
  m_id = ar.ReadLong();
  m_channel = ar.ReadLong();
  m_value = ar.ReadLong();
  m_spectrum = ar.ReadLong();
  // The lists are cleared first, so a version 1 table, which stores no extra columns, keeps none
  // from an earlier load.
  m_extraIds.clear();
  m_extraNames.clear();
  if (version >= 2) {
    ar.ReadArray(m_extraIds);
    ar.ReadStrings(m_extraNames);
  }
  m_headerwidth = ar.ReadLong();
  m_cellwidth = ar.ReadLong();
  m_rowheight1 = ar.ReadLong();
  m_rowheight2 = ar.ReadLong();
  m_headerheight = ar.ReadLong();
  m_cellheight = ar.ReadLong();
  m_colwidth1 = ar.ReadLong();
  m_colwidth2 = ar.ReadLong();
  m_flags = ar.ReadDWord();
  m_userxheader = ar.ReadString();
  m_useryheader = ar.ReadString();
  // The number formats stand between the title's placement and its text, so no ReadTitleFields.
  m_titlemode = ar.ReadLong();
  m_titleheight = ar.ReadLong();
  m_titlealign = ar.ReadLong();
  m_mainformat = ar.ReadString();
  m_subformat = ar.ReadString();
  m_titleuser = ar.ReadString();
  ReadFrame(ar, m_borderPen, m_gridPen, m_fill);
  ReadFonts(ar, m_mainFont, m_headerFont, m_titleFont);

  m_nVersion = kNewestVersion;
  // Doubling comes after all reads, so a stored cell width of 200 becomes 400; the nine lengths
  // are the eight sizes and the title height.
  for (int32_t* length : {&m_headerwidth, &m_cellwidth, &m_rowheight1, &m_rowheight2, &m_headerheight, &m_cellheight,
                          &m_colwidth1, &m_colwidth2, &m_titleheight}) {
    *length = DoubledLength(*length);
  }
}

int32_t CKTSpectrumTable::GetObjectType() const { return DrawObjType::kSpectrumTable; }

void CKTSpectrumTable::SerializeXML(CKTAXMLArchive& ar) {
  CDrawObj::SerializeXML(ar);
  ar.SerializeInt("id", m_id);
  ar.SerializeInt("channel", m_channel);
  ar.SerializeInt("value", m_value);
  ar.SerializeInt("spectrum", m_spectrum);
  ar.SerializeDWORDArray("extraid", m_extraIds);
  ar.SerializeTextArray("extraname", m_extraNames, "int");
  ar.SerializeInt("headerwidth", m_headerwidth);
  ar.SerializeInt("cellwidth", m_cellwidth);
  ar.SerializeInt("rowheight1", m_rowheight1);
  ar.SerializeInt("rowheight2", m_rowheight2);
  ar.SerializeInt("headerheight", m_headerheight);
  ar.SerializeInt("cellheight", m_cellheight);
  ar.SerializeInt("colwidth1", m_colwidth1);
  ar.SerializeInt("colwidth2", m_colwidth2);
  ar.SerializeDWORD("flags", m_flags);
  ar.SerializeText("userxheader", m_userxheader);
  ar.SerializeText("useryheader", m_useryheader);
  SerializeTitleFieldsXML(ar, m_titlemode, m_titleheight, m_titlealign, m_titleuser);
  ar.SerializeText("mainformat", m_mainformat);
  ar.SerializeText("subformat", m_subformat);
  // This table names its fill colour keys "foreground" and "background", not the "fillforecolor"
  // and "fillbackcolor" used by the numeric table and the layout.
  SerializeFrameXML(ar, m_borderPen, m_gridPen, m_fill, "foreground", "background");
  SerializeFontsXML(ar, m_mainFont, m_headerFont, m_titleFont);
}
