/*
 * Builds a sample compound document of graphs. Three builders fill GraphForms that differ from the
 * defaults and give lambdas that write their object arrays. WriteGraphDocumentPageLists writes the
 * graphs into counted lists and refers back to graphs already written by their object index.
 * AddGraphDocument adds the version record, the main archive and the weighting and reference curve
 * storages to the CfbWriter. Several source arrays contain a null entry and a back-reference to
 * their first source, taken from LastObjectIndex right after that source is written.
 */
#include "lib/GraphDocumentForms.h"

#include <string>

#include "lib/DrawingForms.h"
#include "lib/QxwSample.h"

namespace qxtools {

namespace {

DataSourceForm Source(int32_t version, int32_t id, int32_t measId, int32_t weight) {
  DataSourceForm source;
  source.version = version;
  source.id = id;
  source.measId = measId;
  source.weight = weight;
  return source;
}

// The abbreviation wraps the name, so "A" gives "dB(A)"; the single point sits at x 1000 with the
// given level.
WeightCurveForm WeightingCurve(const std::u16string& name, float y) {
  WeightCurveForm form;
  form.name = name;
  form.abbrev = u"dB(" + name + u")";
  form.flag = 1;
  form.points = {{1000.0f, y}};
  return form;
}

RefCurveForm ReferenceCurves(const std::u16string& name) {
  RefCurveForm form;
  form.name = name;
  form.x = {30.0f};
  // A single x value of 30 and one curve labeled "L".
  form.curves = {{u"L", 0.0f, {50.0f}, {0}, {}}};
  return form;
}

}  // namespace

GraphForm OldestDocumentGraph() {
  GraphForm form;
  form.version = 1;
  form.name = u"Oldest";
  form.id = 1;
  form.caption.version = 1;
  form.mainAxis.version = 1;
  form.mainAxis.unitId = 7;
  // Version 1 axes store their own source array, so this callback is used; it writes the first
  // source, a null entry, a second source and a reference back to the first.
  form.mainAxis.dataSources = [](ArchiveWriter& w) {
    DataSourceForm first = Source(1, 0, 0, 2);
    // Link version 1 stores passedOver, so 9 is written; version 1 has no is2D field.
    first.link = {.version = 1, .graphId = 1, .passedOver = 9, .dataSourceId = 0, .is2D = 0};
    // Curve-cursor version 1 omits the second link, and cursors of version 1 write their real as a
    // float.
    first.cursor.version = 1;
    first.cursor.both = 1;
    first.cursor.cursor1.version = 1;
    first.cursor.cursor2.version = 1;
    first.cursor.link1.version = 1;
    w.Count(4);
    WriteDataSourceObject(w, first);
    // Read right after the object is written so the later ObjectRef points at this source.
    const uint32_t firstIndex = w.LastObjectIndex();
    w.NullObject();
    WriteDataSourceObject(w, Source(2, 0, 4, -1));
    w.ObjectRef(firstIndex);
  };
  form.axes = [](ArchiveWriter& w) {
    AxisForm axis;
    axis.version = 1;
    axis.dataSources = [](ArchiveWriter& writer) {
      writer.Count(1);
      WriteDataSourceObject(writer, Source(3, 0, 0, 3));
    };
    w.Count(1);
    WriteAxisObject(w, axis);
  };
  return form;
}

GraphForm NewestDocumentGraph() {
  GraphForm form;
  form.version = 7;
  form.name = u"Newest";
  form.id = 2;
  form.mainAxis.id = 1;
  form.mainAxis.unitId = 18;
  // The axis of default version 8 stores no sources, while the version-3 axis writes its own
  // one-entry array.
  form.axes = [](ArchiveWriter& w) {
    AxisForm current;
    current.id = 2;
    AxisForm old;
    old.version = 3;
    old.id = 3;
    old.dataSources = [](ArchiveWriter& writer) {
      writer.Count(1);
      WriteDataSourceObject(writer, Source(9, 7, 0, 1));
    };
    w.Count(2);
    WriteAxisObject(w, current);
    WriteAxisObject(w, old);
  };
  form.refCurveIndex = 2;
  form.dataSources = [](ArchiveWriter& w) {
    w.Count(4);
    WriteDataSourceObject(w, Source(13, 1, 0, 2));
    const uint32_t firstIndex = w.LastObjectIndex();
    w.NullObject();
    WriteDataSourceObject(w, Source(13, 1, 0, -2));
    w.ObjectRef(firstIndex);
  };
  return form;
}

// The main axis of version 4 writes no source array; the default axes callback writes an empty
// array.
GraphForm MiddleDocumentGraph() {
  GraphForm form;
  form.version = 4;
  form.name = u"Middle";
  form.id = 3;
  form.mainAxis.version = 4;
  form.mainAxis.id = 1;
  form.mainAxis.unitId = 7;
  form.refCurveIndex = 1;
  form.dataSources = [](ArchiveWriter& w) {
    w.Count(2);
    WriteDataSourceObject(w, Source(5, 4, 0, 1));
    WriteDataSourceObject(w, Source(5, 4, 0, -2));
  };
  return form;
}

void WriteGraphDocumentPageLists(ArchiveWriter& w) {
  // The global layer holds one graph; its tag is written inline, hence WriteGraph instead of
  // WriteGraphObject.
  w.Count(1).NewObject("CKTGraph");
  const uint32_t oldest = w.LastObjectIndex();
  WriteGraph(w, OldestDocumentGraph());
  // Three entries: the newest graph, a reference to it, and a two-member group holding the middle
  // graph and a reference to it.
  w.Count(3).NewObject("CKTGraph");
  const uint32_t newest = w.LastObjectIndex();
  WriteGraph(w, NewestDocumentGraph());
  w.ObjectRef(newest);
  WriteGroupStart(w, DrawObjForm{}, 2);
  w.NewObject("CKTGraph");
  const uint32_t middle = w.LastObjectIndex();
  WriteGraph(w, MiddleDocumentGraph());
  w.ObjectRef(middle);
  // The last list holds one entry, a reference to the oldest graph written in the first list.
  w.Count(1).ObjectRef(oldest);
}

void AddGraphDocument(CfbWriter& cfb) {
  ContentsForm contents;
  contents.pageCount = 1;
  // The page index is ignored because the document has a single page.
  contents.pageLists = [](ArchiveWriter& w, uint16_t) { WriteGraphDocumentPageLists(w); };
  cfb.AddStream(u"Version", VersionRecord(8));
  cfb.AddStream(u"Contents", ContentsArchive(contents));
  // Each TABLE000 array names the streams of its storage, so W1/W2 and R1/R2 must match the names
  // listed there.
  cfb.AddStream(u"Weight/TABLE000", StringArray({u"W1", u"W2"}));
  cfb.AddStream(u"Weight/W1", WeightCurveStream(WeightingCurve(u"A", 0.0f)));
  cfb.AddStream(u"Weight/W2", WeightCurveStream(WeightingCurve(u"C", -3.0f)));
  cfb.AddStream(u"RefCurve/TABLE000", StringArray({u"R1", u"R2"}));
  cfb.AddStream(u"RefCurve/R1", RefCurveStream(ReferenceCurves(u"Day")));
  cfb.AddStream(u"RefCurve/R2", RefCurveStream(ReferenceCurves(u"Night")));
}

}  // namespace qxtools
