#include "measure/CMeasureBlock.h"

#include <algorithm>
#include <limits>
#include <string>

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "measure/CMisure.h"
#include "measure/MeasureValues.h"
#include "measure/MeasureXML.h"
#include "platform/CArchive.h"
#include "platform/Text.h"

QX_IMPLEMENT_SERIAL(CMeasureBlock, CObject, VERSIONABLE_SCHEMA | 0)

namespace {

constexpr int32_t kReverberationType = 22;

bool IsRangeValue(const CValueUnit& unit) {
  return (unit.valuename == u"Overload" || unit.valuename == u"Underrange") && unit.storage != CValueUnit::kInteger;
}

}  // namespace

void CMeasureBlock::Serialize(CArchive& ar) {
  if (ar.ReadLong() != 1) throw CArchiveException(CArchiveException::badIndex);
  m_nFileBlockId = ar.ReadShort();
  nspectra = ar.ReadLong();
  deltatime = ReadWidenedFloat(ar);
  ar.ReadObjects<CValueUnit>(m_arrValues, CArchive::NullEntries::Skip);
  ar.ReadObjects<CChannel>(m_arrChannels, CArchive::NullEntries::Skip);
  CMisure* measurement = DynamicDowncast<CMisure>(ar.GetDocument());
  if (measurement && measurement->type == kReverberationType) m_pOwner = measurement;
  m_nRecordSize = ComputeRecordLayout(true);
  for (CChannel* channel : m_arrChannels) {
    CKTMaskList& masks = channel->m_masks;
    for (CKTMask* mask : masks) mask->m_nStop = std::min(mask->m_nStop, nspectra);
    std::erase_if(masks, [this](const CKTMask* mask) { return mask->m_nStart > nspectra; });
  }
}

int32_t CMeasureBlock::ComputeRecordLayout(bool oldLayout) {
  m_bOldLayout = oldLayout;
  int64_t size = 0;
  for (CValueUnit* unit : m_arrValues) {
    unit->offset = static_cast<int32_t>(size);
    size += unit->ItemSize(CValueUnit::Place::Block, oldLayout);
    if (size > std::numeric_limits<int32_t>::max()) throw CArchiveException(CArchiveException::badIndex);
  }
  for (CChannel* channel : m_arrChannels) {
    channel->AssignOffsets(size);
    if (size > std::numeric_limits<int32_t>::max()) throw CArchiveException(CArchiveException::badIndex);
  }
  m_nRecordSize = static_cast<int32_t>(size);
  return m_nRecordSize;
}

int64_t CMeasureBlock::RecordEnd() const {
  // The last channel with items ends the record; without one, the block's last value unit.
  for (auto it = m_arrChannels.rbegin(); it != m_arrChannels.rend(); ++it) {
    if ((*it)->HasData()) {
      int64_t start = 0;
      int64_t length = 0;
      (*it)->GetDataExtent(start, length);
      return start + length;
    }
  }
  if (m_arrValues.empty()) return 0;
  const CValueUnit& last = *m_arrValues.back();
  return int64_t{last.offset} + last.ItemSize(CValueUnit::Place::Block, m_bOldLayout);
}

bool CMeasureBlock::OpenBlockStream() {
  if (m_nOpenCount != 0) {
    ++m_nOpenCount;
    return true;
  }
  if (!m_pOwner || !m_pOwner->GetStorage()) return false;
  const std::u16string name = u"B" + platform::Widen(std::to_string(static_cast<uint32_t>(m_nPosition)));
  m_pStorage = m_pOwner->GetStorage()->OpenStorage(name);
  if (!m_pStorage) return false;
  const int64_t end = RecordEnd();
  m_nRecordSize = static_cast<int32_t>(std::clamp<int64_t>(end, 0, std::numeric_limits<int32_t>::max()));
  m_pStream = m_pStorage->OpenStream(u"S");
  if (!m_pStream) {
    m_pStorage.reset();
    return false;
  }
  m_nOpenCount = 1;
  return true;
}

void CMeasureBlock::ReleaseBlockStream() {
  if (m_nOpenCount == 0) return;
  if (--m_nOpenCount == 0) {
    m_pStream.reset();
    m_pStorage.reset();
  }
}

int32_t CMeasureBlock::FindTimeValue() const {
  for (size_t i = 0; i < m_arrValues.size(); ++i) {
    const CValueUnit& unit = *m_arrValues[i];
    const uint8_t kind = unit.GetKind();
    if (unit.IsSameUnit(u"s") && (kind == CValueUnit::kRecordTime || kind == CValueUnit::kRecordTime2)) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void CMeasureBlock::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeInt("blockid", blockid);
  ar.SerializeInt("nspectra", nspectra);
  ar.SerializeDouble("deltatime", deltatime);
  ar.SerializeInt("rt60exid", rt60exid);
  if (ar.IsStoring()) {
    // Overload and underrange values are written as status values of integer storage; the block
    // keeps its own units as they are.
    std::vector<CValueUnit> written;
    written.reserve(m_arrValues.size());
    CValueArray units;
    for (const CValueUnit* unit : m_arrValues) {
      written.push_back(*unit);
      if (IsRangeValue(written.back())) {
        written.back().storage = CValueUnit::kInteger;
        written.back().SetKind(CValueUnit::kStatusValue);
      }
    }
    for (CValueUnit& unit : written) units.push_back(&unit);
    units.SerializeXML(ar);
  } else {
    m_arrValues.SerializeXML(ar);
  }
  m_arrChannels.SerializeXML(ar);
}

void CMeasureBlockArray::SerializeXML(CKTAXMLArchive& ar) {
  measurexml::ExchangeObjectArray(ar, "mblockarray", "mblocknode", *this);
}

CMeasureBlock* CMeasureBlockArray::FindBlockOfChannel(int64_t global, int32_t& local) const {
  local = 0;
  if (global < 0) return nullptr;
  int64_t before = 0;
  for (CMeasureBlock* block : *this) {
    const auto count = static_cast<int64_t>(block->m_arrChannels.size());
    if (global < before + count) {
      local = static_cast<int32_t>(global - before);
      return block;
    }
    before += count;
  }
  return nullptr;
}

CChannel* CMeasureBlockArray::GetChannel(int64_t global) const {
  int32_t local = 0;
  CMeasureBlock* block = FindBlockOfChannel(global, local);
  return block ? block->m_arrChannels[static_cast<size_t>(local)] : nullptr;
}

int64_t CMeasureBlockArray::GetChannelCount() const {
  int64_t count = 0;
  for (const CMeasureBlock* block : *this) count += static_cast<int64_t>(block->m_arrChannels.size());
  return count;
}
