#pragma once
// The old document in memory: the root of everything one .qxw file holds. The driver opens a
// source through OnOpenDocument, the conversion steps read the members, and DeleteContents and
// OnNewDocument empty the document again before the next file. One CKTDoc serves every conversion
// of the process.
//
// Root storage of an old document (the elements read here):
//   "Version"                   version record; versions 6 to 10 are read
//   0x05 "SummaryInformation"   OLE summary information (CPropertySet)
//   "PrintOption"               printer settings, kept as raw bytes
//   "ViewOption"                archive of CViewOption
//   "Contents"                  the main archive: pictures, page count, global layer, page lists A
//                               and B, measurement array data, one int32, then the OLE items
//   "Metafile", "Bitmap", "TIFF", "JPEG"   the pictures' streams (CStreamObj)
//   "Embedding <n>"             the embedded OLE items' objects, never loaded (CKTCntrItem)
//   "RefCurve", "Weight"        reference and weighting curves; created empty when missing
//   "LESP", "LESPHA", "LESPWB"  exposure databases (CLESPDatabase)
//   "CompareTable"              compare-table data (CResumeTableDatabase)
//   "XMLExport"                 XML-export definition (CKTXMLExportDefinition)
//   "M<number>"                 one storage per measurement
//
// Content that libraries above this one read plugs in through two parts, which InstallModel
// (app/ModelSetup.h) installs before the first open (SetPageLists, SetMeasurements):
//   - CKTDocPageLists (drawing objects): the global layer and the page lists of the main archive;
//   - CKTDocMeasurements (measurements): the measurement array's data in the main archive, and the
//     measurement storages after a successful open.
// Without them the document reads the empty forms only: a page list that holds objects fails the
// open with badClass, and measurement storages are listed but not loaded.
// The document-level data of this library are members: the pictures and the OLE items in the
// main archive, the exposure databases, the compare-table data and the XML-export definition right
// after it (before the OLE items), the curves after a successful open, before the measurements.
//
// A source that can only be opened read-only is read in full: every element is opened for
// reading; only the creation of missing empty elements is skipped. The same holds for a source
// whose compound-file structure does not check out: it is never changed. Either way GetOpenNotes
// names the missing elements that read as empty, and why.
//
// The source's identity (SourceChanged) is noted from the file held open, once it is open and
// again after each of the open's own additions, so that only what another program does to it
// afterwards counts; its name must still lead to that file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "classlib/CArchive.h"
#include "classlib/CDocItem.h"
#include "classlib/CObject.h"
#include "classlib/CObjectStore.h"
#include "compoundfile/CompoundFile.h"
#include "document/CDataSheetSetting.h"
#include "document/CKTXMLExportDefinition.h"
#include "document/CLESPDatabase.h"
#include "document/CPropertySet.h"
#include "document/CRefCurve.h"
#include "document/CResumeTableItem.h"
#include "document/CStreamObj.h"
#include "document/CViewOption.h"
#include "document/CWeightCurve.h"
#include "document/CXMLClipboardItem.h"
#include "system/FileStatus.h"

class CKTAXMLArchive;
class CKTCntrItem;
class CKTDoc;

// A root element "M" + number that names a measurement.
struct MeasurementStorage {
  int32_t number = 0;
  std::u16string name;
};

// The global layer and the two object lists of every page.
class CKTDocPageLists {
 public:
  virtual ~CKTDocPageLists() = default;
  // Main archive, after the WORD page count: the global layer, then pageCount lists of page list
  // A, then pageCount lists of page list B. Each list reads itself in the object-list form, drops
  // its repeated entries and gives its objects their page (0 for the global layer, k for the
  // lists of page k). Objects belong to the archive's object store.
  virtual void Serialize(CKTDoc& doc, CArchive& ar, uint16_t pageCount) = 0;
  // Forgets every object and list (the document frees the objects) and restarts the
  // drawing-object ids; afterwards each page-list array holds one empty list.
  virtual void DeleteContents() = 0;

 protected:
  CKTDocPageLists() = default;
  CKTDocPageLists(const CKTDocPageLists&) = default;
  CKTDocPageLists& operator=(const CKTDocPageLists&) = default;
};

// The measurements of the document.
class CKTDocMeasurements {
 public:
  virtual ~CKTDocMeasurements() = default;
  // Main archive: the measurement array's own data (the next measurement number).
  virtual void Serialize(CKTDoc& doc, CArchive& ar) = 0;
  // After a successful open: the measurement storages of the root storage, in enumeration order
  // with distinct numbers. They are loaded from the last to the first; one that fails to load is
  // dropped and the others keep the enumeration order. The root is given for reading only: the
  // measurement storages and their streams open for reading, and nothing is added to the source.
  virtual void Load(CKTDoc& doc, const platform::Storage& root, const std::vector<MeasurementStorage>& storages) = 0;
  // Releases and deletes every measurement; the next measurement number returns to 0.
  virtual void DeleteContents() = 0;

