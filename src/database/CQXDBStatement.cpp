#include "database/CQXDBStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "archive/ValueHelpers.h"
#include "database/BlobSource.h"
#include "database/CQXDBDatabase.h"
#include "database/CQXDBTable.h"
#include "database/CQXDBUndoJournal.h"
#include "database/SqlBlob.h"
#include "database/SqlCommand.h"
#include "system/Guid.h"
#include "system/Text.h"

namespace {

template <typename T>
T ReadScalar(const CQXDBValue& value) {
  if (value.data == nullptr || value.size < sizeof(T)) {
    throw SqlException(SQLITE_MISUSE, "Value too short for its column.");
  }
  T result;
  std::memcpy(&result, value.data, sizeof(T));
  return result;
}

// Audio, pictures and samples are stored without compression.
bool IsCompressed(int kind) { return kind != kTableAudio && kind != kTableImage && kind != kTableSample; }

void CheckColumns(const CQXDBTable& table, const std::vector<CQXDBValue>& values) {
  for (const CQXDBValue& value : values) {
    if (value.column < 0 || value.column >= table.ColumnCount()) {
      throw SqlException(SQLITE_RANGE, "No column of that number in " + table.Name() + ".");
    }
  }
}

std::vector<int> ColumnsOf(const std::vector<CQXDBValue>& values) {
  std::vector<int> columns;
  columns.reserve(values.size());
  for (const CQXDBValue& value : values) columns.push_back(value.column);
  return columns;
}

void AppendInt32(std::vector<uint8_t>& out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(bits >> shift));
}

void AppendName(std::vector<uint8_t>& out, const std::string& name) {
  for (const char16_t c : platform::Utf8ToUtf16(name)) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
}

void AppendBytes(std::vector<uint8_t>& out, const CQXDBValue& value) {
  const auto* bytes = static_cast<const uint8_t*>(value.data);
  if (bytes != nullptr) out.insert(out.end(), bytes, bytes + value.size);
}

std::vector<uint8_t> ReadWholeSource(BlobSource& source, uint64_t size) {
  // SQLite takes no blob beyond this, and it keeps the buffer within reason.
  if (size > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
    throw SqlException(SQLITE_TOOBIG, sqlite3_errstr(SQLITE_TOOBIG));
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  source.ReadAt(0, bytes.data(), bytes.size());
  return bytes;
}

}  // namespace

void BindValues(const CQXDBStatement& statement, SqlCommand& command, const CQXDBTable& table,
                std::span<const CQXDBValue> values, CQXDBBoundBlobs& blobs) {
  const int kind = table.Kind();
  const bool raw = kind == kTableGenericStream && !values.empty() && values[0].size >= sizeof(int32_t) &&
                   IsStoredAsGiven(ReadScalar<int32_t>(values[0]));
  const bool compress = IsCompressed(kind);
  // Room for two buffers a value (a coded streamed blob needs both), so none of them moves.
  blobs.storage.reserve(blobs.storage.size() + 2 * values.size());
  for (const CQXDBValue& value : values) {
    if (value.column < 0 || value.column >= table.ColumnCount()) {
      throw SqlException(SQLITE_RANGE, "No column of that number in " + table.Name() + ".");
    }
    const int type = table.ColumnType(value.column);
    switch (type) {
      case kColumnId:
      case kColumnInt: command.BindInt32(ReadScalar<int32_t>(value)); break;
      case kColumnDouble: command.BindDouble(ReadScalar<double>(value)); break;
      case kColumnTime:
      case kColumnSize: command.BindInt64(ReadScalar<int64_t>(value)); break;
      case kColumnText64:
      case kColumnText256:
      case kColumnText1024:
      case kColumnText2048:
      case kColumnGuid: {
        const size_t limit = static_cast<size_t>(TextColumnLimit(type));
        std::u16string text(std::min(value.size / 2, limit), u'\0');
        if (!text.empty()) std::memcpy(text.data(), value.data, text.size() * 2);
        command.BindText16(text);
        break;
      }
      case kColumnBlob: {
        std::span<const uint8_t> bytes{static_cast<const uint8_t*>(value.data), value.data != nullptr ? value.size : 0};
        if (value.source != nullptr) {
          const uint64_t size = value.source->Size();
          if (!statement.Database()->CodesBlobs(raw)) {
            command.BindZeroBlob(size);
            blobs.streamed.push_back(&value);
            break;
          }
          // A coding works on the whole bytes.
          blobs.storage.push_back(ReadWholeSource(*value.source, size));
          bytes = blobs.storage.back();
        }
        blobs.storage.emplace_back();
        command.BindBlob(statement.Database()->WriteBlob(bytes, compress, raw, blobs.storage.back()));
        break;
      }
      default: break;
    }
  }
}

