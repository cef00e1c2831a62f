#include "app/ConversionSteps.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "app/CKTDocPage.h"
#include "archive/ValueHelpers.h"
#include "archive/XMLDocumentWriter.h"
#include "archive/XMLValueText.h"
#include "database/CQXDBDocument.h"
#include "document/CKTDoc.h"
#include "document/CLESPDatabase.h"
#include "document/CStreamObj.h"
#include "document/CurveStorage.h"
#include "document/SerializeObjectXML.h"
#include "drawing/CDrawObjList.h"
#include "drawing/CDrawPageLists.h"
#include "drawing/CDrawText.h"
#include "drawing/CKTGroup.h"
#include "drawing/CKTValue.h"
#include "drawing/DrawObjRemap.h"
#include "drawing/DrawObjTypes.h"
#include "measure/CMisure.h"
#include "system/Progress.h"
#include "system/Time.h"

namespace {

using platform::ReportStep;

// Objects that get no row from page list A: embedded OLE items and waterfall graphs.
bool IsSkippedInListA(const CDrawObj& obj) {
  const int32_t type = obj.GetObjectType();
  return type == DrawObjType::kOleObj || type == DrawObjType::kWaterfall;
}

// Writes the object's row on the page and returns its row id.
int32_t WriteObjectRow(CKTDoc& doc, CQXDBDocument& db, CDrawObj& obj, int32_t pageId) {
  int32_t id = -1;
  db.WriteDrawObj(id, pageId, obj.GetObjectType(), TextBytes(ObjectToXMLText(&doc, obj, SerializeDrawObjXML)));
  return id;
}

// Plain texts (not their derived kinds) give keywords.
void AddTextKeywords(const CDrawObj& obj, KeywordList& keywords) {
  if (obj.GetObjectType() != DrawObjType::kText) return;
  ExtractKeywords(static_cast<const CDrawText&>(obj).m_strText, keywords, kMinimumKeywordLength);
}

// A value text of group 1 is written only for calculated value 8 (written as 1) or 0 and below.
bool TakeValueText(CDrawObj& obj) {
  auto* value = DynamicDowncast<CKTValue>(&obj);
  if (!value || value->m_nGroup != 1) return true;
  if (value->m_nCalcValue == 8) {
    value->m_nCalcValue = 1;
    return true;
  }
  return value->m_nCalcValue <= 0;
}

// Hands the old-to-new id pairs to every object of the page lists, each object once.
void RemapPageObjects(CKTDoc& doc, DrawObjRemapKind kind, const DrawObjIdMap& ids) {
  CDrawPageLists* lists = GetDrawPageLists(doc);
  if (!lists) return;
  CDrawObjRemap remap(kind, ids);
  remap.Remap(lists->m_GlobalLayer);
  for (const CDrawObjList& list : lists->m_arrPageListA) remap.Remap(list);
  for (const CDrawObjList& list : lists->m_arrPageListB) remap.Remap(list);
}

// One curve row per curve, old id = position in the array; flag 0 writes QX_RefCurve.
template <class Curve>
void ConvertCurves(CKTDoc& doc, CQXDBDocument& db, const CTypedCurveArray<Curve>& curves, int flag,
                   DrawObjRemapKind kind) {
  DrawObjIdArray oldIds, newIds;
  for (Curve* curve : curves) {
    int32_t id = -1;
    db.WriteCurve(flag, id, platform::CurrentTime(),
                  TextBytes(ObjectToXMLText(&doc, *curve, SerializeObjectXML<Curve>)));
    oldIds.push_back(static_cast<int32_t>(oldIds.size()));
    newIds.push_back(id);
    ReportStep();
  }
  RemapPageObjects(doc, kind, DrawObjIdMap(oldIds, std::move(newIds)));
}

int32_t WritePageRow(CKTDoc& doc, CQXDBDocument& db, CKTDocPage& page) {
  db.WritePage(page.m_nRowId, page.m_nPageNumber, TextBytes(ObjectToXMLText(&doc, page, SerializePageXML)));
  return page.m_nRowId;
}

}  // namespace

