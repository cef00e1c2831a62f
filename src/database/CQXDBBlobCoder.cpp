#include "database/CQXDBBlobCoder.h"

namespace {

class UnavailableBlobCoder : public CQXDBBlobCoder {
 public:
  bool Available() const override { return false; }
  bool Encode(std::span<const uint8_t>, bool, std::vector<uint8_t>&) override { return false; }
  bool Decode(std::span<const uint8_t>, bool, std::vector<uint8_t>&) override { return false; }
};

}  // namespace

std::unique_ptr<CQXDBBlobCoder> MakePlatformBlobCoder() { return std::make_unique<UnavailableBlobCoder>(); }
