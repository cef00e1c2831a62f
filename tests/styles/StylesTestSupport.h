#pragma once
// Helpers of the style record tests: reading an old form from fixture bytes. XML texts are written
// and read back with support/XMLTexts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "classlib/CObject.h"
#include "support/LoadFailure.h"
#include "support/ValuePrinters.h"
#include "support/XMLTexts.h"

namespace stylestest {

// Reads the record's old form from the bytes with the given 8-bit code page; returns how many
// bytes were left unread.
size_t Load(CObject& record, const std::vector<uint8_t>& bytes, unsigned codePage = 1252);

}  // namespace stylestest
