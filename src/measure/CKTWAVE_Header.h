#pragma once
// The header of one audio track of a measurement: frames, start time, channel number, scale,
// overload peak and sample format. The measurement's stream "H" holds one header per track, and
// every track stream begins with its header.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AudioTrackRows;
class CKTAXMLArchive;
class CMisure;

namespace platform {
class ByteSource;
class Storage;
}  // namespace platform

// The sample format of a track: 18 bytes in the old forms.
struct WAVEFORMATEX {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;
};

class CKTWAVE_Header {
 public:
  static constexpr uint32_t kLastVersion = 4;

  CKTWAVE_Header() = default;
  CKTWAVE_Header(const CKTWAVE_Header&) = default;
  CKTWAVE_Header& operator=(const CKTWAVE_Header&) = default;
  virtual ~CKTWAVE_Header() = default;

  virtual void SerializeXML(CKTAXMLArchive& ar);

  // Bytes the header took in its stream.
  int32_t m_nHeaderSize = 0;
  uint64_t samplecount = 0;
  // Seconds since 1970.
  int64_t m_nAbsoluteStart = 0;
  // Seconds after the measurement's timestamp.
  double starttime = 0.0;
  int32_t chnumber = 0;
  float scale = 1.0f;
  float ovrlpeak = 0.0f;
  WAVEFORMATEX m_format;
  std::array<uint8_t, 16> m_reserved{};
  float m_fSecondScale = 1.0f;
};

// How much of a header its source held: the bytes read and the bytes its form takes (while the
// form is not known, the fewest that any form it may have takes).
struct WaveHeaderRead {
  size_t read = 0;
  size_t size = 0;
  bool sizeKnown = false;

  bool Whole() const { return read >= size; }
  // Why a header that is not whole is of no use: "its wave header<where> is cut: 40 of 70 bytes".
  std::u16string CutReason(std::u16string_view where = {}) const;
};

// Reads one header straight from the source (the stream under an archive after its Flush, or a
// track stream). A header of an unknown version raises badIndex. A source that ends inside the
// header leaves the fields it did not reach as they were: such a header describes nothing and
// must not be used. The header size counts the bytes read.
WaveHeaderRead ReadWaveHeader(CKTWAVE_Header& header, platform::ByteSource& file);

// "wavearray" with one "wavenode" per header.
class CWaveArray : public std::vector<CKTWAVE_Header> {
 public:
  void SerializeXML(CKTAXMLArchive& ar);

  // The measurement's storage "W" of the track streams "W1", "W2", ..., or null.
  static std::unique_ptr<platform::Storage> OpenAudioStorage(const CMisure& measurement);
  // Track k (from 0) of the measurement in the new form: its rows, with the headers that
  // describe them. PCM tracks and tracks of two channels become one row of 32-bit floats per
  // channel (header2 describes the second of two); any other track is one row of its bytes as
  // stored. Null for a track that cannot be read, with the reason in *failure when given.
  static std::unique_ptr<AudioTrackRows> ExtractAudioTrack(const CMisure& measurement, size_t k,
                                                           CKTWAVE_Header& header1, CKTWAVE_Header& header2,
                                                           std::u16string* failure = nullptr);
};
