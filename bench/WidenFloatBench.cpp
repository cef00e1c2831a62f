// Times WidenFloat, and with --verify checks it against the rule written with the C library's
// log10 and pow for every finite float (a few minutes).
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "archive/ValueHelpers.h"

namespace {

double WidenWithLibrary(float value) {
  if (value == 0.0f) return 0.0;
  const double d = value;
  // The step is a millionth of the power of ten below |d|, with the exponent cut toward zero: for
  // 123.456789, log10 is about 2.09, so the step is 100 × 1e-6 = 1e-4; for 0.05, log10 is about
  // -1.30, which becomes -1, giving 1e-7.
  const double step = std::pow(10.0, static_cast<int>(std::log10(std::fabs(d)))) * 1e-6;
  const double q = d / step;
  // Rounds q to the nearest whole number, halves away from zero, so 123.456789 gives 1234568 ×
  // 1e-4 = 123.4568.
  return (q < 0 ? std::ceil(q - 0.5) : std::floor(q + 0.5)) * step;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr int kCalls = 20000000;
  double sum = 0;
  const auto start = std::chrono::steady_clock::now();
  // The printed checksum keeps every result in use.
  for (int i = 1; i <= kCalls; ++i) sum += WidenFloat(static_cast<float>(i) * 0.37f);
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  std::printf("WidenFloat: %.1f ns a call (checksum %g)\n", spent.count() / kCalls, sum);

  if (argc < 2 || std::strcmp(argv[1], "--verify") != 0) return 0;
  uint64_t mismatches = 0;
  // Patterns below 0x7F800000 (+infinity) are all non-negative finite floats; the inner loop adds
  // their negatives.
  for (uint32_t bits = 0; bits < 0x7F800000u; ++bits) {
    const float value = std::bit_cast<float>(bits);
    for (float x : {value, -value}) {
      // The results are compared as bit patterns, so both must give exactly the same double.
      if (std::bit_cast<uint64_t>(WidenFloat(x)) != std::bit_cast<uint64_t>(WidenWithLibrary(x))) {
        // Every mismatch is counted, but only the first ten are printed.
        if (++mismatches <= 10) std::printf("mismatch for %a\n", static_cast<double>(x));
      }
    }
  }
  std::printf("%llu mismatches over every finite float\n", static_cast<unsigned long long>(mismatches));
  return mismatches == 0 ? 0 : 1;
}
