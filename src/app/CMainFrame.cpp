#include "app/CMainFrame.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>

#include "app/CConvertQxwToQZ3App.h"
#include "app/ConversionSteps.h"
#include "archive/ValueHelpers.h"
#include "archive/XMLDocumentWriter.h"
#include "database/CQXDBConnection.h"
#include "database/CQXDBDocument.h"
#include "database/SqlException.h"
#include "document/CKTDoc.h"
#include "document/SerializeObjectXML.h"
#include "system/ConverterInterface.h"
#include "system/FileClaim.h"
#include "system/FileStatus.h"
#include "system/MessageBox.h"
#include "system/Paths.h"
#include "system/Progress.h"
#include "system/Text.h"
#include "system/Time.h"
#include "system/WaitCursor.h"
#include "system/Window.h"
#include "system/WriteFailure.h"

namespace {

using platform::kProgressEnd;
using platform::kProgressStart;
using platform::kProgressStep;
constexpr uint64_t kMostProgressSteps = 2000;

std::u16string Formatted(std::u16string_view format, std::u16string_view argument) {
  std::u16string text(format);
  text.replace(text.find(u"%s"), 2, argument);
  return text;
}

std::u16string ElapsedText(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "End conversion. Elapsed time: %.3f s", seconds);
  return platform::Widen(text);
}

// What the exception says, for the log.
std::u16string Describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const SqlException& e) {
    return platform::Utf8ToUtf16(e.ErrText());
  } catch (const std::exception& e) {
    return platform::Utf8ToUtf16(e.what());
  } catch (...) {
    return u"unknown error";
  }
}

// The source's name without its extension: the title the document would get from its file.
std::u16string DocumentTitle(std::u16string_view source) {
  std::u16string_view name = source.substr(source.find_last_of(platform::kPathSeparator) + 1);
  if (const size_t dot = name.find_last_of(u'.'); dot != std::u16string_view::npos && dot > 0)
    name = name.substr(0, dot);
  return std::u16string(name);
}

// The old document's creation time in seconds since 1970; 0 without one, or for a local year
// before 1900.
int64_t CreationTime(const CKTDoc& doc) {
  const std::optional<uint64_t> fileTime = doc.GetCreationFileTime();
  platform::SystemTime local;
  if (!fileTime || !platform::FileTimeToLocal(*fileTime, local) || local.year < 1900) return 0;
  constexpr int64_t kTicksPerSecond = 10000000;
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
  return static_cast<int64_t>(*fileTime / kTicksPerSecond) - kSecondsFrom1601To1970;
}

std::u16string JoinKeywords(const KeywordList& keywords) {
  std::u16string text;
  for (const auto& word : keywords) {
    if (!text.empty()) text += u' ';
    text += word;
  }
  return text;
}

// Both paths name one file: the same path, the same normalised path, or the same file.
bool NamesSameFile(const std::u16string& a, const std::u16string& b) {
  if (a == b) return true;
  namespace fs = std::filesystem;
  const auto normal = [](const std::u16string& path) {
    return fs::path(platform::NativePath(path)).lexically_normal();
  };
  const std::filesystem::path first = normal(a);
  return (!first.empty() && first == normal(b)) || platform::IsSameFile(a, b);
}

// Why a destination is not taken; empty when it is.
std::u16string ClaimRefusal(const std::u16string& destination, platform::ClaimResult result, int error) {
  switch (result) {
    case platform::ClaimResult::Claimed: return {};
    case platform::ClaimResult::InUse: return u"destination in use";
    case platform::ClaimResult::Folder: return u"the destination is a folder";
    case platform::ClaimResult::NotRegular: return u"the destination is not a regular file";
    case platform::ClaimResult::WorkNameTaken: {
      std::u16string holder = platform::WorkNameHolder(destination);
      if (holder.empty()) holder = u"something that is not a regular file";
      return u"the work file's name " + platform::ClaimWorkName(destination) + u" is taken by " + holder;
    }
    case platform::ClaimResult::NotLocked: return u"the work file could not be locked: " + platform::ErrorText(error);
    case platform::ClaimResult::Failed: break;
  }
  return u"cannot create the destination: " + platform::ErrorText(error);
}

