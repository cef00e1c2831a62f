#include "database/ProtectionSettings.h"

#include <set>

namespace {

constexpr int kTextPositionsEnd = 1020;  // the last word holds the CRC-32
constexpr int kPasswordPositions = 65;   // 64 characters and the 0 byte
constexpr int kValuePositions = 11;      // 10 digits and the 0 byte

// Adds the positions of a text to the set; false when one lies outside the block's text part or
// collides with a position already taken.
bool TakePositions(const ProtectionSettings& s, int start, int stride, int count, std::set<int>& taken) {
  for (int i = 0; i < count; ++i) {
    const long long pos = static_cast<long long>(start) + static_cast<long long>(i) * stride +
                          s.jitter[static_cast<std::size_t>(i) % s.jitter.size()];
    if (pos < 0 || pos >= kTextPositionsEnd) return false;
    if (!taken.insert(static_cast<int>(pos)).second) return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

ProtectionSettings LoadProtectionSettings() {
  // The settings store has no protection section yet; the defaults are the values in force.
  return DefaultProtectionSettings();
}

}  // namespace

ProtectionSettings DefaultProtectionSettings() {
  ProtectionSettings s;
  s.holderKey = "{6D3A1F52-8C47-4B9E-A2D5-17E0C93B4F68}";
  s.blockKey = "{B41E7C09-5A2D-4F86-9E3B-C82D06A7F145}";
  s.checkConstant = 0x51583344;
  s.passwordStart = 37;
  s.block2PasswordStart = 45;
  s.valueStart = 613;
  s.passwordStride = 6;
  s.valueStride = 9;
  s.jitter = {0, 2, 1, 3};
  s.checkValueQuery = "PRAGMA user_version;";
  s.setupStatement = "PRAGMA user_version = :1;";
  s.block1RecordStatement = "PRAGMA application_id = :1;";
  s.block1CheckQuery = "PRAGMA application_id;";
  return s;
}

const ProtectionSettings& CurrentProtectionSettings() {
  static const ProtectionSettings settings = [] {
    ProtectionSettings loaded = LoadProtectionSettings();
    const ProtectionSettings defaults = DefaultProtectionSettings();
    if (!IsGuidText(loaded.holderKey)) loaded.holderKey = defaults.holderKey;
    if (!IsGuidText(loaded.blockKey)) loaded.blockKey = defaults.blockKey;
    if (!ProtectionLayoutFits(loaded)) {
      loaded.passwordStart = defaults.passwordStart;
      loaded.block2PasswordStart = defaults.block2PasswordStart;
      loaded.valueStart = defaults.valueStart;
      loaded.passwordStride = defaults.passwordStride;
      loaded.valueStride = defaults.valueStride;
      loaded.jitter = defaults.jitter;
    }
    return loaded;
  }();
  return settings;
}

bool ProtectionLayoutFits(const ProtectionSettings& s) {
  if (s.jitter.empty()) return false;
  std::set<int> block1;
  if (!TakePositions(s, s.passwordStart, s.passwordStride, kPasswordPositions, block1)) return false;
  std::set<int> block2;
  return TakePositions(s, s.block2PasswordStart, s.passwordStride, kPasswordPositions, block2) &&
         TakePositions(s, s.valueStart, s.valueStride, kValuePositions, block2);
}

bool IsGuidText(std::string_view text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (std::size_t i = 1; i < 37; ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? text[i] != '-' : HexValue(text[i]) < 0) return false;
  }
  return true;
}

SecretBytes GuidTextBytes(std::string_view text) {
  SecretBytes bytes;
  bytes.reserve(16);
  int high = -1;
  for (char c : text) {
    const int v = HexValue(c);
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return bytes;
}

std::string WithNumber(std::string_view statement, int64_t number) {
  const std::string digits = std::to_string(number);
  std::string out;
  for (std::size_t i = 0; i < statement.size(); ++i) {
    if (statement[i] == ':' && i + 1 < statement.size() && statement[i + 1] == '1') {
      out += digits;
      ++i;
    } else {
      out += statement[i];
    }
  }
  return out;
}
