#include "graphs/GraphsClasses.h"

#include "graphs/CKTCursor.h"
#include "graphs/CKTDidascalia.h"
#include "graphs/CKTLink.h"

void RegisterGraphsClasses(CClassRegistry& registry) {
  registry.Register(CKTLink::kClass);
  registry.Register(CKTCursor::kClass);
  registry.Register(CKTCurveCursor::kClass);
  registry.Register(CKTDidascalia::kClass);
}
