#include "system/RegionalSettings.h"

#include <sys/stat.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <tuple>

#include "system/Paths.h"
#include "system/Settings.h"
#include "system/Text.h"

namespace platform {
namespace {

constexpr std::u16string_view kProfile = u"Regional";
constexpr std::u16string_view kSection = u"International";
constexpr std::u16string_view kShortDate = u"sShortDate";
constexpr std::u16string_view kTimeFormat = u"sTimeFormat";
constexpr std::u16string_view kCodePage = u"ACP";

// What tells one state of the settings file from another: its path, and the file's identity,
// size and modification time (all zero when it is missing).
using FileState = std::tuple<std::u16string, dev_t, ino_t, off_t, int64_t, int64_t>;

FileState StateOf(const std::u16string& path) {
  struct stat status {};
  if (path.empty() || stat(NativePath(path).c_str(), &status) != 0) return {path, 0, 0, 0, 0, 0};
  return {path, status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

RegionalSettings ReadFromProfile(const Profile& profile) {
  RegionalSettings settings;
  std::u16string value = profile.GetString(kSection, kShortDate);
  if (!value.empty()) settings.shortDatePicture = std::move(value);
  value = profile.GetString(kSection, kTimeFormat);
  if (!value.empty()) settings.timePicture = std::move(value);
  settings.ansiCodePage =
      static_cast<unsigned>(profile.GetInt(kSection, kCodePage, static_cast<int32_t>(settings.ansiCodePage)));
  return settings;
}

}  // namespace

RegionalSettings ReadRegionalSettings() {
  // Every date, time and graph axis made asks for these, so the file is parsed again only when
  // it changed.
  static std::mutex mutex;
  static std::optional<std::pair<FileState, RegionalSettings>> cache;
  const Profile profile(kProfile);
  FileState state = StateOf(profile.Path());
  const std::lock_guard lock(mutex);
  if (!cache || cache->first != state) cache.emplace(std::move(state), ReadFromProfile(profile));
  return cache->second;
}

bool WriteRegionalSettings(const RegionalSettings& settings) {
  Profile profile(kProfile);
  return profile.WriteString(kSection, kShortDate, settings.shortDatePicture) &&
         profile.WriteString(kSection, kTimeFormat, settings.timePicture) &&
         profile.WriteInt(kSection, kCodePage, static_cast<int32_t>(settings.ansiCodePage));
}

void ApplyRegionalCodePage() { SetAnsiCodePage(ReadRegionalSettings().ansiCodePage); }

}  // namespace platform
