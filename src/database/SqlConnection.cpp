#include "database/SqlConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "database/SqlCommand.h"
#include "database/SqlException.h"
#include "database/SqlPreparedStatement.h"

namespace {

// Free statements kept per connection; past this the cache starts again (sample tables each have
// their own texts).
constexpr size_t kCacheLimit = 64;

bool IsBlankTail(const char* tail, const char* end) {
  for (; tail != nullptr && tail < end; ++tail) {
    if (*tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n') return false;
  }
  return true;
}

// Reads ":N" (N from 1); 0 for any other name.
int PlaceholderNumber(const char* name) {
  if (name == nullptr || name[0] != ':' || name[1] < '1' || name[1] > '9') return 0;
  long number = 0;
  for (const char* p = name + 1; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || number > 99999) return 0;
    number = number * 10 + (*p - '0');
  }
  return static_cast<int>(number);
}

}  // namespace

SqlConnection::SqlConnection() = default;

SqlConnection::~SqlConnection() {
  for (SqlCommand* command : m_commands) command->m_connection = nullptr;
  Disconnect();
}

void SqlConnection::Connect(const std::string& path, const SqlConnectOptions& options) {
  Disconnect();
  sqlite3* db = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | (options.makeFile ? SQLITE_OPEN_CREATE : 0), nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int systemError = db != nullptr ? sqlite3_system_errno(db) : 0;
    sqlite3_close(db);
    throw SqlException(rc & 0xFF, message, systemError);
  }
  m_db = db;
  m_path = path;
  m_options = options;
  try {
    if (options.busyTimeoutMs > 0 && (options.stopWaiting != nullptr || options.longWaitNotice != nullptr))
      sqlite3_busy_handler(m_db, WaitWhileBusy, this);
    else if (options.busyTimeoutMs > 0)
      sqlite3_busy_timeout(m_db, options.busyTimeoutMs);
    // Reading the schema now makes a file that is not a database fail here.
    RunSimple("SELECT count(*) FROM sqlite_master;");
    if (options.fastWrites) {
      RunSimple("PRAGMA journal_mode=MEMORY;");
      RunSimple("PRAGMA synchronous=OFF;");
    }
  } catch (const SqlException&) {
    Disconnect();
    throw;
  }
}

int SqlConnection::WaitWhileBusy(void* connection, int count) {
  SqlConnection& self = *static_cast<SqlConnection*>(connection);
  const auto now = std::chrono::steady_clock::now();
  const SqlConnectOptions& options = self.m_options;
  if (count == 0) {
    self.m_busySince = now;
    self.m_longWaitNoticed = false;
  }
  const auto stop = [&] { return options.stopWaiting != nullptr && options.stopWaiting(); };
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(
      self.m_busySince + std::chrono::milliseconds(options.busyTimeoutMs) - now);
  if (left.count() <= 0 || stop()) return 0;
  if (options.longWaitNotice != nullptr && !self.m_longWaitNoticed &&
      now - self.m_busySince > std::chrono::milliseconds(options.longWaitMs)) {
    self.m_longWaitNoticed = true;
    options.longWaitNotice();
  }
  // Short steps, so that a request to stop is seen at once.
  constexpr int kStepMs = 10;
  sqlite3_sleep(static_cast<int>(std::min<int64_t>(left.count(), kStepMs)));
  return stop() ? 0 : 1;
}

void SqlConnection::ClearCache() {
  for (auto& entry : m_cache) {
    for (auto& statement : entry.second) sqlite3_finalize(statement->stmt);
  }
  m_cache.clear();
  m_cachedCount = 0;
}

void SqlConnection::Disconnect() {
  if (m_db == nullptr) return;
  ClearCache();
  // Statements still held by commands keep the handle open until they are finalized.
  sqlite3_close_v2(m_db);
  m_db = nullptr;
}

void SqlConnection::RequireConnected() const {
  if (m_db == nullptr) throw SqlException(SQLITE_MISUSE, "Connection is not open.");
}

