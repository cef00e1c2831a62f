#include "database/SecretBytes.h"

#include <cstring>

void SecureWipe(void* p, std::size_t n) noexcept {
  if (p == nullptr || n == 0) return;
  std::memset(p, 0xDD, n);
  // The empty asm that "reads" the memory keeps the store above from being treated as dead.
  __asm__ __volatile__("" : : "r"(p) : "memory");
}
