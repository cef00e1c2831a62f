#include "app/MainAppSettings.h"

#include "database/ProtectionBlock.h"
#include "database/ProtectionSettings.h"
#include "database/SecretBytes.h"

SettingsBlockLayout DefaultSettingsBlockLayout() { return {"{3F9C2B71-6E04-4D8A-B5C7-9A1E0F6D2384}", 29, 7}; }

bool DecodeSettingsBlock(std::span<const uint8_t> stored, const SettingsBlockLayout& layout,
                         CKTHiddenPassword& holder) {
  holder.Clear();
  if (stored.size() != kProtectionBlockSize || !IsGuidText(layout.key)) return false;
  SecretBytes block(stored.begin(), stored.end());
  const SecretBytes key = GuidTextBytes(layout.key);
  if (!UnsealBlock(block, key)) return false;
  if (ReadHiddenPassword(block, holder, layout.passwordStart, layout.passwordStride)) return true;
  holder.Clear();
  return false;
}
