#pragma once
// The application's main window as far as conversions go: the one-document driver, the folder
// walk and the progress posted to the main application's window. Everything runs synchronously
// on the one thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "archive/KeywordList.h"
#include "system/Window.h"

class CConvertQxwToQZ3App;
class CKTDoc;
class CQXDBDocument;

namespace platform {
class FileClaim;
struct FileStatus;
}  // namespace platform

class CMainFrame {
 public:
  explicit CMainFrame(CConvertQxwToQZ3App& app);
  ~CMainFrame();
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // Converts one old document into a new database document. Failure shows in the application's
  // exit code and log.
  void ConvertOneDocument(const std::u16string& source, const std::u16string& destination);
  // Converts every old document below m_strSourceRoot + relativePath into the same relative
  // place below m_strDestRoot. Always 0.
  int ConvertFolderTree(const std::u16string& relativePath, bool scanSubfolders);
  // Type 1: one step done; 2: the end; any other type: the start of `value` steps.
  void ReportProgress(uint32_t type, uint64_t value);
  // Writes the progress messages still queued for the parent's window, waiting for it to read.
  void SendQueuedProgress();

  std::u16string m_strSourceRoot;
  std::u16string m_strDestRoot;
  uint32_t m_nProgressCount = 0;
  // Doubled each time the start value was halved; 64-bit so that no total can make it wrap to 0.
  uint64_t m_nProgressDivisor = 1;

 private:
  // Why the destination may not be written, before anything is opened; empty when it may: the
  // source, the catalogue, the conversion log, or what a claim of it would refuse.
  std::u16string DestinationRefusal(const std::u16string& source, const std::u16string& destination) const;
  // Runs a step; an exception that escapes it is logged and fails the conversion. False then.
  bool Guarded(const std::function<void()>& step);
  // After the source opened: the new database, the catalogue and the reset of the document.
  void ConvertOpenDocument(const std::u16string& destination);
  // Claims the destination and opens the new database in its work file: the time it was opened.
  // Nothing when either failed (reported).
  std::optional<int64_t> OpenNewDatabase(CQXDBDocument& db, platform::FileClaim& claim,
                                         const std::u16string& destination);
  // Closes the new database: the sample-table definitions forgotten, the file closed, the path cleared.
  // An SQL error log that could not be written is said.
  void CloseNewDatabase(CQXDBDocument& db);
  // The conversion-log lines for what the old document and the new database left out.
  void NoteLeftOut(const CQXDBDocument& db);
  // Puts the new document in the destination's place, unless the source changed since it was
  // opened, another connection holds the previous document or what SQLite left beside it cannot
  // be removed. False, with the conversion failed, when it is not there.
  bool PutInDestinationsPlace(platform::FileClaim& claim);
  // Empties the document for the next conversion; the source is let go.
  void ResetDocument(CKTDoc& doc);
  // Everything written into a database that opened; the keywords for the catalogue.
  void WriteDocument(CQXDBDocument& db, KeywordList& keywords);
  // The catalogue's entries of a new document now at the destination, whose file has the status
  // given. A catalogue that cannot take them for the environment fails the conversion: the
  // document stays.
  void Catalogue(const std::u16string& destination, const platform::FileStatus& status, const KeywordList& keywords,
                 int64_t openTime, int64_t closeTime);
  // One conversion-log line for what was left out of the new document.
  void NoteNotConverted(const std::u16string& what, const std::u16string& reason, int64_t count);

  // Posts to the parent window, opened for it when needed.
  void PostProgress(uint64_t wParam, uint64_t lParam, bool now);

  CConvertQxwToQZ3App& m_app;
  // The parent's window, held open from a conversion's first message to its last.
  platform::MessagePoster m_progressPoster;
};
