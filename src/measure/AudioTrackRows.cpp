#include "measure/AudioTrackRows.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "archive/XMLValueText.h"
#include "compoundfile/CompoundFile.h"
#include "database/SqlException.h"
#include "document/DeclaredSizeRead.h"
#include "system/LittleEndian.h"

namespace {

constexpr uint16_t kFormatPcm = 1;
// A chunk of a converted track: one minute of frames, but never more bytes of the track than
// the first bound, and never fewer frames than the second (so that no sample rate, not even 0,
// makes the conversion crawl).
constexpr uint64_t kMostChunkBytes = uint64_t{8} << 20;
constexpr uint64_t kLeastChunkFrames = 4096;

}  // namespace

class AudioTrackRows::RowSource final : public BlobSource {
 public:
  RowSource(AudioTrackRows& track, size_t channel) : m_track(track), m_channel(channel) {}

  uint64_t Size() override { return m_track.Converted() ? m_track.m_frames * sizeof(float) : m_track.m_copyBytes; }
  void ReadAt(uint64_t offset, uint8_t* out, size_t size) override {
    if (offset > Size() || size > Size() - offset)
      throw SqlException(SQLITE_MISUSE, "A read beyond an audio track's row.");
    if (m_track.Converted()) {
      m_track.ReadChannel(m_channel, offset, out, size);
    } else {
      m_track.ReadData(offset, out, size);
    }
  }

 private:
  AudioTrackRows& m_track;
  size_t m_channel;
};

namespace {

// Hands the sample of each frame to `use`, the first at `first`, the next `align` bytes further
// on. Packed frames (one channel) take a constant stride, which the compiler can vectorize.
template <size_t kPacked, class Sample, class Use>
void EachFrame(const uint8_t* first, size_t align, size_t frames, Sample sample, Use use) {
  if (align == kPacked) {
    for (size_t j = 0; j < frames; ++j) use(j, sample(first + j * kPacked));
  } else {
    for (size_t j = 0; j < frames; ++j) use(j, sample(first + j * align));
  }
}

// The smallest and the largest of the frames' samples, as EachFrame walks them: a minimum and a
// maximum of samples of their own width, which plain SSE2 does for bytes and 16-bit integers.
template <class T, size_t kPacked, class Sample>
std::pair<T, T> Extremes(const uint8_t* first, size_t align, size_t frames, Sample sample) {
  T low = std::numeric_limits<T>::max();
  T high = std::numeric_limits<T>::min();
  if (align == kPacked) {
    for (size_t j = 0; j < frames; ++j) {
      const T value = sample(first + j * kPacked);
      low = std::min(low, value);
      high = std::max(high, value);
    }
  } else {
    for (size_t j = 0; j < frames; ++j) {
      const T value = sample(first + j * align);
      low = std::min(low, value);
      high = std::max(high, value);
    }
  }
  return {low, high};
}

// The signed integer of a sample of 2 to 4 bytes, sign-extended from its width.
int32_t Integer2(const uint8_t* p) { return static_cast<int16_t>(platform::LoadLE16(p)); }
int32_t Integer3(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 24) >> 8;
}
int32_t Integer4(const uint8_t* p) { return static_cast<int32_t>(platform::LoadLE32(p)); }
// The largest magnitude of samples between low and high (low <= high) about their zero.
int64_t Magnitude(std::pair<int64_t, int64_t> extremes, int64_t zero) {
  return std::max(extremes.second - zero, zero - extremes.first);
}

}  // namespace