 protected:
  CKTDocMeasurements() = default;
  CKTDocMeasurements(const CKTDocMeasurements&) = default;
  CKTDocMeasurements& operator=(const CKTDocMeasurements&) = default;
};

// The empty forms: what the document reads while no drawing library is installed.
class CKTDocEmptyPageLists final : public CKTDocPageLists {
 public:
  void Serialize(CKTDoc& doc, CArchive& ar, uint16_t pageCount) override;
  void DeleteContents() override { m_nListsPerArray = 1; }
  // Lists in each page-list array.
  size_t GetListsPerArray() const { return m_nListsPerArray; }

 private:
  size_t m_nListsPerArray = 1;
};

// While no measurement library is installed: keeps the number and the storages it was given.
class CKTDocMeasurementList final : public CKTDocMeasurements {
 public:
  void Serialize(CKTDoc& doc, CArchive& ar) override;
  void Load(CKTDoc& doc, const platform::Storage& root, const std::vector<MeasurementStorage>& storages) override;
  void DeleteContents() override;

  int32_t GetNextNumber() const { return m_nNextNumber; }
  const std::vector<MeasurementStorage>& GetStorages() const { return m_storages; }

 private:
  int32_t m_nNextNumber = 0;
  std::vector<MeasurementStorage> m_storages;
};

class CKTDoc : public CObject {
  QX_DECLARE_DYNAMIC(CKTDoc)

 public:
  static constexpr int32_t kFirstVersion = 6;
  static constexpr int32_t kLastVersion = 10;

  CKTDoc();
  ~CKTDoc() override;
  CKTDoc(const CKTDoc&) = delete;
  CKTDoc& operator=(const CKTDoc&) = delete;

  void SetPageLists(std::unique_ptr<CKTDocPageLists> pageLists);
  void SetMeasurements(std::unique_ptr<CKTDocMeasurements> measurements);
  CKTDocPageLists& GetPageLists() const { return *m_pPageLists; }
  CKTDocMeasurements& GetMeasurements() const { return *m_pMeasurements; }

  // Opens and loads an old document. False, with the document emptied, when the file is missing,
  // in use, not a compound file, of a version outside 6 to 10, or fails to load.
  bool OnOpenDocument(std::u16string_view path);
  // Loads the document's streams and the main archive, which ar reads.
  void Serialize(CArchive& ar) override;
  // Frees all content; view options, summary information, print options and exposure class
  // settings stay.
  void DeleteContents();
  // Empties the document, releases the source (which stays locked until then), clears the path
  // and gives the document a new default summary information.
  bool OnNewDocument();

  const std::u16string& GetPathName() const { return m_strPathName; }
  // The open source's root storage, or null.
  platform::Storage* GetRootStorage() const { return m_pRootStg.get(); }
  bool IsModified() const { return m_bModified; }
  // Owner of every object the document's archives make, and of every object made for the
  // document outside them (CObjectStore::Make); cleared by DeleteContents.
  CObjectStore& GetObjectStore() { return m_objects; }
  // The embedded OLE items, each once, in the order they joined.
  const std::vector<CDocItem*>& GetDocItems() const { return m_docItems; }
  // An item joins the list once, however often it is read or referenced.
  void AddDocItem(CKTCntrItem* item);
  // The next item number follows the largest one read.
  uint32_t GetNextItemNumber() const { return m_dwNextItemNumber; }
  void NoteItemNumber(uint32_t itemNumber);

  // Property 12 of the summary information: the creation time, 100 ns ticks since 1601 (UTC).
  std::optional<uint64_t> GetCreationFileTime() const;
  // Whether the print-option block asks for landscape pages: after the block's first 4 bytes lies
  // the printer's DEVMODE, whose fields flag (byte 76, bit 0: orientation valid) and orientation
  // (WORD at 80: 2 landscape) decide. A block shorter than 82 bytes is not landscape.
  static bool IsLandscape(const uint8_t* block, size_t size);
  // m_nOrientation from the print options: 1 landscape, else 0 (also without print options).
  void UpdateOrientation();

  // Why the last open failed ("not a compound file", "unsupported version 5", "damaged: ..."
  // with the reader's message, ...); empty after an open that worked.
  const std::u16string& GetOpenFailure() const { return m_openFailure; }
  // What the last open could not do but went on without (the missing elements it could not add
  // to the source, and those it did add before), one line each for the conversion log.
  const std::vector<std::u16string>& GetOpenNotes() const { return m_openNotes; }
  // What a reader of the last open dropped as damaged: what it was, and why.
  struct Dropped {
    std::u16string what;
    std::u16string reason;
  };
  const std::vector<Dropped>& GetDropped() const { return m_dropped; }
  // Whether the source is no longer the file the last open read: written, truncated, given other
  // times or status, replaced or removed since (the open's own additions aside). True without an
  // open source.
  bool SourceChanged() const;
  void AddDropped(std::u16string what, std::u16string reason) {
    m_dropped.push_back({std::move(what), std::move(reason)});
  }

