#include "database/PreviousDocument.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// Whether the regular file at the path begins as every SQLite database does. Anything else is
// not handed to SQLite: a journal beside it must not be rolled into another program's file.
bool LooksLikeDatabase(const std::string& native) {
  constexpr char kHeader[] = "SQLite format 3";  // with its terminating zero
  const int fd = ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  char head[sizeof kHeader] = {};
  const bool database = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                        ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
                        std::memcmp(head, kHeader, sizeof head) == 0;
  ::close(fd);
  return database;
}

bool Busy(int result) { return (result & 0xff) == SQLITE_BUSY || (result & 0xff) == SQLITE_LOCKED; }

}  // namespace

PreviousDocument::~PreviousDocument() { Release(); }

std::vector<std::string> PreviousDocument::FilesBeside() { return {"-journal", "-wal", "-shm"}; }

PreviousDocument::Result PreviousDocument::Hold(const std::string& native) {
  Release();
  if (native.empty() || !LooksLikeDatabase(native)) return Result::NoDatabase;
  // A relative name is never taken for a URI.
  const std::string name = native.front() == '/' ? native : "./" + native;
  if (sqlite3_open_v2(name.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
    Release();
    return Result::NoDatabase;
  }
  const auto run = [this](const char* statement) {
    const int result = sqlite3_exec(m_db, statement, nullptr, nullptr, nullptr);
    return result == SQLITE_OK ? SQLITE_OK : sqlite3_extended_errcode(m_db);
  };
  // Leaving write-ahead mode writes the log back and removes it and its shared memory; SQLite
  // refuses while another connection has the database open. In rollback mode the exclusive
  // transaction first rolls back a hot journal, and waits for no reader.
  int result = run("PRAGMA journal_mode=DELETE");
  if (result == SQLITE_OK) result = run("BEGIN EXCLUSIVE");
  if (result == SQLITE_OK) return Result::Held;
  Release();
  return Busy(result) ? Result::InUse : Result::NoDatabase;
}

void PreviousDocument::Release() {
  if (m_db == nullptr) return;
  sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(m_db);
  m_db = nullptr;
}
