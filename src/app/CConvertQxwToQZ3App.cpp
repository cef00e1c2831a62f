#include "app/CConvertQxwToQZ3App.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "app/CommandLineOptions.h"
#include "app/MainAppSettings.h"
#include "app/ModelSetup.h"
#include "archive/ValueHelpers.h"
#include "classlib/CClassRegistry.h"
#include "document/CKTDoc.h"
#include "document/CurveFiles.h"
#include "system/CommandLine.h"
#include "system/ConverterInterface.h"
#include "system/File.h"
#include "system/FileClaim.h"
#include "system/KnownFolders.h"
#include "system/MessageBox.h"
#include "system/Paths.h"
#include "system/Progress.h"
#include "system/RegionalSettings.h"
#include "system/Settings.h"
#include "system/StandardError.h"
#include "system/Text.h"
#include "system/Time.h"
#include "system/WriteFailure.h"

namespace {

// Old archives name their classes; every persistent class must be known before anything is read.
bool RegisterPersistentClasses() {
  RegisterModelClasses(PersistentClasses());
  return true;
}

const bool g_classesRegistered = RegisterPersistentClasses();

}  // namespace

// Registered before the application object is built: the progress protocol's message.
const uint32_t g_nProgressMessage = platform::RegisterWindowMessage(platform::kProgressMessageName);

CConvertQxwToQZ3App theApp;

namespace {

// The exit code of a run that could do nothing: no window can be shown, or no parent window was
// given.
constexpr int kNoWindowExitCode = 2;

constexpr std::u16string_view kStandAloneWarning =
    u"WARNING! Cannot run the document converter application as stand-alone.\n\n"
    u"Please use the command inside the main application.";

// Where the converter's own profile keeps what it must agree on with the main application's
// settings block.
constexpr std::u16string_view kSettingsBlockSection = u"SettingsBlock";

SettingsBlockLayout ReadSettingsBlockLayout() {
  const platform::Profile profile(platform::kConverterProfile);
  const SettingsBlockLayout defaults = DefaultSettingsBlockLayout();
  SettingsBlockLayout layout;
  layout.key =
      platform::Utf16ToUtf8(profile.GetString(kSettingsBlockSection, u"Key", platform::Utf8ToUtf16(defaults.key)));
  layout.passwordStart = profile.GetInt(kSettingsBlockSection, u"PasswordStart", defaults.passwordStart);
  layout.passwordStride = profile.GetInt(kSettingsBlockSection, u"PasswordStride", defaults.passwordStride);
  return layout;
}

// A line for the user who started the run.
void WriteStandardError(std::u16string_view message, bool withoutWaiting = false) {
  platform::WriteStandardError(platform::Utf16ToUtf8(message) + "\n", withoutWaiting);
}

// How long a busy catalogue is waited for: $QX_CATALOGUE_WAIT seconds (1 to 3600), else 30. A
// value that is not such a number is said, so that a mistyped wait is not taken silently.
int CatalogueWaitMs() {
  constexpr int kDefaultSeconds = 30;
  const char* text = std::getenv("QX_CATALOGUE_WAIT");
  if (text == nullptr || *text == '\0') return kDefaultSeconds * 1000;
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  if (end != text && *end == '\0' && seconds >= 1 && seconds <= 3600) return static_cast<int>(seconds) * 1000;
  WriteStandardError(u"ConvertQxwToQZ3: QX_CATALOGUE_WAIT=\"" +
                     platform::BlankControlCharacters(platform::SystemToUtf16(text)) +
                     u"\" is not a number of seconds from 1 to 3600; " +
                     platform::Widen(std::to_string(kDefaultSeconds)) + u" seconds are used");
  return kDefaultSeconds * 1000;
}

// A busy catalogue is waited for up to 30 s: past this the one-shot run says why nothing moves.
constexpr int kSilentCatalogueWaitMs = 2000;

void SayCatalogueWait() { WriteStandardError(u"waiting for the catalogue, which another program holds"); }

// A signal ends the process on the thread that watches the signals, while the main thread may be
// anywhere: only the log file gets the line, under its own lock.
void ReportTermination(int signal) {
  if (theApp.m_bConverting) theApp.WriteLogLine(InterruptedText(signal));
}

}  // namespace

std::u16string InterruptedText(int signal) {
  const char* name = signal == SIGINT    ? "SIGINT"
                     : signal == SIGTERM ? "SIGTERM"
                     : signal == SIGHUP  ? "SIGHUP"
                                         : nullptr;
  return u"Conversion interrupted: " + platform::Widen(name != nullptr ? name : std::to_string(signal));
}

