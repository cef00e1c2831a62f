#pragma once
// The one exception of the SQL client kit: SQLite's primary result code and its message.

#include <stdexcept>
#include <string>

class SqlException : public std::runtime_error {
 public:
  // nativeCode: SQLite's primary result code (1 for an ordinary error such as a missing table).
  SqlException(int nativeCode, const std::string& message);

  // The message (UTF-8), as SQLite words it.
  const std::string& ErrText() const { return m_message; }
  int NativeError() const { return m_nativeCode; }

 private:
  int m_nativeCode;
  std::string m_message;
};
