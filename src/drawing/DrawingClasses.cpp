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

namespace {

void RegisterWithType(CClassRegistry& registry, int32_t type, const CRuntimeClass& cls) {
  registry.Register(cls);
  RegisterDrawObjType(type, cls);
}

}  // namespace

void RegisterDrawingClasses(CClassRegistry& registry) {
  registry.Register(CDrawObj::kClass);
  registry.Register(CDrawMetaFile::kClass);
  registry.Register(CDrawDIB::kClass);
  RegisterWithType(registry, DrawObjType::kRect, CDrawRect::kClass);
  RegisterWithType(registry, DrawObjType::kLine, CDrawLine::kClass);
  RegisterWithType(registry, DrawObjType::kImage, CDrawImage::kClass);
  RegisterWithType(registry, DrawObjType::kText, CDrawText::kClass);
  RegisterWithType(registry, DrawObjType::kPoly, CDrawPoly::kClass);
  RegisterWithType(registry, DrawObjType::kOleObj, CDrawOleObj::kClass);
  RegisterWithType(registry, DrawObjType::kGroup, CKTGroup::kClass);
  RegisterWithType(registry, DrawObjType::kSignal, CKTSignal::kClass);
  RegisterWithType(registry, DrawObjType::kValue, CKTValue::kClass);
  RegisterWithType(registry, DrawObjType::kHyperLink, CKTHyperLink::kClass);

  // Report tables. The factory makes no object of the compare and UNI 9614 tables' type ids.
  RegisterWithType(registry, DrawObjType::kNumericTable, CKTNumericTable::kClass);
  RegisterWithType(registry, DrawObjType::kMaskTable, CKTMaskTable::kClass);
  RegisterWithType(registry, DrawObjType::kLespTable, CKTLespTable::kClass);
  RegisterWithType(registry, DrawObjType::kSpectrumTable, CKTSpectrumTable::kClass);
  registry.Register(CKTCompareTable::kClass);
  registry.Register(CKTUNI9614Table::kClass);
}
