#pragma once
// Errors of the binary object archive. The cause numbers are those the readers and their callers
// distinguish.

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
  const char* what() const noexcept override;

  Cause m_cause;
};
