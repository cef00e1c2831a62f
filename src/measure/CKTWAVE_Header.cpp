/*
 * Reads a track's wave header in the oldest form, where the frame count comes first, or in a
 * versioned form, where a zero word and then a version number come first. It also turns a
 * measurement's audio track streams into rows for the new form. ReadWaveHeader pulls fields
 * through HeaderReader, which counts the bytes it got, and reports whether the source held a whole
 * header. ExtractAudioTrack opens the track stream, reads its header and seeks past it to the
 * samples. It then hands the stream to AudioTrackRows and fills the two output headers from what
 * the rows report.
 */
#include "measure/CKTWAVE_Header.h"

#include <cstring>
#include <string>

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "archive/XMLValueText.h"
#include "classlib/ByteSource.h"
#include "classlib/CArchiveException.h"
#include "classlib/StreamByteSource.h"
#include "compoundfile/CompoundFile.h"
#include "document/XMLRecordArrays.h"
#include "measure/AudioTrackRows.h"
#include "measure/CMisure.h"
#include "system/Text.h"

namespace {

// Straight reads from the source, counting the bytes; a short read keeps the missing bytes of the
// field as they were.
class HeaderReader {
 public:
  explicit HeaderReader(platform::ByteSource& file) : m_file(file) {}

  template <class T>
  void Read(T& field) {
    // The buffer starts as a copy of the field, so bytes a short read never reaches keep their old
    // value.
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &field, sizeof(T));
    size_t got = 0;
    while (got < sizeof(T)) {
      const size_t n = m_file.Read(bytes + got, sizeof(T) - got);
      // A zero-byte read means the source has ended; without this break the loop would never
      // finish.
      if (n == 0) break;
      got += n;
    }
    m_count += got;
    std::memcpy(&field, bytes, sizeof(T));
  }

  // Fields are read one at a time in their stored order, 18 bytes in all, so struct padding never
  // enters the stream layout.
  void ReadFormat(WAVEFORMATEX& format) {
    Read(format.wFormatTag);
    Read(format.nChannels);
    Read(format.nSamplesPerSec);
    Read(format.nAvgBytesPerSec);
    Read(format.nBlockAlign);
    Read(format.wBitsPerSample);
    Read(format.cbSize);
  }

  size_t Count() const { return m_count; }

 private:
  platform::ByteSource& m_file;
  size_t m_count = 0;
};

constexpr uint16_t kFormatFloat = 3;
// The bytes a header takes: the oldest form, and the forms of versions 0 to 4.
constexpr size_t kOldestHeaderSize = 28;
// Indexed by version. Versions 0 and 1 take 4+4+8+8+18 = 42 bytes, versions 2 and 3 add three
// 4-byte fields for 54, and version 4 adds 16 reserved bytes for 70. The oldest form takes
// 4+4+18+2 = 28.
constexpr size_t kVersionHeaderSizes[CKTWAVE_Header::kLastVersion + 1] = {42, 42, 54, 54, 70};

// The channel number the analyzer gives a track's first channel; 0 to keep the stored one.
int32_t TrackChannelNumber(const CMisure& measurement) {
  switch (measurement.anlzid) {
    case 0:
    case 1:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 14:
    case 98: return 1;
    case 2:
    case 3:
    case 4:
    case 9:
    case 11:
    case 12:
    case 13:
    case 95:
    case 96:
    case 97:
    case 99: {
      int32_t local = 0;
      const CMeasureBlock* block = measurement.m_arrBlocks.FindBlockOfChannel(0, local);
      // Gives 1 only when the whole measurement has one channel and the block holding it has more
      // than one record.
      return measurement.m_arrBlocks.GetChannelCount() == 1 && block && block->nspectra > 1 ? 1 : 0;
    }
    default: return 0;
  }
}

}  // namespace

