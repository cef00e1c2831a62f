#include "app/ModelSetup.h"

#include <memory>

#include "archive/ArchiveClasses.h"
#include "document/CKTDoc.h"
#include "document/DocumentClasses.h"
#include "drawing/CDrawPageLists.h"
#include "drawing/DrawingClasses.h"
#include "graphs/GraphsClasses.h"
#include "measure/CMisure.h"
#include "measure/MeasureClasses.h"
#include "styles/StylesClasses.h"

void RegisterModelClasses(CClassRegistry& registry) {
  RegisterClassLibClasses(registry);
  RegisterArchiveClasses(registry);
  RegisterStylesClasses(registry);
  RegisterDocumentClasses(registry);
  RegisterMeasureClasses(registry);
  RegisterDrawingClasses(registry);
  RegisterGraphsClasses(registry);
}

void InstallModel(CKTDoc& doc) {
  InstallDrawPageLists(doc);
  doc.SetMeasurements(std::make_unique<CMisureArray>());
}