int CountConvertSteps(CKTDoc& doc) {
  // Counted wide: the total only scales the progress, so a huge document is held at the int's end.
  constexpr int64_t kExposureDatabases = 3;
  int64_t steps = static_cast<int64_t>(doc.m_Pictures.m_list.size()) +
                  static_cast<int64_t>(doc.m_arrRefCurves.GetSize()) +
                  static_cast<int64_t>(doc.m_arrWeightCurves.GetSize()) + kExposureDatabases;
  steps = std::min<int64_t>(steps + CountMeasurementSteps(doc), std::numeric_limits<int>::max());
  if (const CDrawPageLists* lists = GetDrawPageLists(doc)) {
    const auto add = [&steps](const CDrawObjList& list) {
      steps = std::min<int64_t>(steps + static_cast<int64_t>(list.size()), std::numeric_limits<int>::max());
    };
    add(lists->m_GlobalLayer);
    for (const CDrawObjList& list : lists->m_arrPageListA) add(list);
    for (const CDrawObjList& list : lists->m_arrPageListB) add(list);
  }
  return static_cast<int>(std::min<int64_t>(steps, std::numeric_limits<int>::max()));
}

void ConvertWeightingCurves(CKTDoc& doc, CQXDBDocument& db) {
  ConvertCurves(doc, db, doc.m_arrWeightCurves, 1, DrawObjRemapKind::Weighting);
}

void ConvertRefCurves(CKTDoc& doc, CQXDBDocument& db) {
  ConvertCurves(doc, db, doc.m_arrRefCurves, 0, DrawObjRemapKind::RefCurve);
}

void ConvertSettings(CKTDoc& doc, CQXDBDocument& db, KeywordList& keywords) {
  const std::pair<CLESPDatabase*, int32_t> databases[] = {
      {&doc.m_LESPNoise, kNoiseExposureStream},
      {&doc.m_LESPHandArm, kHandArmExposureStream},
      {&doc.m_LESPWholeBody, kWholeBodyExposureStream},
  };
  for (auto [database, stream] : databases) {
    db.WriteGenericStream(stream, TextBytes(ObjectToXMLText(&doc, *database, SerializeLESPDatabaseXML)));
    ReportStep();
    database->AddKeywords(keywords);
  }
  doc.m_ViewOption.m_nFirstPageNumber = doc.m_nFirstPageNumber;
  db.WriteGenericStream(kViewOptionStream,
                        TextBytes(ObjectToXMLText(&doc, doc.m_ViewOption, SerializeObjectXML<CViewOption>)));
}

void ConvertImages(CKTDoc& doc, CQXDBDocument& db) {
  DrawObjIdArray oldIds, newIds;
  const platform::Storage* root = doc.GetRootStorage();
  for (CStreamObj* picture : doc.m_Pictures.m_list) {
    std::u16string shortfall;
    const std::optional<std::vector<uint8_t>> bytes = root ? picture->ReadPictureData(*root, &shortfall) : std::nullopt;
    if (bytes) {
      picture->m_strName = picture->RowName();
      db.WriteImage(picture->m_nNewID, picture->m_nSubType * 100 + picture->m_nType, 0, picture->m_strName, *bytes);
      if (!shortfall.empty()) db.NoteRefusal(u"picture " + DecimalText(picture->m_dwID), shortfall);
    } else {
      db.NoteRefusal(u"picture " + DecimalText(picture->m_dwID), u"its stream is missing or damaged");
    }
    // An unreadable picture maps to 0 (no picture): its old id may equal another picture's new
    // row id, which would show the wrong picture.
    oldIds.push_back(static_cast<int32_t>(picture->m_dwID));
    newIds.push_back(bytes ? picture->m_nNewID : 0);
    ReportStep();
  }
  RemapPageObjects(doc, DrawObjRemapKind::Image, DrawObjIdMap(oldIds, std::move(newIds)));
}

