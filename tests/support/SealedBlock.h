#pragma once
// The stored form of the 1024-byte protection and settings blocks, written out by hand for the
// tests that pin it: character i of a text at start + i * stride + jitter[i % 4] (jitter 0, 2, 1,
// 3) and a 0 byte after the text, the CRC-32 of bytes 0 to 1019 XORed over every word and kept in
// the last one, and all of it enciphered with RC4 under 16 key bytes. Only the checksum and the
// cipher come from the code; both are pinned by their published check values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/Checksums.h"
#include "database/Rc4Crypt.h"

namespace testsupport {

using BlockKey = std::array<uint8_t, 16>;

inline constexpr std::size_t kSealedBlockSize = 1024;

// The protection blocks of the new documents. A change to any of these makes every protected
// document written before unreadable.
namespace protection {
// "{B41E7C09-5A2D-4F86-9E3B-C82D06A7F145}".
inline constexpr BlockKey kKey = {0xB4, 0x1E, 0x7C, 0x09, 0x5A, 0x2D, 0x4F, 0x86,
                                  0x9E, 0x3B, 0xC8, 0x2D, 0x06, 0xA7, 0xF1, 0x45};
inline constexpr int kPasswordStart = 37;  // blocks 1 and 3
inline constexpr int kBlock2PasswordStart = 45;
inline constexpr int kValueStart = 613;  // block 2's number
inline constexpr int kPasswordStride = 6;
inline constexpr int kValueStride = 9;
inline constexpr int32_t kCheckConstant = 0x51583344;  // stored as the database's user version
inline constexpr int PasswordStart(int type) { return type == 2 ? kBlock2PasswordStart : kPasswordStart; }
}  // namespace protection

// The main application's settings block, which the converter reads with its default settings.
namespace settingsblock {
// "{3F9C2B71-6E04-4D8A-B5C7-9A1E0F6D2384}".
inline constexpr BlockKey kKey = {0x3F, 0x9C, 0x2B, 0x71, 0x6E, 0x04, 0x4D, 0x8A,
                                  0xB5, 0xC7, 0x9A, 0x1E, 0x0F, 0x6D, 0x23, 0x84};
inline constexpr int kPasswordStart = 29;
inline constexpr int kPasswordStride = 7;
}  // namespace settingsblock

inline std::size_t BlockPosition(int start, int stride, std::size_t i) {
  static constexpr int kJitter[4] = {0, 2, 1, 3};
  return static_cast<std::size_t>(start + static_cast<int>(i) * stride + kJitter[i % 4]);
}

// Filler that no reader may take for anything.
inline std::vector<uint8_t> BlockFiller() {
  std::vector<uint8_t> block(kSealedBlockSize);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 37 + 11);
  return block;
}

// Puts the text and its 0 byte into a laid-out block.
inline void PlaceBlockText(std::vector<uint8_t>& plain, int start, int stride, std::string_view text) {
  for (std::size_t i = 0; i <= text.size(); ++i)
    plain.at(BlockPosition(start, stride, i)) = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

// The text from start up to its 0 byte, at most `most` characters.
inline std::string GatherBlockText(const std::vector<uint8_t>& plain, int start, int stride, std::size_t most) {
  std::string text;
  for (std::size_t i = 0; i < most; ++i) {
    const uint8_t c = plain.at(BlockPosition(start, stride, i));
    if (c == 0) break;
    text.push_back(static_cast<char>(c));
  }
  return text;
}

inline void XorWordsWith(std::vector<uint8_t>& block, uint32_t word) {
  for (std::size_t i = 0; i < block.size(); ++i) block[i] ^= static_cast<uint8_t>(word >> (8 * (i % 4)));
}

// Closes a laid-out block (its last word is overwritten) as the stored form has it.
inline std::vector<uint8_t> SealBlock(std::vector<uint8_t> plain, const BlockKey& key) {
  const uint32_t crc = Crc32(plain.data(), kSealedBlockSize - 4);
  XorWordsWith(plain, crc);
  for (std::size_t k = 0; k < 4; ++k) plain[kSealedBlockSize - 4 + k] = static_cast<uint8_t>(crc >> (8 * k));
  Rc4Crypt(plain.data(), plain.size(), key.data(), key.size());
  return plain;
}

// Undoes SealBlock; `checked` tells whether the last word is the CRC-32 of the laid-out bytes.
inline std::vector<uint8_t> OpenSealedBlock(std::vector<uint8_t> stored, const BlockKey& key, bool& checked) {
  checked = false;
  if (stored.size() != kSealedBlockSize) return {};
  Rc4Crypt(stored.data(), stored.size(), key.data(), key.size());
  uint32_t crc = 0;
  for (std::size_t k = 0; k < 4; ++k) crc |= static_cast<uint32_t>(stored[kSealedBlockSize - 4 + k]) << (8 * k);
  XorWordsWith(stored, crc);
  checked = Crc32(stored.data(), kSealedBlockSize - 4) == crc;
  return stored;
}

}  // namespace testsupport
