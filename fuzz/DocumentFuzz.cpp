// Fuzz target of the old document's root. The first input byte chooses what the rest is:
//   0: a summary-information property set, read from memory; every property is then asked for
//      its value in each form the document uses;
//   1: the view-option archive, read through an object archive, then written as XML text;
//   2: a whole old document, written to a file and opened as the converter does, its drawing
//      objects, measurements and document data written as XML, its pictures fetched, then emptied;
//   3: a reference curve set's old form; 4: a weighting curve's old form; each then written as XML;
//   5: an exposure database of the kind the next byte chooses, written as XML with its keywords;
//   6: the compare-table data, written as XML;
//   7: the XML-export definition, completed for as many pages as the next byte says, then written
//      as XML;
//   8: a packed bitmap given its bitmap file header.
// The document is given the persistent classes and the model parts the application gives it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <system_error>

#include "app/ModelSetup.h"
#include "archive/XMLDocumentWriter.h"
#include "classlib/CArchive.h"
#include "classlib/CClassRegistry.h"
#include "document/CKTCntrItem.h"
#include "document/CKTDoc.h"
#include "document/CPropertySet.h"
#include "document/CViewOption.h"
#include "document/SerializeObjectXML.h"
#include "drawing/CDrawPageLists.h"
#include "measure/CMisure.h"
#include "system/Text.h"

