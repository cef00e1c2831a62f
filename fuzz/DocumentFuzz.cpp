// Fuzz target of the old document's root. The first input byte chooses what the rest is:
//   0: a summary-information property set, read from memory; every property is then asked for
//      its value in each form the document uses;
//   1: the view-option archive, read through an object archive, then written as XML text;
//   2: a whole old document, written to a file and opened as the converter does, its drawing
//      objects and measurements written as XML, then emptied.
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
#include "document/CKTDoc.h"
#include "document/CPropertySet.h"
#include "document/CViewOption.h"
#include "document/SerializeObjectXML.h"
#include "drawing/CDrawPageLists.h"
#include "measure/CMisure.h"
#include "platform/CArchive.h"
#include "platform/CClassRegistry.h"
#include "platform/Text.h"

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
  switch (data[0] % 3) {
    case 0: ReadPropertySet(body); break;
    case 1: ReadViewOptions(body); break;
    default: OpenDocument(body); break;
  }
  return 0;
}
