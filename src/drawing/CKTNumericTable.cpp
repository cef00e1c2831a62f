/*
 * Loads a numeric table from the old binary form and maps it both ways to XML. Serialize reads the
 * fields in stored order and fills in the values that older versions lack. It then marks the
 * object as version 6 and doubles the lengths stored at half resolution. SerializeXML handles the
 * same members by key, writing the title fields before the number formats. It re-encodes the extra
 * column ids with ReencodeExtraColumnId only in the text it stores.
 */
#include "drawing/CKTNumericTable.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "drawing/CKTTableLayout.h"
#include "drawing/DrawObjTypes.h"
#include "system/MessageBox.h"

QX_IMPLEMENT_SERIAL(CKTNumericTable, CDrawObj, VERSIONABLE_SCHEMA | 0)

namespace {

// Loading accepts versions 1 up to this one and always leaves the object at it.
constexpr int32_t kNewestVersion = 6;
// Least bytes of one extra column: its DWORD id and the length byte of its name.
constexpr uint64_t kMinExtraColumnBytes = 5;

}  // namespace

// Splits the id into six high bits (top), ten middle bits (mid) and sixteen low bits (low),
// testing top before mid. For example, 0x08050007 gives top 2, mid 5 and low 7, and returns 2 ×
// 65536 + 5 = 0x20005. The id 0x0BFF0007 has mid 0x3FF and returns 0x20007. The id 0xFC000007 has
// top 63 and returns 0xFFFF0007.
uint32_t ReencodeExtraColumnId(uint32_t id) {
  if (id == kInvalidExtraColumnId) return id;
  const uint32_t top = id >> 26;
  const uint32_t mid = (id >> 16) & 0x3FFu;
  const uint32_t low = id & 0xFFFFu;
  if (top == 63) return low + 0xFFFF0000u;
  if (mid == 0x3FF) return top * 65536u + low;
  return top * 65536u + mid;
}

CKTNumericTable::CKTNumericTable() {
  // A new table gets a white fill foreground and starts at version 6, so a table that was never
  // read already reports the newest version.
  m_fill.m_crForeColor = RGB(255, 255, 255);
  m_nVersion = kNewestVersion;
}

void CKTNumericTable::Serialize(CArchive& ar) {
  CDrawObj::Serialize(ar);
  const int32_t version = m_nVersion;
  // The version was read with the common part, and anything outside 1 to 6 stops the load before a
  // field of this table is read.
  if (version < 1 || version > kNewestVersion) throw CArchiveException::UnsupportedVersion(version, "CKTNumericTable");
  m_tableorigin = ReadTableOrigin(ar);
  m_graphid = ar.ReadLong();
  m_sourceid = ar.ReadLong();
  m_tablestart = ar.ReadLong();
  m_columncount = ar.ReadLong();
  m_rowcount = ar.ReadLong();
  m_rowcolorder = ar.ReadLong();
  m_sorttype = ar.ReadLong();
  m_filtertype = ar.ReadLong();
  m_filtercount = ar.ReadLong();
  if (version == 6) {
    m_filterthreshold = ar.ReadDouble();
  } else if (version >= 2) {
    m_filterthreshold = ReadWidenedFloat(ar);
  } else {
    m_filterthreshold = 70.0;
  }
  // Versions without the text clear it, as the header texts and extra columns below are cleared,
  // so a reused object keeps nothing from an earlier load.
  if (version >= 4) {
    m_lnlist = ar.ReadString();
  } else {
    m_lnlist.clear();
  }
  m_mainwidth = ar.ReadLong();
  m_subwidth = ar.ReadLong();
  // Versions 1 and 2 store a 16-bit WORD, which is widened into the 32-bit flags.
  m_flags = version >= 3 ? ar.ReadDWord() : ar.ReadWord();
  if (version >= 3) {
    m_userxheader = ar.ReadString();
    m_useryheader = ar.ReadString();
  } else {
    m_userxheader.clear();
    m_useryheader.clear();
  }
  // The number formats stand between the title's placement and its text, so no ReadTitleFields.
  m_titlemode = ar.ReadLong();
  m_titleheight = ar.ReadLong();
  m_titlealign = ar.ReadLong();
  m_mainformat = ar.ReadString();
  m_subformat = ar.ReadString();
  m_titleuser = ar.ReadString();
  // ReadFonts is not used because this table stores four fonts (x, y, header and title) in place
  // of the usual three.
  ReadFrame(ar, m_borderPen, m_gridPen, m_fill);
  m_xFont.Serialize(ar);
  m_yFont.Serialize(ar);
  m_headerFont.Serialize(ar);
  m_titleFont.Serialize(ar);
  if (version >= 5) {
    // CheckedCount tests the stored count against the bytes left, at 5 bytes per column, so 10
    // extra columns need at least 50 bytes.
    const size_t count = ar.CheckedCount(ar.ReadLong(), kMinExtraColumnBytes);
    m_extraIds.resize(count);
    m_extraNames.resize(count);
    // All ids come before all names in the stored form, so the two loops cannot be merged into one
    // pass per column.
    for (uint32_t& id : m_extraIds) id = ar.ReadDWord();
    for (std::u16string& name : m_extraNames) name = ar.ReadString();
  } else {
    m_extraIds.clear();
    m_extraNames.clear();
  }

  // From here on the object is version 6, whatever it was read as. The lengths are doubled only
  // after every read, so a stored width of 500 becomes 1000.
  m_nVersion = kNewestVersion;
  m_tableorigin = DoubledPoint(m_tableorigin);
  m_mainwidth = DoubledLength(m_mainwidth);
  m_subwidth = DoubledLength(m_subwidth);
  m_titleheight = DoubledLength(m_titleheight);
}

