/*
 * Checks window messages carried over named pipes. A MessageWindow owns a FIFO named after its
 * handle in a windows folder. PostMessage and MessagePoster write fixed-size little-endian records
 * into it, and Receive reads them back in order. Tests cover how the folder is chosen and guarded,
 * when a FIFO counts as a window, full pipes and vanishing windows, console message boxes and the
 * raw command line.
 */
#include "system/Window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "support/TestEnvironment.h"
#include "system/CommandLine.h"
#include "system/MessageBox.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using testsupport::ScopedEnv;

// Members are initialized in declaration order: the scratch folder exists before its path is read,
// and QX_WINDOWS_DIR then points at it. They are destroyed in reverse, so the variable is restored
// before the folder goes.
class WindowTest : public ::testing::Test {
 protected:
  testsupport::TempFolder m_temp;
  std::string m_folder = m_temp.Path();
  ScopedEnv m_env{"QX_WINDOWS_DIR", m_folder.c_str()};
};

TEST(WindowMessages, RegisteredIdsAreFnv1aOfTheUtf16Name) {
  EXPECT_EQ(RegisterWindowMessage(u"648A3537-2C6A-4236-9833-BCA84D7A5E74"), 0xEC65u);
  EXPECT_EQ(RegisterWindowMessage(u""), 0xDDC5u);
  EXPECT_EQ(RegisterWindowMessage(u"a"), 0xD044u);
}

