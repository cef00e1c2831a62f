#pragma once
// One row operation of a writer: the writer fills in operation, table and values, and
// ExecuteStatement runs it on the main connection and commits it (or rolls it back).
//
//   int32_t id = ...; int64_t time = ...; std::u16string name = ...;
//   CQXDBStatement st(&db);
//   st.SetOperation(CQXDBStatement::kInsert);
//   st.SetTable(kTableRefCurve, "QX_RefCurve");
//   st.AddValue(0, &id, 4);
//   st.AddValue(1, &time, 8);
//   st.AddValue(2, bytes.data(), bytes.size());      // blob: through the database's WriteBlob
//   st.SetKeys(id, 0, 0, 0);
//   int r = ExecuteStatement(db, st);                // 0, 1, 2 or 8
//
// For an UPDATE add AddWhereId(&id). Values are pointers to the writer's data, read by the
// column's type code: 4-byte ints (codes 0, 8), 8-byte doubles (6) and integers (7, 9), UTF-16
// texts of size/2 characters without terminator (1 to 5), bytes (10). They must stay alive
// until the statement has run. A blob can come from a source instead (AddSourceValue): it is
// streamed into the row in chunks and never held whole.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class BlobSource;
class CQXDBDatabase;
class CQXDBTable;
class CQXDBUndoJournal;
class SqlCommand;
class SqlConnection;

// A column's value: a pointer to the writer's bytes and their size, or, for a blob, a source of
// the value's bytes (data null, size 0).
struct CQXDBValue {
  int column;
  const void* data;
  size_t size;
  BlobSource* source = nullptr;
};

// The piece in which a streamed blob is read and written into its row.
inline constexpr size_t kBlobChunkSize = 64 * 1024;

class CQXDBStatement {
 public:
  enum Operation : int {
    kNone = -1,
    kInsert = 0,
    kUpdate = 1,
    kCreate = 2,
    kDrop = 3,
    kDelete = 10,  // 11 to 13 run as 10
    kRename = 999,
  };

  explicit CQXDBStatement(CQXDBDatabase* database);
  virtual ~CQXDBStatement();
  CQXDBStatement(const CQXDBStatement&) = delete;
  CQXDBStatement& operator=(const CQXDBStatement&) = delete;

  void SetOperation(int operation) { m_operation = operation; }
  void SetTable(int kind, std::string name);
  void AddValue(int column, const void* value, size_t size);
  // A blob column whose value is the source's bytes, read when the statement runs. The row must
  // carry its first column (the id) among the values, by which the blob is found again to be
  // filled.
  void AddSourceValue(int column, BlobSource& source);
  void AddWhere(int column, const void* value, size_t size);
  // The row selection of an UPDATE: the first column equals the id.
  void AddWhereId(const int32_t* id) { AddWhere(0, id, sizeof(int32_t)); }
  // Identify the row for the journal only.
  void SetKeys(int32_t key1, int32_t key2, int32_t key3, int32_t key4);
  void SetRename(std::string oldName, std::string newName);

  CQXDBDatabase* Database() const { return m_database; }
  int Operation() const { return m_operation; }
  const std::string& OldName() const { return m_oldName; }
  const std::string& NewName() const { return m_newName; }
  const std::array<int32_t, 4>& Keys() const { return m_keys; }
  const std::vector<CQXDBValue>& Values() const { return m_values; }

  // Runs the operation on the main connection without committing: 0, 1 or 2.
  int Execute();
  int Insert();
  int Update();
  int Delete();
  int Rename();
  // Transaction mode: journals the inverse statement, then runs this one.
  int ExecuteJournaled();
  int WriteUndoRecord(CQXDBUndoJournal& journal);
  // The command record of this statement (little-endian, packed).
  void Serialize(std::vector<uint8_t>& record) const;

  // Whether the name is one of those under which the journal keeps a dropped table for its undo,
  // or an undone created one for its redo ("GUID_" and a GUID's digits).
  static bool IsGuidTableName(std::string_view name);

 private:
  CQXDBTable* FindTable() const;
  // INSERT, UPDATE and DELETE: checks the listed columns, builds the text for the table, binds the
  // value lists in order and runs it; a kit exception becomes an entry with the text and 1.
  int RunRowStatement(std::initializer_list<const std::vector<CQXDBValue>*> bound,
                      const std::function<std::string(const CQXDBTable&)>& buildText);
  // After the row statement: writes each file blob, chunk by chunk, into the zero-filled blob
  // that the statement stored in the row of this statement's id.
  void WriteStreamedBlobs(SqlConnection& connection, const CQXDBTable& table,
                          const std::vector<const CQXDBValue*>& streamed);
  // Appends the field, read by type code into a buffer this statement owns, as the column's
  // value; an unreadable field gives an empty value.
  void ReadColumnValue(const SqlCommand& command, int type, int field, int column);
  // Appends the current values of the listed columns (all columns when none are listed) of the
  // row that the WHERE entries select; false when there is no such row.
  bool CaptureOldValues(const CQXDBTable& table, const std::vector<int>& columns);
  static std::string MakeGuidTableName();

  CQXDBDatabase* m_database;
  int m_operation = kNone;
  int m_tableKind = -1;
  std::string m_tableName;
  std::vector<CQXDBValue> m_values;
  std::vector<CQXDBValue> m_where;
  std::array<int32_t, 4> m_keys{};
  std::vector<std::unique_ptr<std::vector<uint8_t>>> m_ownedBuffers;
  std::string m_oldName;
  std::string m_newName;
};

// Runs a writer's statement as its own transaction: commit on 0, rollback otherwise; 8 when that
// commit or rollback fails. In transaction mode it is journaled and nothing is committed.
int ExecuteStatement(CQXDBDatabase& database, CQXDBStatement& statement);

// What binding leaves for the time after the command has run: coded blob bytes that must stay
// alive until then, and the file blobs still to be written into the row.
struct CQXDBBoundBlobs {
  std::vector<std::vector<uint8_t>> storage;
  std::vector<const CQXDBValue*> streamed;
};

// Binds the values as the command's next placeholders by their columns' type codes: ints,
// doubles, texts cut to their column's limit (UTF-8), blobs through the database's WriteBlob.
// A file blob that the database stores as given is bound as a zero-filled blob of the file's
// size and listed in blobs.streamed; one it codes is read whole and coded. Raises SqlException.
void BindValues(const CQXDBStatement& statement, SqlCommand& command, const CQXDBTable& table,
                std::span<const CQXDBValue> values, CQXDBBoundBlobs& blobs);
