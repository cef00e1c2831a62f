#include "measure/CMeasureBlock.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "archive/XMLValueText.h"
#include "classlib/CArchive.h"
#include "database/CQXDBDocument.h"
#include "document/DeclaredSizeRead.h"
#include "document/XMLRecordArrays.h"
#include "measure/CMisure.h"
#include "system/LittleEndian.h"
#include "system/Progress.h"
#include "system/Text.h"

QX_IMPLEMENT_SERIAL(CMeasureBlock, CObject, VERSIONABLE_SCHEMA | 0)

namespace {

// SQLite's longest blob: a record beyond it could never be stored.
constexpr int64_t kMostRecordBytes = 1000000000;
// Records are read from their stream in pieces of about this size.
constexpr size_t kReadPieceBytes = size_t{1} << 20;

// How an old record becomes a new one, all offsets in bytes.
class RecordConversion {
 public:
  RecordConversion(const CMeasureBlock& block, size_t oldSize, size_t newSize)
      : m_oldSize(oldSize), m_newSize(newSize), m_deltatime(block.deltatime) {
    if (block.m_bHasTime != 0) {
      m_timeOffset = static_cast<size_t>(std::max(block.m_nOldTimeOffset, 0));
      m_timeSize = static_cast<size_t>(std::max(block.m_nOldTimeSize, 0));
      m_hasTime = m_timeOffset + m_timeSize <= oldSize;
    }
    for (const CValueUnit* unit : block.m_arrValues) {
      if (unit->storage == CValueUnit::kTime32) m_times.push_back(Offset(*unit));
      if (unit->storage == CValueUnit::kPackedFloat) m_packed.push_back({Offset(*unit), 1});
    }
    for (const CChannel* channel : block.m_arrChannels) {
      if (channel->spvalue.storage == CValueUnit::kPackedFloat && channel->bincount > 0) {
        m_packed.push_back({Offset(channel->spvalue), static_cast<size_t>(channel->bincount)});
      }
      for (const CValueUnit* unit : channel->m_arrValues) {
        if (unit->storage == CValueUnit::kPackedFloat) m_packed.push_back({Offset(*unit), 1});
      }
    }
  }

  size_t BufferSize() const { return std::max(m_oldSize, m_newSize); }

  // Turns record `index`, read into the front of the buffer, into its new form; its time.
  double Convert(uint8_t* record, int64_t index) const {
    size_t length = m_oldSize;
    double time = static_cast<double>(index + 1) * m_deltatime;
    if (m_hasTime) {
      // The time's first four bytes hold a float; the whole item leaves the record.
      uint8_t bytes[4] = {};
      std::memcpy(bytes, record + m_timeOffset, std::min(m_timeSize, sizeof bytes));
      // An infinite time stays one: SQLite stores it, where the widening would make it NaN.
      const float stored = std::bit_cast<float>(platform::LoadLE32(bytes));
      time = std::isinf(stored) ? static_cast<double>(stored) : WidenFloat(stored);
      std::memmove(record + m_timeOffset, record + m_timeOffset + m_timeSize, length - m_timeOffset - m_timeSize);
      length -= m_timeSize;
    }
    // Each 32-bit time grows to 64 bits in place; those after it lie 4 bytes further on.
    for (size_t offset : m_times) {
      if (offset + 4 > length || length + 4 > BufferSize()) break;
      const int64_t value = static_cast<int32_t>(platform::LoadLE32(record + offset));
      std::memmove(record + offset + 8, record + offset + 4, length - offset - 4);
      platform::StoreLE64(record + offset, static_cast<uint64_t>(value));
      length += 4;
    }
    for (const Items& items : m_packed) {
      for (size_t i = 0, offset = items.offset; i < items.count && offset + 8 <= m_newSize; ++i, offset += 8) {
        const double wide = WidenFloat(std::bit_cast<float>(platform::LoadLE32(record + offset)));
        platform::StoreLE64(record + offset, std::bit_cast<uint64_t>(wide));
      }
    }
    return time;
  }

 private:
  static size_t Offset(const CValueUnit& unit) { return static_cast<size_t>(std::max(unit.offset, 0)); }

  size_t m_oldSize;
  size_t m_newSize;
  double m_deltatime;
  bool m_hasTime = false;
  size_t m_timeOffset = 0;
  size_t m_timeSize = 0;
  // Runs of 8-byte items that each hold a float in their first 4 bytes.
  struct Items {
    size_t offset;
    size_t count;
  };

  // In the new layout: the 32-bit times of the block's own values, and the items holding floats.
  std::vector<size_t> m_times;
  std::vector<Items> m_packed;
};

bool IsRangeValue(const CValueUnit& unit) {
  return (unit.valuename == u"Overload" || unit.valuename == u"Underrange") && unit.storage != CValueUnit::kInteger;
}

}  // namespace

