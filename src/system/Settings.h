#pragma once
// The settings store of the platform: per user, one text file per profile in SettingsFolder(),
// holding sections of named values of three types (string, integer, binary). Section and value
// names compare without regard to case. A file is always replaced whole (temporary file, then
// rename), and lines that cannot be read are skipped, so a damaged file costs only those values.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The converter's own profile (its application title) and the main application's.
constexpr std::u16string_view kConverterProfile = u"Velmorph";
constexpr std::u16string_view kMainApplicationProfile = u"QXWin3";

class Profile {
 public:
  explicit Profile(std::u16string_view name) : m_name(name) {}

  const std::u16string& Name() const { return m_name; }
  // SettingsFolder()/<name>.conf; empty when the name cannot be a file name.
  std::u16string Path() const;

  // A value that is missing, of another type or unreadable gives the default. A built-in key or
  // password is read with its built-in value as the default.
  std::u16string GetString(std::u16string_view section, std::u16string_view entry,
                           std::u16string_view defaultValue = {}) const;
  int32_t GetInt(std::u16string_view section, std::u16string_view entry, int32_t defaultValue) const;
  // False (and the value emptied) when there is no binary value of that name.
  bool GetBinary(std::u16string_view section, std::u16string_view entry, std::vector<uint8_t>& value) const;

  // False when the file could not be written; the file is then left as it was. A file that
  // exists but cannot be read is never overwritten.
  bool WriteString(std::u16string_view section, std::u16string_view entry, std::u16string_view value);
  bool WriteInt(std::u16string_view section, std::u16string_view entry, int32_t value);
  bool WriteBinary(std::u16string_view section, std::u16string_view entry, std::span<const uint8_t> value);

 private:
  std::u16string m_name;
};

}  // namespace platform
