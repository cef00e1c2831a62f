/*
 * Defines the fixed column layout of each table kind and the SQL text built from it: creation with
 * its primary key, foreign keys and indexes, and the name and WHERE lists that statements fill
 * with numbered placeholders. The constructor picks the columns by kind, and Create runs the
 * CREATE TABLE text and then one CREATE INDEX per indexed column on the given connection. An id
 * generator holds the last id handed out. RecalculateIDGenerator reloads it from the table's
 * highest id, and GetOrInsertId advances it to add a name row when LookupId finds none. Sample
 * tables get the sample layout under a name made from measurement and block.
 */
#include "database/CQXDBTable.h"

#include <sqlite3.h>

#include <limits>

#include "database/CQXDBDatabase.h"
#include "database/SqlCommand.h"

// Gives the SQL type written after each column name in CREATE TABLE; ids, times, ints and sizes
// share INTEGER, and the text kinds share TEXT with the GUID column. An unknown code gives an
// empty type.
const char* GetSqlTypeName(int type) {
  switch (type) {
    case kColumnId:
    case kColumnTime:
    case kColumnInt:
    case kColumnSize: return "INTEGER";
    case kColumnText64:
    case kColumnText256:
    case kColumnText1024:
    case kColumnText2048:
    case kColumnGuid: return "TEXT";
    case kColumnDouble: return "REAL";
    case kColumnBlob: return "SQLITE_BLOB";
    default: return "";
  }
}

// The character limit of a text column type; any non-text code gives 0.
int TextColumnLimit(int type) {
  switch (type) {
    case kColumnText64: return 64;
    case kColumnText256: return 256;
    case kColumnText1024: return 1024;
    case kColumnText2048: return 2048;
    case kColumnGuid: return 38;
    default: return 0;
  }
}

