#include "database/CQXDBDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "database/CQXDBTable.h"
#include "database/SqlCommand.h"
#include "system/FileStatus.h"
#include "system/KnownFolders.h"
#include "system/MessageBox.h"
#include "system/Paths.h"
#include "system/Text.h"
#include "system/WriteFailure.h"

namespace {

// The catalogue is shared with the main application, which may hold a lock for a while.
constexpr int kDefaultBusyTimeoutMs = 30000;

constexpr std::size_t kUserNameLimit = 260;

// A file of no bytes holds no database yet and is made as a new one: a destination claimed for
// the conversion, or a catalogue that a first run left empty when it was killed.
bool HoldsDatabase(const std::u16string& path) {
  platform::FileStatus status;
  return platform::GetFileStatus(path, status) && status.size > 0;
}

void RollbackQuietly(CQXDBConnection& connection) {
  try {
    connection.Rollback();
  } catch (const SqlException&) {
    // Rolling back is all the caller asked for; the next statement starts afresh.
  }
}

// The table a statement works on: the name after its first INTO, UPDATE, FROM, TABLE or ON.
std::string_view StatementTable(std::string_view text) {
  constexpr std::string_view kBetween = " \t\r\n(),;";
  std::string_view previous;
  while (!text.empty()) {
    const size_t start = text.find_first_not_of(kBetween);
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const size_t end = std::min(text.find_first_of(kBetween), text.size());
    const std::string_view word = text.substr(0, end);
    if (previous == "INTO" || previous == "UPDATE" || previous == "FROM" || previous == "TABLE" || previous == "ON") {
      return word;
    }
    previous = word;
    text.remove_prefix(end);
  }
  return {};
}

// What a refused row of the table was, in the user's words.
std::u16string RowKind(std::string_view table) {
  int measurement = 0;
  int block = 0;
  if (std::sscanf(std::string(table).c_str(), "__M%d_S%d", &measurement, &block) == 2) {
    return u"sample records of measurement " + platform::Widen(std::to_string(measurement)) + u", block " +
           platform::Widen(std::to_string(block));
  }
  static constexpr std::pair<std::string_view, std::u16string_view> kKinds[] = {
      {"QX_Measure", u"a measurement"},    {"QX_RT60", u"reverberation data"},
      {"QX_Audio", u"an audio track"},     {"QX_Image", u"a picture"},
      {"QX_Weight", u"a weighting curve"}, {"QX_RefCurve", u"a reference curve"},
      {"QX_GenericStream", u"a setting"},  {"QX_Page", u"a page"},
      {"QX_DrawObj", u"a drawing object"}, {"QX_SaveHistory", u"the save history"},
      {"QX_Mask", u"the masks"},
  };
  for (const auto& [name, kind] : kKinds) {
    if (table == name) return std::u16string(kind);
  }
  if (table.starts_with("QXD_")) return u"the catalogue entry";
  return table.empty() ? u"a row" : u"a row of " + platform::Utf8ToUtf16(table);
}

}  // namespace

void CQXDBDatabase::NoteRefusal(std::u16string what, std::u16string reason) {
  if (!m_refusals.empty() && m_refusals.back().what == what && m_refusals.back().reason == reason) {
    ++m_refusals.back().count;
    return;
  }
  m_refusals.push_back({std::move(what), std::move(reason), 1});
}

void CQXDBDatabase::StatementFailed(CQXDBConnection& connection, const SqlException& error,
                                    std::string_view commandText, bool logged) {
  m_lastFailure = platform::Utf8ToUtf16(error.ErrText());
  if (IsEnvironmentFailure(error)) {
    if (m_failureWhat.empty()) return;
    // Nothing of the failed work may stay open on the file.
    RollbackQuietly(connection);
    std::u16string reason = platform::Utf8ToUtf16(error.ErrText());
    if (error.SystemError() != 0) reason += u" (" + platform::ErrorText(error.SystemError()) + u")";
    throw platform::WriteFailure(m_failureWhat, reason);
  }
  if (logged) NoteRefusal(RowKind(StatementTable(commandText)), platform::Utf8ToUtf16(error.ErrText()));
}

CQXDBDatabase::CQXDBDatabase() : m_undoJournal(this), m_pool(this) {
  m_connectOptions.busyTimeoutMs = kDefaultBusyTimeoutMs;
}

