#pragma once
// The XML kind of each key, named where the key is written, whatever the member's own type.

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/CKTAXMLArchive.h"

namespace xmlkind {

// Exchanges the member through a variable of the kind's width.
template <class Kind, class Member>
void Exchange(CKTAXMLArchive& ar, std::string_view key, Member& member, int index) {
  Kind value = static_cast<Kind>(member);
  ar.SerializeData(key, value, index);
  if (!ar.IsStoring()) member = static_cast<Member>(value);
}

}  // namespace xmlkind

template <class Member>
void SerializeInt(CKTAXMLArchive& ar, std::string_view key, Member& member, int index = 0) {
  xmlkind::Exchange<int32_t>(ar, key, member, index);
}
template <class Member>
void SerializeDWORD(CKTAXMLArchive& ar, std::string_view key, Member& member, int index = 0) {
  xmlkind::Exchange<uint32_t>(ar, key, member, index);
}
template <class Member>
void SerializeWORD(CKTAXMLArchive& ar, std::string_view key, Member& member, int index = 0) {
  xmlkind::Exchange<uint16_t>(ar, key, member, index);
}
inline void SerializeDouble(CKTAXMLArchive& ar, std::string_view key, double& member, int index = 0) {
  ar.SerializeData(key, member, index);
}
inline void SerializeText(CKTAXMLArchive& ar, std::string_view key, std::u16string& member, int index = 0) {
  ar.SerializeData(key, member, index);
}
