#include "database/SqlBlob.h"

#include <sqlite3.h>

#include "database/SqlConnection.h"
#include "database/SqlException.h"

namespace {

[[noreturn]] void Raise(const SqlConnection& connection, int resultCode) {
  sqlite3* db = connection.Handle();
  throw SqlException(resultCode & 0xFF, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(resultCode),
                     db != nullptr ? sqlite3_system_errno(db) : 0);
}

}  // namespace

SqlBlobWriter::SqlBlobWriter(SqlConnection& connection, const std::string& table, const std::string& column,
                             int64_t rowId)
    : m_connection(connection) {
  if (!connection.IsConnected()) throw SqlException(SQLITE_MISUSE, "Connection is not open.");
  const int rc = sqlite3_blob_open(connection.Handle(), "main", table.c_str(), column.c_str(), rowId, 1, &m_blob);
  if (rc != SQLITE_OK) {
    sqlite3_blob_close(m_blob);  // a handle left on failure is null or must still be closed
    m_blob = nullptr;
    Raise(connection, rc);
  }
}

SqlBlobWriter::~SqlBlobWriter() { sqlite3_blob_close(m_blob); }

uint64_t SqlBlobWriter::Size() const { return static_cast<uint64_t>(sqlite3_blob_bytes(m_blob)); }

void SqlBlobWriter::Write(const void* bytes, size_t size, uint64_t offset) {
  if (offset > Size() || size > Size() - offset) {
    throw SqlException(SQLITE_RANGE, "Write beyond the end of the blob.");
  }
  // Blobs never exceed INT_MAX bytes, so the range fits the interface's ints.
  const int rc = sqlite3_blob_write(m_blob, bytes, static_cast<int>(size), static_cast<int>(offset));
  if (rc != SQLITE_OK) Raise(m_connection, rc);
}
