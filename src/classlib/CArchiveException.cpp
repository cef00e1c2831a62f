/*
 * Builds the detail text of a version error and maps each cause to a fixed general text.
 */
#include "classlib/CArchiveException.h"

// The cause is badIndex unless the caller passes another.
CArchiveException CArchiveException::UnsupportedVersion(int64_t version, std::string_view className, Cause cause) {
  return CArchiveException(cause, "unsupported version " + std::to_string(version) + " of " + std::string(className));
}

const char* CArchiveException::GeneralText() const noexcept {
  switch (m_cause) {
    case none: return "archive: no error";
    case genericException: return "archive: generic error";
    case readOnly: return "archive: write on a loading archive";
    case endOfFile: return "archive: unexpected end of file";
    case writeOnly: return "archive: read on a storing archive";
    case badIndex: return "archive: bad object or class index";
    case badClass: return "archive: bad class";
    case badSchema: return "archive: bad schema";
    case bufferFull: return "archive: buffer full";
  }
  // Reached only by a cause value outside the enumerators.
  return "archive: error";
}