void AudioTrackRows::SampleReader::ReadChannel(const uint8_t* first, size_t align, size_t frames, float* out) const {
  const auto store = [out](size_t j, float value) { out[j] = value; };
  // Integers are scaled by a power of two, which rounds nothing: only 32-bit integers round,
  // once, on their way to a float.
  const float scale = Scale();
  switch (form) {
    case Form::Unsigned8:
      return EachFrame<1>(
          first, align, frames, [](const uint8_t* p) { return static_cast<float>(int{p[0]} - 128) * (1.0f / 128.0f); },
          store);
    case Form::Float32:
      return EachFrame<4>(
          first, align, frames, [](const uint8_t* p) { return std::bit_cast<float>(platform::LoadLE32(p)); }, store);
    case Form::Signed: break;
  }
  switch (width) {
    case 2:
      return EachFrame<2>(
          first, align, frames, [scale](const uint8_t* p) { return static_cast<float>(Integer2(p)) * scale; }, store);
    case 3:
      return EachFrame<3>(
          first, align, frames, [scale](const uint8_t* p) { return static_cast<float>(Integer3(p)) * scale; }, store);
    default:
      return EachFrame<4>(
          first, align, frames, [scale](const uint8_t* p) { return static_cast<float>(Integer4(p)) * scale; }, store);
  }
}

float AudioTrackRows::SampleReader::Peak(const uint8_t* first, size_t align, size_t frames, float peak) const {
  if (form == Form::Float32) {
    // A NaN is never larger: it leaves the peak as it is.
    EachFrame<4>(
        first, align, frames, [](const uint8_t* p) { return std::fabs(std::bit_cast<float>(platform::LoadLE32(p))); },
        [&peak](size_t, float value) { peak = value > peak ? value : peak; });
    return peak;
  }
  // The largest magnitude of the integers gives the largest converted value: converting and
  // scaling keep the order, and a float rounds a magnitude as it rounds its negative.
  if (frames == 0) return peak;
  int64_t most = 0;
  switch (form == Form::Unsigned8 ? 1 : width) {
    case 1:
      most = Magnitude(Extremes<uint8_t, 1>(first, align, frames, [](const uint8_t* p) { return p[0]; }), 128);
      return std::max(peak, static_cast<float>(most) * (1.0f / 128.0f));
    case 2:
      most =
          Magnitude(Extremes<int16_t, 2>(first, align, frames,
                                         [](const uint8_t* p) { return static_cast<int16_t>(platform::LoadLE16(p)); }),
                    0);
      break;
    case 3: most = Magnitude(Extremes<int32_t, 3>(first, align, frames, Integer3), 0); break;
    default: most = Magnitude(Extremes<int32_t, 4>(first, align, frames, Integer4), 0); break;
  }
  return std::max(peak, static_cast<float>(most) * Scale());
}

std::optional<AudioTrackRows::SampleReader> AudioTrackRows::ConvertedSamples(const WAVEFORMATEX& format,
                                                                             std::u16string& whyCopied) {
  constexpr std::u16string_view kKept = u"; its bytes are kept as stored";
  SampleReader reader;
  if (format.wFormatTag == kFormatPcm) {
    reader.width = (size_t{format.wBitsPerSample} + 7) / 8;
    if (reader.width == 0 || reader.width > 4) {
      whyCopied = u"its PCM samples are " + DecimalText(format.wBitsPerSample) + u" bits wide, not 1 to 32" +
                  std::u16string(kKept);
      return std::nullopt;
    }
    reader.form = reader.width == 1 ? SampleReader::Form::Unsigned8 : SampleReader::Form::Signed;
  } else if (format.nChannels == 2) {
    reader.form = SampleReader::Form::Float32;
    reader.width = 4;
  } else {
    return std::nullopt;
  }
  if (format.nChannels == 0) {
    whyCopied = u"its format has no channels" + std::u16string(kKept);
    return std::nullopt;
  }
  if (format.nBlockAlign < size_t{format.nChannels} * reader.width) {
    const auto bytes = [](size_t n) { return DecimalText(n) + (n == 1 ? u" byte" : u" bytes"); };
    whyCopied = u"its frames of " + bytes(format.nBlockAlign) + u" cannot hold " + DecimalText(format.nChannels) +
                u" samples of " + bytes(reader.width) + u" each" + std::u16string(kKept);
    return std::nullopt;
  }
  return reader;
}

