// Windows left behind by a process that was killed are removed by the next window made in the
// same folder; a window whose maker still runs, and files that are no window of ours, stay.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TestEnvironment.h"
#include "system/Window.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class StaleWindows : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return m_folder + "/" + name; }
  void MakeFifo(const std::string& name) const { ASSERT_EQ(mkfifo(Path(name).c_str(), 0600), 0); }
  void MakeFile(const std::string& name) const { std::ofstream(Path(name)) << ""; }

  testsupport::TempFolder m_temp;
  std::string m_folder = m_temp.Path();
  testsupport::ScopedEnv m_env{"QX_WINDOWS_DIR", m_folder.c_str()};
};

TEST_F(StaleWindows, OnlyWindowsWhoseLockIsFreeAreRemoved) {
  // A killed run's window: its FIFO and its lock file, nobody holding the lock.
  MakeFifo("hwnd-0000AAAA");
  MakeFile("hwnd-0000AAAA.lock");
  // Killed between the lock file and the FIFO.
  MakeFile("hwnd-0000BBBB.lock");
  // A FIFO without a lock file, and a regular file under a window's name: not ours to judge.
  MakeFifo("hwnd-0000CCCC");
  MakeFile("hwnd-0000DDDD");
  MakeFile("hwnd-0000DDDD.lock");
  // A window whose process still runs holds its lock.
  MakeFifo("hwnd-0000EEEE");
  MakeFile("hwnd-0000EEEE.lock");
  const int held = open(Path("hwnd-0000EEEE.lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  // Names of other shapes.
  MakeFile("hwnd-0000ffff.lock");
  MakeFile("notes.lock");

  const MessageWindow window;
  close(held);

  struct Expected {
    std::string name;
    bool kept;
  };
  const Expected cases[] = {
      {"hwnd-0000AAAA", false}, {"hwnd-0000AAAA.lock", false}, {"hwnd-0000BBBB.lock", false},
      {"hwnd-0000CCCC", true},  {"hwnd-0000DDDD", true},       {"hwnd-0000DDDD.lock", false},
      {"hwnd-0000EEEE", true},  {"hwnd-0000EEEE.lock", true},  {"hwnd-0000ffff.lock", true},
      {"notes.lock", true},
  };
  for (const Expected& c : cases) EXPECT_EQ(fs::exists(fs::symlink_status(Path(c.name))), c.kept) << c.name;
}

TEST_F(StaleWindows, AWindowHoldsItsLockAndRemovesBothFilesWhenDestroyed) {
  std::string fifo;
  {
    const MessageWindow window;
    fifo = WindowFifoPath(window.Handle());
    ASSERT_TRUE(fs::is_regular_file(fifo + ".lock"));
    // A second window's clean-up leaves the living one alone.
    const MessageWindow other;
    EXPECT_TRUE(IsWindow(window.Handle()));
    EXPECT_TRUE(fs::exists(fifo + ".lock"));
    const int probe = open((fifo + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);
    close(probe);
  }
  EXPECT_FALSE(fs::exists(fifo));
  EXPECT_FALSE(fs::exists(fifo + ".lock"));
  EXPECT_TRUE(fs::is_empty(m_folder));
}

}  // namespace
}  // namespace platform
