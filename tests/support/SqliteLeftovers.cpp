/*
 * Leaves SQLite files in the states a crashed or still-running writer leaves them in. Two helpers
 * run statements in a forked child that ends through _exit without closing the database, which
 * leaves write-ahead frames or a hot rollback journal behind. HeldDatabase forks a process that
 * keeps a connection open and serves requests sent over a pipe. Each request is a kind and a text,
 * and each answer is a result code and the first column of the first row. The destructor closes
 * the request pipe, which ends the server's loop, then reaps the process.
 */
#include "SqliteLeftovers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

#include "Process.h"

namespace testsupport {
namespace {

// Runs the work in a child process that ends without closing what it opened; the test fails
// when the work failed.
void InChildThatDies(const std::function<bool()>& work) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit skips destructors and exit handlers, so the child's connection is never closed and its
  // files stay as it left them.
  if (child == 0) ::_exit(work() ? 0 : 1);
  const int status = WaitForChild(child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "SQLite refused the statements";
}

bool Run(sqlite3* db, const std::string& statements) {
  return sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

off_t SizeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

}  // namespace

// 2000 rows of 500 random bytes, about 1,000,000 bytes, so the statements write many pages.
const char* const kManyPages =
    "CREATE TABLE IF NOT EXISTS spill(x);"
    "INSERT INTO spill WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
    "SELECT randomblob(500) FROM n;";

void LeaveWriteAheadFrames(const std::string& path, const std::string& statements) {
  InChildThatDies([&] {
    sqlite3* db = nullptr;
    // WAL mode is set before the statements so their changes land as frames in the -wal file.
    // Without a close, nothing checkpoints them into the database.
    return sqlite3_open(path.c_str(), &db) == SQLITE_OK && Run(db, "PRAGMA journal_mode=WAL") && Run(db, statements);
  });
  EXPECT_GT(SizeOf(path + "-wal"), 0) << "no write-ahead frames";
}

void LeaveHotJournal(const std::string& path, const std::string& statements) {
  InChildThatDies([&] {
    sqlite3* db = nullptr;
    // The one-page cache makes the open transaction write changed pages into the database early,
    // backed by the rollback journal. BEGIN without a COMMIT leaves that journal hot.
    return sqlite3_open(path.c_str(), &db) == SQLITE_OK && Run(db, "PRAGMA cache_size=1; BEGIN") && Run(db, statements);
  });
  EXPECT_GT(SizeOf(path + "-journal"), 0) << "no hot journal";
}

namespace {

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    // Any write returning 0 or less makes the whole send fail.
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, bytes, size);
    // A read of 0 means the other side closed mid-message, so the receive fails; this is how
    // Serve's loop ends.
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A code and a text, the text's length first.
bool Send(int fd, int code, const std::string& text) {
  // A frame is the code, a 32-bit length, then the text bytes, all in host byte order; both ends
  // come from the same program through fork.
  const auto size = static_cast<uint32_t>(text.size());
  return WriteAll(fd, &code, sizeof code) && WriteAll(fd, &size, sizeof size) && WriteAll(fd, text.data(), size);
}

bool Receive(int fd, int& code, std::string& text) {
  uint32_t size = 0;
  if (!ReadAll(fd, &code, sizeof code) || !ReadAll(fd, &size, sizeof size)) return false;
  text.resize(size);
  return ReadAll(fd, text.data(), size);
}

// The holding process: answers each request until the requests end.
[[noreturn]] void Serve(const std::string& path, int requests, int answers) {
  sqlite3* db = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  int kind = 0;
  std::string text;
  while (Receive(requests, kind, text)) {
    // When the open failed, every answer carries the open's error code and an empty value.
    int code = opened;
    std::string value;
    // Kind 'R' runs statements and returns only the code. Any other kind is a query whose first
    // column of the first row is returned, empty when there is no row or the value is NULL.
    if (opened == SQLITE_OK && kind == 'R') {
      code = sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr);
    } else if (opened == SQLITE_OK) {
      sqlite3_stmt* statement = nullptr;
      code = sqlite3_prepare_v2(db, text.c_str(), -1, &statement, nullptr);
      if (code == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr)
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      sqlite3_finalize(statement);
    }
    // A failed send means the test side is gone, so the server stops.
    if (!Send(answers, code, value)) break;
  }
  sqlite3_close_v2(db);
  ::_exit(0);
}

}  // namespace

HeldDatabase::HeldDatabase(const std::string& path) {
  int requests[2];
  int answers[2];
  if (::pipe2(requests, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipes";
    return;
  }
  m_child = ::fork();
  if (m_child == 0) {
    ::close(requests[1]);
    ::close(answers[0]);
    // Serve never returns, so the child never runs the parent's code below.
    Serve(path, requests[0], answers[1]);
  }
  ::close(requests[0]);
  ::close(answers[1]);
  m_requests = requests[1];
  m_answers = answers[0];
  EXPECT_GT(m_child, 0);
  // A first query confirms the open before the constructor returns; an open failure shows here as
  // SQLite's error code.
  EXPECT_EQ(Ask('V', "SELECT 1").first, SQLITE_OK) << "cannot open " << path;
}

HeldDatabase::~HeldDatabase() {
  // Closing the request pipe makes the server's Receive fail, so it closes the database and exits
  // before the wait reaps it.
  if (m_requests >= 0) ::close(m_requests);
  if (m_answers >= 0) ::close(m_answers);
  if (m_child > 0) WaitForChild(m_child);
}

std::pair<int, std::string> HeldDatabase::Ask(char kind, const std::string& text) {
  int code = -1;
  std::string answer;
  // Each request waits for its answer before the next is sent; if either side of the exchange
  // fails, the code stays -1.
  EXPECT_TRUE(Send(m_requests, kind, text) && Receive(m_answers, code, answer)) << "the holding process is gone";
  return {code, answer};
}

int HeldDatabase::Run(const std::string& statements) { return Ask('R', statements).first; }

std::string HeldDatabase::Value(const std::string& query) { return Ask('V', query).second; }

}  // namespace testsupport
