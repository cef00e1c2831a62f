#pragma once
// The cause and text of the exception that reading an old form raised.

#include <concepts>
#include <exception>
#include <string>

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

// Runs the read; what the exception it raised says, empty when it raised nothing.
template <std::invocable Read>
std::string FailureText(Read&& read) {
  try {
    read();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace testsupport
