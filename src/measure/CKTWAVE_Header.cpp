#include "measure/CKTWAVE_Header.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "archive/XMLValueText.h"
#include "document/XMLRecordArrays.h"
#include "measure/CMisure.h"
#include "classlib/ByteSource.h"
#include "classlib/CArchiveException.h"
#include "compoundfile/CompoundFile.h"
#include "system/LittleEndian.h"
#include "classlib/StreamByteSource.h"
#include "system/TempFiles.h"
#include "system/Time.h"
#include "system/WriteFailure.h"

namespace {

// Straight reads from the source, counting the bytes; a short read keeps the missing bytes of the
// field as they were.
class HeaderReader {
 public:
  explicit HeaderReader(platform::ByteSource& file) : m_file(file) {}

  template <class T>
  void Read(T& field) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &field, sizeof(T));
    size_t got = 0;
    while (got < sizeof(T)) {
      const size_t n = m_file.Read(bytes + got, sizeof(T) - got);
      if (n == 0) break;
      got += n;
    }
    m_count += got;
    std::memcpy(&field, bytes, sizeof(T));
  }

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

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
// A chunk of a converted track: one minute of frames, but never more bytes of the track than
// the first bound, and never fewer frames than the second (so that no sample rate, not even 0,
// makes the conversion crawl).
constexpr uint64_t kMostChunkBytes = uint64_t{8} << 20;
constexpr uint64_t kLeastChunkFrames = 4096;
// A track of another format is copied in pieces of this size.
constexpr size_t kCopyPiece = 65536;

// How the samples of a converted track read: unsigned bytes around 128, signed little-endian
// integers of their width, or 4-byte floats; all to the full scale of 1.
struct SampleReader {
  enum class Form { Unsigned8, Signed, Float32 };
  Form form = Form::Signed;
  size_t width = 2;

