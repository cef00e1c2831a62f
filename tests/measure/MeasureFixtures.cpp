#include "MeasureFixtures.h"

#include <cstring>

#include "support/ModelArchive.h"

namespace measuretest {

CObjectStore& TestStore() {
  static CObjectStore store;
  return store;
}

CArchiveException::Cause ReadObjectData(CObject& object, const std::string& bytes, CObjectStore& store,
                                        CObject* document) {
  platform::MemoryByteSource source(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  CArchive ar(source, store, document, testsupport::ModelClasses());
  return testsupport::LoadFailure([&] { object.Serialize(ar); });
}

std::string HexOf(const void* bytes, size_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < count; ++i) {
    text.push_back(kDigits[p[i] >> 4]);
    text.push_back(kDigits[p[i] & 15]);
  }
  return text;
}

std::string HexDouble(double value) { return HexOf(&value, sizeof value); }
std::string HexFloat(float value) { return HexOf(&value, sizeof value); }

}  // namespace measuretest
