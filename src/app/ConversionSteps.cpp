#include "app/ConversionSteps.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "database/CQXDBDocument.h"
#include "document/CKTDoc.h"
#include "measure/CMisure.h"

// The curves, pictures, exposure databases, measurements and drawing objects join here as their
// classes join the converter; until then a document converts with its document-level settings.

int CountConvertSteps(CKTDoc& doc) {
  const int64_t steps = CountMeasurementSteps(doc);
  return static_cast<int>(std::min<int64_t>(steps, std::numeric_limits<int>::max()));
}

void ConvertWeightingCurves(CKTDoc&, CQXDBDocument&) {}

void ConvertRefCurves(CKTDoc&, CQXDBDocument&) {}

void ConvertSettings(CKTDoc&, CQXDBDocument&, KeywordList&) {}

void ConvertImages(CKTDoc&, CQXDBDocument&) {}

void ExportMeasurements(CKTDoc&, CQXDBDocument&, KeywordList&) {}

void ConvertPages(CKTDoc&, CQXDBDocument&, KeywordList&) {}
