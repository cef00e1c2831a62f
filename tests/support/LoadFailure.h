#pragma once
// The cause of the archive exception that reading an old form raised.

#include <concepts>

#include "classlib/CArchiveException.h"

namespace testsupport {

// Runs the read; the cause of the archive exception it raised, none when it raised nothing.
template <std::invocable Read>
CArchiveException::Cause LoadFailure(Read&& read) {
  try {
    read();
  } catch (const CArchiveException& e) {
    return e.m_cause;
  }
  return CArchiveException::none;
}

}  // namespace testsupport