WaveHeaderRead ReadWaveHeader(CKTWAVE_Header& header, platform::ByteSource& file) {
  HeaderReader in(file);
  WaveHeaderRead result;
  // Until the form is known, the smallest: the oldest form, or version 0 once that is known.
  result.size = kOldestHeaderSize;
  int32_t w = 0;
  in.Read(w);
  // With fewer than 4 bytes read, sizeKnown stays false and the reported size stays 28.
  if (in.Count() < sizeof w) {
    // Not even the first field: nothing tells the form.
  } else if (w != 0) {
    result.sizeKnown = true;
    // The oldest form: the frame count comes first.
    header.samplecount = static_cast<uint32_t>(w);
    // The oldest form stores the start in 4 bytes, which are widened into the 64-bit field after
    // the read.
    int32_t start = static_cast<int32_t>(header.m_nAbsoluteStart);
    in.Read(start);
    header.m_nAbsoluteStart = start;
    in.ReadFormat(header.m_format);
    // Two trailing bytes complete the 28-byte oldest form and are discarded.
    uint16_t ignored = 0;
    in.Read(ignored);
    header.scale = 1.0f;
    header.ovrlpeak = 0.0f;
    header.chnumber = 0;
    header.m_fSecondScale = 1.0f;
  } else {
    // Once the zero word is seen, the header takes at least 42 bytes, even if the version itself
    // is cut.
    result.size = kVersionHeaderSizes[0];
    uint32_t version = 0;
    in.Read(version);
    // The version is trusted only when all 8 leading bytes came in.
    if (in.Count() == sizeof w + sizeof version) {
      // Checked before indexing the five-entry size table.
      if (version > CKTWAVE_Header::kLastVersion)
        throw CArchiveException::UnsupportedVersion(version, "CKTWAVE_Header");
      result.size = kVersionHeaderSizes[version];
      result.sizeKnown = true;
    }
    in.Read(header.samplecount);
    in.Read(header.m_nAbsoluteStart);
    switch (version) {
      case 0:
      case 1:
        header.scale = 1.0f;
        header.ovrlpeak = 0.0f;
        header.m_fSecondScale = 1.0f;
        break;
      case 2:
        in.Read(header.scale);
        in.Read(header.m_fSecondScale);
        header.chnumber = 0;
        in.Read(header.ovrlpeak);
        break;
      // Versions 3 and 4 store the channel number before scale and peak, and version 4 adds the
      // reserved bytes.
      default:
        in.Read(header.chnumber);
        in.Read(header.scale);
        in.Read(header.ovrlpeak);
        if (version == 4) {
          for (uint8_t& byte : header.m_reserved) in.Read(byte);
        }
        break;
    }
    in.ReadFormat(header.m_format);
  }
  header.m_format.cbSize = 0;
  // For a whole header this equals the table size, and ExtractAudioTrack seeks to it to reach the
  // samples.
  header.m_nHeaderSize = static_cast<int32_t>(in.Count());
  result.read = in.Count();
  return result;
}

// For example, read 40 with size 70 known gives "its wave header is cut: 40 of 70 bytes", and read
// 2 with size unknown gives "… 2 of at least 28 bytes".
std::u16string WaveHeaderRead::CutReason(std::u16string_view where) const {
  return u"its wave header" + std::u16string(where) + u" is cut: " + DecimalText(read) + u" of " +
         (sizeKnown ? u"" : u"at least ") + DecimalText(size) + u" bytes";
}

void CKTWAVE_Header::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeUInt64("samplecount", samplecount);
  ar.SerializeDouble("starttime", starttime);
  ar.SerializeInt("chnumber", chnumber);
  ar.SerializeFloat("scale", scale);
  ar.SerializeFloat("ovrlpeak", ovrlpeak);
  ar.SerializeWORD("wfxformattag", m_format.wFormatTag);
  ar.SerializeWORD("wfxnch", m_format.nChannels);
  ar.SerializeDWORD("wfxsr", m_format.nSamplesPerSec);
  ar.SerializeDWORD("wfxbps", m_format.nAvgBytesPerSec);
  ar.SerializeWORD("wfxalign", m_format.nBlockAlign);
  ar.SerializeWORD("wfxbits", m_format.wBitsPerSample);
  // The XML holds no cbSize, so loading clears it as the binary reader does.
  if (!ar.IsStoring()) m_format.cbSize = 0;
}

