/*
 * Tests the platform path and file layer against a real temporary folder, using POSIX calls to
 * plant files, symlinks and FIFOs and then checking the results both through the layer and by
 * reading the files directly. Path helpers, folder listing with entry types, and the File class in
 * its plain and log modes are covered. Names that are not valid UTF-8 are carried as a lone
 * surrogate U+DC00 plus the byte, so a listed name leads back to the same file. Locks taken
 * through Share modes and log openings are checked by opening the same path from a second File
 * object.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "support/TestEnvironment.h"
#include "system/File.h"
#include "system/Paths.h"

namespace platform {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

TEST(Paths, SeparatorAndExistence) {
  TempFolder temp;
  std::u16string path = u"/data/weight";
  // Calling it a second time shows the separator is added only when the path does not already end
  // in one.
  AppendPathSeparator(path);
  EXPECT_EQ(path, u"/data/weight/");
  AppendPathSeparator(path);
  EXPECT_EQ(path, u"/data/weight/");

  WriteFile(temp.Join("a*?.qxw"), "x");  // wildcard characters are plain name characters
  EXPECT_TRUE(PathExists(temp.Join16("a*?.qxw")));
  // The name must match exactly; '*' in the query is not expanded to match "a*?.qxw".
  EXPECT_FALSE(PathExists(temp.Join16("a*.qxw")));
  EXPECT_FALSE(IsFolder(temp.Join16("a*?.qxw")));
  EXPECT_TRUE(IsFolder(temp.Path16()));
  // A path with an embedded NUL cannot reach the OS, so it counts as missing rather than being cut
  // at the NUL and matching the real file.
  EXPECT_FALSE(PathExists(temp.Join16("a*?.qxw") + std::u16string(1, u'\0') + u"x"));
  // NativePath signals an unconvertible path, here one with an embedded NUL, by returning an empty
  // string.
  EXPECT_EQ(NativePath(std::u16string(u"a\0b", 3)), "");
  // U+00E9 becomes the two UTF-8 bytes C3 A9 in the native path.
  EXPECT_EQ(NativePath(u"/t/\u00e9"), "/t/\xC3\xA9");

  EXPECT_TRUE(CreateFolders(temp.Join16("x/y/z")));
  EXPECT_TRUE(IsFolder(temp.Join16("x/y/z")));
  // Creating folders that already exist still reports success.
  EXPECT_TRUE(CreateFolders(temp.Join16("x/y/z")));
  // Fails because a regular file sits where a parent folder would have to be.
  EXPECT_FALSE(CreateFolders(temp.Join16("a*?.qxw/sub")));

  EXPECT_TRUE(RemoveFile(temp.Join16("a*?.qxw")));
  EXPECT_FALSE(PathExists(temp.Join16("a*?.qxw")));
  EXPECT_FALSE(RemoveFile(temp.Join16("x")));  // never a folder
}

TEST(Paths, ListsSortedWithEntryTypes) {
  TempFolder temp;
  WriteFile(temp.Join("b.qxw"), "");
  WriteFile(temp.Join("B.qxw"), "");
  WriteFile(temp.Join("\xC3\xA9t\xC3\xA9.qxw"), "");
  WriteFile(temp.Join("bad\xFF.qxw"), "");  // not UTF-8: carried byte for byte
  ASSERT_EQ(::mkdir(temp.Join("sub").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(temp.Join("sub").c_str(), temp.Join("link-to-sub").c_str()), 0);
  ASSERT_EQ(::symlink(temp.Join("b.qxw").c_str(), temp.Join("link-to-file").c_str()), 0);
  ASSERT_EQ(::symlink(temp.Join("gone").c_str(), temp.Join("link-to-nothing").c_str()), 0);
  ASSERT_EQ(::mkfifo(temp.Join("pipe").c_str(), 0600), 0);

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListFolder(temp.Path16(), entries));
  struct Expected {
    std::u16string name;
    EntryType type;
    bool isLink;
  };
  // Entries are sorted by UTF-16 code unit, so "B.qxw" (0x42) precedes "b.qxw" (0x62) and the é
  // name (U+00E9) comes after every ASCII name. The byte 0xFF shows up as U+DCFF. A link reports
  // its target's type with isLink set, while a dangling link and a FIFO report Other.
  const Expected expected[] = {
      {u"B.qxw", EntryType::File, false},
      {u"b.qxw", EntryType::File, false},
      {u"bad\xDCFF.qxw", EntryType::File, false},
      {u"link-to-file", EntryType::File, true},
      {u"link-to-nothing", EntryType::Other, true},
      {u"link-to-sub", EntryType::Folder, true},
      {u"pipe", EntryType::Other, false},
      {u"sub", EntryType::Folder, false},
      {u"\u00e9t\u00e9.qxw", EntryType::File, false},
  };
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, expected[i].name) << i;
    EXPECT_EQ(entries[i].type, expected[i].type) << i;
    EXPECT_EQ(entries[i].isLink, expected[i].isLink) << i;
  }
  // A failed listing also leaves the output vector empty, not holding the previous results.
  EXPECT_FALSE(ListFolder(temp.Join16("missing"), entries));
  EXPECT_TRUE(entries.empty());
}

TEST(Paths, NamesThatAreNotUtf8ReachTheirOwnFile) {
  TempFolder temp;
  // "résumé" in Latin-1 beside the name its bytes would become if they were read as U+FFFD.
  WriteFile(temp.Join("r\xE9sum\xE9"), "latin-1");
  // These are the UTF-8 bytes of U+FFFD. If bad bytes were decoded to U+FFFD, both files would
  // list under the same name and one of them could not be reached.
  WriteFile(temp.Join("r\xEF\xBF\xBDsum\xEF\xBF\xBD"), "replacement");
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListFolder(temp.Path16(), entries));
  ASSERT_EQ(entries.size(), 2u);
  for (const FolderEntry& entry : entries) {
    std::u16string path = temp.Path16();
    AppendPathSeparator(path);
    path += entry.name;
    // Each listed name, joined back onto the folder, must name a file that exists, including the
    // one whose native name is not UTF-8.
    EXPECT_TRUE(PathExists(path));
  }
  // U+DCE9 carries the raw byte 0xE9, so this addresses the Latin-1 file byte for byte.
  const std::u16string latin1 = temp.Path16() + u"/r\xDCE9sum\xDCE9";
  EXPECT_EQ(NativePath(latin1), temp.Join("r\xE9sum\xE9"));
  File file;
  ASSERT_TRUE(file.Open(latin1, OpenMode::Read, Share::Shared));
  char text[16] = {};
  // Read returns the number of bytes read, 7 here, even though the buffer holds 16.
  EXPECT_EQ(file.Read(text, sizeof text), 7);
  EXPECT_EQ(std::string(text), "latin-1");
  file.Close();
  EXPECT_TRUE(RemoveFile(latin1));
  // Removing the Latin-1 name left the U+FFFD file and its contents untouched.
  EXPECT_EQ(ReadFile(temp.Join("r\xEF\xBF\xBDsum\xEF\xBF\xBD")), "replacement");
  // A lone surrogate that carries no byte names nothing.
  EXPECT_EQ(NativePath(temp.Path16() + u"/\xDC00"), "");
}

TEST(File, LogsAreNeverWrittenThroughALink) {
  TempFolder temp;
  File log;
  ASSERT_TRUE(log.OpenLog(temp.Join16("new.log")));
  ASSERT_TRUE(log.Write("one", 3));
  // Reopening an existing log appends to it rather than truncating, which gives "onetwo".
  ASSERT_TRUE(log.OpenLog(temp.Join16("new.log")));
  ASSERT_TRUE(log.Write("two", 3));
  log.Close();
  EXPECT_EQ(ReadFile(temp.Join("new.log")), "onetwo");

  WriteFile(temp.Join("elsewhere"), "someone else's file");
  ASSERT_EQ(::symlink(temp.Join("elsewhere").c_str(), temp.Join("linked.log").c_str()), 0);
  ASSERT_EQ(::symlink(temp.Join("nowhere").c_str(), temp.Join("dangling.log").c_str()), 0);
  ASSERT_EQ(::mkfifo(temp.Join("fifo.log").c_str(), 0600), 0);
  // OpenLog refuses a symlink to a file, a dangling symlink and a FIFO alike.
  for (const char* name : {"linked.log", "dangling.log", "fifo.log"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(log.OpenLog(temp.Join16(name)));
  }
  // The refusals wrote nothing through the link, and the dangling link's target was never created.
  EXPECT_EQ(ReadFile(temp.Join("elsewhere")), "someone else's file");
  EXPECT_FALSE(PathExists(temp.Join16("nowhere")));
}

// A disk that takes only part of a line (here a file-size limit) leaves the log as it was: no part
// of the line, and no log at all where this opening made it, while a log that was there stays.
TEST(File, ALogTakesALineWholeOrNotAtAll) {
  TempFolder temp;
  WriteFile(temp.Join("earlier.log"), "an earlier line\n");
  WriteFile(temp.Join("empty.log"), "");
  struct Case {
    const char* name;
    const char* before;  // null: no log yet
  };
  const Case cases[] = {{"earlier.log", "an earlier line\n"}, {"empty.log", ""}, {"new.log", nullptr}};
  // SIGXFSZ is ignored so that writing past RLIMIT_FSIZE fails with EFBIG instead of killing the
  // test process.
  const auto old = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File log;
    ASSERT_TRUE(log.OpenLog(temp.Join16(c.name)));
    rlimit limited = saved;
    // The limit is the existing size plus 4 bytes, for example 16 + 4 = 20 for earlier.log, so
    // only part of the 28-byte line would fit.
    limited.rlim_cur = (c.before ? std::string(c.before).size() : 0) + 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool appended = log.AppendToLog("a line longer than the room\n", 28);
    const int error = log.Error();
    // The limit is restored right after the append, so nothing else in the test runs under it.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(appended);
    EXPECT_EQ(error, EFBIG);
    log.Close();
    // A log that this opening created is removed after the failed append, while a log that already
    // existed stays with its earlier bytes.
    EXPECT_EQ(PathExists(temp.Join16(c.name)), c.before != nullptr);
    EXPECT_EQ(ReadFile(temp.Join(c.name)), c.before ? c.before : "");
  }
  std::signal(SIGXFSZ, old);
}

TEST(File, ABusyLogIsWaitedFor) {
  TempFolder temp;
  WriteFile(temp.Join("busy.log"), "");
  File holder;
  // The holder keeps an exclusive lock on the file until it closes.
  ASSERT_TRUE(holder.Open(temp.Join16("busy.log"), OpenMode::ReadWrite, Share::Exclusive));
  File log;
  // Held past the wait: given up.
  EXPECT_FALSE(log.OpenLog(temp.Join16("busy.log"), 50));
  // After waiting 50 ms without getting the lock, OpenLog gives up and reports EWOULDBLOCK.
  EXPECT_EQ(log.Error(), EWOULDBLOCK);
  // Held for a moment: waited for.
  std::thread release([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    holder.Close();
  });
  // With the default wait, this call is expected to succeed once the other thread closes the
  // holder after about 200 ms.
  EXPECT_TRUE(log.OpenLog(temp.Join16("busy.log")));
  release.join();
  EXPECT_TRUE(log.Write("line", 4));
  log.Close();
  EXPECT_EQ(ReadFile(temp.Join("busy.log")), "line");
}

TEST(File, ExclusiveOpeningShutsOthersOut) {
  TempFolder temp;
  const std::u16string path = temp.Join16("doc.qxw");
  WriteFile(temp.Join("doc.qxw"), "content");

  File owner;
  ASSERT_TRUE(owner.Open(path, OpenMode::ReadWrite, Share::Exclusive));
  struct Case {
    OpenMode mode;
    Share share;
  };
  // While an exclusive owner holds the file, every opening is refused, including a shared read.
  const Case refused[] = {
      {OpenMode::Read, Share::Shared},
      {OpenMode::Read, Share::Exclusive},
      {OpenMode::ReadWrite, Share::Exclusive},
      {OpenMode::CreateAlways, Share::Exclusive},
  };
  for (const auto& c : refused) {
    File other;
    EXPECT_FALSE(other.Open(path, c.mode, c.share));
    // A refused opening reports EWOULDBLOCK and leaves the File closed.
    EXPECT_EQ(other.Error(), EWOULDBLOCK);
    EXPECT_FALSE(other.IsOpen());
  }
  EXPECT_EQ(owner.Size(), 7);  // the refused CreateAlways did not truncate it
  owner.Close();

  File reader1, reader2, writer;
  EXPECT_TRUE(reader1.Open(path, OpenMode::Read, Share::Shared));
  EXPECT_TRUE(reader2.Open(path, OpenMode::Read, Share::Shared));
  // Two shared readers are enough to keep out an exclusive opening.
  EXPECT_FALSE(writer.Open(path, OpenMode::ReadWrite, Share::Exclusive));
  reader1.Close();
  reader2 = File();  // moving a closed file in releases the lock as well
  // Succeeds only because both readers have released their locks, one by Close and one by being
  // assigned a fresh File.
  EXPECT_TRUE(writer.Open(path, OpenMode::ReadWrite, Share::Exclusive));
}

TEST(File, ReadsAndWritesInPlace) {
  TempFolder temp;
  const std::u16string path = temp.Join16("data.bin");
  File file;
  ASSERT_TRUE(file.Open(path, OpenMode::OpenAlways, Share::Exclusive));
  ASSERT_TRUE(file.Write("0123456789", 10));
  ASSERT_TRUE(file.WriteAt(12, "AB", 2));  // leaves a hole of zeros
  // Writing 2 bytes at offset 12 gives a size of 12 + 2 = 14.
  EXPECT_EQ(file.Size(), 14);
  char buffer[8] = {};
  // Asking for 8 bytes from offset 8 of a 14-byte file returns 14 - 8 = 6: "89", two zero bytes,
  // then "AB".
  EXPECT_EQ(file.ReadAt(8, buffer, sizeof buffer), 6);
  EXPECT_EQ(std::string(buffer, 6), std::string("89\0\0AB", 6));
  ASSERT_TRUE(file.Seek(2));
  EXPECT_EQ(file.Read(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "234");
  ASSERT_TRUE(file.SeekToEnd());
  // Appends "!" at offset 14. The truncation that follows to 5 bytes leaves "01234".
  ASSERT_TRUE(file.Write("!", 1));
  ASSERT_TRUE(file.Truncate(5));
  ASSERT_TRUE(file.Sync());
  file.Close();
  EXPECT_EQ(ReadFile(temp.Join("data.bin")), "01234");

  ASSERT_TRUE(file.Open(path, OpenMode::OpenAlways, Share::Exclusive));  // never truncates
  EXPECT_EQ(file.Size(), 5);
  // CreateAlways empties the existing file.
  ASSERT_TRUE(file.Open(path, OpenMode::CreateAlways, Share::Exclusive));
  EXPECT_EQ(file.Size(), 0);
}

TEST(File, OpensOnlyRegularFiles) {
  TempFolder temp;
  ASSERT_EQ(::mkfifo(temp.Join("pipe").c_str(), 0600), 0);
  File file;
  EXPECT_FALSE(file.Open(temp.Join16("pipe"), OpenMode::Read, Share::Shared));  // no hang
  EXPECT_FALSE(file.Open(temp.Path16(), OpenMode::Read, Share::Shared));
  // Opening a folder fails with EISDIR.
  EXPECT_EQ(file.Error(), EISDIR);
  EXPECT_FALSE(file.Open(temp.Join16("missing"), OpenMode::Read, Share::Shared));
  EXPECT_EQ(file.Error(), ENOENT);
  // ReadWrite does not create a missing file.
  EXPECT_FALSE(file.Open(temp.Join16("missing"), OpenMode::ReadWrite, Share::Shared));
}

TEST(File, CreateNewIsExclusiveAndPrivate) {
  TempFolder temp;
  WriteFile(temp.Join("target"), "keep");
  ASSERT_EQ(::symlink(temp.Join("target").c_str(), temp.Join("link").c_str()), 0);
  ASSERT_EQ(::symlink(temp.Join("gone").c_str(), temp.Join("dangling").c_str()), 0);

  File file;
  // CreateNew refuses with EEXIST an existing file, a link to one, and a dangling link.
  for (const char* name : {"target", "link", "dangling"}) {
    EXPECT_FALSE(file.Open(temp.Join16(name), OpenMode::CreateNew, Share::Exclusive)) << name;
    EXPECT_EQ(file.Error(), EEXIST) << name;
  }
  // The dangling link was not followed to create its target.
  EXPECT_FALSE(PathExists(temp.Join16("gone")));
  EXPECT_EQ(ReadFile(temp.Join("target")), "keep");

  ASSERT_TRUE(file.Open(temp.Join16("new"), OpenMode::CreateNew, Share::Exclusive));
  struct stat info {};
  ASSERT_EQ(::stat(temp.Join("new").c_str(), &info), 0);
  // A file made by CreateNew carries owner-only permissions, 0600.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace platform
