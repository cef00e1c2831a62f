#include "measure/CKTMask.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <unordered_map>

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "document/XMLRecordArrays.h"

QX_IMPLEMENT_SERIAL(CKTMask, CObject, VERSIONABLE_SCHEMA | 0)

namespace {

// A hash of the fields IsSameMask compares, but the offset (which counts only for some modes).
size_t SameMaskHash(const CKTMask& mask) {
  size_t hash = 0;
  const auto add = [&hash](size_t value) { hash = hash * 1000003u ^ value; };
  add(std::hash<int32_t>{}(mask.mode));
  for (int32_t dash : mask.pen.m_nDashLengths) add(std::hash<int32_t>{}(dash));
  add(std::hash<int32_t>{}(mask.pen.m_nWidth));
  add(ColorValue(mask.pen.m_crColor));
  add(std::hash<std::u16string>{}(mask.fill.m_strName));
  for (int16_t row : mask.fill.m_nRows) add(std::hash<int16_t>{}(row));
  add(std::hash<int16_t>{}(mask.fill.m_nPatternType));
  add(ColorValue(mask.fill.m_crForeColor));
  add(ColorValue(mask.fill.m_crBackColor));
  add(std::hash<int16_t>{}(mask.fill.m_nBackMode));
  for (int32_t value : {mask.enable, mask.display, mask.displaymode, mask.flagcount}) add(std::hash<int32_t>{}(value));
  for (uint32_t flag : mask.m_arrFlags) add(std::hash<uint32_t>{}(flag));
  return hash;
}

// The intervals of a mask while masks merge into it, on a tree, so that intervals arriving in any
// order cost log n each instead of moving the arrays.
class IntervalSet {
 public:
  explicit IntervalSet(const CKTMask& mask) {
    for (size_t i = 0; i < mask.startarray.size() && i < mask.stoparray.size(); ++i) {
      m_intervals.emplace(mask.startarray[i], mask.stoparray[i]);
    }
  }

  void Add(int32_t start, int32_t stop) {
    // After every equal start; then the intervals that overlap or touch merge, from the one before
    // the new one to the first gap after it.
    const auto added = m_intervals.emplace(start, stop);
    auto j = added == m_intervals.begin() ? added : std::prev(added);
    bool past = j == added;
    for (auto next = std::next(j); next != m_intervals.end(); next = std::next(j)) {
      if (int64_t{j->second} + 1 < int64_t{next->first}) {
        if (past) break;
        j = next;
        past = true;
        continue;
      }
      j->second = std::max(j->second, next->second);
      m_intervals.erase(next);
    }
  }

  void CopyTo(CKTMask& mask) const {
    mask.startarray.clear();
    mask.stoparray.clear();
    for (const auto& [start, stop] : m_intervals) {
      mask.startarray.push_back(start);
      mask.stoparray.push_back(stop);
    }
  }

 private:
  std::multimap<int32_t, int32_t> m_intervals;
};

}  // namespace

void CKTMask::Serialize(CArchive& ar) {
  if (const int32_t version = ar.ReadLong(); version != 1)
    throw CArchiveException::UnsupportedVersion(version, "CKTMask");
  name = ar.ReadString();
  mode = ar.ReadLong();
  offset = ReadWidenedFloat(ar);
  m_nStart = ar.ReadLong();
  m_nStop = ar.ReadLong();
  enable = ar.ReadLong();
  display = ar.ReadLong();
  displaymode = ar.ReadLong();
  pen.Serialize(ar);
  fill.Serialize(ar);
  flagcount = ar.ReadLong();
  ar.ReadArray(m_arrFlags);
}

void CKTMask::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeText("name", name);
  ar.SerializeDWORD("mode", mode);
  ar.SerializeDouble("offset", offset);
  ar.SerializeIntArray("startarray", startarray);
  ar.SerializeIntArray("stoparray", stoparray);
  ar.SerializeInt("enable", enable);
  ar.SerializeInt("display", display);
  ar.SerializeDWORD("displaymode", displaymode);
  pen.SerializeXML(ar, "pen", "color");
  fill.SerializeXML(ar, "fill", "foreground", "background");
  ar.SerializeDWORD("flagcount", flagcount);
  ar.SerializeDWORDArray("maskflag", m_arrFlags);
}

bool CKTMask::IsSameMask(const CKTMask& other) const {
  if (mode != other.mode || (mode != 0 && offset != other.offset)) return false;
  if (pen.m_nDashLengths != other.pen.m_nDashLengths || pen.m_nWidth != other.pen.m_nWidth ||
      pen.m_crColor != other.pen.m_crColor) {
    return false;
  }
  if (fill.m_strName != other.fill.m_strName || fill.m_nRows != other.fill.m_nRows ||
      fill.m_nPatternType != other.fill.m_nPatternType || fill.m_crForeColor != other.fill.m_crForeColor ||
      fill.m_crBackColor != other.fill.m_crBackColor || fill.m_nBackMode != other.fill.m_nBackMode) {
    return false;
  }
  return enable == other.enable && display == other.display && displaymode == other.displaymode &&
         flagcount == other.flagcount && m_arrFlags == other.m_arrFlags;
}

void CKTMask::AddInterval(const CKTMask& other) {
  IntervalSet intervals(*this);
  intervals.Add(other.m_nStart, other.m_nStop);
  intervals.CopyTo(*this);
}

void CKTMaskList::SerializeXML(CKTAXMLArchive& ar) { SerializeObjectArray(ar, *this, "masklist", "masknode"); }

void CKTMaskList::MergeSameMasks() {
  // Masks that agree are equal in every field the hash covers, so each mask is compared only with
  // the survivors of its bucket: a list of many masks costs no more than a pass over it. A mask
  // joins the first survivor that agrees with it, as it would when every later mask were tested
  // against each survivor in turn; its interval goes in after those before it.
  CKTMaskList survivors;
  std::unordered_map<size_t, std::vector<CKTMask*>> buckets;
  std::unordered_map<CKTMask*, IntervalSet> merged;
  for (CKTMask* mask : *this) {
    std::vector<CKTMask*>& bucket = buckets[SameMaskHash(*mask)];
    const auto same =
        std::find_if(bucket.begin(), bucket.end(), [mask](const CKTMask* s) { return s->IsSameMask(*mask); });
    if (same != bucket.end()) {
      merged.try_emplace(*same, **same).first->second.Add(mask->m_nStart, mask->m_nStop);
      continue;
    }
    mask->startarray.push_back(mask->m_nStart);
    mask->stoparray.push_back(mask->m_nStop);
    bucket.push_back(mask);
    survivors.push_back(mask);
  }
  for (const auto& [mask, intervals] : merged) intervals.CopyTo(*mask);
  swap(survivors);
}
