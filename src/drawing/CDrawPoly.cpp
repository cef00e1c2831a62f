/*
 * Reads and writes a polyline or polygon. After the common part come a point count, an ignored
 * word, the points, the pen and the fill; the XML form keeps the points under "points".
 */
#include "drawing/CDrawPoly.h"

#include "archive/CKTAXMLArchive.h"
#include "classlib/CArchive.h"
#include "drawing/DrawObjTypes.h"

QX_IMPLEMENT_SERIAL(CDrawPoly, CDrawObj, VERSIONABLE_SCHEMA | 0)

namespace {

// Two int32 coordinates per stored point.
constexpr uint64_t kStoredPointSize = 8;

}  // namespace

void CDrawPoly::Serialize(CArchive& ar) {
  CDrawObj::Serialize(ar);
  if (m_nVersion != 1) throw CArchiveException::UnsupportedVersion(m_nVersion, "CDrawPoly");
  const uint16_t count = ar.ReadWord();
  ar.ReadWord();
  // The stream must hold count × 8 bytes before the vector is sized; e.g. a count of 1000 needs
  // 8000 bytes.
  ar.EnsureAvailable(count, kStoredPointSize);
  m_points.resize(count);
  for (POINT& point : m_points) {
    point.x = ar.ReadLong();
    point.y = ar.ReadLong();
  }
  m_pen.Serialize(ar);
  m_fill.Serialize(ar);
}

int32_t CDrawPoly::GetObjectType() const { return DrawObjType::kPoly; }

void CDrawPoly::SerializeXML(CKTAXMLArchive& ar) {
  CDrawObj::SerializeXML(ar);
  {
    CKTAXMLNodeScope points(ar, "points");
    if (points) {
      // On loading, the point count is the number of "p" children; on storing, the vector's own
      // size is used.
      if (!ar.IsStoring()) m_points.resize(points->GetElement() ? points->FindChildren("p") : 0);
      for (size_t i = 0; i < m_points.size(); ++i) ar.SerializeStruct("p", m_points[i], static_cast<int>(i));
    }
  }
  m_pen.SerializeXML(ar, "pen", "color");
  m_fill.SerializeXML(ar, "fill", "foreground", "background");
}
