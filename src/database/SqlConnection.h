#pragma once
// A connection of the SQL client kit: one SQLite handle and a cache of prepared statements. With
// autocommit off, a deferred BEGIN is issued lazily before the first statement of each
// transaction. Every failure is raised as SqlException. Not copyable; one thread.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

// How a connection sets up its file. Never WAL.
struct SqlConnectOptions {
  // journal_mode=MEMORY and synchronous=OFF, for a file this program writes from scratch; the file
  // is synced once by SyncFile before it is closed.
  bool fastWrites = false;
  // Off: only a file that is there is opened, none is made by its name (one that another part made
  // and may remove meanwhile).
  bool makeFile = true;
  // Milliseconds SQLite waits for a lock held by another connection or process; 0 fails at once.
  int busyTimeoutMs = 0;
  // Asked while that wait goes on: true ends it at once (as a wait that ran out).
  bool (*stopWaiting)() = nullptr;
  // Called once in each wait that lasts longer than longWaitMs, so that someone can say why
  // nothing moves.
  int longWaitMs = 0;
  void (*longWaitNotice)() = nullptr;
};

class SqlCommand;
struct SqlPreparedStatement;

class SqlConnection {
 public:
  SqlConnection();
  virtual ~SqlConnection();
  SqlConnection(const SqlConnection&) = delete;
  SqlConnection& operator=(const SqlConnection&) = delete;

  // Opens (and creates when missing) the SQLite file at a UTF-8 path. Raises when it cannot.
  void Connect(const std::string& path, const SqlConnectOptions& options = {});
  // Closes the handle; uncommitted work is lost. Does nothing when not connected.
  void Disconnect();
  bool IsConnected() const { return m_db != nullptr; }
  // True while connected: a local file has no server that could go away.
  bool IsAlive() const { return IsConnected(); }

  // Off: each statement runs inside a transaction opened on demand until Commit or Rollback.
  void SetAutoCommit(bool on) { m_autoCommit = on; }
  bool AutoCommit() const { return m_autoCommit; }

  // Both do nothing when no transaction is open; Commit raises when not connected, Rollback
  // does nothing then.
  void Commit();
  void Rollback();
  bool InTransaction() const;

  // Flushes the database file to disk (for connections with fastWrites).
  void SyncFile();

  const std::string& Path() const { return m_path; }
  sqlite3* Handle() const { return m_db; }

  // What SQLite keeps beside a database file (a journal, a write-ahead log and its shared memory):
  // the file's name with each of these appended.
  static std::vector<std::string> FilesBeside() { return {"-journal", "-wal", "-shm"}; }

 private:
  friend class SqlCommand;

  // A statement prepared for this text, from the cache when one is free there.
  std::unique_ptr<SqlPreparedStatement> Borrow(std::string_view text);
  // Back into the cache, or finalized when it belongs to an earlier connect.
  void GiveBack(std::unique_ptr<SqlPreparedStatement> statement);
  // Runs BEGIN when autocommit is off and no transaction is open.
  void BeginIfNeeded();
  void RunSimple(const char* text);
  [[noreturn]] void Raise(int resultCode) const;
  // SQLite's busy handler when the wait may be stopped: short sleeps up to the timeout.
  static int WaitWhileBusy(void* connection, int count);
  void RequireConnected() const;
  void ClearCache();

  sqlite3* m_db = nullptr;
  bool m_autoCommit = true;
  std::string m_path;
  SqlConnectOptions m_options;
  std::chrono::steady_clock::time_point m_busySince;
  bool m_longWaitNoticed = false;  // in the wait going on
  // Commands alive on this connection; told when it goes away.
  std::vector<SqlCommand*> m_commands;
  // Prepared statements not borrowed by a command, by text (found without copying the text).
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, std::vector<std::unique_ptr<SqlPreparedStatement>>, TextHash, std::equal_to<>>
      m_cache;
  size_t m_cachedCount = 0;
};
