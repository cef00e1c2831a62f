/*
 * Reads a graph from the old binary form, reads or writes it in XML, and turns old position-based
 * references into new ids. Serialize makes the graph current in the archive and reads the common
 * part. It then repairs the data array and lengths and lets the kind read its own part. If that
 * part adds data sources, de-duplication and id renumbering run again. The data-source id counter
 * is shared state: it is raised to the largest id, then advanced to give each repeated id a fresh
 * value. The remap methods run after loading, with a map from old positions to new ids.
 */
#include "graphs/CKTGraph.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "archive/XMLValueText.h"
#include "classlib/CException.h"
#include "classlib/CObjectStore.h"
#include "document/CKTDoc.h"
#include "document/XMLRecordArrays.h"
#include "drawing/DrawObjTypes.h"
#include "graphs/GraphValues.h"

QX_IMPLEMENT_SERIAL(CKTGraph, CDrawObj, 0)

namespace {

// Every graph read is left at this version by RepairAfterRead.
constexpr int32_t kGraphVersion = 7;
// The caption of a graph is marked as such.
constexpr uint32_t kGraphCaption = 0x80000000u;

// Unit ids whose graphs of version 1 to 4 could show a reference curve.
bool UnitKeepsRefCurve(int32_t unitId) { return unitId == 18 || unitId == 22 || unitId == 23; }

int32_t Bit(uint16_t flags, int bit) { return (flags >> bit) & 1; }

}  // namespace

// For example index 1 gives 17, while index 12 or -1 gives 18, the entry at 0.
int32_t MapOldUnitId(int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(g_OldUnitIdMap.size()) ? g_OldUnitIdMap[static_cast<size_t>(index)]
                                                                           : g_OldUnitIdMap[0];
}

CKTGraph* CurrentGraph(const CArchive& ar) {
  // The archive's load context is keyed by runtime class; CurrentGraphScope sets it for the graph.
  return static_cast<CKTGraph*>(ar.GetLoadContext(RuntimeClassOf<CKTGraph>()));
}

CObjectStore& GraphXMLStore(const CKTGraph& graph) {
  // XML loading makes axes and data sources in the document's store, so a graph with no document
  // cannot load, and the throw comes before anything is made.
  if (!graph.m_pDocument) throw std::logic_error("a graph loads its XML only into a document");
  return graph.m_pDocument->GetObjectStore();
}

// The main axis and the caption take this graph as owner.
CKTGraph::CKTGraph() : m_mainAxis(this), m_caption(this) {
  m_cursWndFill.m_crForeColor = RGB(255, 255, 255);
  m_cursWndFill.m_crBackColor = RGB(255, 255, 255);
  // The mark lasts only until a version-2 caption is read from the old form, because that read
  // replaces the whole flags word.
  m_caption.m_dwFlags |= kGraphCaption;
  m_nVersion = kGraphVersion;
}

int32_t CKTGraph::GetObjectType() const { return DrawObjType::kGraph; }

CKTDataSource* CKTGraph::CreateDataSource(CObjectStore& store) { return store.Make<CKTDataSource>(); }

void CKTGraph::Serialize(CArchive& ar) {
  // The scope keeps this graph current for the rest of the call, so the kind part is read with it
  // current as well.
  CurrentGraphScope current(ar, *this);
  SerializeGraphPart(ar);
  RepairAfterRead();
  // The count taken before the kind part shows whether old axes in that part appended curves.
  const size_t before = m_dataArray.size();
  SerializeKindPart(ar);
  // Old axes of the kind's part append the curves they held, with ids of their own.
  if (m_dataArray.size() == before) return;
  // Dropping duplicates, then raising the counter, then renumbering, keeps the new ids after every
  // id in use.
  RemoveRepeatedAndEmptyDataSources();
  RaiseDataSourceIdCounter();
  RenumberRepeatedDataSourceIds();
}

// The base graph has no kind part, so a plain graph reads nothing more.
void CKTGraph::SerializeKindPart(CArchive&) {}

void CKTGraph::NoteDropped(std::u16string_view what, std::u16string reason) const {
  // Without a document there is no log, and nothing is noted. For graph 7 named Level the text
  // reads what, then ' of graph 7 "Level"'.
  if (!m_pDocument) return;
  std::u16string graph = u"graph " + DecimalText(m_nId);
  if (!m_strName.empty()) graph += u" \"" + m_strName + u"\"";
  m_pDocument->AddDropped(std::u16string(what) + u" of " + graph, std::move(reason));
}

