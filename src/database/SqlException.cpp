#include "database/SqlException.h"

SqlException::SqlException(int nativeCode, const std::string& message)
    : std::runtime_error(message), m_nativeCode(nativeCode), m_message(message) {}
