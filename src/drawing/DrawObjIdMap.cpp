/*
 * Indexes the old ids once, so that First and Last each cost one hash lookup plus a bounds check
 * against the new ids.
 */
#include "drawing/DrawObjIdMap.h"

#include <utility>

#include "classlib/CException.h"

DrawObjIdMap::DrawObjIdMap(const DrawObjIdArray& oldIds, DrawObjIdArray newIds) : m_newIds(std::move(newIds)) {
  m_first.reserve(oldIds.size());
  m_last.reserve(oldIds.size());
  for (size_t i = 0; i < oldIds.size(); ++i) {
    // emplace keeps an old id's first position, while the assignment below overwrites it with the
    // last. Old ids {5, 7, 5} give first 0 and last 2 for id 5.
    m_first.emplace(oldIds[i], i);
    m_last[oldIds[i]] = i;
  }
}

std::optional<int32_t> DrawObjIdMap::First(int32_t oldId) const { return NewIdAt(m_first, oldId); }

std::optional<int32_t> DrawObjIdMap::Last(int32_t oldId) const { return NewIdAt(m_last, oldId); }

std::optional<int32_t> DrawObjIdMap::NewIdAt(const std::unordered_map<int32_t, size_t>& positions,
                                             int32_t oldId) const {
  const auto found = positions.find(oldId);
  if (found == positions.end()) return std::nullopt;
  // A new-id array shorter than the old ids throws only when a lookup lands past its end.
  if (found->second >= m_newIds.size()) throw CInvalidArgException();
  return m_newIds[found->second];
}
