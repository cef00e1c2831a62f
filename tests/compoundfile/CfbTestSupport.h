#pragma once
// Helpers of the compound-file tests: running outside programs, and listing a file's streams
// (path, size, CRC-32) through our reader, through cfbtool and through python3-olefile.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/Process.h"

namespace cfbtest {

using testsupport::RunProgram;

uint32_t Crc32(std::string_view bytes, uint32_t crc = 0);

struct StreamInfo {
  uint64_t size = 0;
  uint32_t crc = 0;
  bool operator==(const StreamInfo&) const = default;
};
// Stream path (UTF-8, "/" between storage names) -> size and CRC of the bytes.
using Listing = std::map<std::string, StreamInfo>;

// Through the platform reader. Throws what the reader throws.
Listing ListWithReader(const std::string& file);
// Through python3-olefile; fails the current test when olefile fails.
Listing ListWithOlefile(const std::string& file);
// Through cfbtool list and cfbtool cat (the listed paths' escapes undone); fails the current test
// when cfbtool fails.
Listing ListWithCfbtool(const std::string& file);

std::string CfbtoolPath();

}  // namespace cfbtest
