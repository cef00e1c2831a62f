/*
 * Works out the folders and login name of the process's user from the environment and the password
 * database. HomeFolder takes $HOME, then the password entry, then the root. XdgFolder prefers an
 * absolute base-directory variable and otherwise joins a fallback to the home folder. The public
 * folders build on these by appending fixed names.
 */
#include "system/KnownFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "system/Paths.h"
#include "system/Text.h"

namespace platform {
namespace {

constexpr std::u16string_view kCompany = u"Korrin-Tal Software";
constexpr std::u16string_view kMainApplication = u"QXWin3";

std::u16string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? SystemToUtf16(value) : std::u16string();
}

// The password-database entry of the process's user, or false.
bool OwnEntry(passwd& entry, std::vector<char>& buffer) {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 where it sets no limit; 16384 bytes are used then.
  buffer.resize(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  passwd* found = nullptr;
  // getpwuid_r returns 0 with found left null when the user has no entry, so both are checked.
  return ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
}

std::u16string HomeFolder() {
  std::u16string home = Environment("HOME");
  // A $HOME that is set but empty counts as unset.
  if (!home.empty()) return home;
  passwd entry{};
  std::vector<char> buffer;
  if (OwnEntry(entry, buffer) && entry.pw_dir != nullptr) return SystemToUtf16(entry.pw_dir);
  return u"/";
}

// $variable when it names an absolute folder, else the home folder joined with the fallback.
std::u16string XdgFolder(const char* variable, std::u16string_view fallback) {
  if (const std::string named = XdgBaseFolder(variable); !named.empty()) return SystemToUtf16(named);
  // With XDG_DATA_HOME unset and $HOME at /home/u, the data fallback gives /home/u/.local/share.
  std::u16string folder = HomeFolder();
  AppendPathSeparator(folder);
  folder += fallback;
  return folder;
}

}  // namespace

std::string XdgBaseFolder(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] == '/' ? value : std::string();
}

std::u16string ProgramDataFolder() {
  // Unlike the XDG variables, this one is taken as it is, relative or not.
  std::u16string folder = Environment("QX_PROGRAMDATA");
  if (!folder.empty()) return folder;
  return XdgFolder("XDG_DATA_HOME", u".local/share");
}

std::u16string DataFolder() {
  std::u16string folder = ProgramDataFolder();
  AppendPathSeparator(folder);
  folder += kCompany;
  AppendPathSeparator(folder);
  folder += kMainApplication;
  AppendPathSeparator(folder);
  return folder;
}

std::u16string SettingsFolder() {
  std::u16string folder = XdgFolder("XDG_CONFIG_HOME", u".config");
  AppendPathSeparator(folder);
  folder += kCompany;
  return folder;
}

std::u16string UserName() {
  passwd entry{};
  std::vector<char> buffer;
  // An entry with an empty name also falls through to $USER.
  if (OwnEntry(entry, buffer) && entry.pw_name != nullptr && *entry.pw_name != '\0') {
    return Utf8ToUtf16(entry.pw_name);
  }
  return Environment("USER");
}

}  // namespace platform
