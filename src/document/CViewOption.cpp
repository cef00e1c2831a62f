#include "document/CViewOption.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"

QX_IMPLEMENT_SERIAL(CViewOption, CObject, 0)

void CViewOption::Serialize(CArchive& ar) {
  // Read into a copy, so that a form that breaks off leaves these options as they were.
  CViewOption read(*this);
  const uint32_t version = ar.ReadDWord();
  if (version > 3) throw CArchiveException::UnsupportedVersion(version, "CViewOption");
  read.m_bGrid = version <= 1 ? static_cast<int32_t>(version) : ar.ReadLong();
  ar >> read.m_crGridColor;
  read.m_nHandleSize = ar.ReadLong();
  read.m_bSnapToGrid = ar.ReadLong();
  read.m_nSpareA = ar.ReadLong();
  // Raw reads: a short stream is no error here.
  ar.Read(&read.m_szGridSize.cx, 4);
  ar.Read(&read.m_szGridSize.cy, 4);
  ar.Read(&read.m_nSpareB, 4);
  ar.Read(&read.m_nSpareC, 4);
  read.m_nUnit = ar.ReadLong();
  read.m_strName = ar.ReadString();
  read.m_strUserAbbrev = ar.ReadString();
  read.m_dUserFactor = static_cast<double>(ar.ReadFloat());
  read.m_nLastPage = ar.ReadWord();
  read.m_nSpareD = ar.ReadLong();
  if (version <= 1) {
    // These versions stored no view rectangle of their own: it starts from its initial value.
    uint8_t skipped[8];
    ar.Read(skipped, 4);
    ar.ReadBytes(skipped, 8);
    read.m_rcLastViewRect = RECT{};
  } else {
    read.m_rcLastViewRect.left = ar.ReadLong();
    read.m_rcLastViewRect.top = ar.ReadLong();
    read.m_rcLastViewRect.right = ar.ReadLong();
    read.m_rcLastViewRect.bottom = ar.ReadLong();
  }
  ar.Read(&read.m_nSpareE, 4);
  read.m_nSelMove = version == 3 ? ar.ReadLong() : 50;

  // Old files store the view rectangle at half resolution.
  RECT& rect = read.m_rcLastViewRect;
  rect = RECT{DoubledLength(rect.left), DoubledLength(rect.top), DoubledLength(rect.right), DoubledLength(rect.bottom)};
  *this = read;
}

void CViewOption::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeInt("unit", m_nUnit);
  ar.SerializeText("name", m_strName);
  ar.SerializeText("userabbrev", m_strUserAbbrev);
  ar.SerializeDouble("userfactor", m_dUserFactor);
  ar.SerializeStruct("lastviewrect", m_rcLastViewRect);
  ar.SerializeInt("lastpage", m_nLastPage);
  ar.SerializeInt("grid", m_bGrid);
  ar.SerializeInt("snaptogrid", m_bSnapToGrid);
  ar.SerializeStruct("gridsize", m_szGridSize);
  ar.SerializeColor("gridcolor", m_crGridColor);
  ar.SerializeInt("handlesize", m_nHandleSize);
  ar.SerializeInt("selmove", m_nSelMove);
  ar.SerializeInt("firstpagenumber", m_nFirstPageNumber);
}
