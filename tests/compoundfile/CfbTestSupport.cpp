/*
 * Lists every stream of a compound file as path to size and CRC-32 three ways, so the listings can
 * be compared: by walking the platform reader's storages, by a python3-olefile script, and by
 * cfbtool list followed by one cfbtool cat per path. Paths join storage names with "/" in each
 * case. olefile's paths come back hex-encoded and cfbtool's escaped, and both are decoded before
 * they become map keys.
 */
#include "CfbTestSupport.h"

#include "compoundfile/CompoundFile.h"
#include "system/Text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <sstream>

namespace cfbtest {

namespace {

// Paths are printed as hex of their UTF-8 bytes, so names holding control characters or spaces
// survive the whitespace-split parse of the output.
const char* const kOlefileScript = R"(
import sys, zlib, olefile
ole = olefile.OleFileIO(sys.argv[1])
for path in ole.listdir(streams=True, storages=False):
    data = ole.openstream(path).read()
    sys.stdout.write("%s\t%d\t%d\n" % ("/".join(path).encode("utf-8").hex(), len(data), zlib.crc32(data)))
)";

// Two hex digits give one byte; a trailing odd digit is dropped.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

void Walk(const platform::Storage& storage, const std::string& prefix, Listing& listing) {
  for (const auto& element : storage.EnumElements()) {
    const std::string path = prefix + platform::Utf16ToUtf8(element.name);
    if (element.type == platform::ElementType::Storage) {
      Walk(*storage.OpenStorage(element.name), path + "/", listing);
      continue;
    }
    const auto stream = storage.OpenStream(element.name);
    StreamInfo info;
    // The size is what Stat reports; the CRC covers only the bytes that Read returns.
    info.size = stream->Stat();
    std::string buffer(100000, '\0');
    // Reading stops at the first zero-length Read, and each chunk extends the running CRC.
    while (const size_t n = stream->Read(buffer.data(), buffer.size()))
      info.crc = Crc32(std::string_view(buffer.data(), n), info.crc);
    listing[path] = info;
  }
}

// A path as cfbtool lists it, with its escapes undone: "\\", "\a" to "\r" and "\ooo".
std::string Unescaped(std::string_view shown) {
  // Each letter's position matches its control character in kNamed: 'n' at index 3 gives '\n'.
  constexpr std::string_view kLetters = "abtnvfr";
  constexpr std::string_view kNamed = "\a\b\t\n\v\f\r";
  std::string raw;
  for (size_t i = 0; i < shown.size(); ++i) {
    // A backslash at the very end is kept as it is.
    if (shown[i] != '\\' || i + 1 == shown.size()) {
      raw += shown[i];
    } else if (const size_t named = kLetters.find(shown[i + 1]); named != std::string_view::npos) {
      raw += kNamed[named];
      ++i;
    } else if (shown[i + 1] == '\\') {
      raw += '\\';
      ++i;
    } else {
      // Otherwise three octal digits follow: "\005" gives byte 5, and i skips past them.
      raw += static_cast<char>(std::stoi(std::string(shown.substr(i + 1, 3)), nullptr, 8));
      i += 3;
    }
  }
  return raw;
}

}  // namespace

uint32_t Crc32(std::string_view bytes, uint32_t crc) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Inverting before and after lets a result be passed back as crc, so Crc32(b, Crc32(a)) equals
  // Crc32 of a followed by b.
  crc = ~crc;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

Listing ListWithReader(const std::string& file) {
  std::string error;
  const auto root = platform::StgOpenStorageEx(file, platform::StorageAccess::Read, &error);
  if (!root) throw platform::CompoundFileError(error);
  Listing listing;
  Walk(*root, "", listing);
  return listing;
}

Listing ListWithOlefile(const std::string& file) {
  const testsupport::RunResult result = RunProgram({"/usr/bin/python3", "-c", kOlefileScript, file});
  // A failed run is reported but not fatal, and the listing is built from whatever was printed.
  EXPECT_EQ(result.exitCode, 0) << "olefile failed on " << file << ": " << result.err;
  Listing listing;
  std::istringstream lines(result.out);
  std::string hex;
  StreamInfo info;
  while (lines >> hex >> info.size >> info.crc) listing[FromHex(hex)] = info;
  return listing;
}

std::string CfbtoolPath() {
  // Without QX_BINARY_DIR, cfbtool is looked for under the current directory.
  const char* binary = std::getenv("QX_BINARY_DIR");
  return std::string(binary ? binary : ".") + "/tools/cfbtool";
}

Listing ListWithCfbtool(const std::string& file) {
  const testsupport::RunResult list = RunProgram({CfbtoolPath(), "list", file});
  EXPECT_EQ(list.exitCode, 0) << "cfbtool list failed on " << file << ": " << list.err;
  Listing listing;
  std::istringstream lines(list.out);
  std::string line;
  while (std::getline(lines, line)) {
    // The last tab splits each line, so the size follows it and everything before it is the path.
    const size_t tab = line.rfind('\t');
    if (tab == std::string::npos) {
      ADD_FAILURE() << "cfbtool list line without a tab: " << line;
      continue;
    }
    const std::string path = Unescaped(line.substr(0, tab));
    const testsupport::RunResult cat = RunProgram({CfbtoolPath(), "cat", file, path});
    EXPECT_EQ(cat.exitCode, 0) << "cfbtool cat failed on " << file << " " << path << ": " << cat.err;
    // The size comes from the list output and the CRC from cat's bytes; the check below requires
    // both to agree.
    listing[path] = {std::stoull(line.substr(tab + 1)), Crc32(cat.out)};
    EXPECT_EQ(listing[path].size, cat.out.size()) << path;
  }
  return listing;
}

}  // namespace cfbtest
