#pragma once
// Old-to-new id maps: entry i of the old ids becomes entry i of the new ids. A remap pass looks
// up every reference of every object, so the pairs are indexed once: a document with many
// pictures and many objects must not cost pictures × objects comparisons.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

using DrawObjIdArray = std::vector<int32_t>;

class DrawObjIdMap {
 public:
  DrawObjIdMap(const DrawObjIdArray& oldIds, DrawObjIdArray newIds);

  // The new id beside the first (or last) old id equal to the given one; nothing when no old id
  // equals it. CInvalidArgException when the new ids have no entry at that position.
  std::optional<int32_t> First(int32_t oldId) const;
  std::optional<int32_t> Last(int32_t oldId) const;

 private:
  std::optional<int32_t> NewIdAt(const std::unordered_map<int32_t, size_t>& positions, int32_t oldId) const;

  DrawObjIdArray m_newIds;
  // Each old id's first and last position in the old ids.
  std::unordered_map<int32_t, size_t> m_first;
  std::unordered_map<int32_t, size_t> m_last;
};
