/*
 * Checks Rc4Crypt, which enciphers a buffer in place from a key and key length, against known key
 * streams. It also shows that a second call with the same key restores the text and that an empty
 * key throws. The checksum tests compare Crc32 and Crc16Xmodem with the standard check values of
 * "123456789", and show that chained Crc32Update calls equal one call over the whole input.
 */
#include "database/Rc4Crypt.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "database/Checksums.h"

namespace {

// Each pair of hex digits becomes one byte through base-16 stoi. A trailing odd digit is dropped,
// because the loop needs both characters of a pair.
std::vector<uint8_t> Hex(const char* text) {
  std::vector<uint8_t> out;
  for (const char* p = text; p[0] != '\0' && p[1] != '\0'; p += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
  return out;
}

// Key streams of RFC 6229 at a few offsets (enciphering zeros yields the key stream).
TEST(Rc4Crypt, MatchesPublishedKeyStreams) {
  struct Case {
    const char* key;
    std::size_t offset;
    const char* stream;
  };
  const Case cases[] = {
      {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
      {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
      {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
      {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
      {"0102030405060708090a0b0c0d0e0f10", 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
      {"833222772a", 0, "80ad97bdc973df8a2e879e92a497efda"},
      {"833222772a", 256, "f0daf5bab3d596839857846f73fbfe5a"},
  };
  for (const auto& c : cases) {
    const auto key = Hex(c.key);
    // Each call starts the stream afresh from the key, so reaching an offset means enciphering
    // offset + 16 zeros and keeping the last 16. At offset 4096 that is 4112 bytes.
    std::vector<uint8_t> buffer(c.offset + 16, 0);
    Rc4Crypt(buffer.data(), buffer.size(), key.data(), key.size());
    const std::vector<uint8_t> got(buffer.begin() + static_cast<long>(c.offset), buffer.end());
    EXPECT_EQ(got, Hex(c.stream)) << c.key << " at " << c.offset;
  }
}

TEST(Rc4Crypt, SameCallDeciphers) {
  const uint8_t key[] = {'K', 'e', 'y'};
  std::vector<uint8_t> text = {'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'};
  const auto original = text;
  Rc4Crypt(text.data(), text.size(), key, sizeof key);
  EXPECT_EQ(text, Hex("bbf316e8d940af0ad3"));  // the classic "Key"/"Plaintext" example
  // The stream restarts from the same key, so XORing it again gives back the original bytes.
  Rc4Crypt(text.data(), text.size(), key, sizeof key);
  EXPECT_EQ(text, original);
}

TEST(Rc4Crypt, RefusesAnEmptyKey) {
  uint8_t byte = 1;
  // A key length of zero throws std::invalid_argument; the byte is passed as the key only so the
  // pointer is not null.
  EXPECT_THROW(Rc4Crypt(&byte, 1, &byte, 0), std::invalid_argument);
}

TEST(Checksums, CheckValuesOfTheStandardString) {
  const uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc32(text, sizeof text), 0xCBF43926u);
  EXPECT_EQ(Crc16Xmodem(text, sizeof text), 0x31C3);
  // An empty input gives 0 for both checksums.
  EXPECT_EQ(Crc32(text, 0), 0u);
  EXPECT_EQ(Crc16Xmodem(text, 0), 0);
}

TEST(Checksums, Crc32FedInPiecesEqualsTheWhole) {
  const uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // Two pieces at every split, with an empty piece between them.
  for (std::size_t split = 0; split <= sizeof text; ++split) {
    // Starting from 0, Crc32Update equals Crc32. The zero-length middle piece must leave the value
    // unchanged, and splits 0 and 9 make the first or last piece empty.
    uint32_t crc = Crc32Update(0, text, split);
    crc = Crc32Update(crc, text + split, 0);
    EXPECT_EQ(Crc32Update(crc, text + split, sizeof text - split), 0xCBF43926u) << split;
  }
}

}  // namespace