void CWaveArray::SerializeXML(CKTAXMLArchive& ar) { SerializeRecordArray(ar, *this, "wavearray", "wavenode"); }

std::unique_ptr<platform::Storage> CWaveArray::OpenAudioStorage(const CMisure& measurement) {
  const platform::Storage* storage = measurement.GetStorage();
  // Null when the measurement has no storage or that storage has no "W".
  return storage ? storage->OpenStorage(u"W") : nullptr;
}

std::unique_ptr<AudioTrackRows> CWaveArray::ExtractAudioTrack(const CMisure& measurement, size_t k,
                                                              CKTWAVE_Header& header1, CKTWAVE_Header& header2,
                                                              std::u16string* failure) {
  std::u16string unused;
  // `why` refers either to the caller's string or to a local one, so the code below can always
  // assign a reason.
  std::u16string& why = failure != nullptr ? *failure : unused;
  why.clear();
  const int32_t channel = TrackChannelNumber(measurement);
  const std::unique_ptr<platform::Storage> audio = OpenAudioStorage(measurement);
  // Track k counts from 0 but streams count from 1, so k = 0 opens "W1".
  std::unique_ptr<platform::Stream> stream = audio ? audio->OpenStream(u"W" + DecimalText(k + 1)) : nullptr;
  if (!stream) {
    why = u"its stream is missing";
    return nullptr;
  }
  try {
    CKTWAVE_Header stored;
    platform::StreamByteSource source(*stream);
    if (const WaveHeaderRead read = ReadWaveHeader(stored, source); !read.Whole()) {
      why = read.CutReason();
      return nullptr;
    }
    // For example, an absolute start of 1000 and a timestamp of 990 give a start time of 10
    // seconds.
    stored.starttime = static_cast<double>(stored.m_nAbsoluteStart - measurement.timestamp);
    header1 = stored;
    stream->Seek(stored.m_nHeaderSize, platform::SeekOrigin::Set);
    auto rows = std::make_unique<AudioTrackRows>(std::move(stream), stored.m_format, stored.samplecount);
    if (rows->Converted()) {
      // Converted rows hold mono 32-bit floats: format 3, one channel, 4-byte blocks, and rate×4
      // bytes per second, so 48000 Hz gives 192000.
      header1.m_format =
          WAVEFORMATEX{kFormatFloat, 1, stored.m_format.nSamplesPerSec, stored.m_format.nSamplesPerSec * 4, 4, 32, 0};
      header1.samplecount = rows->Frames();
      header2 = header1;
      if (channel != 0) {
        header1.chnumber = channel;
        // The second row takes the next channel number unless the first is already at or past the
        // channel count. For example, 1 of 2 channels gives 2, and 1 of 1 stays 1.
        header2.chnumber = channel < measurement.m_arrBlocks.GetChannelCount() ? channel + 1 : channel;
      }
      header1.ovrlpeak = rows->Peak(0);
      header2.ovrlpeak = rows->Peak(1);
    } else {
      // A copy its stream ends before holds fewer frames than the stored header says.
      if (!rows->Shortfall().empty()) header1.samplecount = rows->Frames();
      if (channel != 0) header1.chnumber = channel;
    }
    return rows;
  } catch (const CArchiveException& error) {
    // A header of a version later than any known.
    why = u"its stream is damaged: " + platform::Utf8ToUtf16(error.what());
  } catch (const platform::CompoundFileError& error) {
    // Seek and stream reads raise these errors.
    why = u"its stream is damaged: " + platform::Utf8ToUtf16(error.what());
  }
  return nullptr;
}