AudioTrackRows::AudioTrackRows(std::unique_ptr<platform::Stream> stream, const WAVEFORMATEX& stored, uint64_t frames)
    : m_stream(std::move(stream)),
      m_reader(ConvertedSamples(stored, m_whyCopied)),
      m_align(stored.nBlockAlign),
      m_storedChannels(stored.nChannels) {
  static_assert(std::endian::native == std::endian::little, "floats are stored little-endian");
  m_dataStart = m_stream->Seek(0, platform::SeekOrigin::Current);
  // The stream's length checks its whole chain: a copied track's damage shows here.
  const uint64_t length = m_stream->Stat();
  const uint64_t held = length > m_dataStart ? length - m_dataStart : 0;
  DeclaredSizeRead read(*m_stream, frames, m_align, u"frames");
  if (!m_reader) {
    // Bytes past the frames asked for are copied too; of a stream that ends before them, only
    // whole frames.
    m_copyBytes = held;
    if (read.Take() < frames && m_align > 0) {
      m_frames = read.Done();
      m_copyBytes = m_frames * m_align;
      m_shortfall = read.Shortfall(m_frames).value_or(u"");
    }
    m_rows.push_back(std::make_unique<RowSource>(*this, 0));
    return;
  }

  // The buffers hold no more frames than the header asks for and the stream still holds.
  const size_t channels = stored.nChannels == 2 ? 2 : 1;
  const uint64_t minute = uint64_t{stored.nSamplesPerSec} * 60;
  const uint64_t most = std::max<uint64_t>(1, std::min({kMostChunkBytes / m_align, frames, held / m_align}));
  const auto chunk = static_cast<size_t>(std::clamp<uint64_t>(std::max(minute, kLeastChunkFrames), 1, most));
  m_bytes.resize(chunk * m_align);
  m_floats.resize(chunk);
  // Read through once for the frames there are and each channel's peak.
  while (m_frames < frames) {
    const auto n = static_cast<size_t>(std::min<uint64_t>(chunk, frames - m_frames));
    const auto got = static_cast<size_t>(read.Read(m_bytes.data(), n));
    for (size_t channel = 0; channel < channels; ++channel) {
      m_peaks[channel] = m_reader->Peak(m_bytes.data() + channel * m_reader->width, m_align, got, m_peaks[channel]);
    }
    m_frames += got;
    if (got < n) break;
  }
  m_shortfall = read.Shortfall(m_frames).value_or(u"");
  for (size_t channel = 0; channel < channels; ++channel) m_rows.push_back(std::make_unique<RowSource>(*this, channel));
}

AudioTrackRows::~AudioTrackRows() = default;

BlobSource& AudioTrackRows::Row(size_t i) { return *m_rows.at(i); }

void AudioTrackRows::ReadData(uint64_t offset, uint8_t* out, size_t count) {
  try {
    m_stream->Seek(static_cast<int64_t>(m_dataStart + offset), platform::SeekOrigin::Set);
    if (m_stream->Read(out, count) == count) return;
  } catch (const platform::CompoundFileError&) {
  }
  // The stream read through before; only a file changed or failing since gets here.
  throw SqlException::ContentRefusal(SQLITE_IOERR, "The stream of an audio track cannot be read.");
}

void AudioTrackRows::HoldChunk(size_t channel, uint64_t first) {
  const auto n = static_cast<size_t>(std::min<uint64_t>(m_floats.size(), m_frames - first));
  m_heldCount = 0;
  ReadData(first * m_align, m_bytes.data(), n * m_align);
  m_reader->ReadChannel(m_bytes.data() + channel * m_reader->width, m_align, n, m_floats.data());
  m_heldChannel = channel;
  m_heldFirst = first;
  m_heldCount = n;
}

void AudioTrackRows::ReadChannel(size_t channel, uint64_t offset, uint8_t* out, size_t size) {
  while (size > 0) {
    const uint64_t frame = offset / sizeof(float);
    if (m_heldCount == 0 || channel != m_heldChannel || frame < m_heldFirst || frame - m_heldFirst >= m_heldCount) {
      HoldChunk(channel, frame);
    }
    const auto begin = static_cast<size_t>(offset - m_heldFirst * sizeof(float));
    const size_t n = std::min(size, m_heldCount * sizeof(float) - begin);
    std::memcpy(out, reinterpret_cast<const uint8_t*>(m_floats.data()) + begin, n);
    out += n;
    offset += n;
    size -= n;
  }
}
