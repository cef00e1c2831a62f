#include "platform/RegionalSettings.h"

#include <string_view>

#include "platform/Settings.h"
#include "platform/Text.h"

namespace platform {
namespace {

constexpr std::u16string_view kProfile = u"Regional";
constexpr std::u16string_view kSection = u"International";
constexpr std::u16string_view kShortDate = u"sShortDate";
constexpr std::u16string_view kTimeFormat = u"sTimeFormat";
constexpr std::u16string_view kCodePage = u"ACP";

}  // namespace

RegionalSettings ReadRegionalSettings() {
  const Profile profile(kProfile);
  RegionalSettings settings;
  std::u16string value = profile.GetString(kSection, kShortDate);
  if (!value.empty()) settings.shortDatePicture = std::move(value);
  value = profile.GetString(kSection, kTimeFormat);
  if (!value.empty()) settings.timePicture = std::move(value);
  settings.ansiCodePage = static_cast<unsigned>(
      profile.GetInt(kSection, kCodePage, static_cast<int32_t>(settings.ansiCodePage)));
  return settings;
}

bool WriteRegionalSettings(const RegionalSettings& settings) {
  Profile profile(kProfile);
  return profile.WriteString(kSection, kShortDate, settings.shortDatePicture) &&
         profile.WriteString(kSection, kTimeFormat, settings.timePicture) &&
         profile.WriteInt(kSection, kCodePage, static_cast<int32_t>(settings.ansiCodePage));
}

void ApplyRegionalCodePage() { SetAnsiCodePage(ReadRegionalSettings().ansiCodePage); }

}  // namespace platform
