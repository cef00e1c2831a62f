#pragma once
// Buffers for secrets (passwords in clear, key schedules): their memory is overwritten before it
// is given back, with a wipe the optimiser cannot drop.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// Overwrites n bytes at p with 0xDD; never optimised away.
void SecureWipe(void* p, std::size_t n) noexcept;

// Allocator that wipes every block before freeing it, so no copy survives a reallocation.
template <class T>
struct WipingAllocator {
  using value_type = T;

  WipingAllocator() noexcept = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept {
    SecureWipe(p, n * sizeof(T));
    ::operator delete(p);
  }

  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

// Always heap storage (no small-buffer copy inside the object), wiped when freed.
using SecretBytes = std::vector<uint8_t, WipingAllocator<uint8_t>>;
