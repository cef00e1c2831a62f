#include "database/CQXDBCommon.h"

#include <sqlite3.h>

#include "database/CQXDBStatement.h"
#include "database/SqlCommand.h"

namespace {

// Columns of QXD_Archive before QX_Status was added.
constexpr int kArchiveColumnsWithoutStatus = 7;

std::vector<uint8_t> Utf16LeBytes(std::u16string_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

// What an older table that lacks a column gives that column when its rows are moved.
const char* MissingColumnValue(int type) {
  switch (type) {
    case kColumnText64:
    case kColumnText256:
    case kColumnText1024:
    case kColumnText2048:
    case kColumnGuid: return "''";
    case kColumnBlob: return "X''";
    default: return "0";
  }
}

}  // namespace

CQXDBCommon::CQXDBCommon()
    : m_folders(this, kTableFolders, "QXD_Folders"),
      m_users(this, kTableUsers, "QXD_Users"),
      m_archive(this, kTableArchive, "QXD_Archive"),
      m_archiveS(this, kTableArchiveS, "QXD_ArchiveS"),
      m_chronology(this, kTableChronology, "QXD_Chronology") {}

CQXDBCommon::~CQXDBCommon() = default;

std::vector<uint8_t> CQXDBCommon::ReadBlob(const SqlCommand& command, int field, bool /*decompress*/, bool /*raw*/) {
  return command.Field(field).AsBytes();
}

std::span<const uint8_t> CQXDBCommon::WriteBlob(std::span<const uint8_t> bytes, bool /*compress*/, bool /*raw*/,
                                                std::vector<uint8_t>& /*storage*/) {
  return bytes;
}

CQXDBTable* CQXDBCommon::GetTable(int kind, std::string_view /*name*/) {
  switch (kind) {
    case kTableFolders: return &m_folders;
    case kTableUsers: return &m_users;
    case kTableArchive: return &m_archive;
    case kTableChronology: return &m_chronology;
    case kTableArchiveS: return &m_archiveS;
    default: return nullptr;
  }
}

int CQXDBCommon::CreateTables() {
  return CreateMissingTables({&m_folders, &m_users, &m_archive, &m_archiveS, &m_chronology});
}

int CQXDBCommon::CreateMissingTables(std::initializer_list<CQXDBTable*> tables) {
  CQXDBConnection* main = MainConnection();
  if (main == nullptr) return kDbNoConnection;
  // Every look comes before the first creation: a look ends the transaction it runs in.
  std::vector<CQXDBTable*> missing;
  for (CQXDBTable* table : tables)
    if (!TableExists(table->Name())) missing.push_back(table);
  int result = kDbOk;
  for (CQXDBTable* table : missing) {
    result = table->Create(*main);
    if (result != kDbOk) break;
  }
  try {
    if (result == kDbOk)
      Commit();
    else
      main->Rollback();
  } catch (const SqlException& error) {
    main->ReportError(error, "", true, true);
    if (result == kDbOk) result = kDbCommitFailed;
  }
  return result;
}

bool CQXDBCommon::RunLayoutStatement(const std::string& text) {
  CQXDBConnection* main = MainConnection();
  try {
    {
      SqlCommand command(*main, text);
      command.Execute();
    }
    main->Commit();
  } catch (const SqlException& error) {
    main->ReportError(error, text, true, true);
    return false;
  }
  return true;
}

int CQXDBCommon::OpenTables() {
  CQXDBConnection* main = MainConnection();
  if (main == nullptr) return kDbOk;
  if (TableExists("QX_Users")) UpgradeOldLayout();
  if (TableExists("QX_Users")) {
    // The older layout could not be moved: its tables' new forms stay away until it can be, so
    // that no row written meanwhile takes an id its rows keep. The table it never had is added.
    CreateMissingTables({&m_archiveS});
  } else {
    // Tables added by newer versions, and all of them in a catalogue that a first run left without.
    CreateTables();
  }

  const std::string probe = "SELECT * FROM " + m_archive.Name() + " LIMIT 1;";
  int columns = 0;
  try {
    {
      SqlCommand command(*main, probe);
      command.Execute();
      columns = command.FieldCount();
      command.FetchNext();
    }
    main->Commit();
  } catch (const SqlException& error) {
    main->ReportError(error, probe, true, true);
  }
  if (columns == kArchiveColumnsWithoutStatus && m_archive.ColumnCount() == kArchiveColumnsWithoutStatus + 1) {
    RunLayoutStatement("ALTER TABLE " + m_archive.Name() + " ADD " +
                       m_archive.ColumnName(kArchiveColumnsWithoutStatus) + " INTEGER NOT NULL DEFAULT 0;");
  }

  for (CQXDBTable* table : {&m_users, &m_folders, &m_archive, &m_archiveS, &m_chronology})
    table->RecalculateIDGenerator();
  return kDbOk;
}

void CQXDBCommon::UpgradeOldLayout() {
  CQXDBConnection* main = MainConnection();
  RunLayoutStatement("PRAGMA foreign_key = \"OFF\";");
  // One transaction: either every old table is moved or all of them stay as they were.
  bool moved = CopyOldTable(m_users, "QX_Users") == kDbOk && CopyOldTable(m_folders, "QX_Folders") == kDbOk &&
               CopyOldTable(m_archive, "QX_Archive") == kDbOk && CopyOldTable(m_chronology, "QX_Chronology") == kDbOk;
  try {
    if (moved) main->Commit();
  } catch (const SqlException& error) {
    main->ReportError(error, "", false, true);
    moved = false;
  }
  if (!moved) {
    try {
      main->Rollback();
    } catch (const SqlException& error) {
      main->ReportError(error, "", false, true);
    }
  }
  RunLayoutStatement("PRAGMA foreign_key = \"ON\";");
}

int CQXDBCommon::CopyOldTable(CQXDBTable& table, std::string_view oldName) {
  CQXDBConnection* main = MainConnection();
  if (main == nullptr) return kDbNoConnection;
  if (!IsPlainSqlName(oldName)) return kDbStatementFailed;
  // A table left by an earlier attempt is filled as it is.
  table.Create(*main);

  std::string text;
  try {
    std::vector<std::string> oldColumns;
    {
      SqlCommand columns(*main, "SELECT name FROM pragma_table_info(:1);");
      columns.BindText(oldName);
      columns.Execute();
      while (columns.FetchNext()) oldColumns.push_back(columns.Field(1).AsText());
    }
    auto hasColumn = [&](const std::string& name) {
      for (const std::string& old : oldColumns)
        if (sqlite3_stricmp(old.c_str(), name.c_str()) == 0) return true;
      return false;
    };
    std::string names;
    std::string values;
    for (int column = 0; column < table.ColumnCount(); ++column) {
      const std::string& name = table.ColumnName(column);
      if (column > 0) {
        names += ", ";
        values += ", ";
      }
      names += name;
      // Old rows keep their row numbers as ids; a column the old layout lacks gets its default.
      if (name == "QX_ID")
        values += "ROWID";
      else if (hasColumn(name))
        values += name;
      else
        values += MissingColumnValue(table.ColumnType(column));
    }
    text = "INSERT INTO " + table.Name() + " (" + names + ") SELECT " + values + " FROM " + std::string(oldName) + ";";
    {
      SqlCommand copy(*main, text);
      copy.Execute();
    }
    text = "DROP TABLE " + std::string(oldName) + ";";
    SqlCommand drop(*main, text);
    drop.Execute();
  } catch (const SqlException& error) {
    main->ReportError(error, text, false, true);
    return kDbStatementFailed;
  }
  return kDbOk;
}

int CQXDBCommon::RunStatement(CQXDBStatement& statement) {
  CQXDBConnection* main = MainConnection();
  if (main == nullptr) return kDbNoConnection;
  return main->CommitOrRollBack(statement.Execute());
}

CQXDBCommon::Search CQXDBCommon::FindEntry(const CQXDBTable& table, int32_t folderId, std::u16string_view name,
                                           int32_t& id) {
  id = -1;
  CQXDBPooledConnection connection = Pool().Acquire();
  if (!connection) return Search::kNoConnection;
  const std::string text = "SELECT QX_ID FROM " + table.Name() + " WHERE QX_FolderID=:1 AND QX_Name=:2;";
  try {
    {
      SqlCommand command(*connection, text);
      command.BindInt32(folderId);
      command.BindText16(name);
      command.Execute();
      if (command.FetchNext()) id = command.Field(1).AsInt32();
    }
    connection->Commit();
  } catch (const SqlException& error) {
    connection->ReportError(error, text, true, true);
    id = -1;
    return Search::kFailed;
  }
  return id >= 0 ? Search::kFound : Search::kMissing;
}

int32_t CQXDBCommon::SearchArchiveEntry(int32_t folderId, std::u16string_view name) {
  int32_t id = -1;
  FindEntry(m_archive, folderId, name, id);
  return id;
}

int32_t CQXDBCommon::SearchProtectedArchiveEntry(int32_t folderId, std::u16string_view name) {
  int32_t id = -1;
  FindEntry(m_archiveS, folderId, name, id);
  return id;
}

int32_t CQXDBCommon::FolderOf(const std::u16string& path, std::u16string& fileName) {
  const std::size_t slash = path.rfind(u'/');
  const std::u16string folder = slash == std::u16string::npos ? u"" : path.substr(0, slash);
  fileName = slash == std::u16string::npos ? path : path.substr(slash + 1);
  return m_folders.GetOrInsertId(folder);
}

int CQXDBCommon::AddArchiveEntry(const std::u16string& path, int64_t creation, int64_t modified, int64_t size,
                                 std::u16string_view keywords, int32_t status) {
  if (MainConnection() == nullptr) return kDbNoConnection;
  std::u16string name;
  const int32_t folderId = FolderOf(path, name);
  int32_t id = -1;
  // Without a search that ran, an insert could duplicate the document's row.
  const Search found = FindEntry(m_archive, folderId, name, id);
  if (found == Search::kNoConnection) return kDbNoConnection;
  if (found == Search::kFailed) return kDbStatementFailed;
  const std::vector<uint8_t> data = Utf16LeBytes(keywords);

  CQXDBStatement statement(this);
  statement.SetOperation(found == Search::kFound ? CQXDBStatement::kUpdate : CQXDBStatement::kInsert);
  statement.SetTable(kTableArchive, m_archive.Name());
  statement.AddValue(1, &folderId, sizeof folderId);
  statement.AddValue(2, name.data(), name.size() * sizeof(char16_t));
  statement.AddValue(3, &creation, sizeof creation);
  statement.AddValue(4, &modified, sizeof modified);
  statement.AddValue(5, &size, sizeof size);
  statement.AddValue(6, data.data(), data.size());
  statement.AddValue(7, &status, sizeof status);
  if (found == Search::kFound) statement.AddWhereId(&id);
  return RunStatement(statement);
}

int CQXDBCommon::AddChronologyEntry(const std::u16string& path, int64_t openTime, int64_t closeTime) {
  if (MainConnection() == nullptr) return kDbNoConnection;
  std::u16string name;
  const int32_t folderId = FolderOf(path, name);
  const int32_t userId = m_users.GetOrInsertId(ProcessUserName());
  const int32_t modified = 1;
  const int32_t printed = 0;

  CQXDBStatement statement(this);
  statement.SetOperation(CQXDBStatement::kInsert);
  statement.SetTable(kTableChronology, m_chronology.Name());
  statement.AddValue(1, &folderId, sizeof folderId);
  statement.AddValue(2, &userId, sizeof userId);
  statement.AddValue(3, name.data(), name.size() * sizeof(char16_t));
  statement.AddValue(4, &openTime, sizeof openTime);
  statement.AddValue(5, &closeTime, sizeof closeTime);
  statement.AddValue(6, &modified, sizeof modified);
  statement.AddValue(7, &printed, sizeof printed);
  return RunStatement(statement);
}

int CQXDBCommon::AddProtectedArchiveEntry(const std::u16string& path) {
  if (MainConnection() == nullptr) return kDbNoConnection;
  std::u16string name;
  const int32_t folderId = FolderOf(path, name);
  int32_t id = -1;
  const Search found = FindEntry(m_archiveS, folderId, name, id);
  if (found == Search::kNoConnection) return kDbNoConnection;
  if (found == Search::kFailed) return kDbStatementFailed;

  CQXDBStatement statement(this);
  statement.SetOperation(found == Search::kFound ? CQXDBStatement::kUpdate : CQXDBStatement::kInsert);
  statement.SetTable(kTableArchiveS, m_archiveS.Name());
  statement.AddValue(1, &folderId, sizeof folderId);
  statement.AddValue(2, name.data(), name.size() * sizeof(char16_t));
  if (found == Search::kFound) statement.AddWhereId(&id);
  return RunStatement(statement);
}
