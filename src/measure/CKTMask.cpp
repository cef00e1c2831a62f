#include "measure/CKTMask.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "document/XMLRecordArrays.h"
#include "platform/CArchive.h"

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
  for (uint32_t flag : mask.flags) add(std::hash<uint32_t>{}(flag));
  return hash;
}

}  // namespace

void CKTMask::Serialize(CArchive& ar) {
  if (ar.ReadLong() != 1) throw CArchiveException(CArchiveException::badIndex);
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
  ar.ReadArray(flags);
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
  ar.SerializeDWORDArray("maskflag", flags);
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
         flagcount == other.flagcount && flags == other.flags;
}

void CKTMask::AddInterval(const CKTMask& other) {
  const int32_t start = other.m_nStart;
  // The first start greater than the new one (strictly), so that an equal start goes after.
  const auto first = std::find_if(startarray.begin(), startarray.end(), [start](int32_t s) { return s > start; });
  const auto position = static_cast<size_t>(first - startarray.begin());
  startarray.insert(startarray.begin() + static_cast<std::ptrdiff_t>(position), start);
  stoparray.insert(stoparray.begin() + static_cast<std::ptrdiff_t>(std::min(position, stoparray.size())), other.m_nStop);

  size_t j = 0;
  while (j + 1 < startarray.size() && j + 1 < stoparray.size()) {
    if (int64_t{stoparray[j]} + 1 < int64_t{startarray[j + 1]}) {
      ++j;
      continue;
    }
    startarray[j] = std::min(startarray[j], startarray[j + 1]);
    stoparray[j] = std::max(stoparray[j], stoparray[j + 1]);
    startarray.erase(startarray.begin() + static_cast<std::ptrdiff_t>(j) + 1);
    stoparray.erase(stoparray.begin() + static_cast<std::ptrdiff_t>(j) + 1);
  }
}

void CKTMaskList::SerializeXML(CKTAXMLArchive& ar) { SerializeObjectArray(ar, *this, "masklist", "masknode"); }

void CKTMaskList::MergeSameMasks() {
  // Masks that agree are equal in every field the hash covers, so each mask is compared only with
  // the survivors of its bucket: a list of many masks costs no more than a pass over it. A mask
  // joins the first survivor that agrees with it, as it would when every later mask were tested
  // against each survivor in turn; its interval goes in after those before it.
  CKTMaskList survivors;
  std::unordered_map<size_t, std::vector<CKTMask*>> buckets;
  for (CKTMask* mask : *this) {
    std::vector<CKTMask*>& bucket = buckets[SameMaskHash(*mask)];
    const auto same = std::find_if(bucket.begin(), bucket.end(), [mask](const CKTMask* s) { return s->IsSameMask(*mask); });
    if (same != bucket.end()) {
      (*same)->AddInterval(*mask);
      continue;
    }
    mask->startarray.push_back(mask->m_nStart);
    mask->stoparray.push_back(mask->m_nStop);
    bucket.push_back(mask);
    survivors.push_back(mask);
  }
  swap(survivors);
}
