#pragma once
// Known folders and the user of the platform.

#include <string>

namespace platform {

// The folder an XDG base-directory variable names ("XDG_DATA_HOME", "XDG_RUNTIME_DIR", ...); empty
// when it is unset, empty or relative: a relative one would follow the working folder, and the
// base-directory rules say to ignore it.
std::string XdgBaseFolder(const char* variable);

// $QX_PROGRAMDATA when set, else ${XDG_DATA_HOME:-~/.local/share}; without a trailing separator.
std::u16string ProgramDataFolder();
// The main application's data folder: ProgramDataFolder()/Korrin-Tal Software/QXWin3/ (ending
// with the separator). Nothing creates it here.
std::u16string DataFolder();
// Where the settings profiles live: ${XDG_CONFIG_HOME:-~/.config}/Korrin-Tal Software (without a
// trailing separator).
std::u16string SettingsFolder();

// The login name of the process's user (the password database, else $USER); empty when neither
// gives one.
std::u16string UserName();

}  // namespace platform
