#include "database/SqlException.h"

#include <sqlite3.h>

SqlException::SqlException(int nativeCode, const std::string& message, int systemError)
    : std::runtime_error(message), m_nativeCode(nativeCode), m_systemError(systemError), m_message(message) {}

SqlException SqlException::ContentRefusal(int nativeCode, const std::string& message) {
  SqlException error(nativeCode, message);
  error.m_contentRefusal = true;
  return error;
}

bool IsEnvironmentFailure(const SqlException& error) {
  if (error.IsContentRefusal()) return false;
  switch (error.NativeError()) {
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
    case SQLITE_NOTADB: return true;
    default: return false;
  }
}
