#include "app/ConversionSteps.h"

#include "database/CQXDBDocument.h"
#include "document/CKTDoc.h"

// The curves, pictures, exposure databases, measurements and drawing objects join here as their
// classes join the converter; until then a document converts with its document-level settings.

int CountConvertSteps(CKTDoc&) { return 0; }

void ConvertWeightingCurves(CKTDoc&, CQXDBDocument&) {}

void ConvertRefCurves(CKTDoc&, CQXDBDocument&) {}

void ConvertSettings(CKTDoc&, CQXDBDocument&, KeywordList&) {}

void ConvertImages(CKTDoc&, CQXDBDocument&) {}

void ExportMeasurements(CKTDoc&, CQXDBDocument&, KeywordList&) {}

void ConvertPages(CKTDoc&, CQXDBDocument&, KeywordList&) {}
