/*
 * Reads a weighting curve from its old binary form and moves it to and from XML. LoadFromStream
 * runs ReadOldFormat over a byte source with a store of its own. ReadOldFormat checks the magic
 * and the version, then fills the name, abbreviation, flag and points. SerializeXML handles those
 * keys and a "points" element with one "p" per point.
 */
#include "document/CWeightCurve.h"

#include "archive/CKTAXMLArchive.h"
#include "classlib/CArchive.h"
#include "document/StreamArchive.h"

// The points are read as one raw block, so each must take exactly 8 bytes.
static_assert(sizeof(KT_FPOINT) == 8, "points are stored as two floats");

bool CWeightCurve::LoadFromStream(platform::ByteSource& source, std::u16string* failure) {
  CObjectStore store;
  return LoadArchive(
      source, store, [this](CArchive& ar) { ReadOldFormat(ar); }, failure);
}

void CWeightCurve::ReadOldFormat(CArchive& ar) {
  if (ar.ReadLong() != kMagic)
    throw CArchiveException(CArchiveException::badIndex, "wrong magic number of CWeightCurve");
  const int32_t version = ar.ReadLong();
  if (version < 1 || version > 2)
    throw CArchiveException::UnsupportedVersion(version, "CWeightCurve", CArchiveException::badSchema);
  m_strName = ar.ReadString();
  m_strAbbrev = ar.ReadString();
  if (version == 1) {
    // Version 1 has 68 bytes between the abbreviation and the values, which are skipped.
    uint8_t skipped[68];
    ar.ReadBytes(skipped, sizeof skipped);
    m_arrPoints.resize(kVersion1Points);
    for (int i = 0; i < kVersion1Points; ++i) {
      // The values stay single precision.
      m_arrPoints[i] = KT_FPOINT{static_cast<float>(i - 1), ar.ReadFloat()};
    }
    m_dwFlag = 1;
    return;
  }
  m_dwFlag = ar.ReadDWord();
  // The count is checked at 8 bytes per point before the array grows, and then all points are read
  // in one block.
  m_arrPoints.resize(ar.CheckedCount(ar.ReadLong(), sizeof(KT_FPOINT)));
  ar.ReadBytes(m_arrPoints.data(), m_arrPoints.size() * sizeof(KT_FPOINT));
}

void CWeightCurve::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeText("name", m_strName);
  ar.SerializeText("abbrev", m_strAbbrev);
  ar.SerializeDWORD("flag", m_dwFlag);
  CKTAXMLNodeScope points(ar, "points");
  if (!points) return;
  // When loading, the array is sized from the number of "p" children, or emptied when "points" has
  // no element.
  if (!ar.IsStoring()) m_arrPoints.resize(points->GetElement() ? points->FindChildren("p") : 0);
  for (size_t i = 0; i < m_arrPoints.size(); ++i) {
    // The index i is passed only when loading.
    ar.SerializeStruct("p", m_arrPoints[i], ar.IsStoring() ? 0 : static_cast<int>(i));
  }
}
