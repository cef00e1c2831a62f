// Claiming a destination: the new file beside it takes its place only when committed (nothing, a
// regular file, a link replaced as a link), what is refused and left alone, claims that exclude
// each other, and work files left behind or interrupted by a signal.

#include "system/FileClaim.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TestEnvironment.h"
#include "system/Text.h"

namespace platform {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

struct stat LinkStatus(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

void MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// The work file of a destination in the test folder.
std::string WorkFile(const TempFolder& temp, const std::string& name) { return temp.Join("." + name + ".~partial"); }

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A child process that claims the path and then waits for a signal; -1 when its claim failed.
pid_t ClaimInChild(const std::u16string& path) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    FileClaim claim;
    const char done = claim.Claim(path) == ClaimResult::Claimed ? 'y' : 'n';
    (void)!::write(ready[1], &done, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char done = 0;
  const bool claimed = child > 0 && ::read(ready[0], &done, 1) == 1 && done == 'y';
  ::close(ready[0]);
  if (child > 0 && !claimed) {
    ::kill(child, SIGKILL);
    testsupport::WaitForChild(child);
  }
  return claimed ? child : -1;
}

TEST(FileClaim, TheNewFileTakesTheDestinationsPlaceOnlyWhenCommitted) {
  TempFolder temp;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // Nothing there.
  {
    FileClaim claim;
    EXPECT_EQ(ProbeClaim(temp.Join16("new.qx3")), ClaimResult::Claimed);
    ASSERT_EQ(claim.Claim(temp.Join16("new.qx3")), ClaimResult::Claimed);
    EXPECT_TRUE(claim.Held());
    EXPECT_EQ(claim.WorkPath(), Utf8ToUtf16(WorkFile(temp, "new.qx3")));
    EXPECT_EQ(ClaimWorkName(temp.Join16("new.qx3")), claim.WorkPath());
    EXPECT_FALSE(Exists(temp.Join("new.qx3")));
    EXPECT_EQ(LinkStatus(WorkFile(temp, "new.qx3")).st_mode & 0777, 0644u & ~mask);
    WriteFile(WorkFile(temp, "new.qx3"), "the new document");
    ASSERT_EQ(claim.Commit(), 0);
    EXPECT_EQ(ReadFile(temp.Join("new.qx3")), "the new document");
    EXPECT_FALSE(Exists(WorkFile(temp, "new.qx3")));
    // Committed, it is still held.
    EXPECT_EQ(ProbeClaim(temp.Join16("new.qx3")), ClaimResult::InUse);
  }
  // A regular file stays whole until the commit, and a claim let go uncommitted removes its work.
  WriteFile(temp.Join("old.qx3"), "an older conversion");
  ASSERT_EQ(::link(temp.Join("old.qx3").c_str(), temp.Join("second-name").c_str()), 0);
  {
    FileClaim claim;
    ASSERT_EQ(claim.Claim(temp.Join16("old.qx3")), ClaimResult::Claimed);
    WriteFile(WorkFile(temp, "old.qx3"), "half a document");
    EXPECT_EQ(ReadFile(temp.Join("old.qx3")), "an older conversion");
  }
  EXPECT_EQ(ReadFile(temp.Join("old.qx3")), "an older conversion");
  EXPECT_FALSE(Exists(WorkFile(temp, "old.qx3")));
  // Nor does a commit that is no longer wanted when its rename is due change anything.
  {
    FileClaim claim;
    ASSERT_EQ(claim.Claim(temp.Join16("old.qx3")), ClaimResult::Claimed);
    WriteFile(WorkFile(temp, "old.qx3"), "an unwanted document");
    bool asked = false;
    EXPECT_EQ(claim.Commit([&asked] {
      asked = true;
      return false;
    }),
              ECANCELED);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(claim.Committed());
    EXPECT_EQ(ReadFile(temp.Join("old.qx3")), "an older conversion");
    EXPECT_EQ(claim.Release(), 0);
  }
  EXPECT_EQ(ReadFile(temp.Join("old.qx3")), "an older conversion");
  EXPECT_FALSE(Exists(WorkFile(temp, "old.qx3")));
  {
    FileClaim claim;
    ASSERT_EQ(claim.Claim(temp.Join16("old.qx3")), ClaimResult::Claimed);
    WriteFile(WorkFile(temp, "old.qx3"), "the new document");
    ASSERT_EQ(claim.Commit(), 0);
    EXPECT_EQ(ReadFile(temp.Join("old.qx3")), "the new document");
    EXPECT_EQ(ReadFile(temp.Join("second-name")), "an older conversion");
  }
  // A link to a regular file is replaced as a link; its target stays.
  WriteFile(temp.Join("target"), "the link's target");
  ASSERT_EQ(::symlink(temp.Join("target").c_str(), temp.Join("link.qx3").c_str()), 0);
  {
    FileClaim claim;
    ASSERT_EQ(claim.Claim(temp.Join16("link.qx3")), ClaimResult::Claimed);
    EXPECT_TRUE(S_ISLNK(LinkStatus(temp.Join("link.qx3")).st_mode));
    ASSERT_EQ(claim.Commit(), 0);
    EXPECT_TRUE(S_ISREG(LinkStatus(temp.Join("link.qx3")).st_mode));
    EXPECT_EQ(ReadFile(temp.Join("link.qx3")), "");
    EXPECT_EQ(ReadFile(temp.Join("target")), "the link's target");
  }
  // A name too long to take the marks gets a work name that still fits; nothing can stand under
  // the names beside it, which are too long to be made.
  const std::string longName(250, 'n');
  {
    FileClaim claim;
    ASSERT_EQ(claim.Claim(temp.Join16(longName)), ClaimResult::Claimed);
    claim.RemoveAtCommit({"-journal"});
    ASSERT_EQ(claim.Commit(), 0);
    EXPECT_TRUE(Exists(temp.Join(longName)));
  }
}

TEST(FileClaim, AWorkFileLeftBehindGoesOnlyWhenItsMakerIsGone) {
  TempFolder temp;
  const std::string work = WorkFile(temp, "a.qx3");
  WriteFile(temp.Join("a.qx3"), "the previous document");
  WriteFile(work, "left by a killed run");
  // Its maker still holds it: the destination is in use and the work file stays.
  const int maker = ::open(work.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(maker, 0);
  ASSERT_EQ(::flock(maker, LOCK_EX), 0);
  FileClaim claim;
  EXPECT_EQ(ProbeClaim(temp.Join16("a.qx3")), ClaimResult::InUse);
  EXPECT_EQ(claim.Claim(temp.Join16("a.qx3")), ClaimResult::InUse);
  EXPECT_EQ(ReadFile(work), "left by a killed run");
  // Gone: the next claim clears it away and starts afresh.
  ::close(maker);
  EXPECT_EQ(ProbeClaim(temp.Join16("a.qx3")), ClaimResult::Claimed);
  ASSERT_EQ(claim.Claim(temp.Join16("a.qx3")), ClaimResult::Claimed);
  EXPECT_EQ(ReadFile(work), "");
  EXPECT_EQ(ReadFile(temp.Join("a.qx3")), "the previous document");
  // Anything but a regular file under the work name is nobody's work: left alone, and named.
  claim.Release();
  ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
  EXPECT_EQ(ProbeClaim(temp.Join16("a.qx3")), ClaimResult::WorkNameTaken);
  EXPECT_EQ(claim.Claim(temp.Join16("a.qx3")), ClaimResult::WorkNameTaken);
  EXPECT_TRUE(S_ISDIR(LinkStatus(work).st_mode));
  EXPECT_EQ(WorkNameHolder(temp.Join16("a.qx3")), u"a folder");
  ASSERT_EQ(::rmdir(work.c_str()), 0);
  ASSERT_EQ(::symlink(temp.Join("a.qx3").c_str(), work.c_str()), 0);
  EXPECT_EQ(ProbeClaim(temp.Join16("a.qx3")), ClaimResult::WorkNameTaken);
  EXPECT_EQ(claim.Claim(temp.Join16("a.qx3")), ClaimResult::WorkNameTaken);
  EXPECT_TRUE(S_ISLNK(LinkStatus(work).st_mode));
  EXPECT_EQ(WorkNameHolder(temp.Join16("a.qx3")), u"a symbolic link");
  EXPECT_EQ(ReadFile(temp.Join("a.qx3")), "the previous document");
}

TEST(FileClaim, SignalsRemoveTheWorkFileBeforeTheProcessEnds) {
  TempFolder temp;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const pid_t child = ClaimInChild(temp.Join16("a.qx3"));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(Exists(WorkFile(temp, "a.qx3")));
    ::kill(child, signal);
    const int status = testsupport::WaitForChild(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    EXPECT_FALSE(Exists(WorkFile(temp, "a.qx3")));
    EXPECT_FALSE(Exists(temp.Join("a.qx3")));
  }
}

// From the rename on, a signal is only noted: the process goes on until the hold ends, and then
// ends as the signal would, the new file in place.
TEST(FileClaim, ASignalAfterTheRenameWaitsForTheHoldToEnd) {
  TempFolder temp;
  WriteFile(temp.Join("a.qx3"), "old");
  int noted[2];
  ASSERT_EQ(::pipe(noted), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileClaim claim;
    if (claim.Claim(temp.Join16("a.qx3")) != ClaimResult::Claimed || claim.Commit() != 0) ::_exit(2);
    ::kill(::getpid(), SIGTERM);
    // Long enough for the signal to have ended the process, were it not held.
    for (int i = 0; i < 100 && !TerminationSignalHeld(); ++i) ::usleep(10000);
    const char held = TerminationSignalHeld() ? 'y' : 'n';
    (void)!::write(noted[1], &held, 1);
    const int signal = EndSignalHold();
    if (signal != 0) EndBySignal(signal);
    ::_exit(0);
  }
  ::close(noted[1]);
  char held = 0;
  EXPECT_EQ(::read(noted[0], &held, 1), 1);
  ::close(noted[0]);
  EXPECT_EQ(held, 'y');
  const int status = testsupport::WaitForChild(child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(ReadFile(temp.Join("a.qx3")), "");
}

// The new file takes the permission bits of the file it replaces, also those of one its owner may
// not write; until the commit its owner may read and write it, and nobody else more than those
// bits let.
TEST(FileClaim, TheNewFileHasThePermissionsOfTheOneItReplaces) {
  struct Case {
    mode_t mode;     // of the file replaced
    mode_t writing;  // of the work file until the commit
  };
  for (const Case c : {Case{0604, 0604}, Case{0444, 0644}, Case{0400, 0600}, Case{0040, 0640}}) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mode);
    TempFolder temp;
    WriteFile(temp.Join("a.qx3"), "old");
    ASSERT_EQ(::chmod(temp.Join("a.qx3").c_str(), c.mode), 0);
    FileClaim claim;
    ASSERT_EQ(claim.Claim(temp.Join16("a.qx3")), ClaimResult::Claimed);
    EXPECT_EQ(LinkStatus(WorkFile(temp, "a.qx3")).st_mode & 07777, c.writing);
    ASSERT_EQ(claim.Commit(), 0);
    EXPECT_EQ(EndSignalHold(), 0);
    EXPECT_EQ(LinkStatus(temp.Join("a.qx3")).st_mode & 07777, c.mode);
  }
}

TEST(FileClaim, RefusesWhatIsNoRegularFileAndLeavesItAlone) {
  TempFolder temp;
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> make;  // false: this system does not let the test make it
    ClaimResult result;
  };
  const Case cases[] = {
      {"folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }, ClaimResult::Folder},
      {"fifo", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, ClaimResult::NotRegular},
      {"socket",
       [](const std::string& p) {
         MakeSocket(p);
         return true;
       },
       ClaimResult::NotRegular},
      {"device", [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
       ClaimResult::NotRegular},
      {"link to nothing",
       [&temp](const std::string& p) { return ::symlink(temp.Join("gone").c_str(), p.c_str()) == 0; },
       ClaimResult::NotRegular},
      {"link to a folder", [&temp](const std::string& p) { return ::symlink(temp.Path().c_str(), p.c_str()) == 0; },
       ClaimResult::Folder},
      {"link to a fifo",
       [&temp](const std::string& p) {
         return ::mkfifo(temp.Join("fifo-target").c_str(), 0600) == 0 &&
                ::symlink(temp.Join("fifo-target").c_str(), p.c_str()) == 0;
       },
       ClaimResult::NotRegular},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = temp.Join(std::string("dest-") + c.name);
    if (!c.make(path)) {
      if (errno == EPERM) continue;  // mknod needs a privilege the test may not have
      FAIL() << std::strerror(errno);
    }
    const struct stat before = LinkStatus(path);
    EXPECT_EQ(ProbeClaim(Utf8ToUtf16(path)), c.result);
    FileClaim claim;
    EXPECT_EQ(claim.Claim(Utf8ToUtf16(path)), c.result);
    EXPECT_FALSE(claim.Held());
    const struct stat after = LinkStatus(path);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
}

TEST(FileClaim, ClaimsExcludeEachOther) {
  TempFolder temp;
  const std::u16string path = temp.Join16("shared.qx3");
  WriteFile(temp.Join("shared.qx3"), "the previous document");
  FileClaim first;
  ASSERT_EQ(first.Claim(path), ClaimResult::Claimed);
  FileClaim second;
  EXPECT_EQ(ProbeClaim(path), ClaimResult::InUse);
  EXPECT_EQ(second.Claim(path), ClaimResult::InUse);
  EXPECT_TRUE(Exists(WorkFile(temp, "shared.qx3")));

  // A link whose target is held is in use as well.
  ASSERT_EQ(::symlink(temp.Join("shared.qx3").c_str(), temp.Join("link.qx3").c_str()), 0);
  EXPECT_EQ(second.Claim(temp.Join16("link.qx3")), ClaimResult::InUse);
  EXPECT_TRUE(S_ISLNK(LinkStatus(temp.Join("link.qx3")).st_mode));

  // Held after its commit too, until it is let go.
  WriteFile(WorkFile(temp, "shared.qx3"), "the first one's result");
  ASSERT_EQ(first.Commit(), 0);
  EXPECT_EQ(second.Claim(path), ClaimResult::InUse);
  EXPECT_EQ(ReadFile(temp.Join("shared.qx3")), "the first one's result");
  first.Release();
  EXPECT_EQ(ReadFile(temp.Join("shared.qx3")), "the first one's result");
  EXPECT_EQ(ProbeClaim(path), ClaimResult::Claimed);
  ASSERT_EQ(second.Claim(path), ClaimResult::Claimed);
}

TEST(FileClaim, AFileThatCannotBeMadeFails) {
  TempFolder temp;
  FileClaim claim;
  EXPECT_EQ(claim.Claim(temp.Join16("missing/a.qx3")), ClaimResult::Failed);
  EXPECT_EQ(claim.Error(), ENOENT);
  EXPECT_EQ(claim.Claim(std::u16string(u"a\0b", 3)), ClaimResult::Failed);
}

// What a database program left beside the file at the destination (the destination's name with
// a suffix) is read with whatever stands there next: it goes right before the rename, and only
// then.
TEST(FileClaim, WhatWasLeftBesideTheDestinationGoesWithTheCommitOnly) {
  const std::vector<std::string> suffixes = {"-journal", "-wal", "-shm"};
  struct Case {
    const char* name;
    bool destination;  // a file at the destination
  };
  for (const Case c : {Case{"beside a file", true}, Case{"where no file is", false}}) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const std::string path = temp.Join("a.qx3");
    if (c.destination) WriteFile(path, "the previous document");
    // Each is only moved: a FIFO is not waited on, a link not followed, a second name of another
    // file not written through.
    ASSERT_EQ(::mkfifo((path + "-journal").c_str(), 0600), 0);
    WriteFile(temp.Join("elsewhere"), "a link's target");
    ASSERT_EQ(::symlink(temp.Join("elsewhere").c_str(), (path + "-wal").c_str()), 0);
    WriteFile(temp.Join("mine"), "a file of the user's");
    ASSERT_EQ(::link(temp.Join("mine").c_str(), (path + "-shm").c_str()), 0);
    FileClaim claim;
    ASSERT_EQ(claim.Claim(Utf8ToUtf16(path)), ClaimResult::Claimed);
    claim.RemoveAtCommit(suffixes);
    EXPECT_EQ(claim.Commit([] { return false; }), ECANCELED);
    ASSERT_EQ(claim.Release(), 0);
    EXPECT_TRUE(S_ISFIFO(LinkStatus(path + "-journal").st_mode));
    EXPECT_TRUE(S_ISLNK(LinkStatus(path + "-wal").st_mode));
    EXPECT_EQ(LinkStatus(path + "-shm").st_ino, LinkStatus(temp.Join("mine")).st_ino);

    ASSERT_EQ(claim.Claim(Utf8ToUtf16(path)), ClaimResult::Claimed);
    claim.RemoveAtCommit(suffixes);
    WriteFile(WorkFile(temp, "a.qx3"), "the new document");
    ASSERT_EQ(claim.Commit(), 0);
    EXPECT_EQ(EndSignalHold(), 0);
    EXPECT_EQ(ReadFile(path), "the new document");
    EXPECT_EQ(ReadFile(temp.Join("elsewhere")), "a link's target");
    EXPECT_EQ(ReadFile(temp.Join("mine")), "a file of the user's");
    EXPECT_EQ(LinkStatus(temp.Join("mine")).st_nlink, 1u);
    // Nothing is left beside it, under those names or any other.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.qx3", "elsewhere", "mine"}));
  }
  // What cannot be moved aside fails the commit, naming it, and nothing beside the destination or
  // at it changes: a folder, which is nobody's leftover, and a name the commit would move it to
  // that something else has taken.
  struct Hindrance {
    const char* name;
    std::string blocked;  // the name beside the destination that stays
    std::function<void(const std::string& path)> make;
    int error;
  };
  const Hindrance hindrances[] = {
      {"a folder", "-wal", [](const std::string& path) { ASSERT_EQ(::mkdir((path + "-wal").c_str(), 0700), 0); },
       EISDIR},
      {"its other name taken", "-shm",
       [](const std::string& path) {
         WriteFile(path + "-shm", "shared memory");
         const size_t slash = path.rfind('/');
         WriteFile(path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".~partial~shm", "someone's");
       },
       EEXIST},
  };
  for (const Hindrance& h : hindrances) {
    SCOPED_TRACE(h.name);
    TempFolder temp;
    const std::string path = temp.Join("a.qx3");
    WriteFile(path, "the previous document");
    WriteFile(path + "-journal", "a journal");
    h.make(path);
    FileClaim claim;
    ASSERT_EQ(claim.Claim(Utf8ToUtf16(path)), ClaimResult::Claimed);
    claim.RemoveAtCommit(suffixes);
    EXPECT_EQ(claim.Commit(), h.error);
    EXPECT_FALSE(claim.Committed());
    EXPECT_EQ(claim.Leftover(), Utf8ToUtf16(path + h.blocked));
    EXPECT_EQ(ReadFile(path), "the previous document");
    EXPECT_EQ(ReadFile(path + "-journal"), "a journal");
    EXPECT_FALSE(Exists(temp.Join(".a.qx3.~partial~journal")));
    EXPECT_EQ(claim.Release(), 0);
    EXPECT_FALSE(Exists(WorkFile(temp, "a.qx3")));
  }
}

// The work file is made, renamed and removed in the folder it was made in, whatever the
// destination's path leads to by then: here a link to the folder turned to another one.
TEST(FileClaim, TheWorkFileStaysWithTheFolderItWasMadeIn) {
  TempFolder temp;
  ASSERT_EQ(::mkdir(temp.Join("first").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(temp.Join("second").c_str(), 0700), 0);
  char real[PATH_MAX];
  ASSERT_NE(::realpath(temp.Join("first").c_str(), real), nullptr);
  const auto point = [&](const char* folder) {
    ::unlink(temp.Join("link").c_str());
    ASSERT_EQ(::symlink(temp.Join(folder).c_str(), temp.Join("link").c_str()), 0);
  };
  const std::u16string path = Utf8ToUtf16(temp.Join("link/a.qx3"));
  const std::string work = temp.Join("first/.a.qx3.~partial");
  // Let go uncommitted.
  point("first");
  {
    FileClaim claim;
    ASSERT_EQ(claim.Claim(path), ClaimResult::Claimed);
    EXPECT_EQ(claim.WorkPathToOpen(), Utf8ToUtf16(std::string(real) + "/.a.qx3.~partial"));
    EXPECT_EQ(claim.PathToOpen(), Utf8ToUtf16(std::string(real) + "/a.qx3"));
    point("second");
    EXPECT_TRUE(Exists(work));
    EXPECT_EQ(claim.Release(), 0);
    EXPECT_FALSE(Exists(work));
  }
  // Committed.
  point("first");
  {
    FileClaim claim;
    ASSERT_EQ(claim.Claim(path), ClaimResult::Claimed);
    point("second");
    WriteFile(work, "the new document");
    ASSERT_EQ(claim.Commit(), 0);
    EXPECT_EQ(EndSignalHold(), 0);
    EXPECT_EQ(ReadFile(temp.Join("first/a.qx3")), "the new document");
    EXPECT_FALSE(Exists(work));
  }
  // Ended by a signal.
  point("first");
  const pid_t child = ClaimInChild(path);
  ASSERT_GT(child, 0);
  point("second");
  ::kill(child, SIGTERM);
  const int status = testsupport::WaitForChild(child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_FALSE(Exists(work));
  EXPECT_FALSE(Exists(temp.Join("second/.a.qx3.~partial")));
  EXPECT_FALSE(Exists(temp.Join("second/a.qx3")));
}

// A regular file that a database connection has locked (SQLite locks bytes from 2^30 on) would
// leave that connection with a file that has no name: it is in use. A link's target is never
// replaced, so a lock on it is no hindrance.
TEST(FileClaim, AFileADatabaseConnectionHoldsIsInUse) {
  TempFolder temp;
  const std::string path = temp.Join("a.qx3");
  WriteFile(path, "the previous document");
  ASSERT_EQ(::symlink(path.c_str(), temp.Join("link.qx3").c_str()), 0);
  const int connection = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(connection, 0);
  struct flock shared {};
  shared.l_type = F_RDLCK;
  shared.l_whence = SEEK_SET;
  shared.l_start = 0x40000002;
  shared.l_len = 510;
  // An open file description's lock, as another process's would be: this process's own record
  // locks would go with the first descriptor of the file it closed.
  ASSERT_EQ(::fcntl(connection, F_OFD_SETLK, &shared), 0);
  FileClaim claim;
  EXPECT_EQ(ProbeClaim(Utf8ToUtf16(path)), ClaimResult::InUse);
  EXPECT_EQ(claim.Claim(Utf8ToUtf16(path)), ClaimResult::InUse);
  EXPECT_FALSE(Exists(WorkFile(temp, "a.qx3")));
  EXPECT_EQ(ProbeClaim(temp.Join16("link.qx3")), ClaimResult::Claimed);
  ASSERT_EQ(claim.Claim(temp.Join16("link.qx3")), ClaimResult::Claimed);
  claim.Release();
  ::close(connection);
  EXPECT_EQ(ProbeClaim(Utf8ToUtf16(path)), ClaimResult::Claimed);
  ASSERT_EQ(claim.Claim(Utf8ToUtf16(path)), ClaimResult::Claimed);
  EXPECT_EQ(ReadFile(path), "the previous document");

  // From the last look to the rename no connection comes in: SQLite's first step, a shared lock
  // on the pending byte, is refused meanwhile. One that came before the commit makes it in use.
  const auto lockFails = [&path] {
    const int late = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock pending {};
    pending.l_type = F_RDLCK;
    pending.l_whence = SEEK_SET;
    pending.l_start = 0x40000000;
    pending.l_len = 1;
    const bool refused = ::fcntl(late, F_OFD_SETLK, &pending) != 0 && errno == EAGAIN;
    ::close(late);
    return refused;
  };
  bool refused = false;
  WriteFile(WorkFile(temp, "a.qx3"), "the new document");
  ASSERT_EQ(claim.Commit([&] {
    refused = lockFails();
    return false;
  }),
            ECANCELED);
  EXPECT_TRUE(refused);
  EXPECT_FALSE(claim.InUse());
  EXPECT_FALSE(lockFails());
  const int comer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(::fcntl(comer, F_OFD_SETLK, &shared), 0);
  EXPECT_EQ(claim.Commit(), EBUSY);
  EXPECT_TRUE(claim.InUse());
  EXPECT_EQ(ReadFile(path), "the previous document");
  ::close(comer);
  ASSERT_EQ(claim.Commit(), 0);
  EXPECT_EQ(EndSignalHold(), 0);
  EXPECT_EQ(ReadFile(path), "the new document");
}

}  // namespace
}  // namespace platform