// Accepts only ASCII letters, digits and underscores, not starting with a digit: "__M3_S1" passes,
// while "3ab", "QX Data" and the empty name fail. The name is pasted into SQL text unquoted, which
// is why Create checks it first.
bool IsPlainSqlName(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (const char c : name) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

CQXDBTable::CQXDBTable(CQXDBDatabase* database, int kind, std::string name)
    : m_database(database), m_kind(kind), m_name(std::move(name)) {
  // The first call, while key 1's column is negative, fills key 1; any later call fills key 2, so
  // a third call would overwrite the second.
  auto foreignKey = [this](int column, int referencedKind) {
    if (m_foreignKey1Column < 0) {
      m_foreignKey1Column = column;
      m_foreignKey1Kind = referencedKind;
    } else {
      m_foreignKey2Column = column;
      m_foreignKey2Kind = referencedKind;
    }
  };
  // In every listed kind column 0 is the id, which RowExists and AddWhereId rely on. Column 1 is
  // what LookupId and GetOrInsertId treat as the name.
  switch (kind) {
    case kTableMeasure:
      AddColumn("QX_ID", kColumnId);
      AddColumn("QX_Name", kColumnText64);
      AddColumn("QX_Time", kColumnTime);
      AddColumn("QX_GUID", kColumnGuid);
      AddColumn("QX_Data", kColumnBlob);
      break;
    case kTableMask:
      AddColumn("QX_ID", kColumnId);
      AddColumn("QX_MeasID", kColumnId);
      AddColumn("QX_ChannelID", kColumnId);
      AddColumn("QX_Data", kColumnBlob);
      foreignKey(1, kTableMeasure);
      // Column indexes, not names; Create makes one index per entry, named by IndexNames.
      m_indexedColumns = {1, 2};
      break;
    case kTableAudio:
      AddColumn("QX_ID", kColumnId);
      AddColumn("QX_MeasID", kColumnId);
      AddColumn("QX_Header", kColumnBlob);
      AddColumn("QX_Data", kColumnBlob);
      foreignKey(1, kTableMeasure);
      break;
    case kTableWeight:
    case kTableRefCurve:
      AddColumn("QX_ID", kColumnId);
      AddColumn("QX_Time", kColumnTime);
      AddColumn("QX_Data", kColumnBlob);
      break;
    case kTableImage:
      AddColumn("QX_ID", kColumnId);
      AddColumn("QX_Type", kColumnInt);
      AddColumn("QX_MeasID", kColumnId);
      AddColumn("QX_Name", kColumnText256);
      AddColumn("QX_Data", kColumnBlob);
      foreignKey(2, kTableMeasure);
      break;
    case kTableGenericStream:
      AddColumn("QX_ID", kColumnId);
      AddColumn("QX_Data", kColumnBlob);
      break;
    case kTableDrawObj:
      AddColumn("QX_ID", kColumnId);
      AddColumn("QX_PageID", kColumnId);
      AddColumn("QX_Type", kColumnInt);
      AddColumn("QX_Data", kColumnBlob);
      m_indexedColumns = {1};
      break;
    case kTableSample:
      AddColumn("QX_ID", kColumnId);
      AddColumn("QX_Time", kColumnDouble);
      AddColumn("QX_Data", kColumnBlob);
      m_indexedColumns = {1};
      break;
    case kTableRT60:
      AddColumn("QX_ID", kColumnId);
      AddColumn("QX_MeasID", kColumnId);
      AddColumn("QX_SectionID", kColumnId);
      AddColumn("QX_Data", kColumnBlob);
      foreignKey(1, kTableMeasure);
      break;
    case kTablePage:
      AddColumn("QX_ID", kColumnId);
      AddColumn("QX_PageNumber", kColumnInt);
      AddColumn("QX_Data", kColumnBlob);
      break;
    case kTableCommand:
      AddColumn("QX_ID", kColumnId);
      AddColumn("QX_TransactID", kColumnId);
      AddColumn("QX_Data", kColumnBlob);
      break;
    case kTableTransact:
      AddColumn("QX_ID", kColumnId);
      AddColumn("QX_Name", kColumnText256);
      break;
    case kTableFolders:
      AddColumn("QX_ID", kColumnId);
      AddColumn("QX_Name", kColumnText1024);
      // LookupId compares these names with COLLATE NOCASE, so "Main" finds a stored "main".
      m_caseInsensitiveNames = true;
      break;
    case kTableUsers:
      AddColumn("QX_ID", kColumnId);
      AddColumn("QX_Name", kColumnText64);
      m_caseInsensitiveNames = true;
      break;
    case kTableArchive:
      AddColumn("QX_ID", kColumnId);
      AddColumn("QX_FolderID", kColumnId);
      AddColumn("QX_Name", kColumnText256);
      AddColumn("QX_Creation", kColumnTime);
      AddColumn("QX_Modified", kColumnTime);
      AddColumn("QX_Size", kColumnSize);
      AddColumn("QX_Data", kColumnBlob);
      AddColumn("QX_Status", kColumnInt);
      foreignKey(1, kTableFolders);
      break;
    case kTableChronology:
      AddColumn("QX_ID", kColumnId);
      AddColumn("QX_FolderID", kColumnId);
      AddColumn("QX_UserID", kColumnId);
      AddColumn("QX_Name", kColumnText256);
      AddColumn("QX_Open", kColumnTime);
      AddColumn("QX_Close", kColumnTime);
      AddColumn("QX_Modified", kColumnInt);
      AddColumn("QX_Printed", kColumnInt);
      foreignKey(1, kTableFolders);
      foreignKey(2, kTableUsers);
      break;
    case kTableSaveHistory:
      AddColumn("QX_ID", kColumnId);
      AddColumn("QX_SaveID", kColumnId);
      AddColumn("QX_Time", kColumnTime);
      AddColumn("QX_Name", kColumnText64);
      break;
    case kTableArchiveS:
      AddColumn("QX_ID", kColumnId);
      AddColumn("QX_FolderID", kColumnId);
      AddColumn("QX_Name", kColumnText256);
      foreignKey(1, kTableFolders);
      break;
    // An unknown kind leaves the table with no columns and skips setting the generator to 0.
    default: return;  // no columns, no generator
  }
  // Starting at 0 makes the first GetOrInsertId on an empty table insert id 1.
  m_idGenerator = 0;
}

void CQXDBTable::AddColumn(std::string name, int type) {
  m_columnNames.push_back(std::move(name));
  m_columnTypes.push_back(type);
}

// For the RefCurve kind this gives "CREATE TABLE QX_RefCurve (QX_ID INTEGER NOT NULL UNIQUE
// PRIMARY KEY, QX_Time INTEGER NOT NULL, QX_Data SQLITE_BLOB NOT NULL);". A first column named
// ROWID is left out of the list.
std::string CQXDBTable::CreateTableText() const {
  std::string columns;
  for (int column = 0; column < ColumnCount(); ++column) {
    const std::string& name = m_columnNames[column];
    if (column == 0 && name == "ROWID") continue;
    if (!columns.empty()) columns += ", ";
    columns += name;
    columns += ' ';
    columns += GetSqlTypeName(m_columnTypes[column]);
    columns += column == 0 ? " NOT NULL UNIQUE PRIMARY KEY" : " NOT NULL";
  }
  std::string text = "CREATE TABLE " + m_name + " (" + columns;
  // Adds a FOREIGN KEY clause after all columns for each column that matches a recorded key. The
  // referenced table is fetched from the database by kind and its first column is referenced. The
  // clause is skipped when there is no database or the referenced table has no columns.
  auto reference = [&](int column, int keyColumn, int keyKind) {
    if (column != keyColumn || m_database == nullptr) return;
    const CQXDBTable* referenced = m_database->GetTable(keyKind, {});
    if (referenced == nullptr || referenced->ColumnCount() == 0) return;
    text += ",  FOREIGN KEY (" + m_columnNames[column] + ") REFERENCES " + referenced->Name() + "(" +
            referenced->ColumnName(0) + ")";
  };
  for (int column = 0; column < ColumnCount(); ++column) {
    reference(column, m_foreignKey1Column, m_foreignKey1Kind);
    reference(column, m_foreignKey2Column, m_foreignKey2Kind);
  }
  text += ");";
  return text;
}

// One name per indexed column, for example "__M3_S1_Idx1" for a sample table's time column.
std::vector<std::string> CQXDBTable::IndexNames() const {
  std::vector<std::string> names;
  for (const int column : m_indexedColumns) names.push_back(m_name + "_Idx" + std::to_string(column));
  return names;
}

int CQXDBTable::Create(CQXDBConnection& connection) const {
  // Refuses the name before it is pasted into the statement text.
  if (!IsPlainSqlName(m_name)) return kDbStatementFailed;
  const std::string creation = CreateTableText();
  try {
    SqlCommand command(connection, creation);
    command.Execute();
  } catch (const SqlException& error) {
    // A table that is there already is no news; a disk that takes nothing is the open's reason.
    if (IsEnvironmentFailure(error)) connection.ReportError(error, creation, false, true);
    return kDbStatementFailed;
  }
  // Indexes come after the table. The first index that fails ends Create with failure, and the
  // table already created stays.
  const std::vector<std::string> indexes = IndexNames();
  for (size_t i = 0; i < indexes.size(); ++i) {
    const std::string text =
        "CREATE INDEX " + indexes[i] + " ON " + m_name + " (" + m_columnNames[m_indexedColumns[i]] + ");";
    try {
      SqlCommand command(connection, text);
      command.Execute();
    } catch (const SqlException& error) {
      connection.ReportError(error, text, false, true);
      return kDbStatementFailed;
    }
  }
  return kDbOk;
}

// Sets the generator to the highest first-column value, read through a pooled connection whose
// read is then committed. Tables with kNoGenerator return kDbOk without a query. An empty table
// fetches no row and keeps the generator as it was.
int CQXDBTable::RecalculateIDGenerator() {
  if (m_idGenerator == kNoGenerator) return kDbOk;
  if (m_database == nullptr || ColumnCount() == 0) return kDbNoTable;
  CQXDBPooledConnection connection = m_database->Pool().Acquire();
  if (!connection) return kDbNoTable;
  const std::string& first = m_columnNames[0];
  const std::string text = "SELECT " + first + " FROM " + m_name + " ORDER BY " + first + " DESC LIMIT 1;";
  try {
    {
      SqlCommand command(*connection, text);
      command.Execute();
      // Fields are numbered from 1 here, so field 1 is the single selected column.
      if (command.FetchNext()) m_idGenerator = command.Field(1).AsInt32();
    }
    connection->Commit();
  } catch (const SqlException& error) {
    connection->ReportError(error, text, true, true);
    return kDbNoTable;
  }
  return kDbOk;
}

// False also when column 0 is not an id, when there is no main connection, or when the query
// fails; a failure is reported first.
bool CQXDBTable::RowExists(int32_t id) const {
  if (ColumnCount() == 0 || m_columnTypes[0] != kColumnId || m_database == nullptr) return false;
  CQXDBConnection* main = m_database->MainConnection();
  if (main == nullptr) return false;
  const std::string& first = m_columnNames[0];
  const std::string text = "SELECT " + first + " FROM " + m_name + " WHERE " + first + "=:1;";
  try {
    SqlCommand command(*main, text);
    command.BindInt32(id);
    command.Execute();
    return command.FetchNext();
  } catch (const SqlException& error) {
    main->ReportError(error, text, true, true);
    return false;
  }
}

// Returns the first fetched id whose second column equals the name. It returns -1 when there is no
// match, no main connection, or an error. The database is committed after the read.
int32_t CQXDBTable::LookupId(std::u16string_view name) const {
  if (ColumnCount() < 2 || m_database == nullptr) return -1;
  CQXDBConnection* main = m_database->MainConnection();
  if (main == nullptr) return -1;
  std::string text = "SELECT " + m_columnNames[0] + " FROM " + m_name + " WHERE " + m_columnNames[1] + "=:1";
  if (m_caseInsensitiveNames) text += " COLLATE NOCASE";
  text += ";";
  try {
    int32_t id = -1;
    {
      SqlCommand command(*main, text);
      command.BindText16(name);
      command.Execute();
      if (command.FetchNext()) id = command.Field(1).AsInt32();
    }
    m_database->Commit();
    return id;
  } catch (const SqlException& error) {
    main->ReportError(error, text, true, true);
    return -1;
  }
}

// Returns the name's id, inserting a row with the next generator id when the name is absent. The
// id is read back by LookupId after the commit rather than taken from the generator.
int32_t CQXDBTable::GetOrInsertId(std::u16string_view name) {
  if (ColumnCount() < 2 || m_database == nullptr) return -1;
  const std::string text =
      "INSERT INTO " + m_name + " (" + m_columnNames[0] + "," + m_columnNames[1] + ") VALUES (:1, :2);";
  // A second round follows when another process took the id since the generator was loaded.
  for (int round = 0;; ++round) {
    const int32_t id = LookupId(name);
    if (id >= 0) return id;
    CQXDBConnection* main = m_database->MainConnection();
    if (main == nullptr) return -1;
    // Checked before incrementing, so the generator never overflows; the exhausted table is
    // reported as SQLITE_FULL and gives -1.
    if (m_idGenerator == std::numeric_limits<int32_t>::max()) {
      main->ReportError(SqlException::ContentRefusal(SQLITE_FULL, "No id left in " + m_name + "."), text, false, true);
      return -1;
    }
    // The increment happens before the insert, so a failed insert still leaves the generator
    // advanced.
    ++m_idGenerator;
    try {
      {
        SqlCommand command(*main, text);
        command.BindInt32(m_idGenerator);
        command.BindText16(name);
        command.Execute();
      }
      m_database->Commit();
      return LookupId(name);
    } catch (const SqlException& error) {
      // Only a constraint failure in round 0 is retried, and only after the generator has been
      // reloaded. A second failure, any other error, or a failed reload is reported and gives -1.
      if (round == 0 && error.NativeError() == SQLITE_CONSTRAINT) {
        main->ReportError(error, text, true, false);
        if (RecalculateIDGenerator() == kDbOk) continue;
      }
      main->ReportError(error, text, true, true);
      return -1;
    }
  }
}

// Joins the given columns in order, e.g. {0, 2} of RefCurve gives "QX_ID, QX_Data" and ":1, :2".
// ROWID is skipped without using a number. A bad index throws std::out_of_range from at().
void CQXDBTable::BuildInsertLists(const std::vector<int>& columns, std::string& names,
                                  std::string& placeholders) const {
  names.clear();
  placeholders.clear();
  int number = 0;
  for (const int column : columns) {
    const std::string& name = m_columnNames.at(column);
    if (name == "ROWID") continue;
    if (number > 0) {
      names += ", ";
      placeholders += ", ";
    }
    names += name;
    placeholders += ":" + std::to_string(++number);
  }
}

// Joins with AND and numbers placeholders from firstNumber. Exactly four columns make a range: the
// third is compared with >= and the fourth with <=. For DrawObj, {0, 1, 2, 2} from 3 gives
// "QX_ID=:3 AND QX_PageID=:4 AND QX_Type>=:5 AND QX_Type<=:6".
void CQXDBTable::BuildWhereList(const std::vector<int>& columns, std::string& text, int firstNumber) const {
  text.clear();
  const bool range = columns.size() == 4;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) text += " AND ";
    text += m_columnNames.at(columns[i]);
    const char* comparison = "=:";
    if (range && i == 2) comparison = ">=:";
    if (range && i == 3) comparison = "<=:";
    text += comparison + std::to_string(firstNumber + static_cast<int>(i));
  }
}

// Measurement 3, block 1 gives "__M3_S1", which passes IsPlainSqlName.
std::string CQXDBSampleTable::MakeName(int measurement, int block) {
  return "__M" + std::to_string(measurement) + "_S" + std::to_string(block);
}

// Sample tables take the kTableSample layout, including its index on the time column, under their
// per-block name.
CQXDBSampleTable::CQXDBSampleTable(CQXDBDatabase* database, int measurement, int block)
    : CQXDBTable(database, kTableSample, MakeName(measurement, block)), m_measurement(measurement), m_block(block) {}