  // The samples of one channel: the first at `first`, the next `align` bytes further on.
  void ReadChannel(const uint8_t* first, size_t align, size_t frames, float* out) const {
    const auto each = [&](auto sample) {
      for (size_t j = 0; j < frames; ++j) out[j] = sample(first + j * align);
    };
    // Integers are sign-extended from their width and scaled by a power of two, which rounds
    // nothing: only 32-bit integers round, once, on their way to a float.
    const float scale = std::ldexp(1.0f, -static_cast<int>(8 * width - 1));
    switch (form) {
      case Form::Unsigned8:
        return each([](const uint8_t* p) { return static_cast<float>(int{p[0]} - 128) * (1.0f / 128.0f); });
      case Form::Float32:
        return each([](const uint8_t* p) { return std::bit_cast<float>(platform::LoadLE32(p)); });
      case Form::Signed:
        break;
    }
    switch (width) {
      case 2:
        return each([scale](const uint8_t* p) { return static_cast<float>(static_cast<int16_t>(platform::LoadLE16(p))) * scale; });
      case 3:
        return each([scale](const uint8_t* p) {
          const uint32_t bits = uint32_t{p[0]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 24;
          return static_cast<float>(static_cast<int32_t>(bits) >> 8) * scale;
        });
      default:
        return each([scale](const uint8_t* p) { return static_cast<float>(static_cast<int32_t>(platform::LoadLE32(p))) * scale; });
    }
  }
};

// How a track is converted: PCM of 1 to 4 bytes a sample, or floats when it has two channels;
// nothing for a track that is copied as it is (another format, or frames too small for their
// samples).
std::optional<SampleReader> ConvertedSamples(const WAVEFORMATEX& format) {
  SampleReader reader;
  if (format.wFormatTag == kFormatPcm) {
    reader.width = (size_t{format.wBitsPerSample} + 7) / 8;
    if (reader.width == 0 || reader.width > 4) return std::nullopt;
    reader.form = reader.width == 1 ? SampleReader::Form::Unsigned8 : SampleReader::Form::Signed;
  } else if (format.nChannels == 2) {
    reader.form = SampleReader::Form::Float32;
    reader.width = 4;
  } else {
    return std::nullopt;
  }
  if (format.nChannels == 0 || format.nBlockAlign < size_t{format.nChannels} * reader.width) return std::nullopt;
  return reader;
}

// The channel number the analyzer gives a track's first channel; 0 to keep the stored one.
int32_t TrackChannelNumber(const CMisure& measurement) {
  switch (measurement.anlzid) {
    case 0: case 1: case 5: case 6: case 7: case 8: case 10: case 14: case 98:
      return 1;
    case 2: case 3: case 4: case 9: case 11: case 12: case 13: case 95: case 96: case 97: case 99: {
      int32_t local = 0;
      const CMeasureBlock* block = measurement.m_arrBlocks.FindBlockOfChannel(0, local);
      return measurement.m_arrBlocks.GetChannelCount() == 1 && block && block->nspectra > 1 ? 1 : 0;
    }
    default:
      return 0;
  }
}

// A temporary folder that takes no file, or no more bytes, ends the conversion: the track would
// be lost without a word.
[[noreturn]] void TemporaryFileFailed(int error) {
  throw platform::WriteFailure(u"an audio track's temporary file",
                               platform::ErrorText(error) + u" (temporary folder " + platform::TempFolder() + u")");
}

void CreateTrackFile(platform::TemporaryFile& file) {
  if (!file.Create(GetTempFolder(), u".tmp", u"~", platform::TickCount())) TemporaryFileFailed(file.GetFile().Error());
}

void WriteFloats(platform::TemporaryFile& file, const std::vector<float>& values, size_t count) {
  static_assert(std::endian::native == std::endian::little, "floats are stored little-endian");
  if (!file.GetFile().Write(values.data(), count * sizeof(float))) TemporaryFileFailed(file.GetFile().Error());
}

// Converts the track's samples from the stream's cursor on into the files (the second only for
// a track of two channels): frames until the header's count or the end of the stream. The
// headers get the frames converted and each channel's peak.
void ConvertTrack(platform::Stream& stream, const SampleReader& reader, const WAVEFORMATEX& stored,
                  platform::TemporaryFile* files[2], CKTWAVE_Header* headers[2]) {
  const size_t channels = stored.nChannels == 2 ? 2 : 1;
  const size_t align = stored.nBlockAlign;
  const uint64_t minute = uint64_t{stored.nSamplesPerSec} * 60;
  const uint64_t wanted = headers[0]->samplecount;
  // The buffers hold no more frames than the header asks for and the stream still holds.
  const uint64_t at = stream.Seek(0, platform::SeekOrigin::Current);
  const uint64_t length = stream.Stat();
  const uint64_t held = length > at ? (length - at) / align : 0;
  const uint64_t most = std::max<uint64_t>(1, std::min({kMostChunkBytes / align, wanted, held}));
  const auto chunk = static_cast<size_t>(std::clamp<uint64_t>(std::max(minute, kLeastChunkFrames), 1, most));
  std::vector<uint8_t> bytes(chunk * align);
  std::vector<float> values(chunk);
  float peaks[2] = {0.0f, 0.0f};
  uint64_t done = 0;
  while (done < wanted) {
    const auto n = static_cast<size_t>(std::min<uint64_t>(chunk, wanted - done));
    // Only whole frames count; a frame the stream ends inside is left out.
    const size_t frames = stream.Read(bytes.data(), n * align) / align;
    for (size_t channel = 0; channel < channels; ++channel) {
      reader.ReadChannel(bytes.data() + channel * reader.width, align, frames, values.data());
      for (size_t j = 0; j < frames; ++j) peaks[channel] = std::max(peaks[channel], std::fabs(values[j]));
      WriteFloats(*files[channel], values, frames);
    }
    done += frames;
    if (frames < n) break;
  }
  for (size_t channel = 0; channel < channels; ++channel) {
    headers[channel]->samplecount = done;
    headers[channel]->ovrlpeak = peaks[channel];
  }
}

// Copies the rest of the stream into the file.
void CopyTrack(platform::Stream& stream, platform::TemporaryFile& file) {
  std::vector<uint8_t> piece(kCopyPiece);
  for (size_t got; (got = stream.Read(piece.data(), piece.size())) > 0;) {
    if (!file.GetFile().Write(piece.data(), got)) TemporaryFileFailed(file.GetFile().Error());
  }
}

}  // namespace

