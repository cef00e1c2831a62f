#include "database/Rc4Crypt.h"

#include <stdexcept>
#include <utility>

#include "database/SecretBytes.h"

void Rc4Crypt(uint8_t* buffer, std::size_t length, const uint8_t* key, std::size_t keyLength) {
  if (key == nullptr || keyLength == 0) throw std::invalid_argument("RC4 needs a key");
  uint8_t state[256];
  for (int i = 0; i < 256; ++i) state[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + state[i] + key[static_cast<std::size_t>(i) % keyLength]);
    std::swap(state[i], state[j]);
  }
  uint8_t x = 0;
  uint8_t y = 0;
  for (std::size_t n = 0; n < length; ++n) {
    x = static_cast<uint8_t>(x + 1);
    y = static_cast<uint8_t>(y + state[x]);
    std::swap(state[x], state[y]);
    buffer[n] ^= state[static_cast<uint8_t>(state[x] + state[y])];
  }
  // The state is as good as the key.
  SecureWipe(state, sizeof state);
}
