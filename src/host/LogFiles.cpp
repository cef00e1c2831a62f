#include "host/LogFiles.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/VisibleText.h"
#include "system/ConverterInterface.h"
#include "system/KnownFolders.h"
#include "system/Paths.h"
#include "system/RegionalSettings.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// The converter writes its catalogue and conversion log into the data folder but never creates
// it; the main application's installation does. False when it cannot be made (said on standard
// error).
bool PrepareDataFolder() {
  const std::u16string folder = platform::DataFolder();
  if (platform::IsFolder(folder)) return true;
  const std::string shown = platform::NativePath(folder);
  std::error_code error;
  fs::create_directories(shown, error);
  if (!error && !platform::IsFolder(folder)) error = std::make_error_code(std::errc::not_a_directory);
  if (error) {
    std::fprintf(stderr, "qxconvert: cannot create the data folder %s: %s; nothing was converted\n",
                 Visible(shown).c_str(), error.message().c_str());
    return false;
  }
  std::printf("qxconvert: created the data folder %s\n", Visible(shown).c_str());
  std::fflush(stdout);
  return true;
}

}  // namespace

std::optional<LogFiles> PrepareDataFolderAndLogs(const HostOptions& options, const HostDocuments& documents) {
  if (!PrepareDataFolder()) return std::nullopt;
  platform::ApplyRegionalCodePage();
  LogFiles logs;
  logs.logPath = platform::NativePath(platform::DataFolder() + std::u16string(platform::kConversionLogName));
  logs.sqlLogPath = options.interactive ? "" : documents.destination + ".log";
  logs.sqlLogMark = MarkOf(logs.sqlLogPath);
  return logs;
}

}  // namespace host
