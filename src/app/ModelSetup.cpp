#include "app/ModelSetup.h"

#include <memory>

#include "archive/ArchiveClasses.h"
#include "document/CKTDoc.h"
#include "document/DocumentClasses.h"

void RegisterModelClasses(CClassRegistry& registry) {
  RegisterPlatformClasses(registry);
  RegisterArchiveClasses(registry);
  RegisterDocumentClasses(registry);
}

void InstallModel(CKTDoc& doc) {
  doc.SetPageLists(std::make_unique<CKTDocEmptyPageLists>());
  doc.SetMeasurements(std::make_unique<CKTDocMeasurementList>());
}
