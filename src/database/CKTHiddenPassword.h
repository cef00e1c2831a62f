#pragma once
// A password kept enciphered in memory: its 8-bit characters, without terminator, enciphered with
// RC4 under the holder key. The clear text exists only in wiped buffers for the length of a call.

#include <cstddef>
#include <cstdint>
#include <span>

#include "database/SecretBytes.h"

class CKTHiddenPassword {
 public:
  bool IsEmpty() const { return m_bytes.empty(); }
  // Number of characters.
  std::size_t Length() const { return m_bytes.size(); }
  void Clear() { m_bytes.clear(); }

  // Takes the characters in clear and keeps them enciphered.
  void SetPlain(std::span<const uint8_t> chars);
  // The characters in clear, in a buffer that is wiped when freed.
  SecretBytes Plain() const;

  bool operator==(const CKTHiddenPassword& other) const { return m_bytes == other.m_bytes; }

 private:
  SecretBytes m_bytes;
};
