#pragma once
// Windows and posted messages of the platform. A window handle is a non-zero 32-bit number; a
// window that receives posted messages is a named FIFO "hwnd-XXXXXXXX" in the windows folder.
// Posting writes one 24-byte record and never blocks: a full pipe drops the message. A
// MessagePoster instead keeps a window's FIFO open and queues what the pipe cannot take yet.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using WindowHandle = uint32_t;

// $QX_WINDOWS_DIR, else $XDG_RUNTIME_DIR/qxwin3 when that folder is there and named absolute, else
// /tmp/qxwin3-<uid>.
std::string WindowsFolder();
// True when neither $QX_WINDOWS_DIR nor a runtime folder names the windows folder: windows then go
// to /tmp/qxwin3-<uid>, a name that anyone may take first.
bool WindowsGoToTheFallbackFolder();
std::string WindowFifoPath(WindowHandle window);

// Makes the folder with mode 0700 when it is missing. False when what stands at its name is not a
// private folder of this user: a folder (not a link to one) that is this user's and that nobody
// else may write into. Throws std::system_error when it can neither be made nor looked at.
bool MakePrivateFolder(const std::string& folder);

// True when the window's FIFO exists, is a FIFO, has a reader and lies in a private folder of this
// user (in any other folder someone else may have made it).
bool IsWindow(WindowHandle window);

// A pure function of the name that both sides share: 0xC000 | (FNV-1a of its UTF-16LE bytes & 0x3FFF).
uint32_t RegisterWindowMessage(std::u16string_view name);

// False when the window does not exist or the message could not be written whole.
bool PostMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);

struct PostedMessage {
  uint32_t message = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
  bool operator==(const PostedMessage&) const = default;
};

constexpr size_t kPostedMessageSize = 24;
void EncodePostedMessage(const PostedMessage& message, unsigned char (&record)[kPostedMessageSize]);
PostedMessage DecodePostedMessage(const unsigned char (&record)[kPostedMessageSize]);

// Posts a run of messages to one window over its FIFO, held open from Open to Close. Messages
// are queued and written together, whole and in order; what a full pipe cannot take waits for
// the next write, so none is lost while the window exists. A window that goes away ends the
// posting only: the queue is dropped and later posts are ignored until the next Open.
class MessagePoster {
 public:
  // Queued messages go out at most this often unless a post asks for them at once.
  static constexpr std::chrono::milliseconds kSendInterval{20};

  MessagePoster() = default;
  ~MessagePoster() { Close(); }
  MessagePoster(const MessagePoster&) = delete;
  MessagePoster& operator=(const MessagePoster&) = delete;

  // Closes any earlier window first. False when the window does not exist.
  bool Open(WindowHandle window);
  bool IsOpen() const { return m_fd >= 0; }
  WindowHandle Window() const { return m_window; }

  // Queues the message and, when `now` is set or the last write is kSendInterval past, writes
  // the queue as far as the pipe takes it. Never blocks.
  void Post(uint32_t message, uint64_t wParam, int64_t lParam, bool now = false);
  // Writes the whole queue, waiting for the reader for as long as the window exists; the FIFO
  // stays open.
  void Flush();
  // Flushes, then closes the FIFO.
  void Close();

 private:
  // Writes what the pipe takes without blocking; false when the window went away.
  bool WriteQueued();
  bool StillTheWindow() const;
  void Abandon();

  WindowHandle m_window = 0;
  int m_fd = -1;
  uint64_t m_device = 0;  // of the FIFO opened, to tell when its name goes
  uint64_t m_inode = 0;
  std::vector<unsigned char> m_queue;
  size_t m_sent = 0;  // bytes of m_queue already written
  std::chrono::steady_clock::time_point m_lastWrite{};
};

// A window that can receive posted messages: creates its FIFO in the windows folder (made with
// mode 0700 when missing) under a fresh random handle and removes it when destroyed. Beside the
// FIFO lies "hwnd-XXXXXXXX.lock", locked (flock) for the window's whole life: a window whose lock
// is free was left by a process that is gone (killed), and the next window made in the folder
// removes it.
class MessageWindow {
 public:
  // Throws std::system_error when the folder or the FIFO cannot be made.
  MessageWindow();
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  WindowHandle Handle() const { return m_handle; }
  // For poll() together with other descriptors; readable when a message is waiting.
  int Descriptor() const { return m_readFd; }

  // Waits up to timeoutMs (negative: without limit) for messages and appends every whole one
  // that has arrived. False when nothing arrived in time.
  bool Receive(std::vector<PostedMessage>& out, int timeoutMs);

 private:
  WindowHandle m_handle = 0;
  std::string m_path;
  int m_readFd = -1;
  int m_keepOpenFd = -1;  // our own writer, so that the reader never sees end of file
  int m_lockFd = -1;      // holds the lock file's lock while the window lives
  std::vector<unsigned char> m_pending;
};

}  // namespace platform
