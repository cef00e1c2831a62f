/*
 * Implements the format's name rules and the writing of directory entries. UpperCase folds one
 * UTF-16 unit, CompareNames builds the length-then-upper-case order on top of it, and IsValidName
 * gates names before PutEntry stores them. BuildSiblingTree takes ids already in CompareNames
 * order and lays them out as a red-black tree by recursive halving, filling one TreeLinks per
 * position.
 */
#include "compoundfile/CfbFormat.h"

#include <algorithm>
#include <bit>

namespace platform::cfb {

char16_t UpperCase(char16_t c) {
  const auto shifted = [c](int by) { return static_cast<char16_t>(c - by); };
  if (c >= u'a' && c <= u'z') return shifted(0x20);
  // Remaining ASCII units have no mapping; returning here skips the non-ASCII ranges.
  if (c < 0x80) return c;
  // These runs sit 0x20 above their capitals; the two excluded units inside them have no capital
  // at that distance.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) || (c >= 0x430 && c <= 0x44F))
    return shifted(0x20);
  if (c == 0xFF) return 0x178;
  if (c >= 0x450 && c <= 0x45F) return shifted(0x50);
  // Latin Extended-A and the Cyrillic block after the basic letters pair capitals with the
  // small letters that follow them.
  const bool oddSmall = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x460 && c <= 0x481) ||
                        (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F);
  // Here the small letter is the odd unit, e.g. 0x101 upper-cases to 0x100; an even unit is
  // already a capital.
  if (oddSmall) return (c & 1) ? shifted(1) : c;
  const bool evenSmall = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) || (c >= 0x4C1 && c <= 0x4CE);
  if (evenSmall) return (c & 1) ? c : shifted(1);
  return c;
}

int CompareNames(std::u16string_view a, std::u16string_view b) {
  // Length decides first, so "ZZ" sorts before "aaa" whatever the letters.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    const char16_t x = UpperCase(a[i]);
    const char16_t y = UpperCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool IsValidName(std::u16string_view name) {
  return !name.empty() && name.size() <= kMaxNameChars && name.find_first_of(u"/\\:!") == std::u16string_view::npos;
}

void PutUnusedEntry(std::span<uint8_t, kEntrySize> entry) {
  std::fill(entry.begin(), entry.end(), uint8_t{0});
  StoreLE32(&entry[ent::kLeft], kNoStream);
  StoreLE32(&entry[ent::kRight], kNoStream);
  StoreLE32(&entry[ent::kChild], kNoStream);
}

void PutEntry(std::span<uint8_t, kEntrySize> entry, std::u16string_view name, EntryType type) {
  PutUnusedEntry(entry);
  const size_t chars = std::min(name.size(), kMaxNameChars);
  for (size_t i = 0; i < chars; ++i) StoreLE16(&entry[ent::kName + 2 * i], name[i]);
  // The length field counts bytes including a terminating zero unit: "Data" stores 2 * (4 + 1) =
  // 10.
  StoreLE16(&entry[ent::kNameLength], static_cast<uint16_t>(2 * (chars + 1)));
  entry[ent::kType] = type;
  entry[ent::kColor] = kBlack;
}

namespace {

uint32_t Build(std::span<const uint32_t> ids, size_t first, size_t count, unsigned depth, unsigned fullLevels,
               std::vector<TreeLinks>& links) {
  if (count == 0) return kNoStream;
  const size_t leftCount = count / 2;
  const size_t middle = first + leftCount;
  // links is indexed by position in sortedIds, while left, right and the return value are ids.
  TreeLinks& node = links[middle];
  node.color = depth < fullLevels ? kBlack : kRed;
  node.left = Build(ids, first, leftCount, depth + 1, fullLevels, links);
  node.right = Build(ids, middle + 1, count - leftCount - 1, depth + 1, fullLevels, links);
  return ids[middle];
}

}  // namespace

// Five ids give bit_width(6) - 1 = 2 full levels: position 2 becomes the black root, positions 1
// and 4 its black children, and 0 and 3 red leaves.
uint32_t BuildSiblingTree(std::span<const uint32_t> sortedIds, std::vector<TreeLinks>& links) {
  links.assign(sortedIds.size(), TreeLinks{});
  // Halving sizes keeps every level but the last full, so every path to a leaf crosses the same
  // number of black nodes when exactly the nodes of the last, partial level are red.
  const unsigned fullLevels = static_cast<unsigned>(std::bit_width(sortedIds.size() + 1)) - 1;
  return Build(sortedIds, 0, sortedIds.size(), 0, fullLevels, links);
}

}  // namespace platform::cfb
