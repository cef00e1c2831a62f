#pragma once
// Checksums of the protection blocks and the settings block.

#include <cstddef>
#include <cstdint>

// The standard CRC-32 of zlib and PNG (reflected 0xEDB88320, initial and final XOR all ones).
uint32_t Crc32(const uint8_t* data, std::size_t length);
// CRC-16/XMODEM: polynomial 0x1021, initial 0, not reflected, no final XOR.
uint16_t Crc16Xmodem(const uint8_t* data, std::size_t length);
