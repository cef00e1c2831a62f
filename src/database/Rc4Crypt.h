#pragma once
// RC4 stream cipher; the same call enciphers and deciphers in place.

#include <cstddef>
#include <cstdint>

// The key is repeated over the 256 state bytes; an empty key throws std::invalid_argument.
void Rc4Crypt(uint8_t* buffer, std::size_t length, const uint8_t* key, std::size_t keyLength);
