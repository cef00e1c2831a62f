/*
 * Checks where temporary files go and how they are named and made. TempFolder follows TMPDIR, and
 * TempFileName joins folder, prefix, process id, tick and suffix. FreeTempFileName and
 * CreateTempFile step the tick past names already taken; the first only names a file, while the
 * second also opens it.
 */
#include "system/TempFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/TestEnvironment.h"
#include "system/Paths.h"
#include "system/Text.h"

namespace platform {
namespace {

using testsupport::ScopedEnv;
using testsupport::WriteFile;

std::string Pid() { return std::to_string(::getpid()); }

TEST(TempFiles, FolderComesFromTmpdir) {
  {
    ScopedEnv tmpdir("TMPDIR", "/var/tmp/qx");
    EXPECT_EQ(TempFolder(), u"/var/tmp/qx");
  }
  {
    ScopedEnv tmpdir("TMPDIR", "");
    EXPECT_EQ(TempFolder(), u"/tmp");
  }
  ScopedEnv tmpdir("TMPDIR", nullptr);
  EXPECT_EQ(TempFolder(), u"/tmp");
}

TEST(TempFiles, NamesCarryPrefixPidTickAndSuffix) {
  // The tick is padded to eight upper-case hex digits, so 0xAB12 becomes 0000AB12; on the next
  // line an empty prefix and suffix still leave both underscores.
  EXPECT_EQ(TempFileName(u"/tmp/", u"~", 0xAB12, u".tmp"), Widen("/tmp/~_" + Pid() + "_0000AB12.tmp"));
  EXPECT_EQ(TempFileName(u"/t/", u"", 0xFFFFFFFF, u""), Widen("/t/_" + Pid() + "_FFFFFFFF"));
}

TEST(TempFiles, ClashMovesOnToTheNextName) {
  testsupport::TempFolder temp;
  const std::u16string folder = temp.Path16() + u"/";
  const std::string base = temp.Join("~_" + Pid() + "_");
  // A file, a folder and a dangling link take the first three names; the tick wraps around.
  WriteFile(base + "FFFFFFFE.tmp", "");
  ASSERT_EQ(::mkdir((base + "FFFFFFFF.tmp").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(temp.Join("gone").c_str(), (base + "00000000.tmp").c_str()), 0);

  const std::u16string expected = Widen(base + "00000001.tmp");
  // Starting at 0xFFFFFFFE, the names FFFFFFFE, FFFFFFFF and 00000000 are each taken by some kind
  // of entry, so after the wrap the first free tick is 00000001.
  EXPECT_EQ(FreeTempFileName(folder, u".tmp", u"~", 0xFFFFFFFE), expected);
  EXPECT_FALSE(PathExists(expected));  // only named, not created

  File file;
  EXPECT_EQ(CreateTempFile(folder, u".tmp", u"~", 0xFFFFFFFE, file), expected);
  ASSERT_TRUE(file.IsOpen());
  ASSERT_TRUE(file.Write("x", 1));
  struct stat info {};
  ASSERT_EQ(::lstat((base + "00000001.tmp").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // lstat rather than stat, so a link left in the name's place would fail S_ISREG; the mode must
  // be owner read-write only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(PathExists(temp.Join16("gone")));  // the link was not followed

  File second;
  EXPECT_EQ(CreateTempFile(folder, u".tmp", u"~", 0xFFFFFFFE, second), Widen(base + "00000002.tmp"));
}

TEST(TempFiles, CreateFailsInAFolderThatTakesNoFiles) {
  testsupport::TempFolder temp;
  File file;
  EXPECT_EQ(CreateTempFile(temp.Path16() + u"/missing/", u".tmp", u"~", 1, file), u"");
  EXPECT_FALSE(file.IsOpen());
}

}  // namespace
}  // namespace platform