TEST(WindowMessages, RecordIsLittleEndianWithAZeroWord) {
  unsigned char record[kPostedMessageSize];
  // 0xC0DE fills the first two bytes low byte first, and the rest of the first eight stay zero; -2
  // is stored in two's complement as FE followed by seven FF bytes.
  EncodePostedMessage({0xC0DE, 0x0102030405060708u, -2}, record);
  const unsigned char expected[kPostedMessageSize] = {
      0xDE, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,   // message, then the zero word
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,   // wParam
      0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // lParam
  EXPECT_EQ(0, memcmp(record, expected, sizeof record));
  EXPECT_EQ(DecodePostedMessage(record), (PostedMessage{0xC0DE, 0x0102030405060708u, -2}));
}

// A runtime folder that is not there is passed over, as one that is not named.
TEST(WindowMessages, FolderFallsBackToRuntimeDirThenTmp) {
  // QX_WINDOWS_DIR is cleared so that the choice falls to XDG_RUNTIME_DIR, and after that to a
  // /tmp folder named with the user id.
  ScopedEnv noWindows("QX_WINDOWS_DIR", nullptr);
  const testsupport::TempFolder runtime;
  testsupport::WriteFile(runtime.Path() + "/file", "");
  const std::string tmp = "/tmp/qxwin3-" + std::to_string(getuid());
  struct Case {
    const char* name;
    std::optional<std::string> variable;
    std::string folder;
  };
  // Only an existing directory is used, with qxwin3 appended; an unset, empty, missing or
  // non-directory value gives the /tmp folder.
  const Case cases[] = {
      {"a runtime folder", runtime.Path(), runtime.Path() + "/qxwin3"},
      {"none", std::nullopt, tmp},
      {"an empty name", "", tmp},
      {"a runtime folder that is not there", runtime.Path() + "/gone", tmp},
      {"a file", runtime.Path() + "/file", tmp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv variable("XDG_RUNTIME_DIR", c.variable ? c.variable->c_str() : nullptr);
    EXPECT_EQ(WindowsFolder(), c.folder);
  }
}

TEST_F(WindowTest, PostedMessagesArriveInOrder) {
  MessageWindow window;
  ASSERT_NE(window.Handle(), 0u);
  char name[16];
  std::snprintf(name, sizeof name, "hwnd-%08X", window.Handle());
  EXPECT_EQ(WindowFifoPath(window.Handle()), m_folder + "/" + name);
  EXPECT_TRUE(fs::is_fifo(m_folder + "/" + name));
  EXPECT_TRUE(IsWindow(window.Handle()));

  EXPECT_TRUE(PostMessage(window.Handle(), 0xEC65, 0, 150));
  EXPECT_TRUE(PostMessage(window.Handle(), 0xEC65, 1, 100));
  EXPECT_TRUE(PostMessage(window.Handle(), 0xC001, ~0ull, INT64_MIN));
  std::vector<PostedMessage> received;
  // Receive appends what arrives and returns false when a wait of up to 1000 ms brings nothing, so
  // the loop ends with all three records or on a timeout.
  while (received.size() < 3 && window.Receive(received, 1000)) {
  }
  const std::vector<PostedMessage> expected = {{0xEC65, 0, 150}, {0xEC65, 1, 100}, {0xC001, ~0ull, INT64_MIN}};
  EXPECT_EQ(received, expected);
  EXPECT_FALSE(window.Receive(received, 0));
}

TEST_F(WindowTest, DestroyedWindowIsGone) {
  WindowHandle handle;
  {
    MessageWindow window;
    handle = window.Handle();
  }
  // Destroying the MessageWindow removes its FIFO, so the handle is no longer a window and posting
  // to it fails.
  EXPECT_FALSE(fs::exists(WindowFifoPath(handle)));
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_FALSE(PostMessage(handle, 0xEC65, 2, 0));
}

TEST_F(WindowTest, OnlyAFifoWithAReaderIsAWindow) {
  EXPECT_FALSE(IsWindow(0));
  EXPECT_FALSE(IsWindow(0x12345678));

  // Neither a FIFO nobody reads nor a regular file under a window's name is accepted; the file
  // stays empty, so the refusal comes before any write.
  const std::string noReader = WindowFifoPath(0x0000ABCD);
  ASSERT_EQ(mkfifo(noReader.c_str(), 0600), 0);
  EXPECT_FALSE(IsWindow(0x0000ABCD));
  EXPECT_FALSE(PostMessage(0x0000ABCD, 0xEC65, 0, 1));

  const std::string regular = WindowFifoPath(0x0000ABCE);
  std::ofstream(regular) << "";
  EXPECT_FALSE(IsWindow(0x0000ABCE));
  EXPECT_FALSE(PostMessage(0x0000ABCE, 0xEC65, 0, 1));
  EXPECT_EQ(fs::file_size(regular), 0u);
}

TEST_F(WindowTest, FullPipeDropsMessagesWithoutBlocking) {
  MessageWindow window;
  int posted = 0;
  // With nobody reading, the pipe fills and later posts fail at once instead of blocking.
  for (int i = 0; i < 10000; ++i) posted += PostMessage(window.Handle(), 0xEC65, 1, i) ? 1 : 0;
  EXPECT_GT(posted, 0);
  EXPECT_LT(posted, 10000);
  std::vector<PostedMessage> received;
  while (window.Receive(received, 0)) {
  }
  ASSERT_EQ(received.size(), static_cast<size_t>(posted));
  // Every received lParam equals its index, so the posts that got through were exactly the first
  // ones, with none after the first failure.
  for (int i = 0; i < posted; ++i) EXPECT_EQ(received[static_cast<size_t>(i)].lParam, i);
}

TEST_F(WindowTest, PosterQueuesWhatAFullPipeCannotTake) {
  MessageWindow window;
  MessagePoster poster;
  ASSERT_TRUE(poster.Open(window.Handle()));
  EXPECT_EQ(poster.Window(), window.Handle());
  // Far more than the pipe holds, every one asked to go at once.
  for (int i = 0; i < 10000; ++i) poster.Post(0xEC65, 1, i, true);
  std::vector<PostedMessage> received;
  // The reader needs its own thread because Close blocks until the poster's queue is drained.
  std::thread reader([&] {
    while (received.size() < 10000 && window.Receive(received, 5000)) {
    }
  });
  poster.Close();  // returns once the reader has taken the rest
  reader.join();
  EXPECT_FALSE(poster.IsOpen());
  ASSERT_EQ(received.size(), 10000u);
  for (int i = 0; i < 10000; ++i) EXPECT_EQ(received[static_cast<size_t>(i)], (PostedMessage{0xEC65, 1, i}));
}

TEST_F(WindowTest, PosterWithoutAWindowPostsNothing) {
  MessagePoster poster;
  // Handle 0 and a handle without a FIFO both fail to open; Post and Close on the unopened poster
  // must still return.
  EXPECT_FALSE(poster.Open(0));
  EXPECT_FALSE(poster.Open(0x12345678));
  poster.Post(0xEC65, 0, 1, true);
  poster.Close();
  EXPECT_FALSE(poster.IsOpen());
}

// A close waits for the reader only while the window exists: it ends when the reader goes, and
// when the name goes while a reader that never reads stays.
TEST_F(WindowTest, PosterStopsWaitingForAWindowThatGoes) {
  // A FIFO is held open by a non-blocking reader that never reads and is given ten thousand queued
  // posts. After 150 ms its name is removed, and in the first round the reader is closed as well;
  // Close must return in both rounds.
  for (const bool onlyTheName : {false, true}) {
    SCOPED_TRACE(onlyTheName);
    const WindowHandle handle = 0x0000BEEF;
    const std::string path = WindowFifoPath(handle);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    MessagePoster poster;
    ASSERT_TRUE(poster.Open(handle));
    for (int i = 0; i < 10000; ++i) poster.Post(0xEC65, 1, i, true);
    std::thread away([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      unlink(path.c_str());
      if (!onlyTheName) close(reader);
    });
    poster.Close();
    away.join();
    EXPECT_FALSE(poster.IsOpen());
    // Later posts are dropped.
    poster.Post(0xEC65, 2, 0, true);
    if (onlyTheName) close(reader);
  }
}

TEST_F(WindowTest, MissingFolderIsMadePrivate) {
  const std::string nested = m_folder + "/windows";
  ScopedEnv env("QX_WINDOWS_DIR", nested.c_str());
  MessageWindow window;
  struct stat st {};
  ASSERT_EQ(stat(nested.c_str(), &st), 0);
  // The 07777 mask keeps the set-id and sticky bits in the comparison, so the folder made must be
  // exactly 0700.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_TRUE(IsWindow(window.Handle()));
}

TEST_F(WindowTest, FolderOthersCanWriteIsRefused) {
  ASSERT_EQ(chmod(m_folder.c_str(), 0777), 0);
  EXPECT_THROW(MessageWindow(), std::system_error);
}

// A FIFO under a window's name is a window only in a private folder of this user: in any other,
// someone else may have made it, and what is posted would go to them. Nothing is written into it.
TEST_F(WindowTest, OnlyAFifoInAPrivateFolderIsAWindow) {
  ASSERT_EQ(geteuid(), 0u) << "another user's folder needs root";
  const uid_t self = getuid();
  const uid_t nobody = 65534;
  struct Case {
    const char* name;
    uid_t owner;  // of the folder and the FIFO
    mode_t mode;
    bool throughALink;
    bool window;
  };
  const Case cases[] = {
      {"a private folder", self, 0700, false, true},
      {"another user's folder anyone may write into", nobody, 0777, false, false},
      {"another user's folder", nobody, 0700, false, false},
      {"a folder of this user's anyone may write into", self, 0777, false, false},
      {"a folder of this user's its group may write into", self, 0770, false, false},
      {"a link to a private folder", self, 0700, true, false},
  };
  const WindowHandle handle = 0x0000ABCD;
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = m_folder + "/" + std::to_string(++index);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string fifo = folder + "/hwnd-0000ABCD";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(chown(fifo.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chown(folder.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    // In the link case QX_WINDOWS_DIR names a symlink to an otherwise private folder, and that
    // must be refused as well.
    const std::string named = c.throughALink ? folder + "-link" : folder;
    if (c.throughALink) {
      ASSERT_EQ(symlink(folder.c_str(), named.c_str()), 0);
    }
    const ScopedEnv windows("QX_WINDOWS_DIR", named.c_str());
    // The FIFO's owner reads it; nothing here waits for a writer or for data.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    EXPECT_EQ(IsWindow(handle), c.window);
    EXPECT_EQ(PostMessage(handle, 0xEC65, 0, 1), c.window);
    MessagePoster poster;
    EXPECT_EQ(poster.Open(handle), c.window);
    poster.Post(0xEC65, 2, 0, true);
    poster.Close();

    unsigned char read[4 * kPostedMessageSize];
    // The buffer holds four records, so an extra write would show. A window gets two records, one
    // from PostMessage and one from the poster, and a refused folder gets none.
    EXPECT_EQ(::read(reader, read, sizeof read), static_cast<ssize_t>(c.window ? 2 * kPostedMessageSize : 0));
    close(reader);
  }
}

// Each line of the text is a line on standard error: a text that ends in a line break ends in a
// blank line, and an empty one is a blank line.
TEST(MessageBoxes, GoToStandardErrorWithoutADisplay) {
  ScopedEnv noX("DISPLAY", nullptr);
  ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
  static int handled = 0;
  // The handler only counts calls, and the count must stay 0: with no display the box writes to
  // standard error instead.
  SetMessageBoxHandler([](std::u16string_view, unsigned) { return ++handled; });
  struct Case {
    std::u16string text;
    std::string shown;
  };
  const Case cases[] = {
      {u"Error opening sqlite database.\n\nSee log in /x/a b.qx3.log",
       "Error opening sqlite database.\n\nSee log in /x/a b.qx3.log\n"},
      // A name's control characters cannot drive the terminal.
      {u"Error opening sqlite database.\n\n/x/\x1B[2J\x1B[31mred\t.qx3: Permission denied",
       "Error opening sqlite database.\n\n/x/ [2J [31mred .qx3: Permission denied\n"},
      {u"Error opening sqlite database.\n", "Error opening sqlite database.\n\n"},
      {u"", "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(c.text), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.shown);
  }
  EXPECT_EQ(handled, 0);
  SetMessageBoxHandler(nullptr);
}

TEST(CommandLines, RawLineIsArgumentsJoinedByBlanks) {
  // The empty third argument still takes its place, so two blanks separate its neighbours; the
  // quotes are kept as given.
  const char* argv[] = {"/opt/qx/ConvertQxwToQZ3", "-SRC=\"/data/a b.qxw\"", "", "-SEC=1"};
  const CommandLine line(4, argv);
  EXPECT_EQ(line.Raw(), u"/opt/qx/ConvertQxwToQZ3 -SRC=\"/data/a b.qxw\"  -SEC=1");
  EXPECT_EQ(line.ArgumentStart(0), 0u);
  // The program path is 23 characters, so argument 1 starts at 24; it is 20 long, which puts the
  // empty argument at 45 and the last one at 46.
  EXPECT_EQ(line.ArgumentStart(1), 24u);
  EXPECT_EQ(line.ArgumentStart(2), 45u);
  EXPECT_EQ(line.ArgumentStart(3), 46u);
}

}  // namespace
}  // namespace platform