void ReadWaveHeader(CKTWAVE_Header& header, platform::ByteSource& file) {
  HeaderReader in(file);
  int32_t w = 0;
  in.Read(w);
  if (w != 0) {
    // The oldest form: the frame count comes first.
    header.samplecount = static_cast<uint32_t>(w);
    int32_t start = static_cast<int32_t>(header.m_nAbsoluteStart);
    in.Read(start);
    header.m_nAbsoluteStart = start;
    in.ReadFormat(header.format);
    uint16_t ignored = 0;
    in.Read(ignored);
    header.scale = 1.0f;
    header.ovrlpeak = 0.0f;
    header.chnumber = 0;
    header.m_fSecondScale = 1.0f;
  } else {
    uint32_t version = 0;
    in.Read(version);
    if (version > CKTWAVE_Header::kLastVersion) throw CArchiveException(CArchiveException::badIndex);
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
      default:
        in.Read(header.chnumber);
        in.Read(header.scale);
        in.Read(header.ovrlpeak);
        if (version == 4) {
          for (uint8_t& byte : header.m_reserved) in.Read(byte);
        }
        break;
    }
    in.ReadFormat(header.format);
  }
  header.format.cbSize = 0;
  header.m_nHeaderSize = static_cast<int32_t>(in.Count());
}

void CKTWAVE_Header::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeUInt64("samplecount", samplecount);
  ar.SerializeDouble("starttime", starttime);
  ar.SerializeInt("chnumber", chnumber);
  ar.SerializeFloat("scale", scale);
  ar.SerializeFloat("ovrlpeak", ovrlpeak);
  ar.SerializeWORD("wfxformattag", format.wFormatTag);
  ar.SerializeWORD("wfxnch", format.nChannels);
  ar.SerializeDWORD("wfxsr", format.nSamplesPerSec);
  ar.SerializeDWORD("wfxbps", format.nAvgBytesPerSec);
  ar.SerializeWORD("wfxalign", format.nBlockAlign);
  ar.SerializeWORD("wfxbits", format.wBitsPerSample);
  if (!ar.IsStoring()) format.cbSize = 0;
}

void CWaveArray::SerializeXML(CKTAXMLArchive& ar) { SerializeRecordArray(ar, *this, "wavearray", "wavenode"); }

std::unique_ptr<platform::Storage> CWaveArray::OpenAudioStorage(const CMisure& measurement) {
  const platform::Storage* storage = measurement.GetStorage();
  return storage ? storage->OpenStorage(u"W") : nullptr;
}

void CWaveArray::ExtractAudioTrack(const CMisure& measurement, size_t k, platform::TemporaryFile& file1,
                                   CKTWAVE_Header& header1, platform::TemporaryFile& file2,
                                   CKTWAVE_Header& header2) {
  const int32_t channel = TrackChannelNumber(measurement);
  const std::unique_ptr<platform::Storage> audio = OpenAudioStorage(measurement);
  if (!audio) return;
  const std::unique_ptr<platform::Stream> stream = audio->OpenStream(u"W" + DecimalText(k + 1));
  if (!stream) return;
  bool written = false;
  try {
    CKTWAVE_Header stored;
    platform::StreamByteSource source(*stream);
    ReadWaveHeader(stored, source);
    stored.starttime = static_cast<double>(stored.m_nAbsoluteStart - measurement.timestamp);
    header1 = stored;
    stream->Seek(stored.m_nHeaderSize, platform::SeekOrigin::Set);

    if (const std::optional<SampleReader> reader = ConvertedSamples(stored.format)) {
      const bool stereo = stored.format.nChannels == 2;
      header1.format = WAVEFORMATEX{kFormatFloat, 1, stored.format.nSamplesPerSec, stored.format.nSamplesPerSec * 4, 4, 32, 0};
      header2 = header1;
      if (channel != 0) {
        header1.chnumber = channel;
        header2.chnumber = channel < measurement.m_arrBlocks.GetChannelCount() ? channel + 1 : channel;
      }
      platform::TemporaryFile* files[2] = {&file1, &file2};
      CKTWAVE_Header* headers[2] = {&header1, &header2};
      CreateTrackFile(file1);
      if (stereo) CreateTrackFile(file2);
      ConvertTrack(*stream, *reader, stored.format, files, headers);
    } else {
      if (channel != 0) header1.chnumber = channel;
      CreateTrackFile(file1);
      CopyTrack(*stream, file1);
    }
    written = true;
  } catch (const CArchiveException&) {
    // A header of an unknown version: the track is left out.
  } catch (const platform::CompoundFileError&) {
    // A damaged track stream: likewise.
  }
  if (!written) {
    file1.Remove();
    file2.Remove();
  }
}
