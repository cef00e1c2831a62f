#include "document/DocumentClasses.h"

#include "document/CKTCntrItem.h"
#include "document/CStreamObj.h"
#include "document/CViewOption.h"

void RegisterDocumentClasses(CClassRegistry& registry) {
  registry.Register(CKTCntrItem::kClass);
  registry.Register(CStreamObj::kClass);
  registry.Register(CViewOption::kClass);
}
