#pragma once
// The rows of one audio track in the new form. A converted track (PCM, or floats of two
// channels) gives one row of 32-bit floats per channel; any other track one row of its bytes as
// they are stored. The rows' bytes are read from the track stream while each row is written, a
// chunk at a time, so a long track costs no more memory than a short one and is never written
// anywhere but into its rows. The stream is read through once when the rows are made: that
// finds the frames and each channel's peak for the headers, and a damaged stream before any row
// is written.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/BlobSource.h"
#include "measure/CKTWAVE_Header.h"

namespace platform {
class Stream;
}

class AudioTrackRows {
 public:
  // The track from the stream's cursor on (just after its header), whose header asks for `frames`
  // frames: a track of the stored format that is converted gives at most that many; any other
  // track all the bytes up to the stream's end. Only whole frames are taken from a stream that
  // ends before the frames asked for (and Shortfall names the rest). Raises CompoundFileError when
  // the stream is damaged.
  AudioTrackRows(std::unique_ptr<platform::Stream> stream, const WAVEFORMATEX& stored, uint64_t frames);
  ~AudioTrackRows();
  AudioTrackRows(const AudioTrackRows&) = delete;
  AudioTrackRows& operator=(const AudioTrackRows&) = delete;

  bool Converted() const { return m_reader.has_value(); }
  // 1, or 2 for a converted track of two channels.
  size_t Count() const { return m_rows.size(); }
  BlobSource& Row(size_t i);
  // The frames the rows hold (of a copied track only when its stream ends before the frames its
  // header asks for; else 0), and of a converted track the largest absolute sample of a channel.
  uint64_t Frames() const { return m_frames; }
  float Peak(size_t channel) const { return m_peaks[channel]; }
  // The reason that names the frames the stream ends before; empty when it holds them all.
  const std::u16string& Shortfall() const { return m_shortfall; }
  // Why a track of a format that is converted (PCM, or two channels) is copied as it is stored:
  // the fields of its format give no samples. Empty for every other track.
  const std::u16string& WhyCopied() const { return m_whyCopied; }
  // The stored channels a converted track has no row for: those after the first of a track of more
  // than two channels.
  size_t ChannelsLeftOut() const { return Converted() ? m_storedChannels - Count() : 0; }

 private:
  class RowSource;
  // How the samples of a converted track read: unsigned bytes around 128, signed little-endian
  // integers of their width, or 4-byte floats; all to the full scale of 1.
  struct SampleReader {
    enum class Form { Unsigned8, Signed, Float32 };
    Form form = Form::Signed;
    size_t width = 2;

    // The samples of one channel: the first at `first`, the next `align` bytes further on.
    void ReadChannel(const uint8_t* first, size_t align, size_t frames, float* out) const;
    // The larger of `peak` and the largest absolute value ReadChannel gives for these samples.
    float Peak(const uint8_t* first, size_t align, size_t frames, float peak) const;
    // What an integer sample is multiplied by: the full scale of its width is 1.
    float Scale() const { return std::ldexp(1.0f, -static_cast<int>(8 * width - 1)); }
  };
  // How a track is converted: PCM of 1 to 4 bytes a sample, or floats when it has two channels;
  // nothing for a track that is copied as it is (another format, or fields that give no samples:
  // then whyCopied says which).
  static std::optional<SampleReader> ConvertedSamples(const WAVEFORMATEX& format, std::u16string& whyCopied);

  // Exactly count bytes from offset of the track's data (after its header), else the row is
  // refused.
  void ReadData(uint64_t offset, uint8_t* out, size_t count);
  // The floats of a channel from its frame `first` on into the chunk held.
  void HoldChunk(size_t channel, uint64_t first);
  // size bytes from offset of a converted channel's row.
  void ReadChannel(size_t channel, uint64_t offset, uint8_t* out, size_t size);

  std::unique_ptr<platform::Stream> m_stream;
  uint64_t m_dataStart = 0;
  // Before the reader, which sets it.
  std::u16string m_whyCopied;
  std::optional<SampleReader> m_reader;
  size_t m_align = 0;
  size_t m_storedChannels = 0;
  uint64_t m_frames = 0;
  std::u16string m_shortfall;
  uint64_t m_copyBytes = 0;
  float m_peaks[2] = {0.0f, 0.0f};
  std::vector<std::unique_ptr<RowSource>> m_rows;

  // One chunk of stored frames and its floats of one channel.
  std::vector<uint8_t> m_bytes;
  std::vector<float> m_floats;
  size_t m_heldChannel = 0;
  uint64_t m_heldFirst = 0;
  size_t m_heldCount = 0;
};
