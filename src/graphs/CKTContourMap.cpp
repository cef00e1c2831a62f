/*
 * Reads and writes the contour map: its old-form kind part after the graph part, its XML keys
 * after the graph's, and its data source's grid. SerializeKindPart reads the members in one fixed
 * order and chooses doubles or widened floats once from the version. It skips, derives or resets
 * what older versions lack, then doubles the stored lengths last. Versions 1 to 3 also push grid
 * settings into the contour-map data sources held in m_dataArray. The data source reads its grid
 * only when the data source's own version is at least 8.
 */
#include "graphs/CKTContourMap.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "classlib/CObjectStore.h"
#include "drawing/DrawObjTypes.h"
#include "graphs/GraphValues.h"

QX_IMPLEMENT_SERIAL(CKTContourMap, CKTGraph, 0)
QX_IMPLEMENT_SERIAL(CKTCMapDataSource, CKTDataSource, VERSIONABLE_SCHEMA | 0)

namespace {

constexpr int32_t kContourMapVersion = 9;
// A clip point: two floats, stored as their bytes.
constexpr uint64_t kClipPointBytes = 8;

}  // namespace

// The edge distance is initialised from the label distance, which is declared before it. For an
// object 1000 wide they start at 100 and 50.
CKTContourMap::CKTContourMap()
    : m_colorAxis(this), m_nLabel2LabelDist(TenthOfWidth()), m_nLabel2EdgeDist(m_nLabel2LabelDist / 2) {
  m_bMainHoriz = 1;
}

int32_t CKTContourMap::GetObjectType() const { return DrawObjType::kContourMap; }

CKTDataSource* CKTContourMap::CreateDataSource(CObjectStore& store) { return store.Make<CKTCMapDataSource>(); }

int32_t CKTContourMap::TenthOfWidth() const {
  // The width is right minus left, computed with wrapping negate and add. For example, right 3000
  // and left 1000 give 200, so the result is 20.
  return WrappingAdd(m_position.right, WrappingNegate(m_position.left)) / 10;
}

void CKTContourMap::RemapImageIds(const DrawObjIdMap& ids) { RemapId(m_dwImageId, ids); }

void CKTContourMap::SerializeKindPart(CArchive& ar) {
  const int32_t version = ReadVersion(ar, 1, kContourMapVersion, "CKTContourMap");
  // Only the latest version, 9, stores doubles; number reads whichever form the version uses.
  const bool doubles = version == kContourMapVersion;
  const auto number = [&ar, doubles] { return doubles ? ar.ReadDouble() : ReadWidenedFloat(ar); };
  // For versions 1 to 4 the first axis's unit id is mapped through MapOldUnitId.
  if (version <= 4) {
    CKTAxis& first = FirstAxis();
    first.m_nUnitId = MapOldUnitId(first.m_nUnitId);
  }
  m_colorScale.ReadValues(ar, doubles ? CKTColorScale::Numbers::Doubles : CKTColorScale::Numbers::WidenedFloats);
  m_nColorResolution = ar.ReadLong();
  m_colorAxis.Serialize(ar);
  m_pen.Serialize(ar);
  m_nBackgroundMode = ar.ReadLong();
  m_dwImageId = ar.ReadDWord();
  m_dwMapFlags = ar.ReadDWord();
  // In versions 1 to 3 the grid settings sit between the map flags and the symbol size.
  if (version <= 3) ReadGridSettings(ar);
  m_nSymSize = ar.ReadLong();
  m_nSymIndex = ar.ReadLong();
  m_strSymSet = ar.ReadString();
  m_dCurveTolerance = number();
  if (version <= 3) {
    // The stored distances were of another kind; the width gives new ones.
    ar.ReadLong();
    // Both values are doubled later, so an old map ends with a label distance of a fifth of the
    // width and an edge distance of a tenth.
    m_nLabel2LabelDist = TenthOfWidth();
    ar.ReadLong();
    m_nLabel2EdgeDist = m_nLabel2LabelDist / 2;
  } else {
    m_nLabel2LabelDist = ar.ReadLong();
    m_nLabel2EdgeDist = ar.ReadLong();
  }
  // Version 1 has two int32 in place of the label font, and both are passed over. Versions 1 and 2
  // have no value font and get value position 0.
  if (version == 1) {
    ar.ReadLong();
    ar.ReadLong();
    m_nValuePosition = 0;
  } else {
    m_labelFont.Serialize(ar);
    if (version == 2) {
      m_nValuePosition = 0;
    } else {
      m_valueFont.Serialize(ar);
      m_nValuePosition = ar.ReadLong();
    }
  }
  // Before version 6 the texture corners keep their current values.
  if (version >= 6) {
    m_dTexMapX0 = number();
    m_dTexMapY0 = number();
    m_dTexMapX1 = number();
    m_dTexMapY1 = number();
  }
  if (version >= 7) {
    m_nIntensityMode = ar.ReadLong();
    ar >> m_crIntensityColor;
  } else {
    // Before version 7 the intensity is reset rather than kept.
    m_nIntensityMode = 0;
    m_crIntensityColor = COLORREF{};
  }
  if (version >= 8) {
    m_nClipMode = ar.ReadLong();
    // Each clip count is one int32 and each clip point two floats; these are the sizes
    // CheckedCount weighs against each stored count.
    m_clipCounts.resize(ar.CheckedCount(ar.ReadLong(), sizeof(int32_t)));
    for (int32_t& count : m_clipCounts) count = ar.ReadLong();
    m_clipPoints.resize(ar.CheckedCount(ar.ReadLong(), kClipPointBytes));
    for (KT_FPOINT& point : m_clipPoints) {
      point.x = ar.ReadFloat();
      point.y = ar.ReadFloat();
    }
  } else {
    // Before version 8 the clip outline is emptied.
    m_clipCounts.clear();
    m_clipPoints.clear();
  }
  // Lengths are stored at half resolution, so all three are doubled for every version, including
  // the distances derived from the width.
  m_nLabel2LabelDist = DoubledLength(m_nLabel2LabelDist);
  m_nLabel2EdgeDist = DoubledLength(m_nLabel2EdgeDist);
  m_nSymSize = DoubledLength(m_nSymSize);
}

