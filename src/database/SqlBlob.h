#pragma once
// Incremental writing into the blob of a stored row, so that a large blob never has to be held
// in memory: a statement stores a zero-filled blob of the right size (SqlCommand::BindZeroBlob),
// then the writer fills it piece by piece, inside the same transaction.
//
//   SqlBlobWriter blob(connection, "QX_Audio", "QX_Data", rowId);
//   blob.Write(chunk.data(), chunk.size(), offset);
//
// Every failure is raised as SqlException.

#include <cstddef>
#include <cstdint>
#include <string>

class SqlConnection;
struct sqlite3_blob;

class SqlBlobWriter {
 public:
  // Opens the column of the row with this rowid for writing.
  SqlBlobWriter(SqlConnection& connection, const std::string& table, const std::string& column, int64_t rowId);
  ~SqlBlobWriter();
  SqlBlobWriter(const SqlBlobWriter&) = delete;
  SqlBlobWriter& operator=(const SqlBlobWriter&) = delete;

  // The blob's size, fixed by the statement that stored it.
  uint64_t Size() const;
  // Overwrites size bytes at offset; the range must lie inside the blob.
  void Write(const void* bytes, size_t size, uint64_t offset);

 private:
  SqlConnection& m_connection;
  sqlite3_blob* m_blob = nullptr;
};
