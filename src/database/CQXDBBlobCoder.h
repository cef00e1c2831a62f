#pragma once
// Compression and cipher of the blobs of a document that carries a database password. This
// platform has neither the cipher nor the compression service, so its coder reports itself
// unavailable, and such a document is refused rather than read or written in the clear.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CQXDBBlobCoder {
 public:
  virtual ~CQXDBBlobCoder() = default;
  virtual bool Available() const = 0;
  // Compresses (when asked) and enciphers into out; false when that cannot be done.
  virtual bool Encode(std::span<const uint8_t> bytes, bool compress, std::vector<uint8_t>& out) = 0;
  // Deciphers and decompresses (when asked) into out; false when that cannot be done.
  virtual bool Decode(std::span<const uint8_t> bytes, bool decompress, std::vector<uint8_t>& out) = 0;
};

// The coder of this platform.
std::unique_ptr<CQXDBBlobCoder> MakePlatformBlobCoder();

// The message of a refused blob.
inline constexpr const char* kBlobCodingUnavailable =
    "The document's contents are enciphered, and this platform cannot code them.";