CKTAxis& CKTGraph::FirstAxis() {
  if (m_axisArray.empty() || !m_axisArray.front()) throw CInvalidArgException("a graph without axes");
  return *m_axisArray.front();
}

void CKTGraph::SerializeGraphPart(CArchive& ar) {
  // The common drawing-object part sets m_nVersion, which is the version checked next.
  CDrawObj::Serialize(ar);
  const int32_t version = m_nVersion;
  if (version < 1 || version > kGraphVersion) throw CArchiveException::UnsupportedVersion(version, "CKTGraph");
  m_borderPen.Serialize(ar);
  m_fill.Serialize(ar);
  m_mainAxis.Serialize(ar);
  // The mapping must come before the reference-curve check below, which tests the mapped unit id.
  if (version <= 4) m_mainAxis.m_nUnitId = MapOldUnitId(m_mainAxis.m_nUnitId);
  // Clearing first keeps axes from an earlier read out of the array.
  m_axisArray.clear();
  // An empty entry holds no axis; it is not kept.
  ar.ReadObjects<CKTAxis>(m_axisArray, CArchive::NullEntries::Skip);
  m_caption.Serialize(ar);
  m_cursWndFont.Serialize(ar);
  m_cursWndBorder.Serialize(ar);
  m_cursWndFill.Serialize(ar);
  if (version >= 6) {
    m_markerFont.Serialize(ar);
    m_markerBorder.Serialize(ar);
    m_markerSeparator.Serialize(ar);
    m_markerFill.Serialize(ar);
  }
  m_strName = ar.ReadString();
  m_nId = ar.ReadLong();
  // Bit 0 gives the main-horizontal flag and bit 1 the time-history flag; other bits are not read.
  const uint16_t graphFlags = ar.ReadWord();
  m_bMainHoriz = Bit(graphFlags, 0);
  m_bTimeHistory = Bit(graphFlags, 1);
  m_boundRect.left = ar.ReadLong();
  m_boundRect.top = ar.ReadLong();
  m_boundRect.right = ar.ReadLong();
  m_boundRect.bottom = ar.ReadLong();
  m_nCursWndMode = ar.ReadLong();
  m_nOffsetX = ar.ReadLong();
  m_nOffsetY = ar.ReadLong();
  m_bDisplayOther = ar.ReadLong();
  m_bInterpolateOther = ar.ReadLong();
  if (version >= 6) {
    m_nMarkerMode = ar.ReadLong();
    m_nMarkerShow = ar.ReadLong();
    m_nMarkerHeight = ar.ReadLong();
  } else {
    m_nMarkerMode = 0;
    m_nMarkerShow = 0;
  }
  // For example a version-3 graph reads no print-line value and gets 0.
  m_bDoNotPrintLine = version >= 4 ? ar.ReadLong() : 0;
  if (version >= 2) {
    m_nRefCurveIndex = ar.ReadLong();
    m_nRefLabel = ar.ReadLong();
    m_nRefOffsetX = ar.ReadLong();
    m_nRefOffsetY = ar.ReadLong();
    const uint16_t refFlags = ar.ReadWord();
    m_bRefCurve1 = Bit(refFlags, 0);
    m_bRefCurve2 = Bit(refFlags, 1);
    m_bRefCurve3 = Bit(refFlags, 2);
    m_refFont.Serialize(ar);
    m_refPen.Serialize(ar);
  } else {
    // These version-1 values equal the header's initialisers.
    m_nRefCurveIndex = 0;
    m_nRefLabel = 0;
    m_nRefOffsetX = 0;
    m_nRefOffsetY = 0;
    m_bRefCurve1 = 1;
    m_bRefCurve3 = 1;
    m_bRefCurve2 = 0;
  }
  // Only graphs of these units had reference curves before version 5.
  if (version <= 4 && !UnitKeepsRefCurve(m_mainAxis.m_nUnitId)) m_nRefCurveIndex = 0;
  if (version >= 7) {
    m_bHighlight = ar.ReadLong();
    m_highlightPen.Serialize(ar);
  } else {
    m_bHighlight = 0;
  }
  // Versions 1 and 2 read no array here, so the array keeps what the axes appended.
  if (version >= 3) {
    // The stored array replaces the curves that old axes brought along; those stay in the store.
    if (!m_dataArray.empty()) {
      // For example two entries give the note "2 data sources held by the axes".
      NoteDropped(DecimalText(m_dataArray.size()) + (m_dataArray.size() == 1 ? u" data source" : u" data sources") +
                      u" held by the axes",
                  u"the graph's own data array replaces them");
    }
    m_dataArray.clear();
    // RepairAfterRead later removes null and repeated entries.
    ar.ReadObjects<CKTDataSource>(m_dataArray);
  }
}

