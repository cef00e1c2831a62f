#include "drawing/DrawObjIdMap.h"

#include <utility>

#include "platform/CException.h"

DrawObjIdMap::DrawObjIdMap(DrawObjIdArray oldIds, DrawObjIdArray newIds)
    : m_oldIds(std::move(oldIds)), m_newIds(std::move(newIds)) {
  m_first.reserve(m_oldIds.size());
  m_last.reserve(m_oldIds.size());
  for (size_t i = 0; i < m_oldIds.size(); ++i) {
    m_first.emplace(m_oldIds[i], i);
    m_last[m_oldIds[i]] = i;
  }
}

std::optional<int32_t> DrawObjIdMap::First(int32_t oldId) const { return NewIdAt(m_first, oldId); }

std::optional<int32_t> DrawObjIdMap::Last(int32_t oldId) const { return NewIdAt(m_last, oldId); }

std::optional<int32_t> DrawObjIdMap::NewIdAt(const std::unordered_map<int32_t, size_t>& index,
                                             int32_t oldId) const {
  const auto found = index.find(oldId);
  if (found == index.end()) return std::nullopt;
  if (found->second >= m_newIds.size()) throw CInvalidArgException();
  return m_newIds[found->second];
}
