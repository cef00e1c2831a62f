#include "database/SqlCommand.h"

#include <sqlite3.h>

#include <algorithm>

#include "database/SqlConnection.h"
#include "database/SqlException.h"
#include "database/SqlPreparedStatement.h"
#include "system/Text.h"

int32_t SqlField::AsInt32() const { return sqlite3_column_int(m_statement->stmt, m_column); }

int64_t SqlField::AsInt64() const { return sqlite3_column_int64(m_statement->stmt, m_column); }

double SqlField::AsDouble() const { return sqlite3_column_double(m_statement->stmt, m_column); }

std::string SqlField::AsText() const {
  const auto* text = sqlite3_column_text(m_statement->stmt, m_column);
  const int size = sqlite3_column_bytes(m_statement->stmt, m_column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
}

std::u16string SqlField::AsText16() const { return platform::Utf8ToUtf16(AsText()); }

std::span<const uint8_t> SqlField::AsBytesView() const {
  const void* bytes = sqlite3_column_blob(m_statement->stmt, m_column);
  const int size = sqlite3_column_bytes(m_statement->stmt, m_column);
  if (bytes == nullptr || size <= 0) return {};
  return {static_cast<const uint8_t*>(bytes), static_cast<size_t>(size)};
}

std::vector<uint8_t> SqlField::AsBytes() const {
  const auto view = AsBytesView();
  return {view.begin(), view.end()};
}

bool SqlField::IsNull() const { return sqlite3_column_type(m_statement->stmt, m_column) == SQLITE_NULL; }

SqlCommand::SqlCommand(SqlConnection& connection, std::string_view text)
    : m_connection(&connection), m_statement(connection.Borrow(text)) {
  connection.m_commands.push_back(this);
}

SqlCommand::~SqlCommand() {
  if (m_connection == nullptr) {
    sqlite3_finalize(m_statement->stmt);
    return;
  }
  auto& commands = m_connection->m_commands;
  commands.erase(std::find(commands.begin(), commands.end(), this));
  m_connection->GiveBack(std::move(m_statement));
}

const std::string& SqlCommand::Text() const { return m_statement->text; }

void SqlCommand::StartRoundIfNeeded() {
  if (!m_executed) return;
  // No clearing of the bindings: Execute runs only once every placeholder is bound again.
  sqlite3_reset(m_statement->stmt);
  m_bound = 0;
  m_executed = false;
  m_rowPending = false;
  m_onRow = false;
  m_done = true;
}

int SqlCommand::NextParameter() {
  StartRoundIfNeeded();
  if (m_bound >= static_cast<int>(m_statement->parameterIndexes.size())) {
    throw SqlException(SQLITE_RANGE, "More values than placeholders.");
  }
  return m_statement->parameterIndexes[m_bound++];
}

void SqlCommand::CheckBind(int resultCode) {
  if (resultCode != SQLITE_OK) {
    throw SqlException(resultCode & 0xFF, sqlite3_errstr(resultCode));
  }
}

void SqlCommand::BindInt32(int32_t value) { CheckBind(sqlite3_bind_int(m_statement->stmt, NextParameter(), value)); }

void SqlCommand::BindInt64(int64_t value) { CheckBind(sqlite3_bind_int64(m_statement->stmt, NextParameter(), value)); }

void SqlCommand::BindDouble(double value) { CheckBind(sqlite3_bind_double(m_statement->stmt, NextParameter(), value)); }

void SqlCommand::BindText(std::string_view utf8) {
  const int index = NextParameter();
  // A null pointer would bind NULL: an empty text is bound from "".
  const char* data = utf8.empty() ? "" : utf8.data();
  CheckBind(sqlite3_bind_text64(m_statement->stmt, index, data, utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void SqlCommand::BindText16(std::u16string_view text) { BindText(platform::Utf16ToUtf8(text)); }

void SqlCommand::BindBlob(const void* bytes, size_t size) {
  const int index = NextParameter();
  if (size == 0) {
    CheckBind(sqlite3_bind_zeroblob(m_statement->stmt, index, 0));
  } else {
    CheckBind(sqlite3_bind_blob64(m_statement->stmt, index, bytes, size, SQLITE_STATIC));
  }
}

void SqlCommand::BindZeroBlob(uint64_t size) {
  CheckBind(sqlite3_bind_zeroblob64(m_statement->stmt, NextParameter(), size));
}

void SqlCommand::Execute() {
  StartRoundIfNeeded();
  m_executed = true;  // whatever happens, the next Bind starts a new round
  if (m_connection == nullptr || sqlite3_db_handle(m_statement->stmt) != m_connection->Handle()) {
    throw SqlException(SQLITE_MISUSE, "Connection is not open.");
  }
  if (m_bound != static_cast<int>(m_statement->parameterIndexes.size())) {
    throw SqlException(SQLITE_RANGE, "Not every placeholder is bound.");
  }
  m_connection->BeginIfNeeded();
  const int rc = sqlite3_step(m_statement->stmt);
  if (rc == SQLITE_ROW) {
    m_rowPending = true;
    m_done = false;
  } else if (rc == SQLITE_DONE) {
    m_done = true;
  } else {
    sqlite3_reset(m_statement->stmt);
    m_connection->Raise(rc);
  }
}

bool SqlCommand::IsResultSet() const { return sqlite3_column_count(m_statement->stmt) > 0; }

bool SqlCommand::FetchNext() {
  m_onRow = false;
  if (m_rowPending) {
    m_rowPending = false;
    m_onRow = true;
    return true;
  }
  if (m_done) return false;
  if (m_connection == nullptr) throw SqlException(SQLITE_MISUSE, "Connection is not open.");
  const int rc = sqlite3_step(m_statement->stmt);
  if (rc == SQLITE_ROW) {
    m_onRow = true;
    return true;
  }
  m_done = true;
  if (rc != SQLITE_DONE) {
    sqlite3_reset(m_statement->stmt);
    m_connection->Raise(rc);
  }
  return false;
}

int SqlCommand::FieldCount() const { return sqlite3_column_count(m_statement->stmt); }

SqlField SqlCommand::Field(int number) const {
  if (!m_onRow) throw SqlException(SQLITE_MISUSE, "No current row.");
  if (number < 1 || number > FieldCount()) {
    throw SqlException(SQLITE_RANGE, "No field of that number.");
  }
  return SqlField(m_statement.get(), number - 1);
}
