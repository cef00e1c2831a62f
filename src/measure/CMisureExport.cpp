// The export of a measurement into the new document: its row, audio tracks, pictures,
// reverberation data, sample tables and search keywords.
#include "measure/CMisure.h"

#include <algorithm>
#include <optional>
#include <span>

#include "archive/ValueHelpers.h"
#include "archive/XMLDocumentWriter.h"
#include "archive/XMLValueText.h"
#include "database/CQXDBDocument.h"
#include "document/DeclaredSizeRead.h"
#include "document/SerializeObjectXML.h"
#include "measure/AudioTrackRows.h"
#include "measure/SearchTags.h"
#include "system/Progress.h"
#include "system/Text.h"

namespace {

// Every ExtractKeywords call of the export passes this as its last argument, for the header texts
// and the text misc values alike.
constexpr int kKeywordLength = 4;

using platform::ReportStep;

// The span points into the string's own buffer without copying. It is valid only while that string
// lives, so each caller keeps the XML text alive across the write that takes it.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

// The measurement number is the id of its own row and also the owning id in its audio, image and
// RT60 rows. Exactly one of the reverberation row or the sample tables is written, chosen by the
// type.
void CMisure::ExportMeasurement(CQXDBDocument& db, KeywordList& keywords) {
  PrepareRecordLayout();
  AddExportKeywords(keywords);
  ExportAudioTracks(db);
  ExportPictures(db);
  if (type == kReverberation) {
    ExportReverberation(db);
  } else {
    ExportSamples(db);
  }
  // The XML is made only after the other steps. So anything they leave in the blocks shows up in
  // it, such as the first block's rt60exid, which ExportReverberation hands to WriteRT60.
  const std::string xml = ObjectToXMLText(m_pDoc, *this, SerializeObjectXML<CMisure>);
  auto id = static_cast<int32_t>(m_nNumber);
  db.WriteMeasure(id, name, timestamp, guid.bytes, Bytes(xml));
}

void CMisure::PrepareRecordLayout() {
  // Every block is converted, a reverberation measurement's too; only the mask merge below is
  // skipped for it.
  for (CMeasureBlock* block : m_arrBlocks) block->ConvertRecordLayout();
  // A reverberation measurement's channels keep their masks.
  if (type == kReverberation) return;
  // Global channel indices run across all blocks in one sequence. The loop stops at the first
  // index for which GetChannel returns null.
  for (int64_t g = 0; CChannel* channel = GetChannel(g); ++g) channel->m_masks.MergeSameMasks();
}

void CMisure::AddExportKeywords(KeywordList& keywords) {
  for (const CMeasureBlock* block : m_arrBlocks) {
    for (const CValueUnit* unit : block->m_arrValues) AddValueKindTags(*unit, keywords);
  }
  for (const std::u16string* text : {&name, &site, &operator_, &instrument, &calibration, &notes}) {
    ExtractKeywords(*text, keywords, kKeywordLength);
  }
  // One step for the header texts; addMisc then reports one more per misc value.
  ReportStep();
  // Every misc value reports a step whatever its kind, but only text values give keywords.
  const auto addMisc = [&keywords](const CMiscArray& values) {
    for (const CMiscValue* value : values) {
      ReportStep();
      if (value->t == CMiscValue::kText) ExtractKeywords(value->s, keywords, kKeywordLength);
    }
  };
  addMisc(m_arrMisc);
  AddSearchTag(AnalyzerTag(anlzid), keywords);
  AddSearchTag(MeasurementTypeTag(type), keywords);
  // A reverberation measurement has its tag and no more.
  if (type == kReverberation) return;
  // The "audio" tag is added once, and only when the measurement has at least one track.
  if (!m_arrWaves.empty()) AddSearchTag({u"audio"}, keywords);
  for (int64_t g = 0; CChannel* channel = GetChannel(g); ++g) {
    AddSearchTag(FilterTypeTag(channel->filtertype), keywords);
    // The spectrum unit is tagged only for channels whose filter type is not 0.
    if (channel->filtertype != 0) AddValueKindTags(channel->spvalue, keywords);
    addMisc(channel->m_arrMisc);
    for (const CValueUnit* unit : channel->m_arrValues) AddValueKindTags(*unit, keywords);
  }
}

// Each track ends in exactly one progress step, whether it is refused, fails to extract or writes
// rows. Refusal texts name it by its 1-based position, e.g. "audio track 2 of measurement 5".
void CMisure::ExportAudioTracks(CQXDBDocument& db) {
  for (size_t k = 0; k < m_arrWaves.size(); ++k) {
    const std::u16string track = u"audio track " + DecimalText(k + 1) + u" of measurement " + DecimalText(m_nNumber);
    // The cut-header list may be shorter than the track list; a track past its end counts as
    // uncut.
    if (k < m_cutWaveHeaders.size() && !m_cutWaveHeaders[k].empty()) {
      db.NoteRefusal(track, m_cutWaveHeaders[k]);
      ReportStep();
      continue;
    }
    CKTWAVE_Header headers[2];
    std::u16string failure;
    const std::unique_ptr<AudioTrackRows> rows =
        CWaveArray::ExtractAudioTrack(*this, k, headers[0], headers[1], &failure);
    if (!rows) {
      db.NoteRefusal(track, failure);
    } else {
      if (!rows->WhyCopied().empty()) db.NoteRefusal(track, rows->WhyCopied());
      if (!rows->Shortfall().empty()) db.NoteRefusal(track, rows->Shortfall());
      // Worked example: Count() 1 and two channels left out gives first 2 and "channels 2 to 3 of
      // audio track 1 of measurement 5". With Count() 2 and one channel left out it gives "channel
      // 3 of …".
      if (const size_t left = rows->ChannelsLeftOut(); left > 0) {
        const size_t first = rows->Count() + 1;
        db.NoteRefusal(u"channel" + std::u16string(left > 1 ? u"s " : u" ") + DecimalText(first) +
                           (left > 1 ? u" to " + DecimalText(first + left - 1) : u"") + u" of " + track,
                       u"a track of more than two channels keeps its first channel only");
      }
    }
    // Row i is written with headers[i], as filled by ExtractAudioTrack.
    for (size_t i = 0; rows && i < rows->Count(); ++i) {
      // The start comes from the measurement's own list of tracks.
      headers[i].m_nAbsoluteStart = m_arrWaves[k].m_nAbsoluteStart;
      headers[i].starttime = m_arrWaves[k].starttime;
      const std::string xml = ObjectToXMLFileText(m_pDoc, headers[i]);
      // The id starts at -1 and is not kept after the write.
      int32_t id = -1;
      db.WriteAudio(id, static_cast<int32_t>(m_nNumber), Bytes(xml), rows->Row(i));
    }
    ReportStep();
  }
}

// The refusal text names a picture by its old id m_dwID, while its row uses m_nNewID. Without an
// open storage every picture is refused.
void CMisure::ExportPictures(CQXDBDocument& db) {
  for (CStreamObj* picture : m_Pictures.m_list) {
    // A picture whose stream is missing or damaged gives no row.
    std::u16string shortfall;
    const std::optional<std::vector<uint8_t>> bytes =
        m_pStorage ? picture->ReadPictureData(*m_pStorage, &shortfall) : std::nullopt;
    const std::u16string what =
        u"picture " + DecimalText(picture->m_dwID) + u" of measurement " + DecimalText(m_nNumber);
    if (bytes) {
      db.WriteImage(picture->m_nNewID, picture->m_nType, static_cast<int32_t>(m_nNumber), u"", *bytes);
      // A picture read only in part still gets its row, and the shortfall is noted as well.
      if (!shortfall.empty()) db.NoteRefusal(what, shortfall);
    } else {
      db.NoteRefusal(what, u"its stream is missing or damaged");
    }
    ReportStep();
  }
}

void CMisure::ExportReverberation(CQXDBDocument& db) {
  const std::u16string what = u"reverberation data of measurement " + DecimalText(m_nNumber);
  std::vector<uint8_t> bytes;
  std::optional<std::u16string> shortfall;
  try {
    const std::unique_ptr<platform::Stream> stream = m_pStorage ? m_pStorage->OpenStream(u"RT") : nullptr;
    // With no storage or no "RT" stream the function returns with neither a row nor a refusal.
    if (!stream) return;
    // The data is as long as its stream declares.
    DeclaredSizeRead read(*stream, stream->DeclaredSize(), 1, u"bytes");
    bytes = read.ReadHeld();
    shortfall = read.Shortfall(bytes.size());
  } catch (const platform::CompoundFileError&) {
    db.NoteRefusal(what, u"its stream is damaged");
    return;
  }
  // A short read is noted, but the row is still written with the bytes that were held, even none.
  if (shortfall) db.NoteRefusal(what, *shortfall);
  // Without a block the row still gets its id; there is just no block to keep it.
  int32_t unkept = -1;
  // The reference binds either to a throw-away local or to the first block's field, so the same
  // WriteRT60 call serves both cases.
  int32_t& id = m_arrBlocks.empty() ? unkept : m_arrBlocks.front()->rt60exid;
  id = -1;
  db.WriteRT60(id, static_cast<int32_t>(m_nNumber), 0, bytes);
}

void CMisure::ExportSamples(CQXDBDocument& db) {
  // The streams are released whatever happens while the rows are written.
  struct Release {
    CMisure& measurement;
    ~Release() { measurement.ReleaseBlockStreams(); }
  } release{*this};
  // With no blocks, opened stays false, so nothing is written and nothing is refused.
  bool opened = !m_arrBlocks.empty();
  for (CMeasureBlock* block : m_arrBlocks) {
    try {
      // The call comes before the "&&". Every block's stream is therefore opened even after an
      // earlier one failed, and all of them are released together.
      opened = block->OpenBlockStream() && opened;
    } catch (const platform::CompoundFileError&) {
      opened = false;
    }
  }
  if (!opened) {
    if (!m_arrBlocks.empty()) {
      db.NoteRefusal(u"samples of measurement " + DecimalText(m_nNumber), u"a block's stream is missing or damaged");
    }
    return;
  }
  for (size_t j = 0; j < m_arrBlocks.size(); ++j) {
    // Blocks are numbered from 1 in their sample tables.
    m_arrBlocks[j]->ExportBlockRecords(db, static_cast<int32_t>(m_nNumber), static_cast<int32_t>(j + 1));
  }
}

// ---------------------------------------------------------------------------------------------
// Progress steps

int64_t CountMeasurementSteps(const CMisure& measurement) {
  int64_t steps = 1 + static_cast<int64_t>(measurement.m_arrMisc.size());
  for (const CMeasureBlock* block : measurement.m_arrBlocks) {
    for (const CChannel* channel : block->m_arrChannels) {
      steps += static_cast<int64_t>(channel->m_arrMisc.size() + channel->m_masks.size());
    }
  }
  steps += static_cast<int64_t>(measurement.m_Pictures.m_list.size() + measurement.m_arrWaves.size());
  for (const CMeasureBlock* block : measurement.m_arrBlocks) steps += std::max(block->nspectra, 0);
  return steps;
}

// A document without installed measurements counts 0 steps.
int64_t CountMeasurementSteps(CKTDoc& doc) {
  const CMisureArray* measurements = GetMeasurements(doc);
  int64_t steps = 0;
  if (measurements) {
    for (const CMisure* measurement : *measurements) steps += CountMeasurementSteps(*measurement);
  }
  return steps;
}