void CKTGraph::RepairAfterRead() {
  RemoveRepeatedAndEmptyDataSources();
  // Versions up to 2 renumber once before the counter is raised. With ids 0, 0, 1 and counter 0,
  // the second source becomes 1, the third then matches it and becomes 2. A later version first
  // raises the counter to 1 and gets 0, 2, 1.
  if (m_nVersion <= 2) RenumberRepeatedDataSourceIds();
  // A single pass can leave equal ids, because a new id is checked only against later positions.
  // Raising the counter first puts every id handed out after the largest one present.
  RaiseDataSourceIdCounter();
  RenumberRepeatedDataSourceIds();
  // From here the stored version is no longer visible to later code.
  m_nVersion = kGraphVersion;
  // The document's reference curves are read after the main archive and carry no id of their
  // own: the reference-curve step gives the id through RemapRefCurveIds.
  m_nRefCurveId = 0;
  // Each read doubles these once; a stored offset of 25 becomes 50.
  m_nRefOffsetX = DoubledLength(m_nRefOffsetX);
  m_nRefOffsetY = DoubledLength(m_nRefOffsetY);
  m_nOffsetX = DoubledLength(m_nOffsetX);
  m_nOffsetY = DoubledLength(m_nOffsetY);
  m_nMarkerHeight = DoubledLength(m_nMarkerHeight);
}

void CKTGraph::RemoveRepeatedAndEmptyDataSources() {
  std::unordered_set<const CKTDataSource*> seen;
  // Insert fails for a pointer seen before, so the first entry of each is kept: entries A, null,
  // A, B leave A, B.
  std::erase_if(m_dataArray, [&seen](const CKTDataSource* source) { return !source || !seen.insert(source).second; });
}

void CKTGraph::RaiseDataSourceIdCounter() {
  for (const CKTDataSource* source : m_dataArray) {
    // The comparison is unsigned, so an id of -1 counts as the largest and sets the counter to -1.
    if (source && static_cast<uint32_t>(source->m_nId) > static_cast<uint32_t>(m_nDataSourceIdCounter)) {
      m_nDataSourceIdCounter = source->m_nId;
    }
  }
}

void CKTGraph::RenumberRepeatedDataSourceIds() {
  // The ids met so far in order, with the positions at which each was met: a data source is
  // compared with every earlier id in order and renumbered at each equal one, so after a match
  // only later positions can match its new id.
  std::unordered_map<int32_t, std::vector<size_t>> positions;
  size_t met = 0;
  for (CKTDataSource* source : m_dataArray) {
    // Null entries take no position, so met counts only data sources.
    if (!source) continue;
    size_t next = 0;
    for (;;) {
      const auto found = positions.find(source->m_nId);
      if (found == positions.end()) break;
      const std::vector<size_t>& at = found->second;
      // Example: with id 3 met at position 0, id 7 at position 1 and counter 6, a source with id 3
      // becomes 7, then matches position 1 and becomes 8; next is 2, and the loop ends.
      const auto match = std::lower_bound(at.begin(), at.end(), next);
      if (match == at.end()) break;
      // The counter is advanced before use, so it holds the last id given.
      m_nDataSourceIdCounter = WrappingAdd(m_nDataSourceIdCounter, 1);
      source->m_nId = m_nDataSourceIdCounter;
      next = *match + 1;
    }
    positions[source->m_nId].push_back(met++);
  }
}

