#pragma once
// Base of the two databases of the new format (a document, the catalogue): the connection pool,
// the open-or-create step and the SQL error log written beside the file when the pool closes.
//
//   MyDatabase db;                      // a subclass with its tables
//   int r = db.OpenOrCreate(u"/data/report.qx3");   // 0, or a result code below; closed again
//   ...writers (ExecuteStatement, CQXDBStatement.h)...
//   db.Pool().Close();                  // writes "<path>.log" when a statement failed
//
// Result codes of every database operation.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/CQXDBConnectionPool.h"
#include "database/CQXDBUndoJournal.h"

class CQXDBTable;
class SqlCommand;

enum QXDBResult : int {
  kDbOk = 0,
  kDbStatementFailed = 1,
  kDbNoTable = 2,  // no table of that kind, a generator reload failed, a table twice
  kDbNoConnection = 3,
  kDbNoSampleTable = 5,
  kDbProtectionFailed = 7,
  kDbCommitFailed = 8,  // the commit or rollback that ends a statement failed
};

// The user name as the databases record it: at most 260 characters, "NoUserName" when the
// platform gives none.
std::u16string ProcessUserName();

class CQXDBDatabase {
 public:
  CQXDBDatabase();
  // Does not close the pool: the owner calls Pool().Close() first.
  virtual ~CQXDBDatabase();
  CQXDBDatabase(const CQXDBDatabase&) = delete;
  CQXDBDatabase& operator=(const CQXDBDatabase&) = delete;

  // Blob coding. ReadBlob gives the stored bytes of a field decoded; WriteBlob gives the bytes to
  // store: the input itself when nothing is coded, else bytes placed in storage (which the
  // caller keeps alive until the statement has run). Both raise SqlException when the coding
  // cannot be done.
  virtual std::vector<uint8_t> ReadBlob(const SqlCommand& command, int field, bool decompress, bool raw) = 0;
  virtual std::span<const uint8_t> WriteBlob(std::span<const uint8_t> bytes, bool compress, bool raw,
                                             std::vector<uint8_t>& storage) = 0;
  // Whether WriteBlob changes the bytes it is given with these flags. A blob that is not coded
  // can be streamed into its row; a coded one has to be coded whole.
  virtual bool CodesBlobs(bool /*raw*/) const { return false; }
  // The definition of a kind (the name picks among kinds that share a number), or null.
  virtual CQXDBTable* GetTable(int kind, std::string_view name) = 0;
  // The journal while journalling is on, else null.
  virtual CQXDBUndoJournal* GetUndoJournal() { return nullptr; }
  // Commits the main connection unless transaction mode is on. Raises SqlException: callers
  // catch it.
  virtual void Commit();
  virtual int CreateTables() { return kDbOk; }
  virtual int OpenTables() { return kDbOk; }
  virtual int WriteTest() { return kDbOk; }

  // Opens an existing file (write test, then OpenTables) or creates a new one (CreateTables); an
  // empty file is created as a new one.
  // On a non-zero result the pool is closed again (writing the log) and the path emptied.
  int OpenOrCreate(const std::u16string& path);
  // The connection step: 0, or 3 when the main connection fails (its log is written beside the
  // path at once).
  int OpenDatabase(const std::u16string& path);

  // "DROP TABLE %s;" and a commit on the connection: 0 or 1 (a missing table is not logged).
  int DropTable(CQXDBConnection& connection, std::string_view tableName);
  // 1 when "SELECT * FROM %s LIMIT 1;" runs on the main connection, else 0 (nothing logged).
  int TableExists(std::string_view tableName);

  // How long a connection opened from now on waits for a lock another connection holds
  // (30 s unless a subclass sets its own options).
  void SetBusyTimeoutMs(int milliseconds) { m_connectOptions.busyTimeoutMs = milliseconds; }
  // Asked during that wait: true ends it at once.
  void SetStopWaiting(bool (*stop)()) { m_connectOptions.stopWaiting = stop; }
  // Called once in each such wait that lasts longer than the milliseconds given.
  void SetLongWaitNotice(int afterMs, void (*notice)()) {
    m_connectOptions.longWaitMs = afterMs;
    m_connectOptions.longWaitNotice = notice;
  }
  // SQLite's text of the last failure since the last open-or-create began (the connection's or a
  // statement's): why an open-or-create failed. Empty when there was none.
  const std::u16string& LastFailure() const { return m_lastFailure; }

  CQXDBConnectionPool& Pool() { return m_pool; }
  // The main connection, or null while closed.
  CQXDBConnection* MainConnection() const { return m_pool.Main(); }
  // The full path while open; empty when closed. The log is this path plus ".log".
  const std::u16string& Path() const { return m_path; }
  void ClearPath() { m_path.clear(); }

  // Where the SQL error log goes: the path plus ".log" unless set (a file written under a work
  // name logs beside the name it will have).
  std::u16string LogPath() const { return m_logPath.empty() ? m_path + u".log" : m_logPath; }
  void SetLogPath(std::u16string path) { m_logPath = std::move(path); }
  // The file as the boxes name it: the path unless set (a file written under a work name is named
  // by the one it will have).
  void SetDisplayName(std::u16string name) { m_displayName = std::move(name); }

  // A writer that must not go on past the environment's failures names what it writes: from then
  // on a statement that fails for the disk, the file system, memory or a lock (IsEnvironmentFailure)
  // raises platform::WriteFailure (what, SQLite's reason) once it is rolled back. Empty: off.
  void SetEnvironmentFailureWhat(std::u16string what) { m_failureWhat = std::move(what); }
  // What the database refused of the content, and what the readers dropped as damaged: one entry
  // per kind of thing and reason in a row, counted.
  struct Refusal {
    std::u16string what;
    std::u16string reason;
    int64_t count = 1;
  };
  void NoteRefusal(std::u16string what, std::u16string reason);
  const std::vector<Refusal>& Refusals() const { return m_refusals; }
  void ClearRefusals() { m_refusals.clear(); }
  // Called by the connections for every failed statement (logged: it has an entry in the log).
  void StatementFailed(CQXDBConnection& connection, const SqlException& error, std::string_view commandText,
                       bool logged);

  int32_t CheckValue() const { return m_checkValue; }
  void SetCheckValue(int32_t value) { m_checkValue = value; }
  // Off: the file is opened only while it is there; no connection makes one by its name.
  void SetMakesFile(bool on) { m_connectOptions.makeFile = on; }
  bool TransactionMode() const { return m_transactionMode; }
  void SetTransactionMode(bool on) { m_transactionMode = on; }
  int& StatementCounter() { return m_statementCounter; }
  CQXDBUndoJournal& Journal() { return m_undoJournal; }

 protected:
  // How the connections set up their file. The catalogue keeps SQLite's defaults with a busy
  // timeout; a document asks for fast writes, used only when the open creates the file.
  void SetConnectOptions(const SqlConnectOptions& options) { m_connectOptions = options; }
  // The query whose first column of its one row becomes the check value; empty runs none.
  virtual std::string CheckValueQuery() const { return {}; }

 private:
  bool m_transactionMode = false;
  int m_statementCounter = 0;
  int32_t m_checkValue = 0;
  CQXDBUndoJournal m_undoJournal;
  CQXDBConnectionPool m_pool;
  std::u16string m_path;
  std::u16string m_logPath;
  std::u16string m_displayName;
  std::u16string m_failureWhat;
  std::u16string m_lastFailure;
  std::vector<Refusal> m_refusals;
  SqlConnectOptions m_connectOptions;
};
