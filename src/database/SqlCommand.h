#pragma once
// A command of the SQL client kit: one statement text with numbered placeholders ":1", ":2", ...
// on a connection. Values are always bound, never formatted into the text.
//
//   SqlCommand cmd(connection, "SELECT QX_ID FROM QX_Page WHERE QX_PageNumber=:1;");
//   cmd.BindInt32(3);
//   cmd.Execute();
//   while (cmd.FetchNext()) id = cmd.Field(1).AsInt32();
//
// Bind* binds the next placeholder in number order; Execute needs every placeholder bound and
// opens the connection's transaction first when autocommit is off. After Execute the next Bind*
// starts a new round, so one command can run many times. Prepared statements come from the
// connection's cache. A command whose connection was closed or destroyed raises on use.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class SqlConnection;
struct SqlPreparedStatement;

// A field of the current row, numbered from 1. Views stay valid until the next FetchNext.
class SqlField {
 public:
  int32_t AsInt32() const;
  int64_t AsInt64() const;
  double AsDouble() const;
  std::string AsText() const;       // UTF-8
  std::u16string AsText16() const;  // converted from UTF-8
  std::span<const uint8_t> AsBytesView() const;
  std::vector<uint8_t> AsBytes() const;
  bool IsNull() const;

 private:
  friend class SqlCommand;
  SqlField(SqlPreparedStatement* statement, int column) : m_statement(statement), m_column(column) {}
  SqlPreparedStatement* m_statement;
  int m_column;  // 0-based for SQLite
};

class SqlCommand {
 public:
  SqlCommand(SqlConnection& connection, std::string_view text);
  ~SqlCommand();
  SqlCommand(const SqlCommand&) = delete;
  SqlCommand& operator=(const SqlCommand&) = delete;

  const std::string& Text() const;

  void BindInt32(int32_t value);
  void BindInt64(int64_t value);
  void BindDouble(double value);
  // An empty text is bound as '' (never NULL).
  void BindText(std::string_view utf8);
  void BindText16(std::u16string_view text);
  // Not copied: the bytes must stay alive and unchanged until Execute has returned. An empty
  // blob is bound as a zero-length blob (never NULL).
  void BindBlob(const void* bytes, size_t size);
  void BindBlob(std::span<const uint8_t> bytes) { BindBlob(bytes.data(), bytes.size()); }
  // A blob of size zero bytes, to be filled in place afterwards (SqlBlobWriter). SQLITE_TOOBIG
  // when the size is beyond the connection's length limit.
  void BindZeroBlob(uint64_t size);

  // Runs the statement. For a statement that returns rows, the first row is waiting for
  // FetchNext.
  void Execute();
  // True when the statement returns columns (a SELECT), even when it found no row.
  bool IsResultSet() const;
  // Moves to the next row; false when no row is left.
  bool FetchNext();
  int FieldCount() const;
  SqlField Field(int number) const;  // 1-based

 private:
  void StartRoundIfNeeded();
  int NextParameter();
  void CheckBind(int resultCode);

  friend class SqlConnection;

  SqlConnection* m_connection;  // null once the connection is destroyed
  std::unique_ptr<SqlPreparedStatement> m_statement;
  int m_bound = 0;            // placeholders bound in this round
  bool m_executed = false;    // Execute ran; the next Bind starts a new round
  bool m_rowPending = false;  // Execute stepped onto a row not yet handed out
  bool m_done = true;         // no further row
  bool m_onRow = false;       // FetchNext handed out a row
};