namespace {

uint64_t g_sink = 0;

void RegisterClasses() {
  static const bool registered = [] {
    RegisterModelClasses(PersistentClasses());
    return true;
  }();
  (void)registered;
}

// One folder per process, so parallel fuzzing jobs never share a document file; it goes at exit.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    m_path = base / ("document-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_path, error);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

const std::filesystem::path& TempFolder() {
  static const ScratchFolder folder;
  return folder.Path();
}

void WalkSection(const CPropertySection& section) {
  g_sink += section.GetSize() + section.GetCount() + section.GetSectionName().size();
  if (const auto codePage = section.GetCodePage()) g_sink += *codePage;
  for (const auto& [name, id] : section.GetDictionary()) g_sink += name.size() + id;
  for (const auto& property : section.GetProperties()) {
    const uint32_t id = property->GetID();
    g_sink += property->GetType() + property->GetValue().size() + property->GetSize();
    if (const uint8_t* value = property->Get(); value && property->GetSize() > 0) {
      g_sink += value[property->GetSize() - 1];
    }
    if (const auto text = section.GetText(id)) g_sink += text->size();
    if (const auto time = section.GetFileTime(id)) g_sink += *time;
  }
}

void ReadPropertySet(std::span<const uint8_t> bytes) {
  CPropertySet set;
  const bool read = set.ReadFromBytes(bytes);
  g_sink += read + set.GetSectionCount() + set.GetByteOrder();
  for (const auto& section : set.GetSections()) WalkSection(*section);
  if (const CPropertySection* summary = set.GetSummarySection()) WalkSection(*summary);
  // Asking for the summary section of a set without one appends it.
  WalkSection(*set.GetSection(FMTID_SummaryInformation));
}

void ReadViewOptions(std::span<const uint8_t> bytes) {
  platform::MemoryByteSource source(bytes);
  CObjectStore store;
  CViewOption options;
  try {
    CArchive ar(source, store);
    options.Serialize(ar);
  } catch (const CException&) {
  }
  g_sink += ObjectToXMLText(nullptr, options, SerializeObjectXML<CViewOption>).size();
}

// Every drawing object of every page, written as its row's XML text.
void WriteDrawObjects(CKTDoc& doc) {
  const CDrawPageLists* lists = GetDrawPageLists(doc);
  if (!lists) return;
  const auto write = [&doc](const CDrawObjList& list) {
    for (CDrawObj* obj : list) g_sink += ObjectToXMLText(&doc, *obj, SerializeDrawObjXML).size();
  };
  write(lists->m_GlobalLayer);
  for (const CDrawObjList& list : lists->m_arrPageListA) write(list);
  for (const CDrawObjList& list : lists->m_arrPageListB) write(list);
}

template <class Object>
void WriteXML(CKTDoc* doc, Object& object) {
  g_sink += ObjectToXMLText(doc, object, [](CKTAXMLArchive& ar, Object& o) { o.SerializeXML(ar); }).size();
}

// What the document data give the conversion: the pictures' bytes and every XML text.
void WriteDocumentData(CKTDoc& doc) {
  WriteXML(&doc, doc.m_Pictures);
  for (CStreamObj* picture : doc.m_Pictures.m_list) {
    if (const auto bytes = picture->ReadPictureData(*doc.GetRootStorage())) g_sink += bytes->size();
  }
  for (CRefCurve* curve : doc.m_arrRefCurves) WriteXML(&doc, *curve);
  for (CWeightCurve* curve : doc.m_arrWeightCurves) WriteXML(&doc, *curve);
  KeywordList keywords;
  for (CLESPDatabase* database : {&doc.m_LESPNoise, &doc.m_LESPHandArm, &doc.m_LESPWholeBody}) {
    g_sink += ObjectToXMLText(&doc, *database, SerializeLESPDatabaseXML).size();
    database->AddKeywords(keywords);
  }
  g_sink += keywords.size();
  for (CResumeTableData* data : doc.m_CompareTable) WriteXML(&doc, *data);
  WriteXML(&doc, doc.m_XMLExport.m_DocumentGroup);
  WriteXML(&doc, doc.m_XMLExport.m_GroupsA);
  WriteXML(&doc, doc.m_XMLExport.m_Value);
  for (CDocItem* item : doc.GetDocItems()) {
    if (auto* cntrItem = DynamicDowncast<CKTCntrItem>(item)) WriteXML(&doc, *cntrItem);
  }
}

// Reads an old form from memory with the reader into the store; archive errors end the reading.
template <class Read>
void ReadFromMemory(std::span<const uint8_t> bytes, CObjectStore& store, Read read) {
  platform::MemoryByteSource source(bytes);
  try {
    CArchive ar(source, store);
    read(ar);
  } catch (const CException&) {
  }
}

template <class Curve>
void ReadCurve(std::span<const uint8_t> bytes) {
  Curve curve;
  platform::MemoryByteSource source(bytes);
  g_sink += curve.LoadFromStream(source);
  WriteXML(nullptr, curve);
}

void ReadExposureDatabase(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  CKTDoc doc;
  CLESPDatabase database(bytes[0] % 3);
  ReadFromMemory(bytes.subspan(1), doc.GetObjectStore(), [&](CArchive& ar) { database.Serialize(ar); });
  g_sink += ObjectToXMLText(&doc, database, SerializeLESPDatabaseXML).size();
  KeywordList keywords;
  database.AddKeywords(keywords);
  g_sink += keywords.size();
}

void ReadCompareTable(std::span<const uint8_t> bytes) {
  CKTDoc doc;
  CResumeTableDatabase database;
  ReadFromMemory(bytes, doc.GetObjectStore(), [&](CArchive& ar) { database.Serialize(ar); });
  for (CResumeTableData* data : database) WriteXML(&doc, *data);
}

void ReadXMLExport(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  CKTXMLExportDefinition definition;
  CObjectStore store;
  ReadFromMemory(bytes.subspan(1), store, [&](CArchive& ar) { definition.Serialize(ar); });
  definition.SetDefaults(bytes[0]);
  WriteXML(nullptr, definition.m_DocumentGroup);
  WriteXML(nullptr, definition.m_Fields);
  WriteXML(nullptr, definition.m_GroupsA);
  WriteXML(nullptr, definition.m_GroupsB);
  WriteXML(nullptr, definition.m_Value);
}

void ReadBitmap(std::span<const uint8_t> bytes) {
  if (const auto header = CStreamObj::BitmapFileHeader(std::vector<uint8_t>(bytes.begin(), bytes.end()))) {
    g_sink += (*header)[10];
  }
}

void OpenDocument(std::span<const uint8_t> bytes) {
  const std::filesystem::path path = TempFolder() / "input.qxw";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return;
  }
  {
    CKTDoc doc;
    InstallModel(doc);
    if (doc.OnOpenDocument(platform::Utf8ToUtf16(path.string()))) {
      g_sink += doc.m_nPageCount + doc.m_nContentsTrailer + doc.GetDocItems().size();
      doc.UpdateOrientation();
      g_sink += doc.m_nOrientation + doc.GetCreationFileTime().value_or(0);
      if (const CPropertySection* summary = doc.m_pSummaryInfo->GetSummarySection()) WalkSection(*summary);
      g_sink += ObjectToXMLText(nullptr, doc.m_ViewOption, SerializeObjectXML<CViewOption>).size();
      WriteDrawObjects(doc);
      if (CMisureArray* measurements = GetMeasurements(doc)) {
        for (CMisure* measurement : *measurements) {
          g_sink += ObjectToXMLText(&doc, *measurement, SerializeObjectXML<CMisure>).size();
        }
      }
      g_sink += CountMeasurementSteps(doc);
      WriteDocumentData(doc);
    }
    doc.DeleteContents();
    doc.OnNewDocument();
    g_sink += doc.GetCreationFileTime().has_value();
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  RegisterClasses();
  const std::span<const uint8_t> body(data + 1, size - 1);
  switch (data[0] % 9) {
    case 0: ReadPropertySet(body); break;
    case 1: ReadViewOptions(body); break;
    case 2: OpenDocument(body); break;
    case 3: ReadCurve<CRefCurve>(body); break;
    case 4: ReadCurve<CWeightCurve>(body); break;
    case 5: ReadExposureDatabase(body); break;
    case 6: ReadCompareTable(body); break;
    case 7: ReadXMLExport(body); break;
    default: ReadBitmap(body); break;
  }
  return 0;
}
