/*
 * Adds the 3-D graph kind and its data source. The graph's constructor sets defaults for view,
 * lighting, texture, base and walls, and the old reader keeps these for any field its version
 * lacks. SerializeKindPart reads the kind's part after the graph part, with the graph still
 * current. It maps the old base and wall encoding, and the older texture place, into the current
 * fields. SerializeXML appends the kind's keys after the graph's. The data source reads the common
 * data-source part, then a grid part with its own version.
 */
#include "graphs/CKTOpenGLGraph.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "classlib/CObjectStore.h"
#include "drawing/DrawObjTypes.h"
#include "graphs/GraphValues.h"

QX_IMPLEMENT_SERIAL(CKTOpenGLGraph, CKTGraph, 0)
QX_IMPLEMENT_SERIAL(CKTOpenGLDataSource, CKTDataSource, VERSIONABLE_SCHEMA | 0)

namespace {

// The version-1 flags word: whether the graph has a base and walls.
constexpr int32_t kHasBase = 0x1;
constexpr int32_t kHasWalls = 0x4;

// A float constant of the old defaults, converted exactly.
constexpr double Exact(float value) { return static_cast<double>(value); }

}  // namespace

// The z axis takes this graph as owner; the defaults are set in the body, once the base graph is
// built.
CKTOpenGLGraph::CKTOpenGLGraph() : m_zAxis(this) { SetDefaults(); }

void CKTOpenGLGraph::SetDefaults() {
  m_nProjection = 0;
  m_dAngle = 45.0;
  m_dOrthoScale = Exact(0.72f);
  m_translation = {Exact(-0.6f), Exact(-0.4f), 0.0};
  m_rotation = {-20.0, 30.0, 0.0};
  m_bLightning = 0;
  m_lightPos = {0.5, Exact(0.8f), 1.0};
  m_dLightAmb = Exact(0.15f);
  m_dLightDif = Exact(0.7f);
  m_dLightSpec = 1.0;
  m_dMatAmb = 1.0;
  m_dMatDif = 1.0;
  m_dMatSpec = Exact(0.4f);
  m_nSurfaceMode = 0;
  m_nTextureImageId = 0;
  m_nTexMapMode = 0;
  m_nTexMapRes = 1;
  m_dTexMapX0 = 0.0;
  m_dTexMapY0 = 0.0;
  m_dTexMapX1 = 1.0;
  m_dTexMapY1 = 1.0;
  m_nBaseMode = 1;
  m_nWallMode = 0;
  m_wallPen.m_nWidth = 1;
  m_wallPen.m_crColor = COLORREF{};
  m_crWallColor = RGB(255, 255, 255);
  m_dMaxAxis = 1.0;
  m_axisLength = {1.0, 1.0, 1.0};
  m_axisOffset = {0.0, 0.0, 0.0};
  m_nXPlane = 1;
  m_nYPlane = 0;
  m_nZPlane = 0;
  m_nThdFlags = 0x500000;
}

int32_t CKTOpenGLGraph::GetObjectType() const { return DrawObjType::kOpenGLGraph; }

// XML loading through the base graph uses this to make data sources of this kind.
CKTDataSource* CKTOpenGLGraph::CreateDataSource(CObjectStore& store) { return store.Make<CKTOpenGLDataSource>(); }

// The texture image id is this kind's only reference to an image.
void CKTOpenGLGraph::RemapImageIds(const DrawObjIdMap& ids) { RemapId(m_nTextureImageId, ids); }

