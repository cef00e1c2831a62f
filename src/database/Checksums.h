#pragma once
// Checksums of the protection blocks and the settings block.

#include <cstddef>
#include <cstdint>

// The standard CRC-32 of zlib and PNG (reflected 0xEDB88320, initial and final XOR all ones).
uint32_t Crc32(const uint8_t* data, std::size_t length);
// The same CRC fed in pieces: crc is the CRC-32 of the bytes before this piece (0 for none), the
// result that of all bytes so far. Crc32Update(Crc32(a), b) is the CRC-32 of a followed by b.
uint32_t Crc32Update(uint32_t crc, const uint8_t* data, std::size_t length);
// CRC-16/XMODEM: polynomial 0x1021, initial 0, not reflected, no final XOR.
uint16_t Crc16Xmodem(const uint8_t* data, std::size_t length);