CQXDBDatabase::~CQXDBDatabase() = default;

void CQXDBDatabase::Commit() {
  if (m_transactionMode) return;
  CQXDBConnection* main = MainConnection();
  if (main == nullptr) throw SqlException(SQLITE_MISUSE, "Connection is not open.");
  main->Commit();
}

int CQXDBDatabase::OpenDatabase(const std::u16string& path) {
  SqlConnectOptions options = m_connectOptions;
  // Writing without a journal on disk is only for a file this open creates.
  if (options.fastWrites && HoldsDatabase(path)) options.fastWrites = false;
  m_pool.Open(platform::NativePath(path), options);
  if (!m_pool.IsOpen()) {
    m_lastFailure = platform::Utf8ToUtf16(m_pool.ConnectFailure());
    m_pool.WriteLog(m_logPath.empty() ? path + u".log" : m_logPath);
    m_path.clear();
    return kDbNoConnection;
  }
  m_path = path;

  CQXDBConnection& main = *m_pool.Main();
  try {
    // Sent as it always was: SQLite knows no pragma of this name, so foreign keys stay
    // unenforced, which the stored rows rely on.
    SqlCommand pragma(main, "PRAGMA foreign_key = \"ON\";");
    pragma.Execute();
  } catch (const SqlException&) {
    RollbackQuietly(main);
  }
  const std::string checkQuery = CheckValueQuery();
  if (!checkQuery.empty()) {
    try {
      SqlCommand query(main, checkQuery);
      query.Execute();
      if (query.FetchNext()) m_checkValue = query.Field(1).AsInt32();
    } catch (const SqlException&) {
      RollbackQuietly(main);
    }
  }
  main.SetAutoCommit(false);
  return kDbOk;
}

int CQXDBDatabase::OpenOrCreate(const std::u16string& path) {
  m_lastFailure.clear();
  // A file that this open makes and cannot write (a full disk) does not stay behind empty.
  const bool named = platform::NameTaken(path);
  const bool existed = HoldsDatabase(path);
  int result = OpenDatabase(path);
  if (result == kDbOk && existed) result = WriteTest();
  if (result == kDbOk) {
    m_path = path;
    result = existed ? OpenTables() : CreateTables();
    if (result == kDbOk) return kDbOk;
  }
  if (result == kDbProtectionFailed && MainConnection() != nullptr) {
    MainConnection()->ErrorText() += FormatLogTimeStamp() + u"Protection block missing or invalid (code 7).";
  } else if (result == kDbCommitFailed) {
    // A line break in the name is blanked: only the box's own break its lines.
    const std::u16string name = m_displayName.empty() ? platform::BlankControlCharacters(path) : m_displayName;
    platform::MessageBox(u"The database " + name + u" could not be written.");
  }
  m_pool.Close();
  m_path.clear();
  if (!named && platform::IsEmptyRegularFile(path)) platform::RemoveFile(path);
  return result;
}

int CQXDBDatabase::DropTable(CQXDBConnection& connection, std::string_view tableName) {
  const std::string text = "DROP TABLE " + std::string(tableName) + ";";
  try {
    if (!IsPlainSqlName(tableName)) throw SqlException(SQLITE_MISUSE, "Invalid table name.");
    {
      SqlCommand command(connection, text);
      command.Execute();
    }
    connection.Commit();
  } catch (const SqlException& error) {
    connection.ReportError(error, text, false, error.NativeError() != SQLITE_ERROR);
    return kDbStatementFailed;
  }
  return kDbOk;
}

int CQXDBDatabase::TableExists(std::string_view tableName) {
  CQXDBConnection* main = MainConnection();
  if (main == nullptr || !IsPlainSqlName(tableName)) return 0;
  try {
    {
      SqlCommand command(*main, "SELECT * FROM " + std::string(tableName) + " LIMIT 1;");
      command.Execute();
      if (command.IsResultSet()) command.FetchNext();
    }
    main->Commit();
  } catch (const SqlException&) {
    return 0;
  }
  return 1;
}

std::u16string ProcessUserName() {
  std::u16string name = platform::UserName();
  if (name.size() > kUserNameLimit) name.resize(kUserNameLimit);
  return name.empty() ? u"NoUserName" : name;
}