CConvertQxwToQZ3App::CConvertQxwToQZ3App() = default;

CConvertQxwToQZ3App::~CConvertQxwToQZ3App() {
  // The window uses the frame, and the frame reports into the document's conversion.
  m_pWindow.reset();
  m_pMainFrame.reset();
  m_pDocument.reset();
}

bool CConvertQxwToQZ3App::InitInstance() {
  // Before any thread is made, so that every one leaves the signals to the watching thread.
  platform::WatchTerminationSignals();
  platform::SetTerminationReporter(ReportTermination);
  // A write past the file-size limit fails with EFBIG and is reported as any failed write.
  std::signal(SIGXFSZ, SIG_IGN);
  platform::ApplyRegionalCodePage();
  m_strDataFolder = platform::DataFolder();
  AdoptRunLog();

  const CommandLineOptions options = ParseCommandLineOptions(platform::ProcessCommandLine());
  m_hParentWnd = options.parentWindow;
  m_nSecured = options.secured;
  if (!platform::IsWindow(m_hParentWnd)) {
    platform::MessageBox(kStandAloneWarning);
    // Nothing was converted: a caller that checks the exit code must not take it for success.
    m_nQuitCode = kNoWindowExitCode;
    return false;
  }

  ReadMainAppSettings();
  // Known before the catalogue is waited for, which the one-shot run says on standard error.
  m_bOneShot = !options.source.empty() && !options.destination.empty() && platform::PathExists(options.source);
  // Without a catalogue the conversions still run; each tries it again when it comes to its entry.
  OpenCatalogue();
  if (!CreateDocumentAndFrame()) return false;

  if (m_bOneShot) {
    m_pMainFrame->ConvertOneDocument(options.source, options.destination);
    return false;
  }

  // Interactive run: the log goes into the view of the window shown, then the curve files move on
  // (whether or not a window could be shown: that step needs none).
  LoadLogLines();
  m_pWindow = MakeInteractiveWindow(*this);
  const bool shown = m_pWindow->Show();
  if (!shown) m_nQuitCode = kNoWindowExitCode;
  MigrateCurveFiles();
  return shown;
}

bool CConvertQxwToQZ3App::CreateDocumentAndFrame() {
  m_pDocument = std::make_unique<CKTDoc>();
  InstallModel(*m_pDocument);
  m_pCurrentDoc = m_pDocument.get();
  m_pMainFrame = std::make_unique<CMainFrame>(*this);
  return m_pCurrentDoc->OnNewDocument();
}