CQXDBStatement::CQXDBStatement(CQXDBDatabase* database) : m_database(database) {}

CQXDBStatement::~CQXDBStatement() = default;

void CQXDBStatement::SetTable(int kind, std::string name) {
  m_tableKind = kind;
  m_tableName = std::move(name);
}

void CQXDBStatement::AddValue(int column, const void* value, size_t size) { m_values.push_back({column, value, size}); }

void CQXDBStatement::AddSourceValue(int column, BlobSource& source) {
  m_values.push_back({column, nullptr, 0, &source});
}

void CQXDBStatement::AddWhere(int column, const void* value, size_t size) { m_where.push_back({column, value, size}); }

void CQXDBStatement::SetKeys(int32_t key1, int32_t key2, int32_t key3, int32_t key4) {
  m_keys = {key1, key2, key3, key4};
}

void CQXDBStatement::SetRename(std::string oldName, std::string newName) {
  m_oldName = std::move(oldName);
  m_newName = std::move(newName);
}

CQXDBTable* CQXDBStatement::FindTable() const {
  return m_database != nullptr ? m_database->GetTable(m_tableKind, m_tableName) : nullptr;
}

int CQXDBStatement::Execute() {
  CQXDBConnection* main = m_database != nullptr ? m_database->MainConnection() : nullptr;
  if (main == nullptr) return kDbNoConnection;
  switch (m_operation) {
    case kInsert: return Insert();
    case kUpdate: return Update();
    case kCreate: return CQXDBTable(m_database, m_tableKind, m_tableName).Create(*main);
    case kDrop: return m_database->DropTable(*main, m_tableName);
    case kDelete:
    case kDelete + 1:
    case kDelete + 2:
    case kDelete + 3: return Delete();
    case kRename: return Rename();
    default: return kDbStatementFailed;
  }
}

int CQXDBStatement::RunRowStatement(std::initializer_list<const std::vector<CQXDBValue>*> bound,
                                    const std::function<std::string(const CQXDBTable&)>& buildText) {
  const CQXDBTable* table = FindTable();
  if (table == nullptr) return kDbNoTable;
  CQXDBConnection* main = m_database->MainConnection();
  if (main == nullptr) return kDbNoConnection;
  std::string text;
  try {
    for (const std::vector<CQXDBValue>* values : bound) CheckColumns(*table, *values);
    text = buildText(*table);
    SqlCommand command(*main, text);
    CQXDBBoundBlobs blobs;
    for (const std::vector<CQXDBValue>* values : bound) {
      BindValues(*this, command, *table, *values, blobs);
    }
    command.Execute();
    WriteStreamedBlobs(*main, *table, blobs.streamed);
  } catch (const SqlException& error) {
    main->ReportError(error, text, false, true);
    return kDbStatementFailed;
  }
  return kDbOk;
}

void CQXDBStatement::WriteStreamedBlobs(SqlConnection& connection, const CQXDBTable& table,
                                        const std::vector<const CQXDBValue*>& streamed) {
  if (streamed.empty()) return;
  const auto id =
      std::find_if(m_values.begin(), m_values.end(), [](const CQXDBValue& value) { return value.column == 0; });
  if (id == m_values.end()) throw SqlException(SQLITE_MISUSE, "A streamed blob needs its row's id.");
  int64_t rowId = 0;
  {
    std::string where;
    table.BuildWhereList({0}, where, 1);
    SqlCommand select(connection, "SELECT rowid FROM " + table.Name() + " WHERE " + where + ";");
    CQXDBBoundBlobs none;
    BindValues(*this, select, table, std::span(&*id, 1), none);
    select.Execute();
    if (!select.FetchNext()) throw SqlException(SQLITE_NOTFOUND, "The row of a streamed blob is missing.");
    rowId = select.Field(1).AsInt64();
  }
  std::vector<uint8_t> chunk(kBlobChunkSize);
  for (const CQXDBValue* value : streamed) {
    SqlBlobWriter blob(connection, table.Name(), table.ColumnName(value->column), rowId);
    const uint64_t size = blob.Size();
    for (uint64_t offset = 0; offset < size;) {
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - offset));
      value->source->ReadAt(offset, chunk.data(), piece);
      blob.Write(chunk.data(), piece, offset);
      offset += piece;
    }
    // A source that grew meanwhile (a file written to) would lose its end.
    if (value->source->Size() != size) throw SqlException(SQLITE_IOERR, kUnreadableBlobFile);
  }
}

int CQXDBStatement::Insert() {
  return RunRowStatement({&m_values}, [this](const CQXDBTable& table) {
    std::string names;
    std::string placeholders;
    table.BuildInsertLists(ColumnsOf(m_values), names, placeholders);
    return "INSERT INTO " + table.Name() + " (" + names + ") VALUES (" + placeholders + ");";
  });
}

