// The rows of an audio track read from its stream while they are written: long tracks across the
// conversion's chunks and the writer's pieces, the peaks of every sample form, and a stream that
// no longer reads as it did.

#include "measure/AudioTrackRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "compoundfile/CompoundFile.h"
#include "database/CQXDBStatement.h"
#include "database/SqlException.h"
#include "lib/ArchiveWriter.h"
#include "lib/CfbWriter.h"
#include "lib/MeasureForms.h"
#include "support/TestEnvironment.h"

namespace {

// A track stream "T" of `skip` header bytes and the samples, opened at the first sample.
class TrackFile {
 public:
  TrackFile(const std::string& samples, size_t skip = 3) {
    CfbWriter cfb;
    cfb.AddStream(u"T", std::string(skip, 'h') + samples);
    cfb.Write(m_path);
    m_root = platform::StgOpenStorageEx(m_path, platform::StorageAccess::Read);
    m_stream = m_root->OpenStream(u"T");
    m_stream->Seek(static_cast<int64_t>(skip), platform::SeekOrigin::Set);
  }
  std::unique_ptr<platform::Stream> Take() { return std::move(m_stream); }
  const std::string& Path() const { return m_path; }

 private:
  testsupport::TempFolder m_folder;
  std::string m_path = m_folder.Join("track.cfb");
  std::unique_ptr<platform::Storage> m_root;
  std::unique_ptr<platform::Stream> m_stream;
};

WAVEFORMATEX Format(uint16_t tag, uint16_t channels, uint16_t bits, uint16_t align, uint32_t rate) {
  return WAVEFORMATEX{tag, channels, rate, rate * align, align, bits, 0};
}

// The row's bytes as the writer takes them: in pieces of its chunk size from the start.
std::string ReadInPieces(BlobSource& row) {
  std::string bytes(row.Size(), '\0');
  for (size_t at = 0; at < bytes.size(); at += kBlobChunkSize) {
    row.ReadAt(at, reinterpret_cast<uint8_t*>(bytes.data()) + at, std::min(kBlobChunkSize, bytes.size() - at));
  }
  return bytes;
}

std::string FloatBytes(const std::vector<float>& values) {
  std::string bytes(values.size() * 4, '\0');
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

TEST(AudioTrackRows, LongTracksComeOutWholeAcrossChunksAndPieces) {
  // At 100 frames a second a chunk is 6000 frames: the rows cross three chunk bounds, none of
  // them where a piece of the writer ends.
  constexpr size_t kFrames = 6000 * 3 + 77;
  const auto sample = [](size_t j, size_t channel) {
    return static_cast<int16_t>(static_cast<int32_t>((j * 37 + channel * 1000) % 65536) - 32768);
  };
  for (const uint16_t channels : {1, 2}) {
    SCOPED_TRACE(channels);
    qxtools::ArchiveWriter samples;
    std::vector<std::vector<float>> expected(channels);
    std::vector<float> peaks(channels, 0.0f);
    for (size_t j = 0; j < kFrames; ++j) {
      for (size_t c = 0; c < channels; ++c) {
        samples.Short(sample(j, c));
        // A 16-bit sample times 2^-15.
        expected[c].push_back(static_cast<float>(sample(j, c)) / 32768.0f);
        peaks[c] = std::max(peaks[c], std::fabs(expected[c].back()));
      }
    }
    // The header asks for more frames than there are: the rows hold those there are.
    TrackFile file(qxtools::Bytes(samples) + "x");
    AudioTrackRows rows(file.Take(), Format(1, channels, 16, static_cast<uint16_t>(2 * channels), 100), kFrames + 10);
    ASSERT_TRUE(rows.Converted());
    EXPECT_EQ(rows.Frames(), kFrames);
    ASSERT_EQ(rows.Count(), channels);
    for (size_t c = 0; c < channels; ++c) {
      EXPECT_EQ(rows.Peak(c), peaks[c]);
      EXPECT_EQ(rows.Row(c).Size(), kFrames * 4);
      EXPECT_TRUE(ReadInPieces(rows.Row(c)) == FloatBytes(expected[c]));
    }
    // The whole row at once, as a coded blob takes it, after the other channel was read.
    std::string whole(kFrames * 4, '\0');
    rows.Row(0).ReadAt(0, reinterpret_cast<uint8_t*>(whole.data()), whole.size());
    EXPECT_TRUE(whole == FloatBytes(expected[0]));
  }
}

TEST(AudioTrackRows, PeaksOfEverySampleForm) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    WAVEFORMATEX format;
    std::string samples;
    std::vector<float> peaks;
  };
  const auto floats = [](std::vector<float> values) {
    qxtools::ArchiveWriter w;
    for (const float value : values) w.Float(value);
    return qxtools::Bytes(w);
  };
  const auto integers = [](std::vector<uint32_t> values) {
    qxtools::ArchiveWriter w;
    for (const uint32_t value : values) w.DWord(value);
    return qxtools::Bytes(w);
  };
  const Case cases[] = {
      {"8-bit: 0 is -1", Format(1, 1, 8, 1, 8000), std::string("\x80\x7F\x00\xFF", 4), {1.0f}},
      {"8-bit: 0xFF is the largest", Format(1, 1, 8, 1, 8000), std::string("\x80\xFF\x81", 3), {127.0f / 128}},
      {"8-bit: nothing but silence", Format(1, 1, 8, 1, 8000), std::string("\x80\x80", 2), {0.0f}},
      {"16-bit: -32768 is -1", Format(1, 1, 16, 2, 8000), std::string("\x00\x80\xFF\x7F", 4), {1.0f}},
      {"16-bit: all negative", Format(1, 1, 16, 2, 8000), std::string("\x00\xC0\xFF\xFF", 4), {0.5f}},
      {"16-bit: all positive", Format(1, 1, 16, 2, 8000), std::string("\x00\x20\x01\x00", 4), {0.25f}},
      {"24-bit", Format(1, 1, 24, 3, 8000), std::string("\x00\x00\xC0\x01\x00\x00", 6), {0.5f}},
      {"32-bit: the most negative is 1", Format(1, 1, 32, 4, 8000), integers({0x80000000u, 5}), {1.0f}},
      {"32-bit: rounds as its negative", Format(1, 1, 32, 4, 8000), integers({0x7FFFFFFFu}), {1.0f}},
      {"16-bit stereo in frames of 6 bytes",
       Format(1, 2, 16, 6, 8000),
       std::string("\x00\x10\x00\xF0zz\x00\x08\x00\x40zz", 12),
       {0.125f, 0.5f}},
      {"floats of two channels: a NaN is never the peak",
       Format(3, 2, 32, 8, 8000),
       floats({nan, -0.0f, 0.25f, nan, -0.75f, 0.5f}),
       {0.75f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrackFile file(c.samples);
    AudioTrackRows rows(file.Take(), c.format, 100);
    ASSERT_EQ(rows.Count(), c.peaks.size());
    for (size_t channel = 0; channel < c.peaks.size(); ++channel) EXPECT_EQ(rows.Peak(channel), c.peaks[channel]);
    EXPECT_FALSE(std::signbit(rows.Peak(0)));
  }
}

TEST(AudioTrackRows, OtherFormatsAreOneRowOfTheStoredBytes) {
  TrackFile file("ABCDEFGHIJ");
  AudioTrackRows rows(file.Take(), Format(3, 1, 32, 4, 8000), 1);
  EXPECT_FALSE(rows.Converted());
  ASSERT_EQ(rows.Count(), 1u);
  EXPECT_EQ(ReadInPieces(rows.Row(0)), "ABCDEFGHIJ");
}

// The stream was read through when the rows were made; should it no longer read as it did (the
// file cut meanwhile), the row is refused, never written with bytes it does not have.
TEST(AudioTrackRows, AStreamThatNoLongerReadsRefusesItsRow) {
  const std::string samples(64 * 1024, '\x11');
  for (const uint16_t tag : {1, 3}) {
    SCOPED_TRACE(tag);
    TrackFile file(samples);
    AudioTrackRows rows(file.Take(), Format(tag, 1, tag == 1 ? 16 : 32, tag == 1 ? 2 : 4, 8000), samples.size());
    std::filesystem::resize_file(file.Path(), 4096);
    std::vector<uint8_t> piece(kBlobChunkSize);
    try {
      rows.Row(0).ReadAt(0, piece.data(), piece.size());
      ADD_FAILURE() << "read a cut stream";
    } catch (const SqlException& error) {
      EXPECT_TRUE(error.IsContentRefusal());
      EXPECT_EQ(error.ErrText(), "The stream of an audio track cannot be read.");
    }
  }
}

}  // namespace