void ExportMeasurements(CKTDoc& doc, CQXDBDocument& db, KeywordList& keywords) {
  if (CMisureArray* measurements = GetMeasurements(doc)) {
    for (CMisure* measurement : *measurements) measurement->ExportMeasurement(db, keywords);
  }
}

void ConvertPages(CKTDoc& doc, CQXDBDocument& db, KeywordList& keywords) {
  CDrawPageLists* lists = GetDrawPageLists(doc);
  if (!lists) return;
  CDrawObjList noObjects;
  ConvertPage(doc, db, lists->m_GlobalLayer, noObjects, 0, keywords);
  for (size_t k = 0; k < lists->m_arrPageListA.size() && k < lists->m_arrPageListB.size(); ++k) {
    ConvertPage(doc, db, lists->m_arrPageListA[k], lists->m_arrPageListB[k], static_cast<int32_t>(k + 1), keywords);
  }
}

void ConvertPage(CKTDoc& doc, CQXDBDocument& db, CDrawObjList& listA, CDrawObjList& listB, int32_t pageNumber,
                 KeywordList& keywords) {
  CKTDocPage page;
  page.m_nPageNumber = pageNumber;
  page.m_bGlobalLayer = pageNumber == 0 ? 1 : 0;
  page.m_nOrientation = doc.m_nOrientation;
  page.m_rcLastViewRect = doc.m_ViewOption.m_rcLastViewRect;
  const int32_t rowId = WritePageRow(doc, db, page);
  const int32_t pageId = rowId >= 0 ? rowId : 0;
  if (pageNumber == 0) {
    CKTDocPage turned = page;
    turned.m_nRowId = -1;
    turned.m_nOrientation = page.m_nOrientation == 0 ? 1 : 0;
    WritePageRow(doc, db, turned);
  }

  for (CDrawObj* obj : listA) {
    auto* group = DynamicDowncast<CKTGroup>(obj);
    if (!group) continue;
    CDrawObjList leaves;
    FlattenGroups(leaves, group->m_members);
    group->m_members = std::move(leaves);
  }

  for (CDrawObj* obj : listA) {
    if (IsSkippedInListA(*obj) || !TakeValueText(*obj)) continue;
    if (auto* group = DynamicDowncast<CKTGroup>(obj)) {
      group->m_nGroupNumber = ++doc.m_nGroupCounter;
      page.m_arrGroupNumbers.push_back(group->m_nGroupNumber);
      std::vector<int32_t>& members = page.m_arrGroups.emplace_back();
      for (CDrawObj* member : group->m_members) {
        if (IsSkippedInListA(*member)) continue;
        members.push_back(WriteObjectRow(doc, db, *member, pageId));
        AddTextKeywords(*member, keywords);
      }
    }
    page.m_arrObjectIds.push_back(WriteObjectRow(doc, db, *obj, pageId));
    AddTextKeywords(*obj, keywords);
    ReportStep();
  }

  for (CDrawObj* obj : listB) {
    if (obj->GetObjectType() == DrawObjType::kOleObj) continue;
    page.m_arrObjectIds.push_back(WriteObjectRow(doc, db, *obj, pageId));
    ReportStep();
  }

  WritePageRow(doc, db, page);
}

void FlattenGroups(CDrawObjList& target, CDrawObjList& source) {
  // Taking the members out first leaves a group met again (shared by several groups) empty, so
  // every leaf moves once and the walk stays linear.
  CDrawObjList members = std::move(source);
  source.clear();
  for (CDrawObj* obj : members) {
    if (auto* group = DynamicDowncast<CKTGroup>(obj)) {
      FlattenGroups(target, group->m_members);
    } else {
      target.push_back(obj);
    }
  }
}