  // The "Version" record of a root storage: nothing when there is no such stream.
  static std::optional<int32_t> ReadVersion(const platform::Storage& root);

  // The whole "PrintOption" stream; null and 0 until read.
  std::unique_ptr<uint8_t[]> m_pPrintOption;
  int32_t m_nPrintOptionSize = 0;
  // 0 portrait, 1 landscape.
  int32_t m_nOrientation = 0;
  CViewOption m_ViewOption;
  // Numbers groups across all documents of the process; never reset.
  int32_t m_nGroupCounter = 0;
  std::unique_ptr<CPropertySet> m_pSummaryInfo;
  // The document's pictures; their streams lie in the root storage.
  CStreamObjList m_Pictures;
  int32_t m_nFirstPageNumber = 1;
  CWeightArray m_arrWeightCurves;
  CRefCurveArray m_arrRefCurves;
  // The exposure databases, each with the class defaults of its kind from construction.
  CLESPDatabase m_LESPNoise{CLESPDatabase::Noise};
  CLESPDatabase m_LESPHandArm{CLESPDatabase::HandArm};
  CLESPDatabase m_LESPWholeBody{CLESPDatabase::WholeBody};
  // The result items chosen per measurement; kept, never converted.
  CResumeTableDatabase m_CompareTable;
  // The XML-export definition; kept, never converted.
  CKTXMLExportDefinition m_XMLExport;
  int32_t m_nPageCount = 1;
  // The last value of the main archive before the OLE items; kept, not used.
  int32_t m_nContentsTrailer = 0;
  // Never filled from the file.
  CXMLClipboardItemArray m_XMLClipboardItems;
  // Never read from the file: the construction values.
  CDataSheetSetting m_DataSheetSetting;

 private:
  bool OpenStorage();
  // Records why the open fails; false.
  bool Refuse(std::u16string_view reason);
  // False when the file is no old document of a version read here; throws on damage.
  bool LoadStorage();
  void LoadContents();
  void LoadSummaryInformation();
  void LoadPrintOptions();
  void LoadViewOptions();
  // The XML-export definition from "XMLExport", completed with its defaults.
  void LoadXMLExport();
  void SetXMLExportDefaults();
  void SerializeOleItems(CArchive& ar);
  void LoadMeasurements();
  void ReleaseRootStorage();
  // A missing element that could not be added to the source; it reads as empty.
  void NoteNotAdded(std::u16string_view element, const platform::CompoundFileError& error);
  void NoteNotAdded(std::u16string_view element, std::u16string_view reason);
  // Runs one of the open's own additions to the source, after which its identity is noted again.
  template <class Add>
  void AddInPlace(Add add);
  // One open note for the elements added to the source in place and those that could not be.
  void NoteAdditions();

  std::u16string m_strPathName;
  std::unique_ptr<platform::Storage> m_pRootStg;
  bool m_bModified = false;
  CObjectStore m_objects;
  std::vector<CDocItem*> m_docItems;
  uint32_t m_dwNextItemNumber = 1;
  std::vector<std::u16string> m_openNotes;
  std::vector<Dropped> m_dropped;
  // The missing elements the last open added to the source in place, those it could not add,
  // and why the first of those could not be added.
  std::vector<std::u16string> m_added;
  std::vector<std::u16string> m_notAdded;
  std::u16string m_notAddedReason;
  // Why the source could not be opened for writing; empty when it could.
  std::u16string m_readOnlyReason;
  // The source as the last open and its own additions left it.
  std::optional<platform::FileIdentity> m_sourceIdentity;
  std::u16string m_openFailure;
  std::unique_ptr<CKTDocPageLists> m_pPageLists;
  std::unique_ptr<CKTDocMeasurements> m_pMeasurements;
};

// The store of the document that an XML archive has as its context: objects that an XML load
// makes belong to it. Loading such objects without a document raises CNotSupportedException.
CObjectStore& ContextObjectStore(const CKTAXMLArchive& ar);

// Appends the name and type (1 storage, 2 stream) of every element of the storage in its
// enumeration order; names is emptied first, types is not.
void ListStorageElements(const platform::Storage& storage, std::vector<std::u16string>& names,
                         std::vector<uint32_t>& types);

// The measurement storages among root element names: "M" (upper case) followed by what reads as
// a non-zero decimal number in the C library's manner (leading blanks, a sign, digits up to the
// first other character). A number given by an earlier name is passed over.
std::vector<MeasurementStorage> FindMeasurementStorages(const std::vector<std::u16string>& names);
