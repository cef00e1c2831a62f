/*
 * Keeps one main connection and five slot connections to a database file. Open connects the main
 * connection first and the slots only when it works, and Close writes the error log, rolls back
 * and disconnects all of them. Acquire lends a slot wrapped in a CQXDBPooledConnection; its
 * destructor, move assignment or Release hands the slot to the pool's Release, which rolls it back
 * and clears its in-use flag. EnsureConnection reconnects a dead slot when it is borrowed.
 * WriteLog gathers every connection's error text into one appended log and keeps a failed write
 * for the owner to take.
 */
#include "database/CQXDBConnectionPool.h"

#include <cerrno>
#include <string>
#include <utility>

#include "database/CQXDBDatabase.h"
#include "system/File.h"
#include "system/Text.h"

CQXDBPooledConnection::~CQXDBPooledConnection() { Release(); }

// Moving empties the source, so only the destination hands the connection back.
CQXDBPooledConnection::CQXDBPooledConnection(CQXDBPooledConnection&& other) noexcept
    : m_pool(std::exchange(other.m_pool, nullptr)), m_connection(std::exchange(other.m_connection, nullptr)) {}

CQXDBPooledConnection& CQXDBPooledConnection::operator=(CQXDBPooledConnection&& other) noexcept {
  if (this != &other) {
    // The connection held so far goes back first; otherwise overwriting the pointers would leave
    // its slot marked in use until the pool closes.
    Release();
    m_pool = std::exchange(other.m_pool, nullptr);
    m_connection = std::exchange(other.m_connection, nullptr);
  }
  return *this;
}

void CQXDBPooledConnection::Release() {
  // An empty or already released handle gives nothing back, and clearing both pointers makes a
  // second Release or the destructor do nothing.
  if (m_pool != nullptr && m_connection != nullptr) m_pool->Release(m_connection);
  m_pool = nullptr;
  m_connection = nullptr;
}

int OpenConnection(CQXDBConnection& connection, const std::string& database, const SqlConnectOptions& options,
                   std::string* failure) {
  try {
    connection.Connect(database, options);
    // With autocommit off, each statement stays in a transaction until a Commit or Rollback ends
    // it.
    connection.SetAutoCommit(false);
  } catch (const SqlException& error) {
    // The entry goes into the connection's own error text, which WriteLog later collects.
    AppendErrorLine(connection.ErrorText(), error, {});
    if (failure != nullptr) *failure = error.ErrText();
    // 3 is the value of kDbNoConnection.
    return 3;
  }
  return 0;
}

CQXDBConnectionPool::~CQXDBConnectionPool() = default;

void CQXDBConnectionPool::Open(const std::string& database, const SqlConnectOptions& options) {
  // Opening again closes first, which writes the previous file's log.
  Close();
  m_logWritten = false;
  m_database = database;
  m_options = options;
  m_connectErrors.clear();
  m_connectFailure.clear();
  m_main = std::make_unique<CQXDBConnection>(m_owner);
  if (OpenConnection(*m_main, m_database, m_options, &m_connectFailure) != 0) {
    // The entries are moved out before the connection is destroyed, so that WriteLog can still
    // find them while m_main is null.
    m_connectErrors = std::move(m_main->ErrorText());
    m_main.reset();
    return;
  }
  for (int slot = 0; slot < kSlots; ++slot) {
    m_slots[slot] = std::make_unique<CQXDBConnection>(m_owner);
    // A slot that fails to connect is retried when it is borrowed.
    OpenConnection(*m_slots[slot], m_database, m_options);
    m_inUse[slot] = false;
  }
}

void CQXDBConnectionPool::DisconnectQuietly(CQXDBConnection& connection) {
  try {
    connection.Rollback();
  } catch (const SqlException&) {
    // Closing the handle discards the transaction anyway.
  }
  connection.Disconnect();
}

