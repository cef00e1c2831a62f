#pragma once
// The converter process: start-up decides between refusal (no valid parent window), the one-shot
// conversion the main application asks for on the command line, and the interactive window. The
// application object also holds what the whole converter shares.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/CMainFrame.h"
#include "app/InteractiveWindow.h"
#include "database/CKTHiddenPassword.h"
#include "database/CQXDBCommon.h"
#include "database/CQXDBSecurityContext.h"
#include "system/ConverterInterface.h"
#include "system/File.h"
#include "system/Window.h"

class CKTDoc;

// The registered message of the progress protocol.
extern const uint32_t g_nProgressMessage;

class CConvertQxwToQZ3App {
 public:
  CConvertQxwToQZ3App();
  ~CConvertQxwToQZ3App();
  CConvertQxwToQZ3App(const CConvertQxwToQZ3App&) = delete;
  CConvertQxwToQZ3App& operator=(const CConvertQxwToQZ3App&) = delete;

  // True enters the interactive window's message loop; false ends the process through ExitInstance.
  bool InitInstance();
  // The message loop of the interactive window; its result is the quit code.
  int Run();
  // The process exit code.
  int ExitInstance();

  void ReadMainAppSettings();
  // Adds one dated line to the conversion log, in memory and in the log file; false when the file
  // did not take it, and the line is then on standard error, with why the log did not take it.
  bool AppendLogLine(std::u16string_view message);
  // The same line written to the log file only, by the thread that watches the signals; on
  // standard error when the file does not take it and that needs no wait.
  bool WriteLogLine(std::u16string_view message) const;
  // A conversion failed: the exit code becomes 1 and the reason goes to the log as
  // "Conversion failed: <reason>", and in the one-shot run to standard error as well.
  void ReportFailure(std::u16string_view reason);
  // A line about the conversion's files for the log, and in the one-shot run for standard error
  // (as any line the log does not take).
  void ReportLine(std::u16string_view message);
  void MigrateCurveFiles();
  // Opens the catalogue, waiting for a busy one as long as $QX_CATALOGUE_WAIT says: empty, or why
  // it could not be opened ("no data folder", SQLite's reason).
  std::u16string OpenCatalogue();

  // The class library's shell command: the one document with its hidden main frame, reset to a
  // new empty document. False when that fails.
  bool CreateDocumentAndFrame();
  CMainFrame* GetMainFrame() { return m_pMainFrame.get(); }
  // What each new document needs to know about secured output.
  CQXDBSecurityContext SecurityContext() const { return {m_nSecured, &m_HiddenPassword}; }
  std::u16string LogFilePath() const { return m_strDataFolder + std::u16string(platform::kConversionLogName); }
  std::u16string CataloguePath() const { return m_strDataFolder + u"QX3Base.sqlite"; }

  CKTDoc* m_pCurrentDoc = nullptr;  // the one document object, once start-up has made it
  std::u16string m_strDataFolder;   // ends with the path separator
  std::vector<std::u16string> m_arrLogLines;
  int32_t m_nExitCode = 0;  // 1 once any conversion failed
  CQXDBCommon m_Catalogue;
  platform::WindowHandle m_hParentWnd = 0;
  int32_t m_nSecured = 0;
  CKTHiddenPassword m_HiddenPassword;
  int32_t m_nAppLook = 0;
  // The one-shot conversion asked for on the command line is running.
  bool m_bOneShot = false;
  // A conversion runs: a signal that ends the process then ends the conversion log with a line.
  std::atomic<bool> m_bConverting = false;

 private:
  // The log file's lines, for the log view of an interactive run.
  void LoadLogLines();
  // Logs the message; it goes to standard error too when `said`, or when the log file did not take
  // it. False in that last case.
  bool LogAndSay(std::u16string_view message, bool said);
  // The message as standard error shows it: with why the log did not take it, when logError is
  // not 0.
  std::u16string StandardErrorLine(std::u16string_view message, int logError) const;
  // Appends a dated line to the log file, and then what it took to the run's log: 0, or the errno
  // of the log file that did not take it.
  int WriteLogFile(const std::u16string& line, bool fromSignalWatcher) const;
  // A copy for the program that started this one; one that cannot be written is left out.
  void CopyToRunLog(const std::string& bytes, bool fromSignalWatcher) const;
  // The descriptor $QX_RUN_LOG_FD names, when the program that started this one gave it.
  void AdoptRunLog();

  std::unique_ptr<CKTDoc> m_pDocument;
  std::unique_ptr<CMainFrame> m_pMainFrame;
  std::unique_ptr<IInteractiveWindow> m_pWindow;  // shown in an interactive run only
  int m_nQuitCode = 0;                            // what the message loop ended with (or the window's failure to show)
  // Gets a copy of each line the log file takes, once the log's lock is let go: a reader that
  // takes nothing holds up this process only, never another conversion sharing the log.
  mutable platform::File m_runLog;
  // Keeps the copies of the main thread and of the thread that watches the signals apart.
  mutable std::mutex m_runLogMutex;
};

extern CConvertQxwToQZ3App theApp;

// "Conversion interrupted: SIGTERM": the last line of a conversion that a signal ended.
std::u16string InterruptedText(int signal);

// The class library's main routine: takes the command line and runs theApp.
int RunConverter(int argc, char** argv);
