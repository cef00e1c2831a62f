#include "app/MainAppSettings.h"

#include "database/Checksums.h"
#include "database/ProtectionBlock.h"
#include "database/ProtectionSettings.h"
#include "database/Rc4Crypt.h"
#include "database/SecretBytes.h"

namespace {

constexpr size_t kBlockSize = 1024;
constexpr size_t kCheckedSize = kBlockSize - 4;

uint32_t LoadWord(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void StoreWord(uint8_t* p, uint32_t w) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(w >> (8 * k));
}

}  // namespace

SettingsBlockLayout DefaultSettingsBlockLayout() {
  return {"{3F9C2B71-6E04-4D8A-B5C7-9A1E0F6D2384}", 29, 7};
}

bool DecodeSettingsBlock(std::span<const uint8_t> stored, const SettingsBlockLayout& layout,
                         CKTHiddenPassword& holder) {
  holder.Clear();
  if (stored.size() != kBlockSize || !IsGuidText(layout.key)) return false;
  SecretBytes block(stored.begin(), stored.end());
  const SecretBytes key = GuidTextBytes(layout.key);
  Rc4Crypt(block.data(), block.size(), key.data(), key.size());
  const uint32_t saved = LoadWord(block.data() + kCheckedSize);
  for (size_t i = 0; i < kBlockSize; i += 4) StoreWord(block.data() + i, LoadWord(block.data() + i) ^ saved);
  if (Crc32(block.data(), kCheckedSize) != saved) return false;
  if (ReadHiddenPassword(block, holder, layout.passwordStart, layout.passwordStride)) return true;
  holder.Clear();
  return false;
}
