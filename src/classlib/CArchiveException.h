#pragma once
// Errors of the binary object archive. The cause numbers are those the readers and their callers
// distinguish; the detail, where there is one, says what was wrong.

#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/CException.h"

class CArchiveException : public CException {
 public:
  enum Cause : int {
    none = 0,
    genericException = 1,
    readOnly = 2,
    endOfFile = 3,
    writeOnly = 4,
    badIndex = 5,
    badClass = 6,
    badSchema = 7,
    bufferFull = 8,
  };

  explicit CArchiveException(Cause cause = none) : m_cause(cause) {}
  CArchiveException(Cause cause, std::string detail) : CException(std::move(detail)), m_cause(cause) {}

  // A reader's own version outside what it reads: "unsupported version <n> of <class>".
  static CArchiveException UnsupportedVersion(int64_t version, std::string_view className, Cause cause = badIndex);

  Cause m_cause;

 protected:
  const char* GeneralText() const noexcept override;
};