int32_t CKTNumericTable::GetObjectType() const { return DrawObjType::kNumericTable; }

void CKTNumericTable::SerializeXML(CKTAXMLArchive& ar) {
  CDrawObj::SerializeXML(ar);
  ar.SerializeStruct("tableorigin", m_tableorigin);
  ar.SerializeDWORD("graphid", m_graphid);
  ar.SerializeDWORD("sourceid", m_sourceid);
  ar.SerializeInt("tablestart", m_tablestart);
  ar.SerializeInt("columncount", m_columncount);
  ar.SerializeInt("rowcount", m_rowcount);
  ar.SerializeInt("rowcolorder", m_rowcolorder);
  ar.SerializeInt("sorttype", m_sorttype);
  ar.SerializeInt("filtertype", m_filtertype);
  ar.SerializeInt("filtercount", m_filtercount);
  ar.SerializeDouble("filterthreshold", m_filterthreshold);
  ar.SerializeText("lnlist", m_lnlist);
  ar.SerializeInt("mainwidth", m_mainwidth);
  ar.SerializeInt("subwidth", m_subwidth);
  ar.SerializeDWORD("flags", m_flags);
  ar.SerializeText("userxheader", m_userxheader);
  ar.SerializeText("useryheader", m_useryheader);
  SerializeTitleFieldsXML(ar, m_titlemode, m_titleheight, m_titlealign, m_titleuser);
  ar.SerializeText("mainformat", m_mainformat);
  ar.SerializeText("subformat", m_subformat);
  SerializeFrameXML(ar, m_borderPen, m_gridPen, m_fill, "fillforecolor", "fillbackcolor");
  m_xFont.SerializeXML(ar, "xfont");
  m_yFont.SerializeXML(ar, "yfont");
  m_headerFont.SerializeXML(ar, "headerfont");
  m_titleFont.SerializeXML(ar, "titlefont");

  // The new encoding goes into the text only: writing the table twice gives the same text.
  std::vector<uint32_t> ids = m_extraIds;
  if (ar.IsStoring()) {
    for (uint32_t& id : ids) {
      // An invalid id raises the message and is still written, since ReencodeExtraColumnId returns
      // 0xFFFFFFFF unchanged.
      if (id == kInvalidExtraColumnId) platform::MessageBox(u"Invalid data.", platform::MB_OK);
      id = ReencodeExtraColumnId(id);
    }
  }
  ar.SerializeDWORDArray("extraid", ids);
  // On loading, the ids are taken into the member as the text holds them.
  if (!ar.IsStoring()) m_extraIds = ids;
  // The names are written unchanged, one per id, with each item under the key "int".
  ar.SerializeTextArray("extraname", m_extraNames, "int");
}