int CQXDBStatement::Update() {
  return RunRowStatement({&m_values, &m_where}, [this](const CQXDBTable& table) {
    std::string set;
    for (size_t i = 0; i < m_values.size(); ++i) {
      if (i > 0) set += ", ";
      set += table.ColumnName(m_values[i].column) + "=:" + std::to_string(i + 1);
    }
    std::string where;
    table.BuildWhereList(ColumnsOf(m_where), where, static_cast<int>(m_values.size()) + 1);
    return "UPDATE " + table.Name() + " SET " + set + " WHERE " + where + ";";
  });
}

int CQXDBStatement::Delete() {
  return RunRowStatement({&m_where}, [this](const CQXDBTable& table) {
    std::string where;
    table.BuildWhereList(ColumnsOf(m_where), where, 1);
    return "DELETE FROM " + table.Name() + " WHERE " + where + ";";
  });
}

int CQXDBStatement::Rename() {
  CQXDBConnection* main = m_database != nullptr ? m_database->MainConnection() : nullptr;
  if (main == nullptr) return kDbNoConnection;
  const std::string text = "ALTER TABLE " + m_oldName + " RENAME TO " + m_newName + ";";
  try {
    if (!IsPlainSqlName(m_oldName) || !IsPlainSqlName(m_newName)) {
      throw SqlException(SQLITE_MISUSE, "Invalid table name.");
    }
    SqlCommand command(*main, text);
    command.Execute();
  } catch (const SqlException& error) {
    main->ReportError(error, text, false, true);
    return kDbStatementFailed;
  }
  return kDbOk;
}