void CKTGraph::SerializeXML(CKTAXMLArchive& ar) {
  // The XML form carries the reference-curve id, not the 1-based index, and keeps no graph
  // version; the data array comes last.
  CDrawObj::SerializeXML(ar);
  m_borderPen.SerializeXML(ar, "borderpen", "bordercolor");
  m_fill.SerializeXML(ar, "fill", "fillforecolor", "fillbackcolor");
  m_mainAxis.SerializeXMLNode(ar, "mainaxis");
  m_axisArray.SerializeXML(ar, *this);
  m_caption.SerializeXMLNode(ar, "legend");
  ar.SerializeInt("highlight", m_bHighlight);
  m_highlightPen.SerializeXML(ar, "highlightpen", "highlightcolor");
  m_cursWndFont.SerializeXML(ar, "curswndfont");
  m_cursWndBorder.SerializeXML(ar, "curswndborder", "curswndbordercolor");
  m_cursWndFill.SerializeXML(ar, "curswndfill", "curswndfillfore", "curswndfillback");
  ar.SerializeText("name", m_strName);
  ar.SerializeDWORD("id", m_nId);
  ar.SerializeInt("mainhoriz", m_bMainHoriz);
  ar.SerializeInt("timehistory", m_bTimeHistory);
  ar.SerializeStruct("boundrect", m_boundRect);
  ar.SerializeInt("curswndmode", m_nCursWndMode);
  ar.SerializeInt("offsetx", m_nOffsetX);
  ar.SerializeInt("offsety", m_nOffsetY);
  ar.SerializeInt("displayother", m_bDisplayOther);
  ar.SerializeInt("interpolateother", m_bInterpolateOther);
  ar.SerializeInt("donotprintline", m_bDoNotPrintLine);
  ar.SerializeInt("refcurveid", m_nRefCurveId);
  ar.SerializeInt("reflabel", m_nRefLabel);
  ar.SerializeInt("refoffsetx", m_nRefOffsetX);
  ar.SerializeInt("refoffsety", m_nRefOffsetY);
  ar.SerializeInt("refcurve1", m_bRefCurve1);
  ar.SerializeInt("refcurve2", m_bRefCurve2);
  ar.SerializeInt("refcurve3", m_bRefCurve3);
  m_refFont.SerializeXML(ar, "reffont");
  m_refPen.SerializeXML(ar, "refpen", "refcurvecolor");
  ar.SerializeInt("markermode", m_nMarkerMode);
  ar.SerializeInt("markershow", m_nMarkerShow);
  ar.SerializeInt("markerheight", m_nMarkerHeight);
  m_markerFont.SerializeXML(ar, "markerfont");
  m_markerBorder.SerializeXML(ar, "markerborder", "markerbordercolor");
  m_markerSeparator.SerializeXML(ar, "markerseparator", "markerseparatorcolor");
  m_markerFill.SerializeXML(ar, "markerfill", "markerforecolor", "markerbackcolor");
  SerializeDataArrayXML(ar);
}

void CKTGraph::SerializeDataArrayXML(CKTAXMLArchive& ar) {
  // Loading clears the array so the entries read replace any held before; storing writes it as it
  // is.
  if (!ar.IsStoring()) m_dataArray.clear();
  SerializeObjectArray(ar, m_dataArray, "datasourcearray", "datasource", [this] {
    // The virtual factory lets each kind make its own data-source class in the document's store;
    // every source made gets this graph as back pointer.
    CKTDataSource* source = CreateDataSource(GraphXMLStore(*this));
    source->m_pGraph = this;
    return source;
  });
}

void CKTGraph::RemapWeightingIds(const DrawObjIdMap& ids) {
  for (CKTDataSource* source : m_dataArray) {
    // A weight of 0 means none and is left alone.
    if (!source || source->m_nWeight == 0) continue;
    const bool negative = source->m_nWeight < 0;
    // Example: weight -3 is position 2; if the map's last id for 2 is 40, the weight becomes -40.
    // A position the map lacks leaves the weight unchanged.
    const int32_t position = WrappingAdd(WrappingAbs(source->m_nWeight), -1);
    // Each equal old position replaces again, so the last one counts.
    if (const std::optional<int32_t> newId = ids.Last(position)) {
      source->m_nWeight = negative ? WrappingNegate(*newId) : *newId;
    }
  }
}

void CKTGraph::RemapRefCurveIds(const DrawObjIdMap& ids) {
  // The graph holds the curve's number, its position + 1.
  if (const std::optional<int32_t> newId = ids.Last(WrappingAdd(m_nRefCurveIndex, -1))) m_nRefCurveId = *newId;
}
