#include "document/DocumentClasses.h"

#include "document/CViewOption.h"

void RegisterDocumentClasses(CClassRegistry& registry) { registry.Register(CViewOption::kClass); }
