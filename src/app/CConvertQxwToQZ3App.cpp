#include "app/CConvertQxwToQZ3App.h"

#include "app/CommandLineOptions.h"
#include "app/InteractiveWindow.h"
#include "app/MainAppSettings.h"
#include "platform/CommandLine.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/KnownFolders.h"
#include "platform/Text.h"

// Registered before the application object is built: the progress protocol's message.
const uint32_t g_nProgressMessage = platform::RegisterWindowMessage(u"648A3537-2C6A-4236-9833-BCA84D7A5E74");

CConvertQxwToQZ3App theApp;

namespace {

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
  layout.key = platform::Utf16ToUtf8(
      profile.GetString(kSettingsBlockSection, u"Key", platform::Utf8ToUtf16(defaults.key)));
  layout.passwordStart = profile.GetInt(kSettingsBlockSection, u"PasswordStart", defaults.passwordStart);
  layout.passwordStride = profile.GetInt(kSettingsBlockSection, u"PasswordStride", defaults.passwordStride);
  return layout;
}

}  // namespace

CConvertQxwToQZ3App::CConvertQxwToQZ3App() = default;

CConvertQxwToQZ3App::~CConvertQxwToQZ3App() = default;

bool CConvertQxwToQZ3App::InitInstance() {
  m_strDataFolder = platform::DataFolder();

  const CommandLineOptions options = ParseCommandLineOptions(platform::ProcessCommandLine());
  m_hParentWnd = options.parentWindow;
  m_nSecured = options.secured;
  if (!platform::IsWindow(m_hParentWnd)) {
    platform::MessageBox(kStandAloneWarning);
    return false;
  }

  ReadMainAppSettings();

  m_pMainFrame = std::make_unique<CMainFrame>(*this);

  if (!options.source.empty() && !options.destination.empty() && platform::PathExists(options.source)) {
    m_pMainFrame->ConvertOneDocument(options.source, options.destination);
    return false;
  }

  // Interactive run.
  MigrateCurveFiles();
  return true;
}

int CConvertQxwToQZ3App::Run() {
  m_nQuitCode = RunInteractiveWindow(*this);
  return ExitInstance();
}

int CConvertQxwToQZ3App::ExitInstance() {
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

void CConvertQxwToQZ3App::AppendLogLine(std::u16string_view message) {
  if (message.empty()) return;
  m_arrLogLines.emplace_back(message);
}

// The old binary curve files become XML curve files once the curve classes can read them.
void CConvertQxwToQZ3App::MigrateCurveFiles() {}

int RunConverter(int argc, char** argv) {
  platform::SetProcessCommandLine(argc, argv);
  if (!theApp.InitInstance()) return theApp.ExitInstance();
  return theApp.Run();
}
