#pragma once
// Table definitions of the fixed schema: columns with type codes, foreign keys, indexes, the ID
// generator and the small queries on the first two columns. Table names come from the owner's
// fixed set (or, for sample tables, from two integers); input never reaches SQL text.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CQXDBConnection;
class CQXDBDatabase;

// Table kinds.
enum QXDBTableKind : int {
  kTableMeasure = 0,        // QX_Measure
  kTableMask = 1,           // QX_Mask
  kTableAudio = 2,          // QX_Audio
  kTableWeight = 3,         // QX_Weight
  kTableRefCurve = 4,       // QX_RefCurve
  kTableImage = 5,          // QX_Image
  kTableGenericStream = 6,  // QX_GenericStream
  kTableDrawObj = 7,        // QX_DrawObj
  kTableSample = 8,         // __M%d_S%d
  kTableRT60 = 10,          // QX_RT60
  kTablePage = 11,          // QX_Page
  kTableCommand = 128,      // QX_UndoCommand, QX_RedoCommand
  kTableTransact = 129,     // QX_UndoTransact, QX_RedoTransact
  kTableFolders = 130,      // QXD_Folders
  kTableUsers = 131,        // QXD_Users
  kTableArchive = 132,      // QXD_Archive
  kTableChronology = 133,   // QXD_Chronology
  kTableSaveHistory = 140,  // QX_SaveHistory
  kTableArchiveS = 144,     // QXD_ArchiveS
};

// Generic streams whose blobs are stored exactly as given, never coded: the protection blocks
// (142, 143, 146) and the write test (145).
inline bool IsStoredAsGiven(int32_t streamNumber) {
  return streamNumber == 142 || streamNumber == 143 || streamNumber == 145 || streamNumber == 146;
}

// Column type codes, with what a bound value holds.
enum QXDBColumnType : int {
  kColumnId = 0,      // 32-bit int
  kColumnText64 = 1,  // text cut to 64 characters
  kColumnText256 = 2,
  kColumnText1024 = 3,
  kColumnText2048 = 4,
  kColumnGuid = 5,  // braced GUID text, 38 characters
  kColumnDouble = 6,
  kColumnTime = 7,   // 64-bit integer
  kColumnInt = 8,    // 32-bit int
  kColumnSize = 9,   // 64-bit integer
  kColumnBlob = 10,  // bytes, through the owner's blob coding
};

// SQLite's column type text of a code; empty for codes above 10.
const char* GetSqlTypeName(int type);
// Characters a text column keeps (64, 256, 1024, 2048 or 38); 0 for other codes.
int TextColumnLimit(int type);
// True for names made only of ASCII letters, digits and '_' that do not start with a digit.
bool IsPlainSqlName(std::string_view name);

class CQXDBTable {
 public:
  static constexpr int kNoGenerator = -1;

  // The definition of a kind under the owner's name; a kind outside the schema has no columns
  // and no generator.
  CQXDBTable(CQXDBDatabase* database, int kind, std::string name);

  CQXDBDatabase* Database() const { return m_database; }
  int Kind() const { return m_kind; }
  const std::string& Name() const { return m_name; }
  // Empty; a sample table created through the journal keeps here the name it was renamed to.
  void SetSecondName(std::string name) { m_secondName = std::move(name); }

  // Last id handed out (kNoGenerator when the kind has none). Writers raise it.
  int32_t IdGenerator() const { return m_idGenerator; }
  void SetIdGenerator(int32_t value) { m_idGenerator = value; }

  int ColumnCount() const { return static_cast<int>(m_columnNames.size()); }
  const std::string& ColumnName(int column) const { return m_columnNames.at(column); }
  int ColumnType(int column) const { return m_columnTypes.at(column); }

  // The CREATE TABLE text on a database that knows the referenced kinds.
  std::string CreateTableText() const;
  // The names of the indexes Create makes, "<name>_Idx<column>", in its order.
  std::vector<std::string> IndexNames() const;
  // CREATE TABLE and CREATE INDEX on the connection, nothing committed: 0, or 1 (a failing
  // CREATE TABLE, for example of a table that exists, adds no entry; a failing index does).
  int Create(CQXDBConnection& connection) const;
  // Reloads the generator from the highest stored first column, on a pooled connection: 0, or 2
  // when no connection is free or the query failed.
  int RecalculateIDGenerator();
  // Whether a row with this id exists (main connection, nothing committed).
  bool RowExists(int32_t id) const;
  // Id of the row with this name in the second column, or -1 (catalogue folders and users
  // compare without case).
  int32_t LookupId(std::u16string_view name) const;
  // LookupId, inserting the name under the next id when it is missing; -1 on failure.
  int32_t GetOrInsertId(std::u16string_view name);

  // "a, b" and ":1, :2" for the listed columns (a column named ROWID is skipped).
  void BuildInsertLists(const std::vector<int>& columns, std::string& names, std::string& placeholders) const;
  // "a=:n AND b=:n+1"; with exactly four columns the last two are a range (>= and <=).
  void BuildWhereList(const std::vector<int>& columns, std::string& text, int firstNumber) const;

 private:
  void AddColumn(std::string name, int type);

  CQXDBDatabase* m_database;
  int m_kind;
  std::string m_name;
  std::string m_secondName;
  int32_t m_idGenerator = kNoGenerator;
  std::vector<int> m_columnTypes;
  std::vector<std::string> m_columnNames;
  bool m_caseInsensitiveNames = false;
  int m_foreignKey1Column = -1;
  int m_foreignKey1Kind = -1;
  int m_foreignKey2Column = -1;
  int m_foreignKey2Kind = -1;
  std::vector<int> m_indexedColumns;
};

// A measure block's sample table, named "__M%d_S%d" after its measurement and block numbers.
class CQXDBSampleTable : public CQXDBTable {
 public:
  CQXDBSampleTable(CQXDBDatabase* database, int measurement, int block);
  int Measurement() const { return m_measurement; }
  int Block() const { return m_block; }
  static std::string MakeName(int measurement, int block);

 private:
  int m_measurement;
  int m_block;
};
