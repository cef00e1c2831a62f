#pragma once
// An old document of graphs of the oldest and the newest form with the curves they refer to, for
// the tests that read graphs back from a whole document.
//
//   Global layer: the oldest graph (id 1). Page 1, list A: the newest graph (id 2) twice, then a
//   group holding a graph of version 4 (id 3) twice. Page 1, list B: the oldest graph again.
//   "Weight": weighting curves "A" and "C" (version 2, one point each, listed by the index).
//   "RefCurve": reference curve sets "Day" and "Night" (version 4, listed by the index).
//
// The oldest graph (version 1 throughout): a caption of version 1; a main axis of the old unit
// index 7 holding a curve of version 1 on weighting curve 2 whose link and curve cursor are of
// version 1, an empty entry, a curve of version 2 (measurement 4) on the negative of weighting
// curve 1, and the first curve once more; a further axis of version 1 holding a curve of version 3
// on weighting curve 3, which the document lacks. Every curve has id 0.
//
// The newest graph (version 7): a main axis with id 1 and unit 18; further axes of version 8 (id
// 2) and 3 (id 3), the old one holding a curve that the stored array replaces; reference curve 2;
// the stored array holds a curve with id 1 on weighting curve 2, an empty entry, a curve with id 1
// on the negative of weighting curve 2, and the first curve once more.
//
// The graph of version 4: a main axis of version 4 with id 1 and the old unit index 7; reference
// curve 1; two curves of version 5 with id 4, on weighting curve 1 and on the negative of
// weighting curve 2.

#include "lib/CfbWriter.h"
#include "lib/GraphForms.h"

namespace qxtools {

GraphForm OldestDocumentGraph();
GraphForm NewestDocumentGraph();
GraphForm MiddleDocumentGraph();
// The page lists of the main archive for one page.
void WriteGraphDocumentPageLists(ArchiveWriter& w);
// Every element of the document: version 8, the main archive and the curve storages.
void AddGraphDocument(CfbWriter& cfb);

}  // namespace qxtools
