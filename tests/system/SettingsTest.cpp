/*
 * Tests per-name profile files of typed values (string, int, binary) kept in sections under a
 * temporary XDG_CONFIG_HOME. The tests also cover regional settings stored in such a profile and
 * known folders derived from environment variables. Reads tolerate damaged lines and return
 * defaults, and writes keep every value that could be read and refuse to replace a file that could
 * not be read. Folder lookups use absolute environment values and otherwise fall back to paths
 * under HOME.
 */
#include "system/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/TestEnvironment.h"
#include "system/KnownFolders.h"
#include "system/Paths.h"
#include "system/RegionalSettings.h"
#include "system/Text.h"
#include "system/Window.h"

namespace platform {
namespace {

using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Each test gets its own settings folder. m_xdg is declared after m_config, so the variable points
// at a folder that already exists and is restored before that folder is removed.
class SettingsTest : public ::testing::Test {
 protected:
  std::string ProfileFile(const std::string& name) const {
    // Gives the native path of the named profile's .conf file in the settings folder.
    return m_config.Join("Korrin-Tal Software/" + name + ".conf");
  }

  TempFolder m_config;
  ScopedEnv m_xdg{"XDG_CONFIG_HOME", m_config.Path().c_str()};
};

TEST_F(SettingsTest, ValuesRoundTrip) {
  Profile profile(kConverterProfile);
  std::vector<uint8_t> block(1024);
  // Each byte is i * 7 truncated to 8 bits, for example i = 40 gives 280, stored as 24.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);

  struct StringCase {
    std::u16string section, entry, value;
  };
  // These values need escaping or careful encoding in the file: brackets, '=', backslash, quotes,
  // '#', CR/LF, a tab, a control character, and a character outside the BMP.
  const StringCase strings[] = {
      {u"DefaultDirectory", u"QxwFile", u"/home/u/docs/"},
      {u"DefaultDirectory", u"Other", u""},
      {u"Odd [section]", u"a=b", u"x=y \\ \"q\" # not a comment"},
      {u"Odd [section]", u"Lines", u"one\r\ntwo\nthree\ttab\x01"},
      {u"Odd [section]", u"Unicode", u"\u00e9\u20ac\U0001F600"},
  };
  for (const auto& c : strings) ASSERT_TRUE(profile.WriteString(c.section, c.entry, c.value));
  ASSERT_TRUE(profile.WriteInt(u"Main", u"ApplicationLook", 215));
  ASSERT_TRUE(profile.WriteInt(u"Main", u"Negative", INT32_MIN));
  ASSERT_TRUE(profile.WriteBinary(u"Settings", u"BaseInit", block));
  ASSERT_TRUE(profile.WriteBinary(u"Settings", u"Empty", {}));
  ASSERT_TRUE(profile.WriteString(u"Main", u"Cut", std::u16string(u"ab\0cd", 5)));

  // A second Profile opened on the same file sees the values written through the first.
  const Profile reader(u"Velmorph");
  for (const auto& c : strings) EXPECT_EQ(reader.GetString(c.section, c.entry, u"-"), c.value);
  EXPECT_EQ(reader.GetInt(u"Main", u"ApplicationLook", 0), 215);
  EXPECT_EQ(reader.GetInt(u"Main", u"Negative", 0), INT32_MIN);
  EXPECT_EQ(reader.GetString(u"Main", u"Cut"), u"ab");  // string values end at a NUL
  std::vector<uint8_t> read;
  EXPECT_TRUE(reader.GetBinary(u"Settings", u"BaseInit", read));
  EXPECT_EQ(read, block);
  EXPECT_TRUE(reader.GetBinary(u"Settings", u"Empty", read));
  EXPECT_TRUE(read.empty());

  // Names compare without case; a value of another type, or none, gives the default.
  EXPECT_EQ(reader.GetInt(u"MAIN", u"applicationlook", 0), 215);
  // The stored type must match the getter, so each of these three lookups falls back to its
  // default.
  EXPECT_EQ(reader.GetString(u"Main", u"ApplicationLook", u"dflt"), u"dflt");
  EXPECT_EQ(reader.GetInt(u"DefaultDirectory", u"QxwFile", -5), -5);
  EXPECT_FALSE(reader.GetBinary(u"Main", u"ApplicationLook", read));
  EXPECT_EQ(reader.GetString(u"Nowhere", u"Nothing", u"built-in key"), u"built-in key");

  // Rewriting a value keeps its place and takes the new type.
  ASSERT_TRUE(profile.WriteString(u"main", u"APPLICATIONLOOK", u"216"));
  EXPECT_EQ(reader.GetString(u"Main", u"ApplicationLook"), u"216");
  // GetInt gives its default even though the stored text is numeric, because the value is now a
  // string.
  EXPECT_EQ(reader.GetInt(u"Main", u"ApplicationLook", 0), 0);

  // Profiles are separate files, private to the user.
  EXPECT_EQ(Profile(kMainApplicationProfile).GetInt(u"Main", u"ApplicationLook", 1), 1);
  struct stat info {};
  ASSERT_EQ(::stat(ProfileFile("Velmorph").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The folder that holds the profile files is created with mode 0700.
  ASSERT_EQ(::stat(m_config.Join("Korrin-Tal Software").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SettingsTest, DamagedFileLosesOnlyTheDamagedLines) {
  ASSERT_TRUE(Profile(kMainApplicationProfile).WriteInt(u"x", u"y", 1));  // makes the folder
  // Each line tests one reading rule. hex needs an even number of valid digits, and str needs
  // complete, known escapes. A missing or unknown type is dropped, and int must fit in 32 bits.
  // Lines before any section or under an unclosed header are lost, while CRLF endings, an escaped
  // '=' in a name and a last line without a newline are all accepted.
  WriteFile(ProfileFile("QXWin3"),
            "Orphan=str:before any section\n"
            "[Settings]\r\n"
            "BaseInit=hex:0A0b\r\n"
            "Odd=hex:0A0\n"
            "NotHex=hex:0G\n"
            "BadEscape=str:a\\qb\n"
            "Cut=str:a\\x4\n"
            "NoType=plain\n"
            "Unknown=dbl:1.5\n"
            "Big=int:99999999999\n"
            "Dword=int:4294967295\n"
            "garbage line without equals\n"
            "\xFF\xFE binary junk \x01\n"
            "[Broken\n"
            "Lost=str:in a broken section\n"
            "[Main]\n"
            "Name=str:kept\n"
            "Bare\\=Name=str:escaped name\n"
            "Tail=str:no newline at the end");
  Profile profile(kMainApplicationProfile);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(profile.GetBinary(u"Settings", u"BaseInit", bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x0A, 0x0B}));
  for (const char16_t* name : {u"Odd", u"NotHex"}) {
    EXPECT_FALSE(profile.GetBinary(u"Settings", name, bytes)) << Utf16ToUtf8(name);
  }
  for (const char16_t* name : {u"BadEscape", u"Cut", u"NoType", u"Unknown"}) {
    EXPECT_EQ(profile.GetString(u"Settings", name, u"d"), u"d") << Utf16ToUtf8(name);
  }
  EXPECT_EQ(profile.GetInt(u"Settings", u"Big", 3), 3);
  // 4294967295 is taken as a 32-bit pattern and reads back as -1, unlike 99999999999, which is
  // rejected.
  EXPECT_EQ(profile.GetInt(u"Settings", u"Dword", 3), -1);
  EXPECT_EQ(profile.GetString(u"", u"Orphan", u"d"), u"d");
  EXPECT_EQ(profile.GetString(u"Broken", u"Lost", u"d"), u"d");
  EXPECT_EQ(profile.GetString(u"Main", u"Name"), u"kept");
  EXPECT_EQ(profile.GetString(u"Main", u"Bare=Name"), u"escaped name");
  EXPECT_EQ(profile.GetString(u"Main", u"Tail"), u"no newline at the end");

  // Writing keeps every value that could be read.
  ASSERT_TRUE(profile.WriteString(u"Main", u"New", u"v"));
  EXPECT_EQ(profile.GetString(u"Main", u"Name"), u"kept");
  EXPECT_EQ(profile.GetString(u"Main", u"New"), u"v");
  EXPECT_TRUE(profile.GetBinary(u"Settings", u"BaseInit", bytes));
}

TEST_F(SettingsTest, UnreadableFileIsNeverOverwritten) {
  ASSERT_TRUE(Profile(kMainApplicationProfile).WriteInt(u"x", u"y", 1));
  // 2 << 20 is a 2 MiB file of 'x' that does not read as a profile. The write then fails and
  // leaves the file byte for byte.
  const std::string huge(2 << 20, 'x');
  WriteFile(ProfileFile("QXWin3"), huge);
  Profile profile(kMainApplicationProfile);
  EXPECT_EQ(profile.GetInt(u"x", u"y", 7), 7);
  EXPECT_FALSE(profile.WriteInt(u"x", u"y", 2));
  EXPECT_EQ(ReadFile(ProfileFile("QXWin3")), huge);

  // Names that are empty, "." or "..", or that contain '/', give no path, so reads return defaults
  // and writes fail.
  for (const char16_t* name : {u"", u".", u"..", u"a/b"}) {
    Profile bad(name);
    EXPECT_EQ(bad.Path(), u"");
    EXPECT_FALSE(bad.WriteInt(u"x", u"y", 1));
    EXPECT_EQ(bad.GetInt(u"x", u"y", 4), 4);
  }
}

TEST_F(SettingsTest, RegionalSettingsHaveDefaultsAndApplyTheCodePage) {
  RegionalSettings settings = ReadRegionalSettings();
  // With no regional file, each field takes its default.
  EXPECT_EQ(settings.shortDatePicture, u"dd/MM/yyyy");
  EXPECT_EQ(settings.timePicture, u"HH:mm:ss");
  EXPECT_EQ(settings.ansiCodePage, 1252u);

  ASSERT_TRUE(WriteRegionalSettings({u"M/d/yyyy", u"h:mm:ss tt", 1251}));
  settings = ReadRegionalSettings();
  EXPECT_EQ(settings.shortDatePicture, u"M/d/yyyy");
  EXPECT_EQ(settings.timePicture, u"h:mm:ss tt");
  EXPECT_EQ(settings.ansiCodePage, 1251u);
  // Applying the stored code page changes what AnsiCodePage reports.
  ApplyRegionalCodePage();
  EXPECT_EQ(AnsiCodePage(), 1251u);

  // Empty pictures fall back to the defaults, and code page 437 is not applied, so AnsiCodePage
  // returns 1252.
  ASSERT_TRUE(WriteRegionalSettings({u"", u"", 437}));
  settings = ReadRegionalSettings();
  EXPECT_EQ(settings.shortDatePicture, u"dd/MM/yyyy");
  EXPECT_EQ(settings.timePicture, u"HH:mm:ss");
  ApplyRegionalCodePage();
  EXPECT_EQ(AnsiCodePage(), 1252u);

  // Read again at every call: a file written over in place, then one that is gone.
  ASSERT_TRUE(WriteRegionalSettings({u"yyyy-MM-dd", u"HH:mm", 1250}));
  const std::string path = platform::NativePath(Profile(u"Regional").Path());
  std::string text;
  {
    std::ifstream file(path);
    text.assign(std::istreambuf_iterator<char>(file), {});
  }
  const size_t at = text.find("HH:mm");
  ASSERT_NE(at, std::string::npos) << text;
  // The file is edited directly, replacing the 5 characters "HH:mm" with "H.mm", to show that the
  // next read picks up the change.
  text.replace(at, 5, "H.mm");
  {
    std::ofstream file(path, std::ios::trunc);
    file << text;
  }
  EXPECT_EQ(ReadRegionalSettings().timePicture, u"H.mm");
  std::filesystem::remove(path);
  // With the file removed, reads return to the defaults.
  EXPECT_EQ(ReadRegionalSettings().shortDatePicture, u"dd/MM/yyyy");
}

TEST(KnownFolders, FollowTheEnvironment) {
  ScopedEnv home("HOME", "/home/tester");
  {
    ScopedEnv programData("QX_PROGRAMDATA", "/srv/qx");
    ScopedEnv dataHome("XDG_DATA_HOME", "/elsewhere");
    // QX_PROGRAMDATA takes precedence over XDG_DATA_HOME, and DataFolder adds fixed subfolders and
    // a trailing separator.
    EXPECT_EQ(ProgramDataFolder(), u"/srv/qx");
    EXPECT_EQ(DataFolder(), u"/srv/qx/Korrin-Tal Software/QXWin3/");
  }
  {
    ScopedEnv programData("QX_PROGRAMDATA", nullptr);
    ScopedEnv dataHome("XDG_DATA_HOME", "/xdg/data/");
    // The trailing slash already on XDG_DATA_HOME is not doubled.
    EXPECT_EQ(DataFolder(), u"/xdg/data/Korrin-Tal Software/QXWin3/");
  }
  ScopedEnv programData("QX_PROGRAMDATA", nullptr);
  ScopedEnv dataHome("XDG_DATA_HOME", nullptr);
  // With both variables unset, the data base falls back to ~/.local/share under HOME.
  EXPECT_EQ(ProgramDataFolder(), u"/home/tester/.local/share");
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/xdg/config");
    EXPECT_EQ(SettingsFolder(), u"/xdg/config/Korrin-Tal Software");
  }
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(SettingsFolder(), u"/home/tester/.config/Korrin-Tal Software");
  EXPECT_FALSE(UserName().empty());
}

// A base folder named relative would follow the working folder (a catalogue in each): it counts
// as unset, also a runtime folder that is there (".").
TEST(KnownFolders, ABaseFolderNamedRelativeCountsAsUnset) {
  ScopedEnv home("HOME", "/home/tester");
  ScopedEnv programData("QX_PROGRAMDATA", nullptr);
  // Unsetting QX_WINDOWS_DIR lets the runtime case depend on XDG_RUNTIME_DIR.
  ScopedEnv windows("QX_WINDOWS_DIR", nullptr);
  const auto utf8 = [](const std::u16string& text) { return Utf16ToUtf8(text); };
  struct Case {
    const char* variable;
    const char* value;
    std::function<std::string()> folder;
    std::string expected;
  };
  // Each relative value ("data", "./config", ".") is ignored. The first two fall back to paths
  // under HOME, and WindowsFolder falls back to /tmp with the user id appended.
  const Case cases[] = {
      {"XDG_DATA_HOME", "data", [&] { return utf8(DataFolder()); },
       "/home/tester/.local/share/Korrin-Tal Software/QXWin3/"},
      {"XDG_CONFIG_HOME", "./config", [&] { return utf8(SettingsFolder()); },
       "/home/tester/.config/Korrin-Tal Software"},
      {"XDG_RUNTIME_DIR", ".", [] { return WindowsFolder(); }, "/tmp/qxwin3-" + std::to_string(getuid())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    ScopedEnv variable(c.variable, c.value);
    EXPECT_EQ(c.folder(), c.expected);
  }
}

}  // namespace
}  // namespace platform
