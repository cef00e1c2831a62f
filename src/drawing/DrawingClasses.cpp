#include "drawing/DrawingClasses.h"

#include "drawing/CDrawImage.h"
#include "drawing/CDrawLine.h"
#include "drawing/CDrawObj.h"
#include "drawing/CDrawOleObj.h"
#include "drawing/CDrawPoly.h"
#include "drawing/CDrawRect.h"
#include "drawing/CDrawText.h"
#include "drawing/CKTGroup.h"
#include "drawing/CKTHyperLink.h"
#include "drawing/CKTSignal.h"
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
}
