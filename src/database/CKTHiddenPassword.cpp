#include "database/CKTHiddenPassword.h"

#include "database/ProtectionSettings.h"
#include "database/Rc4Crypt.h"

namespace {

void ApplyHolderKey(SecretBytes& bytes) {
  if (bytes.empty()) return;
  const std::string& key = CurrentProtectionSettings().holderKey;
  Rc4Crypt(bytes.data(), bytes.size(), reinterpret_cast<const uint8_t*>(key.data()), key.size());
}

}  // namespace

void CKTHiddenPassword::SetPlain(std::span<const uint8_t> chars) {
  SecretBytes bytes(chars.begin(), chars.end());
  ApplyHolderKey(bytes);
  m_bytes.swap(bytes);
}

SecretBytes CKTHiddenPassword::Plain() const {
  SecretBytes bytes = m_bytes;
  ApplyHolderKey(bytes);
  return bytes;
}
