#include "host/DestinationRefusal.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "database/CQXDBDocument.h"
#include "host/UniqueFd.h"

namespace host {
namespace {

constexpr const char* kNotADocument = "not a QX3 document";

// The path as the file name of an SQLite URI: every byte but the plain ones percent-encoded, so
// that "?", "#" and "%" in a name are not read as the URI's own.
std::string UriPath(std::string_view path) {
  std::string uri;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || std::strchr("/-._~", c) != nullptr) {
      uri += c;
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned>(byte));
      uri += escape;
    }
  }
  return uri;
}

// An entry of a database's schema, as sqlite_master lists it.
struct SchemaEntry {
  std::string type;
  std::string name;
  std::string table;
};

// A database's schema read through an SQLite URI, or why it could not be (the extended code).
struct SchemaRead {
  std::vector<SchemaEntry> entries;
  int error = SQLITE_OK;
  std::string reason;
};

SchemaRead ReadSchema(const std::string& uri) {
  SchemaRead read;
  sqlite3* opened = nullptr;
  const int result = sqlite3_open_v2(uri.c_str(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> database(opened, sqlite3_close);
  if (result != SQLITE_OK) {
    read.error = result;
    read.reason = opened != nullptr ? sqlite3_errmsg(opened) : sqlite3_errstr(result);
    return read;
  }
  sqlite3_extended_result_codes(opened, 1);
  sqlite3_stmt* prepared = nullptr;
  if (sqlite3_prepare_v2(opened, "SELECT type, name, tbl_name FROM sqlite_master", -1, &prepared, nullptr) ==
      SQLITE_OK) {
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(prepared, sqlite3_finalize);
    const auto text = [&](int column) {
      const unsigned char* value = sqlite3_column_text(prepared, column);
      return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(prepared)) == SQLITE_ROW) read.entries.push_back({text(0), text(1), text(2)});
    if (step == SQLITE_DONE) return read;
  }
  read.error = sqlite3_extended_errcode(opened);
  read.reason = sqlite3_errmsg(opened);
  return read;
}

// Why the database must be left as it is, or empty. It is only read: nothing is written into it
// and no file is made beside it. A database in write-ahead mode without a log beside it holds
// everything in its file: it is opened as a file that does not change, for which SQLite makes no
// shared-memory file.
std::string DatabaseRefusal(const std::string& path, bool writeAhead) {
  struct stat status {};
  const std::string file = "file:" + UriPath(path);
  std::string options = "?mode=ro";
  if (writeAhead) options += lstat((path + "-wal").c_str(), &status) != 0 ? "&immutable=1" : "&readonly_shm=1";
  SchemaRead read = ReadSchema(file + options);
  // A writer that ended mid-change left a journal that the next writer rolls back, which a reader
  // may not do. The schema is then judged as the file stands, and the journal left to the
  // converter.
  if (read.error == SQLITE_READONLY_ROLLBACK) read = ReadSchema(file + "?mode=ro&immutable=1");
  if (read.error != SQLITE_OK) return read.reason;
  if (read.entries.empty()) return {};
  CQXDBDocument document;
  std::set<std::string> tables;
  for (const SchemaEntry& entry : read.entries) {
    if (!document.IsObjectOfDocument(entry.type, entry.name, entry.table)) return kNotADocument;
    if (entry.type == "table") tables.insert(entry.name);
  }
  const std::vector<std::string> needed = document.TablesOfEveryDocument();
  const bool held =
      std::all_of(needed.begin(), needed.end(), [&](const std::string& name) { return tables.contains(name); });
  return held ? "" : kNotADocument;
}

}  // namespace

std::string DestinationRefusal(const std::string& path) {
  // An SQLite database's first 16 bytes, the terminating zero included; bytes 18 and 19 are 2 in
  // write-ahead mode.
  constexpr char kHeader[] = "SQLite format 3";
  constexpr size_t kHeaderSize = 100;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  // It may have been replaced since it was looked at: the open does not block (on a FIFO put there
  // meanwhile), and the file opened is looked at again.
  const UniqueFd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  const int fd = file.Get();
  if (fd < 0) return std::strerror(errno);
  unsigned char head[kHeaderSize];
  size_t got = 0;
  int error = 0;
  bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  while (regular && got < sizeof head) {
    const ssize_t n = read(fd, head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (!regular) return {};
  if (error != 0) return std::strerror(error);
  if (got == 0) return {};
  if (got < sizeof kHeader || std::memcmp(head, kHeader, sizeof kHeader) != 0) return kNotADocument;
  return DatabaseRefusal(path, got > 19 && (head[18] == 2 || head[19] == 2));
}

}  // namespace host