void CQXDBConnectionPool::Close() {
  // Besides doing nothing, a closed pool drops the entries kept from a failed Open.
  if (m_main == nullptr) {
    m_connectErrors.clear();
    return;
  }
  // The log is written before anything disconnects, while every connection's error text still
  // exists. An owner without a path writes none.
  if (m_owner != nullptr && !m_owner->Path().empty()) WriteLog(m_owner->LogPath());
  // What was not committed is lost; what was is flushed once when the file was written without
  // syncing.
  try {
    m_main->Rollback();
    if (m_options.fastWrites) m_main->SyncFile();
  } catch (const SqlException&) {
    // Nothing is left to report to: the connection's entries were written above.
  }
  DisconnectQuietly(*m_main);
  m_main.reset();
  for (int slot = 0; slot < kSlots; ++slot) {
    if (m_slots[slot] != nullptr) DisconnectQuietly(*m_slots[slot]);
    m_slots[slot].reset();
    m_inUse[slot] = false;
  }
  m_database.clear();
  m_options = {};
}

CQXDBConnection* CQXDBConnectionPool::Slot(int slot) const {
  return slot >= 0 && slot < kSlots ? m_slots[slot].get() : nullptr;
}

bool CQXDBConnectionPool::SlotInUse(int slot) const { return slot >= 0 && slot < kSlots && m_inUse[slot]; }

CQXDBPooledConnection CQXDBConnectionPool::Acquire() {
  if (m_main == nullptr) return {};
  // Slot 0 is never lent. Only the first free slot is tried: if it cannot connect, Acquire returns
  // empty without trying the later ones.
  for (int slot = 1; slot < kSlots; ++slot) {
    if (m_inUse[slot]) continue;
    EnsureConnection(slot);
    if (!m_inUse[slot]) return {};
    return CQXDBPooledConnection(this, m_slots[slot].get());
  }
  return {};
}

void CQXDBConnectionPool::Release(CQXDBConnection* connection) {
  for (int slot = 0; slot < kSlots; ++slot) {
    // Null, or a pointer that matches no slot, is ignored.
    if (connection == nullptr || m_slots[slot].get() != connection) continue;
    // A borrower that left its transaction open would hold the file's lock against the main
    // connection.
    try {
      connection->Rollback();
    } catch (const SqlException&) {
      // When the rollback fails the connection is dropped, and EnsureConnection reconnects it at
      // the next borrow.
      connection->Disconnect();
    }
    m_inUse[slot] = false;
    return;
  }
}

void CQXDBConnectionPool::EnsureConnection(int slot) {
  CQXDBConnection* connection = Slot(slot);
  if (connection == nullptr) return;
  // A handle that is connected but no longer alive is dropped so that the next line reconnects it.
  if (connection->IsConnected() && !connection->IsAlive()) connection->Disconnect();
  if (!connection->IsConnected()) OpenConnection(*connection, m_database, m_options);
  // A slot that still cannot connect stays free, and Acquire reads that as failure.
  if (connection->IsConnected()) m_inUse[slot] = true;
}

bool CQXDBConnectionPool::WriteLog(const std::u16string& logPath) {
  // After a failed Open the pool is closed, so the kept entries stand for the main connection's
  // text.
  const std::u16string& mainText = m_main != nullptr ? m_main->ErrorText() : m_connectErrors;
  size_t total = mainText.size();
  for (const auto& slot : m_slots) {
    if (slot != nullptr) total += slot->ErrorText().size();
  }
  // With no entries anywhere, no file is opened and no failure is noted.
  if (total == 0) return false;

  // Another writer holds the log only for a moment; a link is never written through.
  platform::File file;
  const auto failed = [&] {
    // A failure without errno is still one.
    m_logFailure = {logPath, file.Error() != 0 ? file.Error() : EIO};
    return false;
  };
  if (!file.OpenLog(logPath)) return failed();
  // Entries are grouped under headings: "Main", then "Connection 2" and so on for each slot that
  // has text.
  std::u16string text = u"\r\nMain\r\n" + mainText;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (m_slots[slot] == nullptr || m_slots[slot]->ErrorText().empty()) continue;
    text += u"\r\nConnection " + platform::Widen(std::to_string(slot)) + u"\r\n";
    text += m_slots[slot]->ErrorText();
  }
  const std::string bytes = platform::Utf16ToAnsi(text);
  // A disk that takes nothing leaves no empty log.
  if (!file.AppendToLog(bytes.data(), bytes.size())) return failed();
  m_logWritten = true;
  return true;
}