void CKTContourMap::ReadGridSettings(CArchive& ar) {
  const int32_t xGrid = ar.ReadLong();
  const int32_t yGrid = ar.ReadLong();
  const int32_t gridMode = ar.ReadLong();
  // The inverse-distance power is a float converted exactly, not widened.
  const double invDistPower = static_cast<double>(ar.ReadFloat());
  for (CKTDataSource* source : m_dataArray) {
    // Data sources of other kinds have no grid.
    auto* mapSource = DynamicDowncast<CKTCMapDataSource>(source);
    if (!mapSource) continue;
    mapSource->m_grid.m_nXGrid = xGrid;
    mapSource->m_grid.m_nYGrid = yGrid;
    mapSource->m_grid.m_nGridMode = gridMode;
    mapSource->m_grid.m_dInvDistPower = invDistPower;
  }
}

void CKTContourMap::SerializeXML(CKTAXMLArchive& ar) {
  CKTGraph::SerializeXML(ar);
  m_colorScale.SerializeXMLNode(ar, "colorscale");
  ar.SerializeInt("colorresolution", m_nColorResolution);
  m_colorAxis.SerializeXMLNode(ar, "thdaxis");
  m_pen.SerializeXML(ar, "pen", "color");
  ar.SerializeInt("backgroundmode", m_nBackgroundMode);
  if (ar.IsStoring()) {
    // Only the background modes with a picture refer to one.
    uint32_t shown = m_nBackgroundMode == 2 || m_nBackgroundMode == 3 ? m_dwImageId : 0;
    ar.SerializeDWORD("imageid", shown);
  } else {
    // On load the stored id is taken whatever the background mode.
    ar.SerializeDWORD("imageid", m_dwImageId);
  }
  ar.SerializeDWORD("mapflags", m_dwMapFlags);
  ar.SerializeInt("symsize", m_nSymSize);
  ar.SerializeInt("symindex", m_nSymIndex);
  ar.SerializeText("symset", m_strSymSet);
  ar.SerializeDouble("curvetolerance", m_dCurveTolerance);
  ar.SerializeInt("label2labeldist", m_nLabel2LabelDist);
  ar.SerializeInt("label2edgedist", m_nLabel2EdgeDist);
  m_labelFont.SerializeXML(ar, "labelfont");
  m_valueFont.SerializeXML(ar, "valuefont");
  ar.SerializeInt("valueposition", m_nValuePosition);
  ar.SerializeDouble("texmapx0", m_dTexMapX0);
  ar.SerializeDouble("texmapy0", m_dTexMapY0);
  ar.SerializeDouble("texmapx1", m_dTexMapX1);
  ar.SerializeDouble("texmapy1", m_dTexMapY1);
  ar.SerializeInt("intensitymode", m_nIntensityMode);
  ar.SerializeColor("intensitycolor", m_crIntensityColor);
  ar.SerializeInt("clipmode", m_nClipMode);
  ar.SerializeIntArray("count", m_clipCounts, "n");
  SerializeClipPointsXML(ar);
}

void CKTContourMap::SerializeClipPointsXML(CKTAXMLArchive& ar) {
  CKTAXMLNodeScope element(ar, "points");
  if (!element || !element->GetElement()) return;
  // On load the number of "p" children decides the point count, and each point is then read by its
  // index.
  if (!ar.IsStoring()) m_clipPoints.resize(element->FindChildren("p"));
  for (size_t i = 0; i < m_clipPoints.size(); ++i) ar.SerializeStruct("p", m_clipPoints[i], static_cast<int>(i));
}

void CKTCMapDataSource::Serialize(CArchive& ar) {
  CKTDataSource::Serialize(ar);
  // The grid came with data-source version 8.
  const int32_t ownVersion = m_nVersion >= 8 ? ReadVersion(ar, 0, 2, "CKTCMapDataSource") : 0;
  // Own version 0, whether stored or implied by an older data source, marks the grid unread.
  // Versions 1 and 2 read it, version 2 with doubles.
  if (ownVersion == 0) {
    m_grid.SetUnread();
  } else {
    m_grid.Read(ar, ownVersion == 2);
  }
}

void CKTCMapDataSource::SerializeXML(CKTAXMLArchive& ar) {
  CKTDataSource::SerializeXML(ar);
  // The grid's keys follow the data source's keys in the same element.
  m_grid.SerializeXML(ar);
}
