/*
 * Registers the persistent graph classes with the class registry. First come the graph types that
 * the drawing-object factory makes, each under its drawing-object type. Then come the classes that
 * are registered by class alone, so that an archive naming one can be read: the waterfall, links,
 * axes, data sources, cursors and the didascalia.
 */
#include "graphs/GraphsClasses.h"

#include "drawing/DrawObjTypes.h"
#include "drawing/DrawingClasses.h"
#include "graphs/CKTAxis.h"
#include "graphs/CKTCampbell.h"
#include "graphs/CKTContourMap.h"
#include "graphs/CKTCursor.h"
#include "graphs/CKTDataSource.h"
#include "graphs/CKTDidascalia.h"
#include "graphs/CKTGraph.h"
#include "graphs/CKTLink.h"
#include "graphs/CKTOpenGLGraph.h"
#include "graphs/CKTPolar.h"
#include "graphs/CKTSonogram.h"
#include "graphs/CKTSoundIntensityGraph.h"
#include "graphs/CKTWaterfall.h"

void RegisterGraphsClasses(CClassRegistry& registry) {
  // Each graph type is tied to its drawing-object type, so the factory can make the graph from its
  // type id.
  RegisterDrawObjClass(registry, DrawObjType::kGraph, CKTGraph::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kSonogram, CKTSonogram::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kCampbell, CKTCampbell::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kContourMap, CKTContourMap::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kPolar, CKTPolar::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kSoundIntensityGraph, CKTSoundIntensityGraph::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kOpenGLGraph, CKTOpenGLGraph::kClass);
  // The factory makes no waterfalls: only an old archive names them.
  registry.Register(CKTWaterfall::kClass);
  // From here on, classes get no drawing-object type: an archive can create them by class, but the
  // factory cannot create them by type id.
  registry.Register(CKTLink::kClass);
  registry.Register(CKTAxis::kClass);
  registry.Register(CKTColAxis::kClass);
  registry.Register(CKTWfallAxis::kClass);
  registry.Register(CKTRadialAxis::kClass);
  registry.Register(CKTDataSource::kClass);
  registry.Register(CKTCampbellDataSource::kClass);
  registry.Register(CKTCMapDataSource::kClass);
  registry.Register(CKTOpenGLDataSource::kClass);
  registry.Register(CKTWfallDataSource::kClass);
  registry.Register(CKTSonoDataSource::kClass);
  registry.Register(CKTPolarDataSource::kClass);
  registry.Register(CKTIntensityDataSource::kClass);
  registry.Register(CKTCursor::kClass);
  registry.Register(CKTCurveCursor::kClass);
  registry.Register(CKTDidascalia::kClass);
}
