#pragma once
// How test messages show values of the model's own types.

#include <ostream>

#include "classlib/ColorRef.h"

inline void PrintTo(COLORREF color, std::ostream* os) {
  *os << "COLORREF{0x" << std::hex << ColorValue(color) << std::dec << "}";
}
