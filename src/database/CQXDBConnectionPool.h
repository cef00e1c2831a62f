#pragma once
// The connections of one database file: the main connection, on which every statement runs
// unless said otherwise, and five pooled connections (slot 0 is opened but never handed out).
// The program has one thread, so the pool never waits: borrowing when no slot is free fails at
// once. Borrowed connections come back through CQXDBPooledConnection's destructor.

#include <array>
#include <memory>
#include <string>
#include <utility>

#include "database/CQXDBConnection.h"

class CQXDBConnectionPool;

// A borrowed connection, handed back when this goes out of scope. Empty when none was free.
class CQXDBPooledConnection {
 public:
  CQXDBPooledConnection() = default;
  CQXDBPooledConnection(CQXDBConnectionPool* pool, CQXDBConnection* connection)
      : m_pool(pool), m_connection(connection) {}
  ~CQXDBPooledConnection();
  CQXDBPooledConnection(CQXDBPooledConnection&& other) noexcept;
  CQXDBPooledConnection& operator=(CQXDBPooledConnection&& other) noexcept;

  explicit operator bool() const { return m_connection != nullptr; }
  CQXDBConnection* Get() const { return m_connection; }
  CQXDBConnection* operator->() const { return m_connection; }
  CQXDBConnection& operator*() const { return *m_connection; }
  // Hands the connection back now.
  void Release();

 private:
  CQXDBConnectionPool* m_pool = nullptr;
  CQXDBConnection* m_connection = nullptr;
};

class CQXDBConnectionPool {
 public:
  static constexpr int kSlots = 5;

  explicit CQXDBConnectionPool(CQXDBDatabase* owner) : m_owner(owner) {}
  ~CQXDBConnectionPool();
  CQXDBConnectionPool(const CQXDBConnectionPool&) = delete;
  CQXDBConnectionPool& operator=(const CQXDBConnectionPool&) = delete;

  // Connects the main connection to a UTF-8 path and, when that works, the five slots. When the
  // main connection fails the pool stays closed and keeps the failure's entry for WriteLog.
  void Open(const std::string& database, const SqlConnectOptions& options);
  // Writes the log beside the owner's path, disconnects everything (uncommitted work is lost).
  // A closed pool does nothing.
  void Close();
  bool IsOpen() const { return m_main != nullptr; }
  // SQLite's text of why the main connection of the last Open failed; empty when it connected.
  const std::string& ConnectFailure() const { return m_connectFailure; }

  CQXDBConnection* Main() const { return m_main.get(); }
  CQXDBConnection* Slot(int slot) const;
  bool SlotInUse(int slot) const;

  // The first free slot of 1 to 4, (re)connected; empty when none is free or it cannot connect.
  CQXDBPooledConnection Acquire();
  void Release(CQXDBConnection* connection);
  // Reconnects the slot when needed and marks it in use when connected.
  void EnsureConnection(int slot);

  // Appends the error entries of all connections to a log file (8-bit ANSI text). Writes
  // nothing when there are none. True when the entries were written; a log that could not be is
  // kept for TakeLogFailure.
  bool WriteLog(const std::u16string& logPath);
  // Whether a log was written since the pool was last opened (by Close or WriteLog).
  bool LogWritten() const { return m_logWritten; }
  // A log that could not be written (its name too long, a full disk, a link in its place): where,
  // and errno. Taken once, so that its owner says it once; error 0 when none failed since.
  struct LogFailure {
    std::u16string path;
    int error = 0;
  };
  LogFailure TakeLogFailure() { return std::exchange(m_logFailure, {}); }

 private:
  static void DisconnectQuietly(CQXDBConnection& connection);

  CQXDBDatabase* m_owner;
  std::unique_ptr<CQXDBConnection> m_main;
  std::array<std::unique_ptr<CQXDBConnection>, kSlots> m_slots;
  std::array<bool, kSlots> m_inUse{};
  // Entries of a main connection that could not connect, kept for the log.
  std::u16string m_connectErrors;
  std::string m_connectFailure;
  std::string m_database;
  SqlConnectOptions m_options;
  bool m_logWritten = false;
  LogFailure m_logFailure;
};

// Connects a connection and switches autocommit off: 0, or 3 with an entry in its error text (and
// SQLite's text in *failure when given).
int OpenConnection(CQXDBConnection& connection, const std::string& database, const SqlConnectOptions& options,
                   std::string* failure = nullptr);