void CKTOpenGLGraph::SerializeKindPart(CArchive& ar) {
  // The kind's version is separate from the graph's and runs from 1 to 6.
  const int32_t version = ReadVersion(ar, 1, 6, "CKTOpenGLGraph");
  m_nProjection = ar.ReadLong();
  m_dAngle = ReadWidenedFloat(ar);
  m_dOrthoScale = ReadWidenedFloat(ar);
  SerializeVector3D(m_translation, ar);
  SerializeVector3D(m_rotation, ar);
  m_dMaxAxis = ReadWidenedFloat(ar);
  SerializeVector3D(m_axisLength, ar);
  if (version >= 4) {
    SerializeVector3D(m_axisOffset, ar);
  } else {
    m_axisOffset = {0.0, 0.0, 0.0};
  }
  m_nXPlane = ar.ReadLong();
  m_nYPlane = ar.ReadLong();
  m_nZPlane = ar.ReadLong();
  // Version 1 holds one more long here, read and dropped to keep the position.
  if (version == 1) ar.ReadLong();
  m_bLightning = ar.ReadLong();
  SerializeVector3D(m_lightPos, ar);
  m_dLightAmb = ReadWidenedFloat(ar);
  m_dLightDif = ReadWidenedFloat(ar);
  m_dLightSpec = ReadWidenedFloat(ar);
  m_dMatAmb = ReadWidenedFloat(ar);
  m_dMatDif = ReadWidenedFloat(ar);
  m_dMatSpec = ReadWidenedFloat(ar);
  if (version == 1) {
    // Only the base and wall bits of the flags word have a meaning.
    const int32_t flags = ar.ReadLong();
    const int32_t baseMode = ar.ReadLong();
    const int32_t wallMode = ar.ReadLong();
    // Version 1 has no texture; its mapping fields keep their defaults.
    m_nSurfaceMode = 0;
    m_nTextureImageId = 0;
    // Stored modes count from 0 and a clear bit means none, which is 0. For example flags 0x5 with
    // base mode 0 and wall mode 2 give base 1 and walls 3.
    m_nBaseMode = flags & kHasBase ? WrappingAdd(baseMode, 1) : 0;
    m_nWallMode = flags & kHasWalls ? WrappingAdd(wallMode, 1) : 0;
  } else {
    m_nSurfaceMode = ar.ReadLong();
    m_nTextureImageId = ar.ReadLong();
    // Version 2 keeps the mapping mode and resolution from SetDefaults.
    if (version >= 3) {
      m_nTexMapMode = ar.ReadLong();
      m_nTexMapRes = ar.ReadLong();
    }
    // Only version 6 stores the mapping rectangle; earlier versions keep 0,0 to 1,1.
    if (version == 6) {
      m_dTexMapX0 = ReadWidenedFloat(ar);
      m_dTexMapY0 = ReadWidenedFloat(ar);
      m_dTexMapX1 = ReadWidenedFloat(ar);
      m_dTexMapY1 = ReadWidenedFloat(ar);
    }
    m_nBaseMode = ar.ReadLong();
    if (version <= 5) {
      // The texture's older place: it counts when the newer one is empty.
      const int32_t oldImageId = ar.ReadLong();
      const int32_t oldMode = version >= 3 ? ar.ReadLong() : 0;
      const int32_t oldRes = version >= 3 ? ar.ReadLong() : 0;
      // For example a newer place of 0 with an old id of 12 gives texture 12; an old id of 0 or
      // below is ignored. Version 2 takes only the id.
      if (m_nTextureImageId == 0 && oldImageId > 0) {
        m_nTextureImageId = oldImageId;
        if (version >= 3) {
          m_nTexMapMode = oldMode;
          m_nTexMapRes = oldRes;
        }
      }
    }
    m_nWallMode = ar.ReadLong();
  }
  m_wallPen.Serialize(ar);
  ar >> m_crWallColor;
  m_nThdFlags = ar.ReadLong();
  // One long is read and dropped to keep the position.
  ar.ReadLong();
  m_colorScale.ReadValues(ar, CKTColorScale::Numbers::WidenedFloats);
  m_colorAxis.Serialize(ar);
  m_zAxis.Serialize(ar);
  // The z axis of versions up to 4 stores an old unit index, mapped like the main axis's.
  if (version <= 4) m_zAxis.m_nUnitId = MapOldUnitId(m_zAxis.m_nUnitId);
}

void CKTOpenGLGraph::SerializeXML(CKTAXMLArchive& ar) {
  CKTGraph::SerializeXML(ar);
  ar.SerializeInt("projection", m_nProjection);
  ar.SerializeDouble("angle", m_dAngle);
  ar.SerializeDouble("orthoscale", m_dOrthoScale);
  // The key is spelled "traslation"; reading and writing both use this spelling.
  SerializeVector3DXMLNode(m_translation, ar, "traslation");
  SerializeVector3DXMLNode(m_rotation, ar, "rotation");
  ar.SerializeDouble("maxaxis", m_dMaxAxis);
  SerializeVector3DXMLNode(m_axisLength, ar, "axislength");
  SerializeVector3DXMLNode(m_axisOffset, ar, "axisoffset");
  ar.SerializeInt("xplane", m_nXPlane);
  ar.SerializeInt("yplane", m_nYPlane);
  ar.SerializeInt("zplane", m_nZPlane);
  ar.SerializeInt("lightning", m_bLightning);
  SerializeVector3DXMLNode(m_lightPos, ar, "lightpos");
  ar.SerializeDouble("lightamb", m_dLightAmb);
  ar.SerializeDouble("lightdif", m_dLightDif);
  ar.SerializeDouble("lightspec", m_dLightSpec);
  ar.SerializeDouble("matamb", m_dMatAmb);
  ar.SerializeDouble("matdif", m_dMatDif);
  ar.SerializeDouble("matspec", m_dMatSpec);
  ar.SerializeInt("surfacemode", m_nSurfaceMode);
  ar.SerializeInt("texmapmode", m_nTexMapMode);
  ar.SerializeInt("texmapres", m_nTexMapRes);
  ar.SerializeDouble("texmapx0", m_dTexMapX0);
  ar.SerializeDouble("texmapy0", m_dTexMapY0);
  ar.SerializeDouble("texmapx1", m_dTexMapX1);
  ar.SerializeDouble("texmapy1", m_dTexMapY1);
  ar.SerializeInt("basemode", m_nBaseMode);
  ar.SerializeInt("wallmode", m_nWallMode);
  m_wallPen.SerializeXML(ar, "wallpen", "wallpencolor");
  ar.SerializeColor("wallcolor", m_crWallColor);
  ar.SerializeDWORD("thdflags", m_nThdFlags);
  m_colorScale.SerializeXMLNode(ar, "colscale");
  m_colorAxis.SerializeXMLNode(ar, "colaxis");
  m_zAxis.SerializeXMLNode(ar, "zaxis");
}

void CKTOpenGLDataSource::Serialize(CArchive& ar) {
  // The common part comes first, with its version, then the grid part's own version and fields.
  CKTDataSource::Serialize(ar);
  ReadGridPart(ar, ReadVersion(ar, 1, 2, "CKTOpenGLDataSource"));
}
