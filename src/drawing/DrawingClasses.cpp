#include "drawing/DrawingClasses.h"

#include "drawing/CDrawImage.h"
#include "drawing/CDrawObj.h"
#include "drawing/CDrawOleObj.h"
#include "drawing/CKTGroup.h"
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
  RegisterWithType(registry, DrawObjType::kImage, CDrawImage::kClass);
  RegisterWithType(registry, DrawObjType::kOleObj, CDrawOleObj::kClass);
  RegisterWithType(registry, DrawObjType::kGroup, CKTGroup::kClass);
}
