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
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/CQXDBDocument.h"
#include "host/UniqueFd.h"
#include "host/VisibleText.h"
#include "system/DatabaseLocks.h"
#include "system/Paths.h"
#include "system/TempFiles.h"

namespace host {
namespace {

constexpr const char* kNotADocument = "not a QX3 document";

// An entry of a database's schema, as sqlite_master lists it.
struct SchemaEntry {
  std::string type;
  std::string name;
  std::string table;
};

// A database's schema, or why it could not be read.
struct SchemaRead {
  std::vector<SchemaEntry> entries;
  bool read = false;
  std::string reason;
};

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

SchemaRead ReadSchema(const std::string& name, int flags) {
  SchemaRead read;
  sqlite3* opened = nullptr;
  const int result = sqlite3_open_v2(name.c_str(), &opened, flags, nullptr);
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> database(opened, sqlite3_close);
  if (result != SQLITE_OK) {
    read.reason = opened != nullptr ? sqlite3_errmsg(opened) : sqlite3_errstr(result);
    return read;
  }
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
    read.read = step == SQLITE_DONE;
    if (read.read) return read;
  }
  read.reason = sqlite3_errmsg(opened);
  return read;
}

// The write-ahead log beside the database, opened when a regular file stands there; none when
// nothing does, or what does is no regular file (a FIFO, a folder, a link): that is the
// converter's to deal with and is never opened here. error: why a log that is there cannot be read.
UniqueFd OpenLog(const std::string& path, int& error) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return UniqueFd();
  // It may have been replaced since it was looked at.
  UniqueFd log(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (log.Get() < 0 && errno != ELOOP && errno != ENOENT) error = errno;
  if (log.Get() >= 0 && (fstat(log.Get(), &status) != 0 || !S_ISREG(status.st_mode))) log.Reset();
  return log;
}

// Copies the file from its start into a new file of that name: 0, or the errno.
int CopyFile(int from, const std::string& to) {
  const UniqueFd copy(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (copy.Get() < 0) return errno;
  std::vector<char> buffer(1 << 20);
  for (off_t offset = 0;;) {
    const ssize_t got = pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    for (ssize_t written = 0; written < got;) {
      const ssize_t n = write(copy.Get(), buffer.data() + written, static_cast<size_t>(got - written));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      written += n;
    }
    offset += got;
  }
}

// A folder of its own, made with mode 0700 in the temporary folder and removed with what it holds.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::string name = platform::NativePath(platform::TempFolder()) + "/qxconvert-XXXXXX";
    if (mkdtemp(name.data()) != nullptr)
      m_path = name;
    else
      m_error = errno;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::string& Path() const { return m_path; }
  int Error() const { return m_error; }

 private:
  std::string m_path;
  int m_error = 0;
};

// The schema of the database with its write-ahead log. SQLite reads a log only with shared memory
// beside the database, which it would make: it reads copies of both in a folder of their own.
SchemaRead ReadWithLog(int file, int log) {
  SchemaRead read;
  const PrivateFolder folder;
  if (folder.Path().empty()) {
    read.reason = Visible(platform::NativePath(platform::TempFolder())) + ": " + std::strerror(folder.Error());
    return read;
  }
  const std::string copy = folder.Path() + "/judged";
  for (const auto& [from, to] : {std::pair{file, copy}, std::pair{log, copy + "-wal"}}) {
    if (const int error = CopyFile(from, to); error != 0) {
      read.reason = Visible(folder.Path()) + ": " + std::strerror(error);
      return read;
    }
  }
  return ReadSchema(copy, SQLITE_OPEN_READONLY);
}

// Why the database open on file must be left as it is, or empty. It is read while no writer can
// change it, and nothing is made beside it. Without a log the file holds everything: it is read as
// a file that does not change, for which SQLite looks at nothing beside it (a journal left by a
// writer that ended mid-change is not rolled back: the file is judged as it stands).
std::string DatabaseRefusal(int file, const std::string& path) {
  int error = platform::LockAsDatabaseReader(file);
  if (error != 0) return error == EAGAIN ? "database is locked" : std::strerror(error);
  const std::string logPath = path + "-wal";
  const UniqueFd log(OpenLog(logPath, error));
  if (error != 0) return Visible(logPath) + ": " + std::strerror(error);
  const SchemaRead read = log.Get() >= 0 ? ReadWithLog(file, log.Get())
                                         : ReadSchema("file:" + UriPath(path) + "?mode=ro&immutable=1",
                                                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  if (!read.read) return read.reason;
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
  // An SQLite database's first 16 bytes, the terminating zero included.
  constexpr char kHeader[] = "SQLite format 3";
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  // It may have been replaced since it was looked at: the open does not block (on a FIFO put there
  // meanwhile), and the file opened is looked at again.
  const UniqueFd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  const int fd = file.Get();
  if (fd < 0) return std::strerror(errno);
  char head[sizeof kHeader];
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
  return DatabaseRefusal(fd, path);
}

}  // namespace host
