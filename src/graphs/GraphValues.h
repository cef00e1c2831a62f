#pragma once
// Small helpers of the graph readers: the version check that opens each old form, and arithmetic
// on stored int32 values, which wraps as 32-bit two's complement instead of overflowing.

#include <cstdint>
#include <string_view>

#include "classlib/CArchive.h"

// The int32 version that opens the old form of that class; badIndex outside first to last.
inline int32_t ReadVersion(CArchive& ar, int32_t first, int32_t last, std::string_view className) {
  const int32_t version = ar.ReadLong();
  if (version < first || version > last) throw CArchiveException::UnsupportedVersion(version, className);
  return version;
}

constexpr int32_t WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t WrappingNegate(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

// |a|; the smallest int32 is its own absolute value.
constexpr int32_t WrappingAbs(int32_t a) { return a < 0 ? WrappingNegate(a) : a; }
