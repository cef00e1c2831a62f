#include "app/ModelSetup.h"

#include <memory>

#include "archive/ArchiveClasses.h"
#include "document/CKTDoc.h"
#include "document/DocumentClasses.h"
#include "styles/StylesClasses.h"

void RegisterModelClasses(CClassRegistry& registry) {
  RegisterPlatformClasses(registry);
  RegisterArchiveClasses(registry);
  RegisterStylesClasses(registry);
  RegisterDocumentClasses(registry);
}

void InstallModel(CKTDoc& doc) {
  doc.SetPageLists(std::make_unique<CKTDocEmptyPageLists>());
  doc.SetMeasurements(std::make_unique<CKTDocMeasurementList>());
}
