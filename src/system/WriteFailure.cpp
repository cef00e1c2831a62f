/*
 * Builds the UTF-8 message "<what> could not be written: <reason>" and keeps both UTF-16 parts for
 * What and Reason; ErrorText widens strerror's text.
 */
#include "system/WriteFailure.h"

#include <cstring>
#include <utility>

#include "system/Text.h"

namespace platform {

WriteFailure::WriteFailure(std::u16string what, std::u16string reason)
    : std::runtime_error(Utf16ToUtf8(what) + " could not be written: " + Utf16ToUtf8(reason)),
      m_what(std::move(what)),
      m_reason(std::move(reason)) {}

std::u16string ErrorText(int error) { return Widen(std::strerror(error)); }

}  // namespace platform
