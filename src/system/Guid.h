#pragma once
// A GUID as the 16 raw bytes that files and binary blocks hold: Data1 (4 bytes), Data2 and Data3
// (2 bytes each), all little-endian, then the 8 bytes of Data4.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "system/LittleEndian.h"

namespace platform {

struct Guid {
  std::array<uint8_t, 16> bytes{};

  uint32_t Data1() const { return LoadLE32(bytes.data()); }
  uint16_t Data2() const { return LoadLE16(bytes.data() + 4); }
  uint16_t Data3() const { return LoadLE16(bytes.data() + 6); }
  const uint8_t* Data4() const { return bytes.data() + 8; }

  bool operator==(const Guid&) const = default;
};

// The standard text form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", 38 characters, upper case.
std::u16string GuidToText(const Guid& guid);

// A new GUID from the installed generator: by default a random (version 4) GUID from the
// kernel's random source. Throws std::system_error when no random bytes can be had.
Guid NewGuid();

// Installs a generator for NewGuid for the scope's lifetime and restores the previous one, so
// that tests of code that makes GUIDs get known ones. Scopes nest; one thread only.
class ScopedGuidGenerator {
 public:
  explicit ScopedGuidGenerator(std::function<Guid()> generator);
  ~ScopedGuidGenerator();
  ScopedGuidGenerator(const ScopedGuidGenerator&) = delete;
  ScopedGuidGenerator& operator=(const ScopedGuidGenerator&) = delete;

 private:
  std::function<Guid()> m_previous;
};

}  // namespace platform
