#include "database/CQXDBDatabase.h"

#include <sqlite3.h>

#include <string>

#include "database/CQXDBTable.h"
#include "database/SqlCommand.h"
#include "platform/FileStatus.h"
#include "platform/KnownFolders.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

namespace {

// The catalogue is shared with the main application, which may hold a lock for a moment.
constexpr int kDefaultBusyTimeoutMs = 5000;

constexpr std::size_t kUserNameLimit = 260;

// A file of no bytes holds no database yet and is made as a new one: a destination claimed for
// the conversion, or a catalogue that a first run left empty when it was killed.
bool HoldsDatabase(const std::u16string& path) {
  platform::FileStatus status;
  return platform::GetFileStatus(path, status) && status.size > 0;
}

void RollbackQuietly(CQXDBConnection& connection) {
  try {
    connection.Rollback();
  } catch (const SqlException&) {
    // Rolling back is all the caller asked for; the next statement starts afresh.
  }
}

}  // namespace

CQXDBDatabase::CQXDBDatabase() : m_undoJournal(this), m_pool(this) {
  m_connectOptions.busyTimeoutMs = kDefaultBusyTimeoutMs;
}

CQXDBDatabase::~CQXDBDatabase() = default;

void CQXDBDatabase::Commit() {
  if (m_transactionMode) return;
  CQXDBConnection* main = MainConnection();
  if (main == nullptr) throw SqlException(SQLITE_MISUSE, "Connection is not open.");
  main->Commit();
}

int CQXDBDatabase::OpenDatabase(const std::u16string& path) {
  SqlConnectOptions options = m_connectOptions;
  // Writing without a journal on disk is only for a file this open creates.
  if (options.fastWrites && HoldsDatabase(path)) options.fastWrites = false;
  m_pool.Open(platform::NativePath(path), options);
  if (!m_pool.IsOpen()) {
    m_pool.WriteLog(path + u".log");
    m_path.clear();
    return kDbNoConnection;
  }
  m_path = path;

  CQXDBConnection& main = *m_pool.Main();
  try {
    // Sent as it always was: SQLite knows no pragma of this name, so foreign keys stay
    // unenforced, which the stored rows rely on.
    SqlCommand pragma(main, "PRAGMA foreign_key = \"ON\";");
    pragma.Execute();
  } catch (const SqlException&) {
    RollbackQuietly(main);
  }
  const std::string checkQuery = CheckValueQuery();
  if (!checkQuery.empty()) {
    try {
      SqlCommand query(main, checkQuery);
      query.Execute();
      if (query.FetchNext()) m_checkValue = query.Field(1).AsInt32();
    } catch (const SqlException&) {
      RollbackQuietly(main);
    }
  }
  main.SetAutoCommit(false);
  return kDbOk;
}

int CQXDBDatabase::OpenOrCreate(const std::u16string& path) {
  const bool existed = HoldsDatabase(path);
  int result = OpenDatabase(path);
  if (result == kDbOk && existed) result = WriteTest();
  if (result == kDbOk) {
    m_path = path;
    result = existed ? OpenTables() : CreateTables();
    if (result == kDbOk) return kDbOk;
  }
  if (result == kDbProtectionFailed && MainConnection() != nullptr) {
    MainConnection()->ErrorText() +=
        FormatLogTimeStamp() + u"Protection block missing or invalid (code 7).";
  } else if (result == kDbCommitFailed) {
    platform::MessageBox(u"The database " + path + u" could not be written.");
  }
  m_pool.Close();
  m_path.clear();
  return result;
}

int CQXDBDatabase::DropTable(CQXDBConnection& connection, std::string_view tableName) {
  const std::string text = "DROP TABLE " + std::string(tableName) + ";";
  try {
    if (!IsPlainSqlName(tableName)) throw SqlException(SQLITE_MISUSE, "Invalid table name.");
    {
      SqlCommand command(connection, text);
      command.Execute();
    }
    connection.Commit();
  } catch (const SqlException& error) {
    connection.ReportError(error, text, false, error.NativeError() != SQLITE_ERROR);
    return kDbStatementFailed;
  }
  return kDbOk;
}

int CQXDBDatabase::TableExists(std::string_view tableName) {
  CQXDBConnection* main = MainConnection();
  if (main == nullptr || !IsPlainSqlName(tableName)) return 0;
  try {
    {
      SqlCommand command(*main, "SELECT * FROM " + std::string(tableName) + " LIMIT 1;");
      command.Execute();
      if (command.IsResultSet()) command.FetchNext();
    }
    main->Commit();
  } catch (const SqlException&) {
    return 0;
  }
  return 1;
}

std::u16string ProcessUserName() {
  std::u16string name = platform::UserName();
  if (name.size() > kUserNameLimit) name.resize(kUserNameLimit);
  return name.empty() ? u"NoUserName" : name;
}
