/*
 * Registers every persistent class of the drawing library with the class registry. Those the
 * factory makes are also named in the type table for their type id. RegisterDrawObjClass puts the
 * class into the registry before the type table, so a type-table throw leaves the class already
 * registered. Classes without a factory type go to the registry only.
 */
#include "drawing/DrawingClasses.h"

#include "drawing/CDrawImage.h"
#include "drawing/CDrawLine.h"
#include "drawing/CDrawObj.h"
#include "drawing/CDrawOleObj.h"
#include "drawing/CDrawPoly.h"
#include "drawing/CDrawRect.h"
#include "drawing/CDrawText.h"
#include "drawing/CKTCompareTable.h"
#include "drawing/CKTGroup.h"
#include "drawing/CKTHyperLink.h"
#include "drawing/CKTLespTable.h"
#include "drawing/CKTMaskTable.h"
#include "drawing/CKTNumericTable.h"
#include "drawing/CKTSignal.h"
#include "drawing/CKTSpectrumTable.h"
#include "drawing/CKTUNI9614Table.h"
#include "drawing/CKTValue.h"
#include "drawing/DrawObjTypes.h"

// RegisterDrawObjType throws std::logic_error for an id outside the factory range or a clashing
// class; by then registry.Register has already run.
void RegisterDrawObjClass(CClassRegistry& registry, int32_t type, const CRuntimeClass& cls) {
  registry.Register(cls);
  RegisterDrawObjType(type, cls);
}

void RegisterDrawingClasses(CClassRegistry& registry) {
  // These three get no type id, so CreateObjectByType never makes them.
  registry.Register(CDrawObj::kClass);
  registry.Register(CDrawMetaFile::kClass);
  registry.Register(CDrawDIB::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kRect, CDrawRect::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kLine, CDrawLine::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kImage, CDrawImage::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kText, CDrawText::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kPoly, CDrawPoly::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kOleObj, CDrawOleObj::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kGroup, CKTGroup::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kSignal, CKTSignal::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kValue, CKTValue::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kHyperLink, CKTHyperLink::kClass);

  // Report tables. The factory makes no object of the compare and UNI 9614 tables' type ids.
  RegisterDrawObjClass(registry, DrawObjType::kNumericTable, CKTNumericTable::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kMaskTable, CKTMaskTable::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kLespTable, CKTLespTable::kClass);
  RegisterDrawObjClass(registry, DrawObjType::kSpectrumTable, CKTSpectrumTable::kClass);
  // Their type ids, 24 and 25, lie above kOpenGLGraph, so RegisterDrawObjType would throw for
  // them; they enter the registry only.
  registry.Register(CKTCompareTable::kClass);
  registry.Register(CKTUNI9614Table::kClass);
}
