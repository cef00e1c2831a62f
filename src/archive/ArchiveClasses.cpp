#include "archive/ArchiveClasses.h"

#include "archive/CKTDate.h"
#include "archive/CKTTime.h"

void RegisterArchiveClasses(CClassRegistry& registry) {
  registry.Register(CKTDate::kClass);
  registry.Register(CKTTime::kClass);
}