void CConvertQxwToQZ3App::LoadLogLines() {
  platform::File log;
  if (!log.Open(LogFilePath(), platform::OpenMode::Read, platform::Share::Shared)) return;
  std::string text;
  char buffer[65536];
  for (int64_t n; (n = log.Read(buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    if (end > begin && text[end - 1] == '\r') --end;
    m_arrLogLines.push_back(platform::AnsiToUtf16(std::string_view(text).substr(begin, end - begin)));
    begin = next;
  }
}

int CConvertQxwToQZ3App::Run() {
  m_nQuitCode = m_pWindow->Run();
  // The window goes with its loop, while the toolkit it uses is still whole.
  m_pWindow.reset();
  return ExitInstance();
}

int CConvertQxwToQZ3App::ExitInstance() {
  if (m_Catalogue.MainConnection() != nullptr) m_Catalogue.Pool().Close();
  if (m_nExitCode != 0) return m_nExitCode;
  m_nExitCode = m_nQuitCode;
  return m_nExitCode;
}

void CConvertQxwToQZ3App::ReadMainAppSettings() {
  m_HiddenPassword.Clear();
  const platform::Profile mainApplication(platform::kMainApplicationProfile);
  std::vector<uint8_t> block;
  if (!mainApplication.GetBinary(u"Settings", u"BaseInit", block)) return;
  DecodeSettingsBlock(block, ReadSettingsBlockLayout(), m_HiddenPassword);
}

namespace {

// A path or message that holds a line break must not end its line or forge another.
std::u16string DatedLine(std::u16string_view message) {
  return FormatFileTimeText(platform::TimeToFileTime(platform::CurrentTime())) + u" " +
         platform::BlankControlCharacters(message) + u"\r\n";
}

}  // namespace

bool CConvertQxwToQZ3App::AppendLogLine(std::u16string_view message) { return LogAndSay(message, false); }

bool CConvertQxwToQZ3App::LogAndSay(std::u16string_view message, bool said) {
  if (message.empty()) return true;
  const std::u16string line = DatedLine(message);
  m_arrLogLines.push_back(line);
  const int error = WriteLogFile(line, false);
  if (said || error != 0) WriteStandardError(StandardErrorLine(message, error));
  return error == 0;
}

bool CConvertQxwToQZ3App::WriteLogLine(std::u16string_view message) const {
  const int error = WriteLogFile(DatedLine(message), true);
  // The process ends after this line: it is said only when that needs no wait.
  if (error != 0) WriteStandardError(StandardErrorLine(message, error), true);
  return error == 0;
}

std::u16string CConvertQxwToQZ3App::StandardErrorLine(std::u16string_view message, int logError) const {
  std::u16string line = platform::BlankControlCharacters(message);
  if (logError == 0) return line;
  // EWOULDBLOCK: the wait for the log's lock ran out.
  const std::u16string reason = logError == EWOULDBLOCK ? u"another program holds it" : platform::ErrorText(logError);
  return line + u" (not written to the conversion log " + platform::BlankControlCharacters(LogFilePath()) + u": " +
         reason + u")";
}

int CConvertQxwToQZ3App::WriteLogFile(const std::u16string& line, bool fromSignalWatcher) const {
  const std::string bytes = platform::Utf16ToAnsi(line);
  {
    // Another writer holds the log only for a moment; a link is never written through. A log held
    // past the wait is left alone: written without the lock, the line could land inside the
    // holder's, and cutting off a failed write could cut off the holder's too.
    platform::File log;
    // A failure without errno is still one.
    if (!log.OpenLog(LogFilePath()) || !log.AppendToLog(bytes.data(), bytes.size()))
      return log.Error() != 0 ? log.Error() : EIO;
  }
  CopyToRunLog(bytes, fromSignalWatcher);
  return 0;
}

void CConvertQxwToQZ3App::CopyToRunLog(const std::string& bytes, bool fromSignalWatcher) const {
  if (!m_runLog.IsOpen()) return;
  std::unique_lock lock(m_runLogMutex, std::defer_lock);
  if (!fromSignalWatcher) {
    lock.lock();
  } else if (!lock.try_lock() || !m_runLog.HasRoomNow()) {
    // The process ends after this line: it waits neither for a copy under way nor for a reader
    // that takes nothing (the log holds the line).
    return;
  }
  // The host's copy may fail (the host is gone): the log holds the line.
  m_runLog.Write(bytes.data(), bytes.size());
}

void CConvertQxwToQZ3App::AdoptRunLog() {
  // A host that went away must not end the conversion: writes to its pipes then only fail.
  std::signal(SIGPIPE, SIG_IGN);
  const char* text = std::getenv(platform::kRunLogVariable);
  char* end = nullptr;
  const long fd = text != nullptr ? std::strtol(text, &end, 10) : -1;
  // Only a pipe or socket is taken: a stray number naming some open file is no reader's.
  if (text != nullptr && end != text && *end == '\0' && fd > 0 && fd < 65536) m_runLog.AdoptPipe(static_cast<int>(fd));
}

std::u16string CConvertQxwToQZ3App::OpenCatalogue() {
  // The converter never makes the data folder; SQLite would only say it cannot open the file.
  if (!platform::IsFolder(m_strDataFolder)) return u"no data folder";
  m_Catalogue.SetBusyTimeoutMs(CatalogueWaitMs());
  // A signal held while the new document is recorded ends the wait for a busy catalogue.
  m_Catalogue.SetStopWaiting(platform::TerminationSignalHeld);
  if (m_bOneShot) m_Catalogue.SetLongWaitNotice(kSilentCatalogueWaitMs, SayCatalogueWait);
  if (m_Catalogue.OpenOrCreate(CataloguePath()) == kDbOk) return {};
  return m_Catalogue.LastFailure().empty() ? u"it cannot be opened" : m_Catalogue.LastFailure();
}

void CConvertQxwToQZ3App::ReportFailure(std::u16string_view reason) {
  m_nExitCode = 1;
  // The parent sees all the progress that came before the failure, before its line.
  if (m_pMainFrame) m_pMainFrame->SendQueuedProgress();
  ReportLine(std::u16string(platform::kConversionFailed) + std::u16string(reason));
}

void CConvertQxwToQZ3App::ReportLine(std::u16string_view message) { LogAndSay(message, m_bOneShot); }

// The main application's old binary curve files in the weight folder become XML curve files.
void CConvertQxwToQZ3App::MigrateCurveFiles() { MigrateCurveFolder(m_strDataFolder + u"weight/"); }

int RunConverter(int argc, char** argv) {
  platform::SetProcessCommandLine(argc, argv);
  if (!theApp.InitInstance()) return theApp.ExitInstance();
  return theApp.Run();
}