// The box of a new database that cannot be opened: which file, and why. A line break in the name
// is blanked as its other control characters are: only the box's own break its lines.
void ShowOpenError(const std::u16string& destination, std::u16string_view reason, bool logged) {
  const std::u16string name = platform::BlankControlCharacters(destination);
  std::u16string text = u"Error opening sqlite database.\n\n" + name + u": " + std::u16string(reason);
  if (logged) text += Formatted(u"\n\nSee log in %s.log", name);
  platform::MessageBox(text, platform::MB_OK | platform::MB_ICONWARNING);
}

// Why the open-or-create of a new database failed, by its result.
std::u16string_view OpenFailureReason(int result) {
  switch (result) {
    case kDbNoConnection: return u"the file cannot be opened as a database";
    case kDbProtectionFailed: return u"its protection block is missing or invalid";
    case kDbCommitFailed: return u"it cannot be written";
    default: return u"its tables cannot be created or read";
  }
}

bool EndsWithSeparator(std::u16string_view path) { return !path.empty() && path.back() == platform::kPathSeparator; }

bool EndsWithOldExtension(std::u16string_view path) {
  if (path.size() < 4) return false;
  const std::u16string_view tail = path.substr(path.size() - 4);
  const std::u16string_view lower = u".qxw";
  for (size_t i = 0; i < 4; ++i) {
    const char16_t c = tail[i] >= u'A' && tail[i] <= u'Z' ? static_cast<char16_t>(tail[i] - u'A' + u'a') : tail[i];
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

CMainFrame::CMainFrame(CConvertQxwToQZ3App& app) : m_app(app) {
  platform::SetProgressReceiver(
      [](void* frame, uint32_t type, uint64_t value) { static_cast<CMainFrame*>(frame)->ReportProgress(type, value); },
      this);
}

CMainFrame::~CMainFrame() { platform::SetProgressReceiver(nullptr, nullptr); }

void CMainFrame::ConvertOneDocument(const std::u16string& source, const std::u16string& destination) {
  m_app.m_bConverting = true;
  m_app.AppendLogLine(Formatted(u"Start conversion: %s", source));
  const platform::CWaitCursor waitCursor;
  const uint32_t startTick = platform::TickCount();

  CKTDoc& doc = *m_app.m_pCurrentDoc;
  if (const std::u16string refusal = DestinationRefusal(source, destination); !refusal.empty()) {
    // Both files stay untouched: nothing is opened, nothing deleted.
    m_app.ReportFailure(refusal);
  } else {
    bool opened = false;
    if (!Guarded([&] { opened = doc.OnOpenDocument(source); })) {
      // The source stays locked until the document lets it go.
      Guarded([&] { ResetDocument(doc); });
    } else if (!opened) {
      m_app.ReportFailure(doc.GetOpenFailure());
    }
    if (opened) {
      for (const std::u16string& note : doc.GetOpenNotes()) m_app.AppendLogLine(note);
      ConvertOpenDocument(destination);
    }
  }

  const uint32_t elapsed = platform::TickCount() - startTick;
  m_app.AppendLogLine(ElapsedText(elapsed / 1000.0));
  m_app.m_bConverting = false;
  // A signal that came once the new document had taken the destination's place waited until it
  // was catalogued and logged; it ends the process now.
  if (const int signal = platform::EndSignalHold(); signal != 0) {
    m_app.AppendLogLine(InterruptedText(signal));
    platform::EndBySignal(signal);
  }
}

std::u16string CMainFrame::DestinationRefusal(const std::u16string& source, const std::u16string& destination) const {
  if (NamesSameFile(source, destination)) return u"the destination is the source document";
  if (NamesSameFile(m_app.CataloguePath(), destination)) return u"the destination is the catalogue";
  if (NamesSameFile(m_app.LogFilePath(), destination)) return u"the destination is the conversion log";
  // The probe sets the error number: it runs before the refusal reads it.
  int error = 0;
  const platform::ClaimResult probed = platform::ProbeClaim(destination, &error);
  return ClaimRefusal(destination, probed, error);
}

bool CMainFrame::Guarded(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (...) {
    m_app.ReportFailure(Describe(std::current_exception()));
    return false;
  }
}

void CMainFrame::ConvertOpenDocument(const std::u16string& destination) {
  CKTDoc& doc = *m_app.m_pCurrentDoc;
  // Held until the database is closed and catalogued; it goes after the database object. A new
  // document not put in the destination's place by then is removed with it.
  platform::FileClaim claim;
  CQXDBDocument db(m_app.SecurityContext());
  Guarded([&] {
    const int steps = CountConvertSteps(doc);
    ReportProgress(kProgressStart, steps > 0 ? static_cast<uint64_t>(steps) : 0);
    const std::optional<int64_t> openTime = OpenNewDatabase(db, claim, destination);
    if (!openTime) return;
    KeywordList keywords;
    try {
      WriteDocument(db, keywords);
    } catch (const std::bad_alloc&) {
      throw platform::WriteFailure(u"the new document", u"out of memory");
    }
    const int64_t closeTime = platform::CurrentTime();
    // Every row is in: the file is closed, synced and only then takes the destination's place.
    CloseNewDatabase(db);
    // Named before the new document takes the destination's place: a run that ends there has them.
    NoteLeftOut(db);
    if (!PutInDestinationsPlace(claim)) return;
    // The entry describes the file now at the destination: the one put there, whatever the
    // destination's path leads to by now.
    platform::FileStatus status;
    platform::GetFileStatus(claim.PathToOpen(), status);
    Catalogue(destination, status, keywords, *openTime, closeTime);
  });

  // Whatever happened above, the database is closed, the document made ready for the next
  // conversion and the progress ended.
  Guarded([&] {
    CloseNewDatabase(db);
    const std::u16string work = claim.Committed() ? std::u16string() : claim.WorkPath();
    // A folder that lets files be added but not removed keeps the work file: the user is told.
    if (const int error = claim.Release(); error != 0 && !work.empty()) {
      m_app.ReportLine(u"The work file " + work + u" remains; it could not be removed: " + platform::ErrorText(error));
    }
  });
  Guarded([&] { ResetDocument(doc); });
  ReportProgress(kProgressEnd, 0);
}

std::optional<int64_t> CMainFrame::OpenNewDatabase(CQXDBDocument& db, platform::FileClaim& claim,
                                                   const std::u16string& destination) {
  // The new document is written beside the destination, only while no other conversion holds
  // it; a refused destination gets no SQL error log beside it either.
  const platform::ClaimResult claimed = claim.Claim(destination);
  // A file that cannot be made (as in a missing folder) is the database that cannot be opened.
  if (claimed == platform::ClaimResult::Failed) ShowOpenError(destination, platform::ErrorText(claim.Error()), false);
  if (claimed != platform::ClaimResult::Claimed) {
    m_app.ReportFailure(ClaimRefusal(destination, claimed, claim.Error()));
    return std::nullopt;
  }
  // What SQLite left beside the previous document goes with it: the new one would be read with it.
  claim.RemoveAtCommit(SqlConnection::FilesBeside());
  db.SetJournalling(false);
  // The claim made the work file; a signal may remove it at any moment, and nothing may make it again.
  db.SetMakesFile(false);
  db.SetLogPath(destination + u".log");
  // Named in a box, whose line breaks are its own only.
  db.SetDisplayName(platform::BlankControlCharacters(destination));
  // The disk, memory or file system failing ends the conversion instead of leaving rows out.
  db.SetEnvironmentFailureWhat(u"the new document");
  const int64_t openTime = platform::CurrentTime();
  if (const int opened = db.OpenOrCreate(claim.WorkPathToOpen()); opened != kDbOk) {
    // The log is named only when there is one to see.
    const bool logged = db.Pool().LogWritten();
    ShowOpenError(destination, OpenFailureReason(opened), logged);
    m_app.ReportFailure(logged ? Formatted(u"the new database could not be opened or created; see %s.log", destination)
                               : u"the new database could not be opened or created");
    return std::nullopt;
  }
  return openTime;
}

void CMainFrame::CloseNewDatabase(CQXDBDocument& db) {
  db.DeleteSampleTables();
  db.Pool().Close();
  db.ClearPath();
  // The "Not converted" lines may point to entries that the log could not take: said once.
  if (const CQXDBConnectionPool::LogFailure failure = db.Pool().TakeLogFailure(); failure.error != 0) {
    m_app.ReportLine(u"The SQL error log " + failure.path + u" could not be written: " +
                     platform::ErrorText(failure.error));
  }
}

void CMainFrame::NoteLeftOut(const CQXDBDocument& db) {
  for (const CKTDoc::Dropped& dropped : m_app.m_pCurrentDoc->GetDropped())
    NoteNotConverted(dropped.what, dropped.reason, 1);
  for (const CQXDBDatabase::Refusal& refusal : db.Refusals())
    NoteNotConverted(refusal.what, refusal.reason, refusal.count);
}

bool CMainFrame::PutInDestinationsPlace(platform::FileClaim& claim) {
  // Another program may have written the source meanwhile (its lock is only advisory): what was
  // read of it then is no conversion of any one state of it. The last look comes right before
  // the rename.
  bool sourceChanged = false;
  const int error = claim.Commit([&] {
    sourceChanged = m_app.m_pCurrentDoc->SourceChanged();
    return !sourceChanged;
  });
  // What stood beside the previous document is named where it was left.
  for (const platform::FileClaim::Strayed& strayed : claim.StrayedAside()) {
    const std::u16string reason = platform::ErrorText(strayed.error);
    m_app.ReportLine(strayed.from.empty()
                         ? u"The file " + strayed.path + u" remains; it could not be removed: " + reason
                         : u"The file " + strayed.from + u" could not be put back from " + strayed.path + u": " +
                               reason);
  }
  std::u16string failure;
  if (sourceChanged) {
    failure = u"the source changed while it was converted";
  } else if (claim.InUse()) {
    // No connection to it is left with a file that has no name.
    failure = u"destination in use";
  } else if (error != 0 && !claim.Leftover().empty()) {
    failure = claim.Leftover() + u" beside the destination could not be removed: " + platform::ErrorText(error);
  } else if (error != 0 && !claim.Committed()) {
    throw platform::WriteFailure(u"the new document", platform::ErrorText(error));
  } else if (error != 0) {
    // The new document stands at the destination: it is catalogued as it is.
    m_app.ReportFailure(u"the new document was written but its folder could not be synced: " +
                        platform::ErrorText(error));
  }
  if (!failure.empty()) m_app.ReportFailure(failure);
  return failure.empty();
}

void CMainFrame::ResetDocument(CKTDoc& doc) {
  doc.DeleteContents();
  doc.OnNewDocument();
}

void CMainFrame::NoteNotConverted(const std::u16string& what, const std::u16string& reason, int64_t count) {
  std::u16string line = std::u16string(platform::kNotConverted) + what;
  if (count > 1) line += u" (" + platform::Widen(std::to_string(count)) + u" times)";
  m_app.AppendLogLine(line + u": " + reason);
}

void CMainFrame::WriteDocument(CQXDBDocument& db, KeywordList& keywords) {
  CKTDoc& doc = *m_app.m_pCurrentDoc;
  ExtractKeywords(DocumentTitle(doc.GetPathName()), keywords, kMinimumKeywordLength);

  if (doc.m_pPrintOption && doc.m_nPrintOptionSize > 0)
    db.WriteGenericStream(kPrintOptionStream, {doc.m_pPrintOption.get(), static_cast<size_t>(doc.m_nPrintOptionSize)});
  doc.UpdateOrientation();
  db.WriteGenericStream(kViewOptionStream,
                        TextBytes(ObjectToXMLText(nullptr, doc.m_ViewOption, SerializeObjectXML<CViewOption>)));

  ConvertWeightingCurves(doc, db);
  ConvertRefCurves(doc, db);
  ConvertSettings(doc, db, keywords);
  ConvertImages(doc, db);
  ExportMeasurements(doc, db, keywords);
  ConvertPages(doc, db, keywords);
  const int64_t saveTime = platform::CurrentTime();

  int32_t id = -1;
  db.WriteSaveHistory(id, 0, CreationTime(doc), u"QXWin2");
  id = -1;
  db.WriteSaveHistory(id, 1, saveTime, ProcessUserName());

  if (CQXDBConnection* main = db.MainConnection()) {
    db.DropTable(*main, "QX_Mask");
    main->CommitOrRollBack(kDbOk);
  }
}

void CMainFrame::Catalogue(const std::u16string& destination, const platform::FileStatus& status,
                           const KeywordList& keywords, int64_t openTime, int64_t closeTime) {
  const int32_t secured = m_app.m_nSecured != 0 ? 1 : 0;
  CQXDBCommon& catalogue = m_app.m_Catalogue;
  // The catalogue is named: it lives in a data folder the user may not know of.
  const auto notCatalogued = [&](std::u16string_view reason) {
    m_app.ReportFailure(u"the catalogue entry could not be written: " + m_app.CataloguePath() + u": " +
                        std::u16string(reason) + u"; the new document was written but not catalogued");
  };
  // A catalogue that start-up could not open is tried once more, with the same wait.
  if (catalogue.MainConnection() == nullptr) {
    if (const std::u16string reason = m_app.OpenCatalogue(); !reason.empty()) return notCatalogued(reason);
  }
  catalogue.ClearRefusals();
  catalogue.SetEnvironmentFailureWhat(u"the catalogue entry");
  try {
    const int archive = catalogue.AddArchiveEntry(destination, status.creation, status.modified, status.size,
                                                  JoinKeywords(keywords), secured);
    const int chronology = catalogue.AddChronologyEntry(destination, openTime, closeTime);
    const int protection = secured != 0 ? catalogue.AddProtectedArchiveEntry(destination) : kDbOk;
    if (CQXDBConnection* main = catalogue.MainConnection()) main->CommitOrRollBack(kDbOk);
    // A pooled connection that cannot be had leaves a row out without a statement that failed.
    if (archive == kDbNoConnection || chronology == kDbNoConnection || protection == kDbNoConnection)
      throw platform::WriteFailure(u"the catalogue entry", u"no connection to the catalogue");
  } catch (const platform::WriteFailure& failure) {
    catalogue.SetEnvironmentFailureWhat({});
    return notCatalogued(failure.Reason());
  }
  catalogue.SetEnvironmentFailureWhat({});
  for (const CQXDBDatabase::Refusal& refusal : catalogue.Refusals())
    NoteNotConverted(refusal.what, refusal.reason, refusal.count);
  catalogue.ClearRefusals();
}

void CMainFrame::ReportProgress(uint32_t type, uint64_t value) {
  if (type == kProgressStep) {
    if (++m_nProgressCount % 100 == 0)
      PostProgress(platform::kProgressMessageStep, m_nProgressCount / m_nProgressDivisor, false);
  } else if (type == kProgressEnd) {
    PostProgress(platform::kProgressMessageEnd, value, true);
    // Every message is out before the conversion counts as over.
    m_progressPoster.Close();
  } else {
    m_nProgressCount = 0;
    m_nProgressDivisor = 1;
    while (value > kMostProgressSteps) {
      value >>= 1;
      m_nProgressDivisor *= 2;
    }
    PostProgress(platform::kProgressMessageStart, value, true);
  }
}

void CMainFrame::SendQueuedProgress() { m_progressPoster.Flush(); }

void CMainFrame::PostProgress(uint64_t wParam, uint64_t lParam, bool now) {
  // The parent's window is opened as a conversion starts; a parent gone meanwhile gets no more.
  if (wParam == platform::kProgressMessageStart) m_progressPoster.Open(m_app.m_hParentWnd);
  m_progressPoster.Post(g_nProgressMessage, wParam, static_cast<int64_t>(lParam), now);
}

int CMainFrame::ConvertFolderTree(const std::u16string& relativePath, bool scanSubfolders) {
  std::u16string sourceFolder = m_strSourceRoot;
  if (!sourceFolder.empty()) platform::AppendPathSeparator(sourceFolder);
  if (!relativePath.empty()) {
    sourceFolder += relativePath;
    platform::AppendPathSeparator(sourceFolder);
  }

  std::vector<platform::FolderEntry> entries;
  if (!platform::ListFolder(sourceFolder.empty() ? u"." : sourceFolder, entries)) return 0;
  for (const auto& entry : entries) {
    if (entry.type == platform::EntryType::Folder) {
      // Links to folders are never entered: a link loop would never end.
      if (!scanSubfolders || entry.isLink || entry.name.starts_with(u'.')) continue;
      std::u16string subfolder = relativePath;
      if (!subfolder.empty()) platform::AppendPathSeparator(subfolder);
      ConvertFolderTree(subfolder + entry.name, scanSubfolders);
    } else if (entry.type == platform::EntryType::File) {
      const std::u16string source = sourceFolder + entry.name;
      if (!EndsWithOldExtension(source)) continue;
      std::u16string destinationFolder = m_strDestRoot;
      if (!destinationFolder.empty() && !EndsWithSeparator(destinationFolder))
        destinationFolder += platform::kPathSeparator;
      destinationFolder += relativePath;
      // Every missing level, so that a folder without documents of its own still gets its
      // subfolders' documents.
      platform::CreateFolders(destinationFolder);
      std::u16string destination = destinationFolder;
      // An empty folder is the current one, as on the source side, never the file system's root.
      if (!destination.empty()) platform::AppendPathSeparator(destination);
      destination += entry.name.substr(0, entry.name.size() - 4) + u".qx3";
      ConvertOneDocument(source, destination);
    }
  }
  return 0;
}
