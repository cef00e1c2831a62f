#pragma once
// A connection of a database's pool: a kit connection that keeps the error entries of its failed
// statements for the SQL error log.

#include <string>
#include <string_view>

#include "database/SqlConnection.h"
#include "database/SqlException.h"

class CQXDBDatabase;

class CQXDBConnection : public SqlConnection {
 public:
  explicit CQXDBConnection(CQXDBDatabase* database) : m_database(database) {}

  CQXDBDatabase* Database() const { return m_database; }

  // The one error path of every statement: rolls back first when asked (a failing rollback is
  // swallowed), then adds an entry for the exception and command text when asked, and tells the
  // database (CQXDBDatabase::StatementFailed), which may raise platform::WriteFailure.
  void ReportError(const SqlException& error, std::string_view commandText, bool rollback, bool log);
  // Ends the transaction of a statement that gave `result`: commits after kDbOk, else rolls back.
  // A commit or rollback that fails is rolled back and reported as a failed statement (an entry
  // without command text; ReportError, which may raise) and gives kDbCommitFailed; otherwise
  // `result` comes back.
  int CommitOrRollBack(int result);

  // Entries separated by "\r\n", none before the first or after the last.
  const std::u16string& ErrorText() const { return m_errorText; }
  std::u16string& ErrorText() { return m_errorText; }

 private:
  CQXDBDatabase* m_database;
  std::u16string m_errorText;
};

// Appends one time-stamped entry: "cmd=%s, %s (Native error code=%d)", or without "cmd=%s, "
// for an empty command text; "\r\n" before it unless the text is empty.
void AppendErrorLine(std::u16string& errorText, const SqlException& error, std::string_view commandText);

// "%s %s.%03d - ": the local date in the user's short-date picture, the time in the user's time
// picture and the milliseconds.
std::u16string FormatLogTimeStamp();
