#pragma once
// The user's regional settings, kept in the settings store as the platform keeps them in its
// registry: the short-date picture, the time picture and the ANSI code page.

#include <string>

namespace platform {

struct RegionalSettings {
  std::u16string shortDatePicture = u"dd/MM/yyyy";
  std::u16string timePicture = u"HH:mm:ss";
  unsigned ansiCodePage = 1252;
};

// Missing or empty values give the defaults above.
RegionalSettings ReadRegionalSettings();
bool WriteRegionalSettings(const RegionalSettings& settings);

// Makes the stored code page the process's ANSI code page (an unknown one counts as 1252).
void ApplyRegionalCodePage();

}  // namespace platform
