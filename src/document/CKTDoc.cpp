#include "document/CKTDoc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <unordered_set>

#include "archive/CKTAXMLArchive.h"
#include "archive/XMLValueText.h"
#include "classlib/CException.h"
#include "classlib/StreamByteSource.h"
#include "document/CKTCntrItem.h"
#include "document/StreamArchive.h"
#include "system/File.h"
#include "system/Paths.h"
#include "system/Text.h"

QX_IMPLEMENT_DYNAMIC(CKTDoc, CObject)

namespace {

using platform::StorageAccess;

constexpr char16_t kSummaryInformationName[] = u"\x0005SummaryInformation";

uint16_t WordAt(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The reason of a part left out because its stream failed to read.
std::u16string DamagedStream(std::u16string_view stream, std::u16string_view failure) {
  return u"its stream \"" + std::u16string(stream) + u"\" is damaged: " + std::u16string(failure);
}

// An archive over one stream of the document, read by the given reader. What it leaves unread
// after a damaged length or count is named; what it read stays.
void ReadStreamArchive(platform::Stream& stream, std::u16string_view name, CKTDoc& doc,
                       const std::function<void(CArchive&)>& read) {
  platform::StreamByteSource source(stream);
  const uint64_t left = ReadWholeArchive(source, doc.GetObjectStore(), &doc, read);
  if (left == 0) return;
  doc.AddDropped(UnreadEndWhat(left, u"\"" + std::u16string(name) + u"\""), UnreadEndReason());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The empty forms

void CKTDocEmptyPageLists::Serialize(CKTDoc&, CArchive& ar, uint16_t pageCount) {
  // The global layer and two lists per page, each at least its count.
  ar.EnsureAvailable(1 + 2 * uint64_t{pageCount}, 2);
  const auto readEmptyList = [&ar] {
    if (ar.ReadCount() != 0) throw CArchiveException(CArchiveException::badClass);
  };
  readEmptyList();
  for (int list = 0; list < 2 * pageCount; ++list) readEmptyList();
  m_nListsPerArray = pageCount;
}

void CKTDocMeasurementList::Serialize(CKTDoc&, CArchive& ar) { m_nNextNumber = ar.ReadLong(); }

void CKTDocMeasurementList::Load(CKTDoc&, const platform::Storage&, const std::vector<MeasurementStorage>& storages) {
  m_storages = storages;
}

void CKTDocMeasurementList::DeleteContents() {
  m_storages.clear();
  m_nNextNumber = 0;
}

// ---------------------------------------------------------------------------------------------
// Storage helpers

void ListStorageElements(const platform::Storage& storage, std::vector<std::u16string>& names,
                         std::vector<uint32_t>& types) {
  names.clear();
  for (const platform::StorageElement& element : storage.EnumElements()) {
    names.push_back(element.name);
    types.push_back(static_cast<uint32_t>(element.type));
  }
}

std::vector<MeasurementStorage> FindMeasurementStorages(const std::vector<std::u16string>& names) {
  std::vector<MeasurementStorage> storages;
  // A root may hold very many elements; the numbers seen are looked up, not searched.
  std::unordered_set<int32_t> known;
  for (const std::u16string& name : names) {
    if (name.empty() || name[0] != u'M') continue;
    const int32_t number = platform::IntegerPrefix(std::u16string_view(name).substr(1));
    if (number == 0) continue;
    if (known.insert(number).second) storages.push_back({number, name});
  }
  return storages;
}

CObjectStore& ContextObjectStore(const CKTAXMLArchive& ar) {
  auto* doc = static_cast<CKTDoc*>(ar.GetContext());
  if (!doc) throw CNotSupportedException();
  return doc->GetObjectStore();
}

// ---------------------------------------------------------------------------------------------
// CKTDoc

CKTDoc::CKTDoc()
    : m_pSummaryInfo(std::make_unique<CPropertySet>()),
      m_pPageLists(std::make_unique<CKTDocEmptyPageLists>()),
      m_pMeasurements(std::make_unique<CKTDocMeasurementList>()) {}

CKTDoc::~CKTDoc() {
  DeleteContents();
  ReleaseRootStorage();
}

void CKTDoc::SetPageLists(std::unique_ptr<CKTDocPageLists> pageLists) {
  m_pPageLists->DeleteContents();
  m_pPageLists = std::move(pageLists);
}

void CKTDoc::SetMeasurements(std::unique_ptr<CKTDocMeasurements> measurements) {
  m_pMeasurements->DeleteContents();
  m_pMeasurements = std::move(measurements);
}

std::optional<int32_t> CKTDoc::ReadVersion(const platform::Storage& root) {
  const std::unique_ptr<platform::Stream> stream = root.OpenStream(u"Version");
  if (!stream) return std::nullopt;
  // Short reads leave what they did not reach: an empty record gives version 0, a missing
  // version after the first DWORD gives -1.
  uint32_t first = 0;
  stream->Read(&first, sizeof first);
  if (first <= 2) return static_cast<int32_t>(first);
  int32_t version = -1;
  stream->Read(&version, sizeof version);
  return version;
}

bool CKTDoc::OnOpenDocument(std::u16string_view path) {
  m_openNotes.clear();
  m_dropped.clear();
  m_added.clear();
  m_notAdded.clear();
  m_openFailure.clear();
  {
    platform::File probe;
    if (!probe.Open(path, platform::OpenMode::Read, platform::Share::Exclusive)) {
      // A source behind a folder that cannot be searched, or with too long a name, is not
      // missing: the system's reason says what it is.
      switch (probe.Error()) {
        case ENOENT:
        case ENOTDIR: return Refuse(u"no such file");
        case EWOULDBLOCK: return Refuse(u"the source is in use");
        case EISDIR: return Refuse(u"the source is a folder");
        case EINVAL: return Refuse(u"the source is not a regular file");
        default: return Refuse(u"cannot open the source: " + platform::Widen(std::strerror(probe.Error())));
      }
    }
  }
  m_strPathName = path;
  return OpenStorage();
}

void CKTDoc::NoteNotAdded(std::u16string_view element, const platform::CompoundFileError& error) {
  // The source is read as a read-only one would be where an addition failed.
  NoteNotAdded(element, platform::Utf8ToUtf16(error.what()));
}

void CKTDoc::NoteNotAdded(std::u16string_view element, std::u16string_view reason) {
  if (m_notAdded.empty()) m_notAddedReason = reason;
  m_notAdded.emplace_back(element);
}

template <class Add>
void CKTDoc::AddInPlace(Add add) {
  // Noted again whatever the addition did: a failed one may have written and put back bytes.
  struct Renote {
    CKTDoc& doc;
    ~Renote() { doc.m_sourceIdentity = doc.m_pRootStg->Identity(); }
  } renote{*this};
  add();
}

bool CKTDoc::SourceChanged() const {
  if (!m_pRootStg || !m_sourceIdentity) return true;
  const std::optional<platform::FileIdentity> now = platform::GetFileIdentity(m_strPathName);
  return !now || *now != *m_sourceIdentity;
}

void CKTDoc::NoteAdditions() {
  if (m_notAdded.empty()) return;
  // An addition that fails leaves the file reading as it did; those made before it stay, so the
  // note names both.
  const auto quoted = [](const std::vector<std::u16string>& names) {
    std::u16string text;
    for (size_t i = 0; i < names.size(); ++i) {
      if (i > 0) text += i + 1 < names.size() ? u", " : u" and ";
      text += u"\"" + names[i] + u"\"";
    }
    return text;
  };
  const std::u16string reads = m_notAdded.size() == 1 ? u" reads as empty: " : u" read as empty: ";
  if (m_added.empty()) {
    m_openNotes.push_back(u"The source was left unchanged and its missing " + quoted(m_notAdded) + reads +
                          m_notAddedReason);
  } else {
    m_openNotes.push_back(u"The source gained the empty " + quoted(m_added) + u" but not " + quoted(m_notAdded) +
                          u", which" + reads + m_notAddedReason);
  }
}

bool CKTDoc::Refuse(std::u16string_view reason) {
  m_openFailure = reason;
  return false;
}

bool CKTDoc::OpenStorage() {
  DeleteContents();
  ReleaseRootStorage();
  m_readOnlyReason.clear();
  m_sourceIdentity.reset();
  // What the driver takes from a document must not come from the one before it.
  m_pPrintOption.reset();
  m_nPrintOptionSize = 0;
  m_nOrientation = 0;
  m_pSummaryInfo = std::make_unique<CPropertySet>();
  m_bModified = true;
  try {
    if (LoadStorage()) return true;
  } catch (const std::exception& error) {
    // Every failure of the old document means the same to the driver: it did not open.
    Refuse(u"damaged: " + platform::Utf8ToUtf16(error.what()));
  }
  DeleteContents();
  ReleaseRootStorage();
  return false;
}

bool CKTDoc::LoadStorage() {
  const std::filesystem::path native(platform::NativePath(m_strPathName));
  if (!platform::StgIsStorageFile(native)) return Refuse(u"not a compound file");
  std::string readOnly;
  m_pRootStg = platform::StgOpenStorageEx(native, StorageAccess::ReadWrite, &readOnly);
  std::string error;
  if (!m_pRootStg) m_pRootStg = platform::StgOpenStorageEx(native, StorageAccess::Read, &error);
  if (!m_pRootStg) return Refuse(u"damaged: " + platform::Utf8ToUtf16(error));
  if (m_pRootStg->Access() == StorageAccess::Read) m_readOnlyReason = platform::Utf8ToUtf16(readOnly);
  // From the file read, not its name: one put in its place meanwhile is a change.
  m_sourceIdentity = m_pRootStg->Identity();

  const std::optional<int32_t> version = ReadVersion(*m_pRootStg);
  if (!version) return Refuse(u"no version record");
  if (*version < kFirstVersion || *version > kLastVersion)
    return Refuse(u"unsupported version " + DecimalText(*version));
  LoadContents();
  m_Pictures.m_pStorage = m_pRootStg.get();
  m_bModified = false;

  // A curve storage that the source lacks and cannot gain reads as empty.
  const auto loadCurves = [this](auto& curves, std::u16string_view storageName) {
    const platform::Storage& root = *m_pRootStg;
    const bool missing = !root.OpenStorage(storageName);
    const bool adding = missing && root.Access() == StorageAccess::ReadWrite;
    if (missing && !adding) NoteNotAdded(storageName, m_readOnlyReason);
    const auto load = [&] {
      curves.LoadFromStorage(*m_pRootStg, m_objects, [this](std::u16string what, std::u16string reason) {
        AddDropped(std::move(what), std::move(reason));
      });
    };
    try {
      if (adding) {
        AddInPlace(load);
      } else {
        load();
      }
      if (adding && root.OpenStorage(storageName)) m_added.emplace_back(storageName);
    } catch (const platform::CompoundFileError& refused) {
      NoteNotAdded(storageName, refused);
    }
  };
  loadCurves(m_arrRefCurves, CRefCurve::kStorageName);
  loadCurves(m_arrWeightCurves, CWeightCurve::kStorageName);
  NoteAdditions();
  LoadMeasurements();
  return true;
}

void CKTDoc::LoadContents() {
  std::unique_ptr<platform::Stream> stream = m_pRootStg->OpenStream(u"Contents");
  if (!stream) {
    // A read-only source cannot gain the stream; it reads as an empty one.
    if (m_pRootStg->Access() == StorageAccess::Read) return NoteNotAdded(u"Contents", m_readOnlyReason);
    try {
      AddInPlace([this, &stream] { stream = m_pRootStg->CreateStream(u"Contents"); });
    } catch (const platform::CompoundFileError& error) {
      NoteNotAdded(u"Contents", error);
      return;
    }
    if (!stream) throw CArchiveException(CArchiveException::badSchema);
    m_added.emplace_back(u"Contents");
  }
  if (stream->Stat() == 0) return;
  ReadStreamArchive(*stream, u"Contents", *this, [this](CArchive& ar) { Serialize(ar); });
}

void CKTDoc::Serialize(CArchive& ar) {
  if (!m_pRootStg) throw CArchiveException(CArchiveException::genericException);
  const std::optional<int32_t> version = ReadVersion(*m_pRootStg);
  if (!version) throw CArchiveException(CArchiveException::badIndex, "no version record");
  if (*version < kFirstVersion || *version > kLastVersion)
    throw CArchiveException::UnsupportedVersion(*version, "CKTDoc");
  LoadSummaryInformation();
  LoadPrintOptions();
  LoadViewOptions();

  m_Pictures.Serialize(ar);
  const uint16_t pageCount = ar.ReadWord();
  m_nPageCount = pageCount;
  m_pPageLists->Serialize(*this, ar, pageCount);
  m_pMeasurements->Serialize(*this, ar);
  m_nContentsTrailer = ar.ReadLong();

  // A database that fails to load keeps its class settings but no tasks.
  const std::pair<CLESPDatabase*, std::u16string_view> databases[] = {
      {&m_LESPNoise, u"noise"}, {&m_LESPHandArm, u"hand-arm vibration"}, {&m_LESPWholeBody, u"whole-body vibration"}};
  for (const auto& [database, kind] : databases) {
    std::u16string failure;
    if (database->LoadFromStorage(*m_pRootStg, m_objects, &failure)) continue;
    database->RemoveAll();
    if (failure.empty()) continue;
    const std::u16string reason = DamagedStream(CLESPDatabase::StreamName(database->m_nKind), failure);
    // Settings the read never reached keep their defaults, which the document did not hold.
    if (!database->SettingsRead())
      AddDropped(u"the settings of the " + std::u16string(kind) + u" exposure database", reason);
    AddDropped(u"the tasks of the " + std::u16string(kind) + u" exposure database", reason);
  }
  std::u16string failure;
  if (!m_CompareTable.LoadCompareTable(*m_pRootStg, m_objects, &failure)) {
    DeleteAll(m_CompareTable);
    if (!failure.empty()) AddDropped(u"the compare-table data", DamagedStream(u"CompareTable", failure));
  }
  LoadXMLExport();

  SerializeOleItems(ar);
}

void CKTDoc::LoadSummaryInformation() {
  const std::unique_ptr<platform::Stream> stream = m_pRootStg->OpenStream(kSummaryInformationName);
  if (!stream) return;
  // The set keeps its summary section up to date itself; a failed read leaves none.
  if (!m_pSummaryInfo->ReadFromStream(*stream)) {
    AddDropped(u"the summary information", u"its stream is damaged");
    return;
  }
  // The creation time is what the conversion takes from it; one held that cannot be read as a
  // time (cut by the stream's end, of another type) is named.
  const CPropertySection* summary = m_pSummaryInfo->GetSummarySection();
  if (summary->GetProperty(PID_CREATE_DTM) && !summary->GetFileTime(PID_CREATE_DTM))
    AddDropped(u"the creation time of the summary information", u"its value is damaged");
}

void CKTDoc::LoadPrintOptions() {
  m_pPrintOption.reset();
  m_nPrintOptionSize = 0;
  const std::unique_ptr<platform::Stream> stream = m_pRootStg->OpenStream(u"PrintOption");
  if (!stream) return;
  const uint64_t size = stream->Stat();
  if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    throw std::runtime_error("print options too large");
  }
  auto block = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
  m_nPrintOptionSize = static_cast<int32_t>(stream->Read(block.get(), static_cast<size_t>(size)));
  m_pPrintOption = std::move(block);
}

void CKTDoc::LoadViewOptions() {
  const std::unique_ptr<platform::Stream> stream = m_pRootStg->OpenStream(u"ViewOption");
  if (!stream) return;
  ReadStreamArchive(*stream, u"ViewOption", *this, [this](CArchive& ar) { m_ViewOption.Serialize(ar); });
}

void CKTDoc::LoadXMLExport() {
  if (const std::u16string failure = m_XMLExport.Load(*m_pRootStg); !failure.empty()) {
    AddDropped(u"part of the XML-export definition", DamagedStream(u"XMLExport", failure));
  }
  SetXMLExportDefaults();
}

void CKTDoc::SetXMLExportDefaults() { m_XMLExport.SetDefaults(m_nPageCount); }

void CKTDoc::SerializeOleItems(CArchive& ar) {
  const uint32_t count = ar.ReadDWord();
  ar.EnsureAvailable(count, 2);
  for (uint32_t i = 0; i < count; ++i) {
    // An item read here for the first time has joined the list already; one read inside the
    // page lists is referenced here again.
    if (auto* item = DynamicDowncast<CKTCntrItem>(ar.ReadElementAs<CDocItem>())) AddDocItem(item);
  }
}

void CKTDoc::AddDocItem(CKTCntrItem* item) {
  if (item->GetDocument() == this) return;
  item->SetDocument(this);
  m_docItems.push_back(item);
}

void CKTDoc::NoteItemNumber(uint32_t itemNumber) {
  if (itemNumber >= m_dwNextItemNumber) {
    m_dwNextItemNumber = itemNumber == UINT32_MAX ? UINT32_MAX : itemNumber + 1;
  }
}

void CKTDoc::LoadMeasurements() {
  std::vector<std::u16string> names;
  std::vector<uint32_t> types;
  ListStorageElements(*m_pRootStg, names, types);
  m_pMeasurements->Load(*this, *m_pRootStg, FindMeasurementStorages(names));
}

void CKTDoc::DeleteContents() {
  m_docItems.clear();
  m_dwNextItemNumber = 1;
  m_pPageLists->DeleteContents();
  m_Pictures.RemoveAll();
  m_pMeasurements->DeleteContents();
  m_arrRefCurves.RemoveAll();
  m_arrWeightCurves.RemoveAll();
  for (CLESPDatabase* database : {&m_LESPNoise, &m_LESPHandArm, &m_LESPWholeBody}) database->RemoveAll();
  m_XMLExport.DeleteContents();
  DeleteAll(m_CompareTable);
  m_nPageCount = 1;
  m_nContentsTrailer = 0;
  m_objects.Clear();
}

bool CKTDoc::OnNewDocument() {
  DeleteContents();
  ReleaseRootStorage();
  m_strPathName.clear();
  m_openNotes.clear();
  m_dropped.clear();
  m_added.clear();
  m_notAdded.clear();
  m_pSummaryInfo = std::make_unique<CPropertySet>();
  m_nFirstPageNumber = 1;
  m_bModified = false;
  return true;
}

void CKTDoc::ReleaseRootStorage() { m_pRootStg.reset(); }

std::optional<uint64_t> CKTDoc::GetCreationFileTime() const {
  const CPropertySection* summary = m_pSummaryInfo ? m_pSummaryInfo->GetSummarySection() : nullptr;
  return summary ? summary->GetFileTime(PID_CREATE_DTM) : std::nullopt;
}

bool CKTDoc::IsLandscape(const uint8_t* block, size_t size) {
  constexpr size_t kFieldsOffset = 76;
  constexpr size_t kOrientationOffset = 80;
  constexpr uint16_t kLandscape = 2;
  return block && size >= kOrientationOffset + 2 && (block[kFieldsOffset] & 1) != 0 &&
         WordAt(block + kOrientationOffset) == kLandscape;
}

void CKTDoc::UpdateOrientation() {
  m_nOrientation = IsLandscape(m_pPrintOption.get(), static_cast<size_t>(m_nPrintOptionSize)) ? 1 : 0;
}
