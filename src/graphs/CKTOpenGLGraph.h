#pragma once
// The OpenGL 3-D graph (type 22): a rendered surface with its view (projection, rotation,
// translation), lighting and material, texture mapping over a picture of the document, base and
// walls, and a third axis; and its data source, whose grid and threshold are the 3-D data
// source's.
//
// Old form after the graph part: int32 version 1 to 6; view and axis extents (axis offset from
// version 4), lighting and material, then version 1 a flags word giving the base and wall modes,
// versions 2 to 6 the surface mode, texture picture and mapping (an older picture field of
// versions 2 to 5 fills an empty texture picture); then the wall pen and colour, the 3-D option
// bits, the colour scale in widened floats, the colour axis and the third axis (whose unit
// versions 1 to 4 store as an old index). Floats are widened.
// Data source: after the data source's form an int32 own version 1 or 2 and the grid.
// XML form after the graph's keys: see SerializeXML. The texture picture's id has no key.

#include <cstdint>

#include "graphs/CKT3DGraph.h"
#include "graphs/CKTAxis.h"
#include "graphs/KTVector3D.h"
#include "styles/CKTPen.h"

class CKTOpenGLGraph : public CKT3DGraph {
  QX_DECLARE_SERIAL(CKTOpenGLGraph)

 public:
  CKTOpenGLGraph();

  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;
  // The texture picture's id.
  void RemapImageIds(const DrawObjIdMap& ids) override;
  CKTDataSource* CreateDataSource(CObjectStore& store) override;
  void SetDefaults();

  CKTAxis m_zAxis;
  int32_t m_nProjection;
  double m_dAngle;
  double m_dOrthoScale;
  KT_VECTOR3D m_translation;
  KT_VECTOR3D m_rotation;
  int32_t m_bLightning;
  KT_VECTOR3D m_lightPos;
  double m_dLightAmb;
  double m_dLightDif;
  double m_dLightSpec;
  double m_dMatAmb;
  double m_dMatDif;
  double m_dMatSpec;
  int32_t m_nSurfaceMode;
  // An embedded picture of the document.
  int32_t m_nTextureImageId;
  int32_t m_nTexMapMode;
  int32_t m_nTexMapRes;
  double m_dTexMapX0;
  double m_dTexMapY0;
  double m_dTexMapX1;
  double m_dTexMapY1;
  int32_t m_nBaseMode;
  int32_t m_nWallMode;
  CKTPen m_wallPen;
  COLORREF m_crWallColor;
  double m_dMaxAxis;
  KT_VECTOR3D m_axisLength;
  KT_VECTOR3D m_axisOffset;
  int32_t m_nXPlane;
  int32_t m_nYPlane;
  int32_t m_nZPlane;

 protected:
  void SerializeKindPart(CArchive& ar) override;
};

class CKTOpenGLDataSource : public CKT3DDataSource {
  QX_DECLARE_SERIAL(CKTOpenGLDataSource)

 public:
  CKTOpenGLDataSource() = default;

  void Serialize(CArchive& ar) override;
};
