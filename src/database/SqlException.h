#pragma once
// The one exception of the SQL client kit: SQLite's primary result code and its message.

#include <stdexcept>
#include <string>

class SqlException : public std::runtime_error {
 public:
  // nativeCode: SQLite's primary result code (1 for an ordinary error such as a missing table).
  // systemError: the errno behind a failed file operation, 0 when there was none.
  SqlException(int nativeCode, const std::string& message, int systemError = 0);

  // The message (UTF-8), as SQLite words it.
  const std::string& ErrText() const { return m_message; }
  int NativeError() const { return m_nativeCode; }
  int SystemError() const { return m_systemError; }

  // A refusal of what was to be written, whatever its code says (no id left in a table).
  static SqlException ContentRefusal(int nativeCode, const std::string& message);
  bool IsContentRefusal() const { return m_contentRefusal; }

 private:
  int m_nativeCode;
  int m_systemError;
  bool m_contentRefusal = false;
  std::string m_message;
};

// Whether the failure lies with the environment (disk, file system, memory, a lock held past its
// wait) rather than with the statement's content.
bool IsEnvironmentFailure(const SqlException& error);