void SqlConnection::Raise(int resultCode) const {
  if (m_db == nullptr) throw SqlException(resultCode & 0xFF, sqlite3_errstr(resultCode));
  int systemError = sqlite3_system_errno(m_db);
  // SQLite asks for errno late, when it may have changed; the file keeps the one of its failure.
  const int primary = resultCode & 0xFF;
  if (int fileError = 0; (primary == SQLITE_IOERR || primary == SQLITE_FULL) &&
                         sqlite3_file_control(m_db, "main", SQLITE_FCNTL_LAST_ERRNO, &fileError) == SQLITE_OK &&
                         fileError != 0) {
    systemError = fileError;
  }
  throw SqlException(primary, sqlite3_errmsg(m_db), systemError);
}

bool SqlConnection::InTransaction() const { return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0; }

void SqlConnection::BeginIfNeeded() {
  if (!m_autoCommit && !InTransaction()) RunSimple("BEGIN;");
}

void SqlConnection::RunSimple(const char* text) {
  auto statement = Borrow(text);
  int rc;
  do {
    rc = sqlite3_step(statement->stmt);
  } while (rc == SQLITE_ROW);
  if (rc != SQLITE_DONE) {
    sqlite3_reset(statement->stmt);
    GiveBack(std::move(statement));
    Raise(rc);
  }
  GiveBack(std::move(statement));
}

void SqlConnection::Commit() {
  RequireConnected();
  if (InTransaction()) RunSimple("COMMIT;");
}

void SqlConnection::Rollback() {
  if (InTransaction()) RunSimple("ROLLBACK;");
}

void SqlConnection::SyncFile() {
  RequireConnected();
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
      file->pMethods == nullptr) {
    return;  // nothing was ever written
  }
  const int rc = file->pMethods->xSync(file, SQLITE_SYNC_FULL);
  if (rc != SQLITE_OK) throw SqlException(rc & 0xFF, sqlite3_errstr(rc), sqlite3_system_errno(m_db));
}

std::unique_ptr<SqlPreparedStatement> SqlConnection::Borrow(std::string_view text) {
  RequireConnected();
  if (auto found = m_cache.find(text); found != m_cache.end() && !found->second.empty()) {
    auto statement = std::move(found->second.back());
    found->second.pop_back();
    --m_cachedCount;
    return statement;
  }
  auto statement = std::make_unique<SqlPreparedStatement>();
  statement->text = text;
  const std::string& key = statement->text;
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc =
      sqlite3_prepare_v3(m_db, key.data(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
  if (rc != SQLITE_OK) Raise(rc);
  statement->stmt = stmt;
  if (stmt == nullptr) throw SqlException(SQLITE_MISUSE, "Empty command text.");
  if (!IsBlankTail(tail, key.data() + key.size())) {
    sqlite3_finalize(stmt);
    throw SqlException(SQLITE_MISUSE, "Command text holds more than one statement.");
  }
  // Placeholders are ":1" to ":n", each number present.
  const int count = sqlite3_bind_parameter_count(stmt);
  statement->parameterIndexes.assign(count, 0);
  for (int index = 1; index <= count; ++index) {
    const int number = PlaceholderNumber(sqlite3_bind_parameter_name(stmt, index));
    if (number < 1 || number > count || statement->parameterIndexes[number - 1] != 0) {
      sqlite3_finalize(stmt);
      throw SqlException(SQLITE_MISUSE, "Placeholders must be numbered :1 to :n.");
    }
    statement->parameterIndexes[number - 1] = index;
  }
  return statement;
}

void SqlConnection::GiveBack(std::unique_ptr<SqlPreparedStatement> statement) {
  if (statement == nullptr) return;
  if (m_db == nullptr || sqlite3_db_handle(statement->stmt) != m_db) {
    sqlite3_finalize(statement->stmt);
    return;
  }
  sqlite3_reset(statement->stmt);
  sqlite3_clear_bindings(statement->stmt);
  if (m_cachedCount >= kCacheLimit) ClearCache();
  auto found = m_cache.find(std::string_view(statement->text));
  if (found == m_cache.end()) found = m_cache.try_emplace(statement->text).first;
  found->second.push_back(std::move(statement));
  ++m_cachedCount;
}