std::string CQXDBStatement::MakeGuidTableName() {
  // "-" is not allowed in a plain table name.
  std::string name = platform::Utf16ToUtf8(GuidToName(platform::NewGuid()));
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

bool CQXDBStatement::IsGuidTableName(std::string_view name) {
  // "GUID_" and the GUID's text in upper-case hexadecimal digits, its dashes as "_".
  constexpr std::string_view kForm = "GUID_XXXXXXXX_XXXX_XXXX_XXXX_XXXXXXXXXXXX";
  if (name.size() != kForm.size()) return false;
  for (size_t i = 0; i < kForm.size(); ++i) {
    const char c = name[i];
    const bool matches = kForm[i] == 'X' ? (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') : c == kForm[i];
    if (!matches) return false;
  }
  return true;
}

int CQXDBStatement::ExecuteJournaled() {
  if (m_operation == kDrop) {
    SetRename(m_tableName, MakeGuidTableName());
    m_operation = kRename;
  }
  if (CQXDBUndoJournal* journal = m_database->GetUndoJournal()) {
    const int result = WriteUndoRecord(*journal);
    if (result != kDbOk) return result;
  }
  return Execute();
}

int CQXDBStatement::WriteUndoRecord(CQXDBUndoJournal& journal) {
  CQXDBStatement inverse(m_database);
  inverse.SetTable(m_tableKind, m_tableName);
  inverse.m_keys = m_keys;
  switch (m_operation) {
    case kInsert:
      if (m_values.empty()) return kDbOk;
      inverse.m_operation = kDelete;
      inverse.AddWhere(0, m_values[0].data, m_values[0].size);
      break;
    case kUpdate: {
      const CQXDBTable* table = FindTable();
      if (table == nullptr) return kDbNoTable;
      inverse.m_operation = kUpdate;
      inverse.m_where = m_where;
      if (!inverse.CaptureOldValues(*table, ColumnsOf(m_values))) return kDbOk;
      break;
    }
    case kCreate:
      SetRename(m_tableName, MakeGuidTableName());
      inverse.m_operation = kRename;
      inverse.SetRename(m_oldName, m_newName);
      break;
    case kDrop: inverse.m_operation = kCreate; break;
    case kDelete:
    case kDelete + 1:
    case kDelete + 2:
    case kDelete + 3: {
      const CQXDBTable* table = FindTable();
      if (table == nullptr) return kDbNoTable;
      inverse.m_operation = kInsert;
      inverse.m_where = m_where;
      if (!inverse.CaptureOldValues(*table, {})) return kDbOk;
      inverse.m_where.clear();
      break;
    }
    case kRename:
      inverse.m_operation = kRename;
      inverse.SetRename(m_newName, m_oldName);
      break;
    default: return kDbOk;
  }
  std::vector<uint8_t> record;
  inverse.Serialize(record);
  try {
    std::vector<uint8_t> storage;
    const auto stored = m_database->WriteBlob(record, false, false, storage);
    journal.WriteCommand(true, journal.LastUndoTransaction(), stored);
  } catch (const SqlException&) {
    // Journal writes never log; the command row is simply not written.
  }
  return kDbOk;
}

bool CQXDBStatement::CaptureOldValues(const CQXDBTable& table, const std::vector<int>& columns) {
  CQXDBConnection* main = m_database->MainConnection();
  if (main == nullptr) return false;
  try {
    CheckColumns(table, m_where);
    std::string list;
    for (const int column : columns) {
      if (column < 0 || column >= table.ColumnCount()) return false;
      if (!list.empty()) list += ", ";
      list += table.ColumnName(column);
    }
    std::string where;
    table.BuildWhereList(ColumnsOf(m_where), where, 1);
    // No columns listed: the whole row.
    const std::string text =
        "SELECT " + (columns.empty() ? std::string("*") : list) + " FROM " + table.Name() + " WHERE " + where + ";";
    SqlCommand command(*main, text);
    CQXDBBoundBlobs blobs;
    BindValues(*this, command, table, m_where, blobs);
    command.Execute();
    if (!command.FetchNext()) return false;
    std::vector<int> read = columns;
    if (read.empty()) {
      const int count = std::min(command.FieldCount(), table.ColumnCount());
      for (int column = 0; column < count; ++column) read.push_back(column);
    }
    for (size_t i = 0; i < read.size(); ++i) {
      ReadColumnValue(command, table.ColumnType(read[i]), static_cast<int>(i) + 1, read[i]);
    }
  } catch (const SqlException&) {
    return false;
  }
  return true;
}

void CQXDBStatement::ReadColumnValue(const SqlCommand& command, int type, int field, int column) {
  auto buffer = std::make_unique<std::vector<uint8_t>>();
  try {
    const SqlField value = command.Field(field);
    auto put = [&](const void* bytes, size_t size) {
      const auto* begin = static_cast<const uint8_t*>(bytes);
      buffer->assign(begin, begin + size);
    };
    switch (type) {
      case kColumnId:
      case kColumnInt: {
        const int32_t number = value.AsInt32();
        put(&number, sizeof number);
        break;
      }
      case kColumnDouble: {
        const double number = value.AsDouble();
        put(&number, sizeof number);
        break;
      }
      case kColumnTime:
      case kColumnSize: {
        const int64_t number = value.AsInt64();
        put(&number, sizeof number);
        break;
      }
      case kColumnBlob: {
        // The same coding rule as on writing: protection blocks and the write test are raw.
        const bool raw = m_tableKind == kTableGenericStream && !m_values.empty() &&
                         m_values[0].size >= sizeof(int32_t) && IsStoredAsGiven(ReadScalar<int32_t>(m_values[0]));
        *buffer = m_database->ReadBlob(command, field, IsCompressed(m_tableKind), raw);
        break;
      }
      default: {
        std::u16string text = value.AsText16();
        text.push_back(u'\0');
        put(text.data(), text.size() * sizeof(char16_t));
        break;
      }
    }
  } catch (const SqlException&) {
    // An unreadable field stays empty.
  }
  m_values.push_back({column, buffer->data(), buffer->size()});
  m_ownedBuffers.push_back(std::move(buffer));
}

void CQXDBStatement::Serialize(std::vector<uint8_t>& record) const {
  record.clear();
  AppendInt32(record, m_operation);
  AppendName(record, m_tableName);
  AppendInt32(record, m_tableKind);
  for (const int32_t key : m_keys) AppendInt32(record, key);
  const bool isDelete = m_operation >= kDelete && m_operation <= kDelete + 3;
  if (m_operation == kInsert || m_operation == kUpdate) {
    AppendInt32(record, static_cast<int32_t>(m_values.size()));
    for (const CQXDBValue& value : m_values) AppendInt32(record, value.column);
    for (const CQXDBValue& value : m_values) AppendInt32(record, static_cast<int32_t>(value.size));
    for (const CQXDBValue& value : m_values) AppendBytes(record, value);
  }
  if (m_operation == kUpdate || isDelete) {
    AppendInt32(record, 0);
    if (m_where.empty()) {
      AppendInt32(record, 0);
    } else {
      AppendInt32(record, static_cast<int32_t>(m_where[0].size));
      AppendBytes(record, m_where[0]);
    }
  }
  if (m_operation == kCreate || m_operation == kDrop) AppendName(record, m_tableName);
  if (m_operation == kRename) {
    AppendName(record, m_newName);
    AppendName(record, m_oldName);
  }
}

int ExecuteStatement(CQXDBDatabase& database, CQXDBStatement& statement) {
  if (database.TransactionMode()) {
    ++database.StatementCounter();
    return statement.ExecuteJournaled();
  }
  CQXDBConnection* main = database.MainConnection();
  if (main == nullptr) return kDbNoConnection;
  return main->CommitOrRollBack(statement.Execute());
}
