#include "graphs/GraphsClasses.h"

#include "drawing/DrawObjTypes.h"
#include "graphs/CKTAxis.h"
#include "graphs/CKTCursor.h"
#include "graphs/CKTDataSource.h"
#include "graphs/CKTDidascalia.h"
#include "graphs/CKTGraph.h"
#include "graphs/CKTLink.h"

void RegisterGraphsClasses(CClassRegistry& registry) {
  registry.Register(CKTGraph::kClass);
  RegisterDrawObjType(DrawObjType::kGraph, CKTGraph::kClass);
  registry.Register(CKTLink::kClass);
  registry.Register(CKTAxis::kClass);
  registry.Register(CKTColAxis::kClass);
  registry.Register(CKTWfallAxis::kClass);
  registry.Register(CKTRadialAxis::kClass);
  registry.Register(CKTDataSource::kClass);
  registry.Register(CKTCursor::kClass);
  registry.Register(CKTCurveCursor::kClass);
  registry.Register(CKTDidascalia::kClass);
}
