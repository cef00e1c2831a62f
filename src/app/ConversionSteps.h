#pragma once
// The steps that write a loaded old document's parts into the new database, in the order the
// driver calls them. Each reports one progress step per item through the main window
// (platform::ReportProgress(1, 0)). A step whose content classes are not part of the converter
// yet writes nothing.

#include "measure/SearchTags.h"

class CKTDoc;
class CQXDBDocument;

// The progress total of one conversion.
int CountConvertSteps(CKTDoc& doc);
void ConvertWeightingCurves(CKTDoc& doc, CQXDBDocument& db);
void ConvertRefCurves(CKTDoc& doc, CQXDBDocument& db);
// Exposure databases and view options.
void ConvertSettings(CKTDoc& doc, CQXDBDocument& db, KeywordList& keywords);
void ConvertImages(CKTDoc& doc, CQXDBDocument& db);
// Every measurement, in array order, with its audio, pictures, reverberation data and samples.
void ExportMeasurements(CKTDoc& doc, CQXDBDocument& db, KeywordList& keywords);
// Page 0 (the global layer), then every page of the page lists.
void ConvertPages(CKTDoc& doc, CQXDBDocument& db, KeywordList& keywords);
