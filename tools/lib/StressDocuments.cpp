/*
 * Writes two stress documents. The first has a main archive that lists `count` picture records,
 * each backed by a stream of the same id in storage "JPEG". The second has one measurement whose
 * channel layout asks for records far larger than its block stream holds.
 */
#include "lib/StressDocuments.h"

#include <string>

#include "lib/CfbWriter.h"
#include "lib/MeasureForms.h"
#include "lib/QxwSample.h"
#include "system/Text.h"

namespace qxtools {

void WriteManyPicturesDocument(const std::filesystem::path& path, uint32_t count) {
  CfbWriter cfb;
  cfb.AddStream(u"Version", VersionRecord(8));
  ContentsForm contents;
  contents.pictures = [count](ArchiveWriter& w) {
    // The next picture id is count + 1, so ids 1 to count are taken. For example, count 3 writes
    // 4, then an object count of 3.
    w.Long(static_cast<int32_t>(count) + 1).Count(count);
    for (uint32_t id = 1; id <= count; ++id) {
      PictureForm picture;
      picture.typeCode = 4;
      // The record's size matches the length of the stream written for the same id below.
      picture.size = kStressPictureBytes;
      picture.id = id;
      PictureRecord(w, picture);
    }
  };
  cfb.AddStream(u"Contents", ContentsArchive(contents));
  cfb.AddStorage(u"JPEG");
  for (uint32_t id = 1; id <= count; ++id) {
    // Each stream is filled with the low byte of its id, so neighbouring pictures differ (ids 1
    // and 257 share a byte). Its first four bytes are then overwritten with "JFIF", which keeps
    // the length at kStressPictureBytes.
    std::string bytes(kStressPictureBytes, static_cast<char>(id & 0xFF));
    bytes.replace(0, 4, "JFIF");
    cfb.AddStream(u"JPEG/JPEG " + platform::Widen(std::to_string(id)), std::move(bytes));
  }
  cfb.Write(path);
}

void WriteWideChannelDocument(const std::filesystem::path& path, uint32_t channels, int32_t records,
                              uint32_t streamBytes) {
  MeasurementForm form;
  BlockForm block;
  block.nspectra = records;
  for (uint32_t c = 0; c < channels; ++c) {
    ChannelForm channel;
    channel.chname = u"Ch" + platform::Widen(std::to_string(c + 1));
    // 65535 bins of 16 bytes make each channel's share of a record about 1 MB.
    channel.bincount = kWideChannelBins;
    channel.unit.storage = 6;
    block.channels.push_back(channel);
  }
  form.blocks = {block};
  // The block stream holds only streamBytes bytes of 0x11. The header asks for records × channels
  // × about 1 MB, so the default of 64 bytes falls far short.
  WriteMeasureDocument(path.string(),
                       {{u"M1/H", MeasurementArchive(form)}, {u"M1/B0/S", std::string(streamBytes, '\x11')}});
}

}  // namespace qxtools
