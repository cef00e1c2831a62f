#pragma once
// Old forms of the measurement classes (value units, misc values, masks, channels, blocks, the
// measurement archive "H" and audio-track headers), field by field in the order the readers ask
// for them, and old documents holding measurement storages.
//
//   MeasurementForm form;
//   form.blocks = {BlockForm{.nspectra = 4, .channels = {ChannelForm{.bincount = 2}}}};
//   WriteMeasureDocument(path, {{u"M1/H", MeasurementArchive(form)}, {u"M1/B0/S", records}});

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lib/ArchiveWriter.h"

namespace qxtools {

struct ValueUnitForm {
  uint32_t version = 2;
  std::u16string valuename = u"Leq";
  std::u16string unitname = u"dB";
  uint16_t storage = 3;
  int32_t offset = 0;
  uint32_t flags = 0;
  float real = 0.0f;    // storage other than 2
  int32_t integer = 0;  // storage 2
  std::array<uint8_t, 4> valueid{};
};

struct MiscForm {
  int32_t version = 3;
  int32_t t = 0;
  int32_t id = 1;
  int32_t m = 0;      // version 2 and 3
  std::u16string nm;  // id 0 only
  std::u16string s;   // t 0 and 4
  float r = 0.0f;     // t 1
  uint32_t dw = 0;    // t 2, 3 and 4
};

struct MaskForm {
  int32_t version = 1;
  std::u16string name = u"Mask";
  int32_t mode = 0;
  float offset = 0.0f;
  int32_t start = 1, stop = 1;
  int32_t enable = 1, display = 1, displaymode = 0;
  // Pen: name, dash lengths and width at half resolution, colour.
  std::u16string penName = u"Solid";
  std::array<int32_t, 10> dashes{};
  int32_t penWidth = 1;
  uint32_t penColor = 0x0000FF;
  // Fill: name, pattern type, rows, colours, back mode.
  std::u16string fillName = u"Hatch";
  int16_t patternType = 0;
  std::array<int16_t, 8> rows{};
  uint32_t foreColor = 0x00FF00, backColor = 0xFFFFFF;
  int16_t backMode = 1;
  int32_t flagcount = 0;
  std::vector<uint32_t> flags;
};

struct ChannelForm {
  uint32_t version = 6;
  int32_t chnameid = 0;  // version 3 on
  std::u16string chname = u"Ch1";
  float chvalue = 0.0f;  // version 5 on
  uint16_t filtertype = 1, bandtype = 0, window = 0, bincount = 0;
  ValueUnitForm unit;
  int16_t firstoctave = 0;
  uint16_t spflags = 0;
  float basefft = 0.0f, incrfft = 0.0f;
  std::u16string detector, average, weight, lowpass, highpass;
  std::vector<ValueUnitForm> values;
  float caloffset = 0.0f;
  uint32_t maxovl = 0, minovl = 0, maxova = 0, minova = 0;
  std::vector<float> spleq, spsel;  // spflags bit 0x2 (spsel from version 4)
  std::vector<MaskForm> masks;      // version 2 on
  std::vector<MiscForm> misc;       // version 3 on
};

struct BlockForm {
  int32_t version = 1;
  int16_t fileBlockId = 0;
  int32_t nspectra = 10;
  float deltatime = 0.125f;
  std::vector<ValueUnitForm> values;
  std::vector<ChannelForm> channels;
};

struct MeasurementForm {
  int32_t version = 9;
  std::array<uint8_t, 16> guid{};  // version 4 on
  int32_t time = 1000000000;
  std::u16string name = u"Run 1", site, operator_, instrument, calibration, notes;
  uint16_t type = 0;
  float runtime = 1.0f;
  int32_t anlzid = 0;
  int32_t sktableid = 0;  // analyzer 6000 only
  std::vector<MiscForm> misc;
  std::vector<BlockForm> blocks;
  // Audio-track headers in their stream forms.
  std::vector<std::string> waveHeaders;
  // Building acoustics (types 13 to 15, version 4 on), written after the headers.
  std::function<void(ArchiveWriter&)> building;
};

// The data of each form (no object tag) and the form as a new object with its class.
void WriteValueUnit(ArchiveWriter& w, const ValueUnitForm& form);
void WriteValueUnitObject(ArchiveWriter& w, const ValueUnitForm& form);
void WriteMisc(ArchiveWriter& w, const MiscForm& form);
void WriteMiscObject(ArchiveWriter& w, const MiscForm& form);
void WriteMask(ArchiveWriter& w, const MaskForm& form);
void WriteMaskObject(ArchiveWriter& w, const MaskForm& form);
void WriteChannel(ArchiveWriter& w, const ChannelForm& form);
void WriteChannelObject(ArchiveWriter& w, const ChannelForm& form);
void WriteBlock(ArchiveWriter& w, const BlockForm& form);
void WriteBlockObject(ArchiveWriter& w, const BlockForm& form);
// The stream "H" of a measurement.
std::string MeasurementArchive(const MeasurementForm& form);

// Audio-track headers: the oldest form, and the forms of versions 0 to 4 (fields the version does
// not hold are not written).
struct WaveForm {
  uint32_t version = 4;
  uint64_t samplecount = 48000;
  int64_t start = 1000000010;
  int32_t chnumber = 2;                // versions 3 and 4
  float scale = 0.5f;                  // versions 2 to 4
  float secondScale = 2.0f;            // version 2
  float ovrlpeak = 0.25f;              // versions 2 to 4
  std::array<uint8_t, 16> reserved{};  // version 4
  // Format: tag, channels, rate, bytes per second, alignment, bits, extra size.
  uint16_t formatTag = 1, channels = 1;
  uint32_t rate = 48000, bytesPerSecond = 96000;
  uint16_t align = 2, bits = 16, extra = 22;
};
std::string WaveHeaderBytes(const WaveForm& form);
std::string OldestWaveHeaderBytes(int32_t frames, int32_t start, const WaveForm& format);

std::string Bytes(const ArchiveWriter& w);

// Writes an old document whose root holds, besides its version and an empty main archive, the
// given elements: a path ending in "/" names an empty storage, any other a stream of those bytes.
void WriteMeasureDocument(const std::string& file, const std::map<std::u16string, std::string>& elements);
// The same, with the sector chain of each stream of `broken` (paths of streams among the
// elements) damaged: the stream opens, but its length and its bytes cannot be read. Each stream
// of `declared` has its directory entry declare that many bytes instead of its own length: more
// than its sector chain holds, the stream reads as far as the chain goes.
void WriteMeasureDocument(const std::string& file, const std::map<std::u16string, std::string>& elements,
                          const std::vector<std::u16string>& broken,
                          const std::map<std::u16string, uint32_t>& declared = {});

}  // namespace qxtools