void CMeasureBlock::Serialize(CArchive& ar) {
  if (const int32_t version = ar.ReadLong(); version != 1)
    throw CArchiveException::UnsupportedVersion(version, "CMeasureBlock");
  m_nFileBlockId = ar.ReadShort();
  nspectra = ar.ReadLong();
  deltatime = ReadWidenedFloat(ar);
  ar.ReadObjects<CValueUnit>(m_arrValues, CArchive::NullEntries::Skip);
  ar.ReadObjects<CChannel>(m_arrChannels, CArchive::NullEntries::Skip);
  CMisure* measurement = DynamicDowncast<CMisure>(ar.GetDocument());
  if (measurement && measurement->type == CMisure::kReverberation) m_pOwner = measurement;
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
  const std::u16string name = u"B" + DecimalText(static_cast<uint32_t>(m_nPosition));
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

void CMeasureBlock::ConvertRecordLayout() {
  m_nOldRecordSize = m_nRecordSize;
  const int32_t time = FindTimeValue();
  m_bHasTime = time >= 0 ? 1 : 0;
  if (time >= 0) {
    const CValueUnit& unit = *m_arrValues[static_cast<size_t>(time)];
    m_nOldTimeOffset = unit.offset;
    m_nOldTimeSize = static_cast<int32_t>(unit.ItemSize(CValueUnit::Place::Block, true));
    m_arrValues.erase(m_arrValues.begin() + time);
  }
  m_bHas64BitTime = std::any_of(m_arrValues.begin(), m_arrValues.end(),
                                [](const CValueUnit* unit) { return unit->storage == CValueUnit::kTime32; })
                        ? 1
                        : 0;
  if (m_bHasTime == 0 && m_bHas64BitTime == 0) return;
  try {
    ComputeRecordLayout(false);
  } catch (const CArchiveException&) {
    // The new records would not fit a 32-bit size: no row could hold one.
    m_nOldRecordSize = -1;
  }
}

void CMeasureBlock::ExportBlockRecords(CQXDBDocument& db, int32_t measurement, int32_t block) {
  const int64_t oldSize = m_nOldRecordSize;
  const int64_t newSize = m_nRecordSize;
  const std::u16string blockName = u"block " + DecimalText(block) + u" of measurement " + DecimalText(measurement);
  const auto tooLarge = [&] { db.NoteRefusal(blockName, u"its records are too large"); };
  if (std::max(oldSize, newSize) > kMostRecordBytes || oldSize < 0 || newSize < 0) return tooLarge();
  uint64_t streamBytes = 0;
  std::u16string damage;
  try {
    streamBytes = m_pStream ? m_pStream->Stat() : 0;
  } catch (const platform::CompoundFileError& error) {
    damage = u"its stream is damaged: " + platform::Utf8ToUtf16(error.what());
  }
  const auto recordSize = static_cast<size_t>(oldSize);
  // Only whole records are written: a record the stream cannot hold whole takes no memory.
  const bool anyWhole = recordSize > 0 && streamBytes >= recordSize;
  const RecordConversion conversion(*this, recordSize, static_cast<size_t>(newSize));
  // Small records are read many at a time; a large one straight into the record buffer.
  const size_t pieceBytes = static_cast<size_t>(std::min<uint64_t>(kReadPieceBytes, streamBytes));
  const size_t recordsPerPiece = anyWhole ? std::max<size_t>(1, pieceBytes / recordSize) : 0;
  std::vector<uint8_t> record;
  std::vector<uint8_t> piece;
  try {
    if (anyWhole) record.resize(conversion.BufferSize());
    if (recordsPerPiece > 1) piece.resize(recordsPerPiece * recordSize);
  } catch (const std::bad_alloc&) {
    return tooLarge();
  }
  db.CreateSampleTable(measurement, block);
  // Fewer rows than records: how many of them the table holds, and why.
  int64_t written = 0;
  const std::u16string what = u"records of " + blockName;
  const auto records = static_cast<uint64_t>(std::max(nspectra, 0));
  // Records without bytes hold nothing to write.
  if (recordSize == 0 || !m_pStream) {
    if (records > 0)
      db.NoteRefusal(what, DeclaredSizeRead::Reason(0, records, u"records", u"its records hold no bytes"));
    return;
  }
  // A negative count is damage, not a size: no record is read, and the line keeps the count as stored.
  if (nspectra < 0) {
    return db.NoteRefusal(what, u"0 of " + DecimalText(nspectra) + u" records written; the stored count is negative");
  }
  DeclaredSizeRead read(*m_pStream, records, recordSize, u"records");
  if (!damage.empty()) return db.NoteRefusal(what, read.Reason(0, damage));

  uint8_t* const into = piece.empty() ? record.data() : piece.data();
  try {
    m_pStream->Seek(0, platform::SeekOrigin::Set);
    int64_t index = 0;
    for (uint64_t got; anyWhole && (got = read.Read(into, recordsPerPiece)) > 0;) {
      for (uint64_t k = 0; k < got; ++k, ++index) {
        if (into != record.data()) std::memcpy(record.data(), into + k * recordSize, recordSize);
        // The room a record grows into in its new form starts out empty each time.
        std::memset(record.data() + recordSize, 0, record.size() - recordSize);
        const double time = conversion.Convert(record.data(), index);
        int32_t id = 0;
        if (db.InsertSampleRow(id, time, measurement, block, {record.data(), static_cast<size_t>(newSize)}) == kDbOk) {
          ++written;
        }
        platform::ReportStep();
      }
    }
    if (const std::optional<std::u16string> shortfall = read.Shortfall(static_cast<uint64_t>(written))) {
      db.NoteRefusal(what, *shortfall);
    }
  } catch (const platform::CompoundFileError& error) {
    // A damaged stream ends the block's rows where it breaks.
    db.NoteRefusal(what, read.Reason(static_cast<uint64_t>(written),
                                     u"its stream is damaged: " + platform::Utf8ToUtf16(error.what())));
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
  SerializeObjectArray(ar, *this, "mblockarray", "mblocknode");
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
