#pragma once
// The steps that write a loaded old document's parts into the new database, in the order the
// driver calls them. Each reports one progress step per item through the main window
// (platform::ReportStep()). A step whose content classes are not part of the converter
// yet writes nothing.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "measure/SearchTags.h"

class CDrawObjList;
class CKTDoc;
class CQXDBDocument;

// Generic stream rows of the document's settings.
inline constexpr int32_t kNoiseExposureStream = 134;
inline constexpr int32_t kHandArmExposureStream = 135;
inline constexpr int32_t kWholeBodyExposureStream = 136;
inline constexpr int32_t kPrintOptionStream = 137;
inline constexpr int32_t kViewOptionStream = 138;

// Words shorter than this are left out of the catalogue's keywords.
inline constexpr int kMinimumKeywordLength = 4;

// The bytes of an XML text as a row stores them.
inline std::span<const uint8_t> TextBytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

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

// One page: its QX_Page row (two for page 0), one QX_DrawObj row per object of list A (nested
// groups flattened, groups numbered, their members written before them) and of list B, and the
// page row again with the row ids of its objects and groups.
void ConvertPage(CKTDoc& doc, CQXDBDocument& db, CDrawObjList& listA, CDrawObjList& listB, int32_t pageNumber,
                 KeywordList& keywords);
// Moves the leaves of the source's group tree, depth first, to the end of the target; every group
// met is emptied and dropped, and the source is emptied. The objects stay in their store.
void FlattenGroups(CDrawObjList& target, CDrawObjList& source);
