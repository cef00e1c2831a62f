/*
 * Loads a UNI 9614 table from the old binary form and maps it both ways to XML. Serialize reads
 * its own version after the common part, then the evaluation fields. It then hands the origin,
 * column flags, widths and display, in that order, to the CKTTableLayout member. SerializeXML
 * writes the widths as eight fixed slots.
 */
#include "drawing/CKTUNI9614Table.h"

#include "archive/CKTAXMLArchive.h"
#include "classlib/CArchive.h"
#include "drawing/DrawObjTypes.h"

QX_IMPLEMENT_SERIAL(CKTUNI9614Table, CDrawObj, VERSIONABLE_SCHEMA | 0)

CKTUNI9614Table::CKTUNI9614Table() { SetDefaults(); }

// Resets the evaluation fields and the layout. The constructor calls it, and there the virtual
// call runs this class's version.
void CKTUNI9614Table::SetDefaults() {
  m_measureid = -1;
  m_selectmode = -1;
  m_enablemask = 0;
  m_npeak = 5;
  m_threshold = 0.0;
  m_timemask = 60.0;
  m_displayorder = 0;
  m_decimal = 3;
  m_excludemasked = 0;
  m_displaymms2 = 0;
  m_layout.SetDefaults();
}

size_t CKTUNI9614Table::GetColumnCount() const { return 3; }

void CKTUNI9614Table::Serialize(CArchive& ar) {
  CDrawObj::Serialize(ar);
  // Here the version is a separate int32 after the common part, not m_nVersion, and the object's
  // m_nVersion is not changed.
  const int32_t version = ar.ReadLong();
  if (version < 1 || version > 4) throw CArchiveException::UnsupportedVersion(version, "CKTUNI9614Table");
  m_measureid = ar.ReadLong();
  m_selectmode = ar.ReadLong();
  m_enablemask = ar.ReadLong();
  m_npeak = ar.ReadLong();
  m_threshold = ar.ReadDouble();
  m_timemask = ar.ReadDouble();
  m_displayorder = ar.ReadLong();
  m_decimal = ar.ReadLong();
  if (version >= 4) {
    m_displaymms2 = ar.ReadLong();
    m_excludemasked = ar.ReadLong();
  } else {
    m_displaymms2 = 0;
    m_excludemasked = 0;
  }
  m_layout.m_tableorigin = ReadTableOrigin(ar);
  m_layout.m_columnflags = ar.ReadDWord();
  // GetColumnCount gives 3, so widths beyond the third stored one are read but kept as 0.
  m_layout.ReadColumnWidths(ar, GetColumnCount());
  m_layout.ReadDisplay(ar, version);
}

int32_t CKTUNI9614Table::GetObjectType() const { return DrawObjType::kUNI9614Table; }

void CKTUNI9614Table::SerializeXML(CKTAXMLArchive& ar) {
  CDrawObj::SerializeXML(ar);
  ar.SerializeInt("measureid", m_measureid);
  ar.SerializeInt("selectmode", m_selectmode);
  ar.SerializeInt("enablemask", m_enablemask);
  ar.SerializeInt("npeak", m_npeak);
  ar.SerializeDouble("threshold", m_threshold);
  ar.SerializeDouble("timemask", m_timemask);
  ar.SerializeInt("displayorder", m_displayorder);
  ar.SerializeInt("decimal", m_decimal);
  ar.SerializeInt("displaymms2", m_displaymms2);
  ar.SerializeInt("excludemasked", m_excludemasked);
  ar.SerializeStruct("tableorigin", m_layout.m_tableorigin);
  ar.SerializeDWORD("columnflags", m_layout.m_columnflags);
  // Loading gives the list one entry per slot.
  std::vector<int32_t>& widths = m_layout.m_columnwidths;
  // Storing a list of 3 widths writes "columnwidth3" to "columnwidth7" as 0, and loading always
  // leaves a list of 8.
  if (!ar.IsStoring()) widths.assign(kWidthSlots, 0);
  for (size_t slot = 0; slot < kWidthSlots; ++slot) {
    int32_t width = slot < widths.size() ? widths[slot] : 0;
    ar.SerializeInt(ColumnWidthKey(slot), width);
    if (!ar.IsStoring()) widths[slot] = width;
  }
  ar.SerializeInt("rowheight", m_layout.m_rowheight);
  ar.SerializeInt("maxdisplay", m_layout.m_maxdisplay);
  m_layout.SerializeTitleXML(ar);
}
