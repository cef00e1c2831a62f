#pragma once
// The graph: the drawing object that shows measurement curves on a report page, and the base of
// every graph kind. It owns a main axis and a caption by value, an array of further axes and an
// array of data sources (one per curve), and the styles of its frame, cursor window, markers,
// highlight line and reference curve.
//
// Old form after the common drawing-object part, whose version (1 to 7) is the graph's: the
// fields of Serialize, then the repairs after the read (empty and repeated data sources dropped,
// repeated data-source ids renumbered, half-resolution lengths doubled). A graph kind reads its
// own part after that, in SerializeKindPart.
//
// While a graph's old form is read it is the current graph of the archive (CurrentGraph): the
// axes and data sources read inside it number themselves from it, hand their curves to it and
// look up its axes.
//
// XML form after the common keys: see SerializeXML; the kinds append their keys.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "archive/WindowsRecords.h"
#include "classlib/CArchive.h"
#include "drawing/CDrawObj.h"
#include "graphs/CKTAxis.h"
#include "graphs/CKTDataSource.h"
#include "graphs/CKTDidascalia.h"
#include "styles/CKTFill.h"
#include "styles/CKTFont.h"
#include "styles/CKTPen.h"

class CKTColorScale;
class CObjectStore;

// Unit ids of the current form, indexed by the unit index that graphs of version 1 to 4 store in
// their main axis.
inline constexpr std::array<int32_t, 10> g_OldUnitIdMap = {18, 17, 0, 9, 10, 11, 4, 22, 23, 24};
// The unit id of an old unit index; an index outside the map counts as 0.
int32_t MapOldUnitId(int32_t index);

class CKTGraph : public CDrawObj {
  QX_DECLARE_SERIAL(CKTGraph)

 public:
  CKTGraph();

  // The graph part with its repairs, then the kind's own part, with this graph current.
  void Serialize(CArchive& ar) final;
  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;
  // Weights refer to the old 0-based position of their curve plus one, with a sign.
  void RemapWeightingIds(const DrawObjIdMap& ids) override;
  // The reference curve is found by its 1-based old position; its new id goes to the curve id.
  void RemapRefCurveIds(const DrawObjIdMap& ids) override;

  // A new data source of the graph's kind, made in the store.
  virtual CKTDataSource* CreateDataSource(CObjectStore& store);
  virtual bool IsGraph() const { return true; }
  virtual int32_t GetSpecialKind() const { return 0; }
  virtual CKTColorScale* GetColorScale() { return nullptr; }

  int32_t m_nId = 0;
  std::u16string m_strName;
  RECT m_boundRect{};  // as stored
  CKTAxisArray m_axisArray;
  CKTDataArray m_dataArray;
  CKTAxis m_mainAxis;
  // 1-based position of the reference curve in the old document's list; 0 none.
  int32_t m_nRefCurveIndex = 0;
  // The id of that curve, given by the reference-curve step.
  int32_t m_nRefCurveId = 0;
  int32_t m_nRefLabel = 0;
  int32_t m_nRefOffsetX = 0;
  int32_t m_nRefOffsetY = 0;
  int32_t m_bRefCurve1 = 1;
  int32_t m_bRefCurve3 = 1;
  int32_t m_bRefCurve2 = 0;
  CKTFont m_refFont;
  CKTPen m_refPen;
  int32_t m_nCursWndMode = 1;
  int32_t m_nOffsetX = 0;
  int32_t m_nOffsetY = 0;
  CKTFont m_cursWndFont;
  CKTPen m_cursWndBorder;
  CKTFill m_cursWndFill;
  int32_t m_bDisplayOther = 0;
  int32_t m_bInterpolateOther = 0;
  int32_t m_bDoNotPrintLine = 0;
  int32_t m_nMarkerMode = 0;
  int32_t m_nMarkerShow = 0;
  int32_t m_nMarkerHeight = 50;
  CKTFont m_markerFont;
  CKTPen m_markerBorder;
  CKTPen m_markerSeparator;
  CKTFill m_markerFill;
  int32_t m_bMainHoriz = 1;
  int32_t m_bTimeHistory = 0;
  CKTDidascalia m_caption;
  int32_t m_bHighlight = 0;
  CKTPen m_highlightPen;
  CKTPen m_borderPen;
  CKTFill m_fill;
  // The last id given to a renumbered data source.
  int32_t m_nDataSourceIdCounter = 0;
  // The last id given to an axis of version 1.
  int32_t m_nAxisIdCounter = 0;

 protected:
  // The part of a graph kind's old form that follows the graph part, read with this graph
  // still current; when its old axes brought curves, the data-source ids are made distinct once
  // more afterwards. The graph itself has none.
  virtual void SerializeKindPart(CArchive& ar);
  // The first axis of the axis array, which older kinds' forms change; CInvalidArgException when
  // the array holds none.
  CKTAxis& FirstAxis();
  // Names a part of this graph's old form that its reader leaves out in the conversion log of
  // the document that loads it.
  void NoteDropped(std::u16string_view what, std::u16string reason) const;

 private:
  void SerializeGraphPart(CArchive& ar);
  void RepairAfterRead();
  // Drops every later entry that holds a data source an earlier entry holds, then empty entries.
  void RemoveRepeatedAndEmptyDataSources();
  // Raises the counter to the largest id, compared as unsigned.
  void RaiseDataSourceIdCounter();
  // Each data source whose id equals one met before it takes the counter's next value.
  void RenumberRepeatedDataSourceIds();
  void SerializeDataArrayXML(CKTAXMLArchive& ar);
};

// The graph whose old form the archive is reading, or none.
CKTGraph* CurrentGraph(const CArchive& ar);

// Makes the graph the archive's current graph for the scope's lifetime.
class CurrentGraphScope {
 public:
  CurrentGraphScope(CArchive& ar, CKTGraph& graph) : m_scope(ar, RuntimeClassOf<CKTGraph>(), &graph) {}

 private:
  CArchive::LoadContextScope m_scope;
};

// The store in which a graph loading its XML makes its axes and data sources: that of the
// document the archive's context names. std::logic_error when there is none.
CObjectStore& GraphXMLStore(const CKTGraph& graph);
