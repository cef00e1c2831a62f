#include "database/CQXDBConnection.h"

#include <cstdio>

#include "database/CQXDBDatabase.h"
#include "system/RegionalSettings.h"
#include "system/Text.h"
#include "system/Time.h"

void CQXDBConnection::ReportError(const SqlException& error, std::string_view commandText, bool rollback, bool log) {
  if (rollback) {
    try {
      Rollback();
    } catch (const SqlException&) {
      // The entry below is what the log needs; a failing rollback adds nothing to it.
    }
  }
  if (log) AppendErrorLine(m_errorText, error, commandText);
  if (m_database != nullptr) m_database->StatementFailed(*this, error, commandText, log);
}

int CQXDBConnection::CommitOrRollBack(int result) {
  try {
    if (result == kDbOk) {
      Commit();
    } else {
      Rollback();
    }
  } catch (const SqlException& error) {
    ReportError(error, {}, true, true);
    return kDbCommitFailed;
  }
  return result;
}

void AppendErrorLine(std::u16string& errorText, const SqlException& error, std::string_view commandText) {
  std::u16string entry = FormatLogTimeStamp();
  // Entries are separated by line breaks: none of their text may hold one.
  if (!commandText.empty()) {
    entry += u"cmd=";
    entry += platform::BlankControlCharacters(platform::Utf8ToUtf16(commandText));
    entry += u", ";
  }
  entry += platform::BlankControlCharacters(platform::Utf8ToUtf16(error.ErrText()));
  char code[48];
  std::snprintf(code, sizeof code, " (Native error code=%d)", error.NativeError());
  entry += platform::Widen(code);
  if (!errorText.empty()) errorText += u"\r\n";
  errorText += entry;
}

std::u16string FormatLogTimeStamp() {
  const platform::SystemTime now = platform::LocalNow();
  const platform::RegionalSettings regional = platform::ReadRegionalSettings();
  std::u16string stamp = platform::FormatDatePicture(now, regional.shortDatePicture);
  stamp += u' ';
  stamp += platform::FormatTimePicture(now, regional.timePicture);
  char milliseconds[16];
  std::snprintf(milliseconds, sizeof milliseconds, ".%03d - ", static_cast<int>(now.milliseconds));
  stamp += platform::Widen(milliseconds);
  return stamp;
}
