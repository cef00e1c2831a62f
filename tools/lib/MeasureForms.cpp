/*
 * Serializes measurement records into ArchiveWriter byte streams: value units, misc values, masks,
 * channels, blocks, the measurement archive and audio-track headers. Each writer chooses its
 * fields by the form's version or by its type and flag fields. Nested lists go through WriteAll,
 * so a measurement holds blocks, blocks hold channels, and channels hold value units, masks and
 * misc values, each as a counted list of tagged objects. WriteMeasureDocument puts the version and
 * contents streams and the caller's elements into a compound file. It can patch directory entries
 * in the built bytes to break sector chains or to declare other sizes.
 */
#include "lib/MeasureForms.h"

#include <fstream>
#include <stdexcept>

#include "compoundfile/CfbFormat.h"
#include "lib/CfbWriter.h"
#include "lib/QxwSample.h"
#include "system/LittleEndian.h"

namespace qxtools {

namespace {

template <class Form>
void WriteAll(ArchiveWriter& w, const std::vector<Form>& forms, void (*write)(ArchiveWriter&, const Form&)) {
  // The count comes first, then one tagged object per element; an empty vector writes only the
  // count 0.
  w.Count(forms.size());
  for (const Form& form : forms) write(w, form);
}

}  // namespace

void WriteValueUnit(ArchiveWriter& w, const ValueUnitForm& form) {
  w.DWord(form.version)
      .String(form.valuename)
      .String(form.unitname)
      .Word(form.storage)
      .Long(form.offset)
      .DWord(form.flags);
  // Storage 2 holds an int32; every other storage value holds a float.
  if (form.storage != 2) {
    w.Float(form.real);
  } else {
    w.Long(form.integer);
  }
  w.Bytes(std::span<const uint8_t>(form.valueid));
}

void WriteValueUnitObject(ArchiveWriter& w, const ValueUnitForm& form) {
  w.NewObject("CValueUnit", 1);
  WriteValueUnit(w, form);
}

void WriteMisc(ArchiveWriter& w, const MiscForm& form) {
  w.Long(form.version).Long(form.t).Long(form.id);
  // m exists from version 2; the name is stored only when id is 0.
  if (form.version >= 2) w.Long(form.m);
  if (form.id == 0) w.String(form.nm);
  // t selects the value: 0 a string, 1 a float, 2 and 3 a DWORD, 4 a string and a DWORD; any other
  // t writes nothing.
  switch (form.t) {
    case 0: w.String(form.s); break;
    case 1: w.Float(form.r); break;
    case 2:
    case 3: w.DWord(form.dw); break;
    case 4: w.String(form.s).DWord(form.dw); break;
    default: break;
  }
}

void WriteMiscObject(ArchiveWriter& w, const MiscForm& form) {
  w.NewObject("CMiscValue", 1);
  WriteMisc(w, form);
}

void WriteMask(ArchiveWriter& w, const MaskForm& form) {
  w.Long(form.version).String(form.name).Long(form.mode).Float(form.offset).Long(form.start).Long(form.stop);
  w.Long(form.enable).Long(form.display).Long(form.displaymode);
  w.Long(1).String(form.penName);
  for (int32_t dash : form.dashes) w.Long(dash);
  w.Long(form.penWidth).DWord(form.penColor);
  w.Long(1).String(form.fillName).Short(form.patternType);
  for (int16_t row : form.rows) w.Short(row);
  w.DWord(form.foreColor).DWord(form.backColor).Short(form.backMode);
  // flagcount is written as given, separately from the list size that Count writes, so the two can
  // differ.
  w.Long(form.flagcount).Count(form.flags.size());
  for (uint32_t flag : form.flags) w.DWord(flag);
}

void WriteMaskObject(ArchiveWriter& w, const MaskForm& form) {
  w.NewObject("CKTMask");
  WriteMask(w, form);
}

void WriteChannel(ArchiveWriter& w, const ChannelForm& form) {
  w.DWord(form.version);
  if (form.version >= 3) w.Long(form.chnameid);
  w.String(form.chname);
  if (form.version >= 5) w.Float(form.chvalue);
  w.Word(form.filtertype).Word(form.bandtype).Word(form.window).Word(form.bincount);
  WriteValueUnit(w, form.unit);
  w.Short(form.firstoctave).Word(form.spflags).Float(form.basefft).Float(form.incrfft);
  w.String(form.detector).String(form.average).String(form.weight).String(form.lowpass).String(form.highpass);
  WriteAll(w, form.values, &WriteValueUnitObject);
  w.Float(form.caloffset).DWord(form.maxovl).DWord(form.minovl).DWord(form.maxova).DWord(form.minova);
  // Bit 0x2 of spflags gates spleq, and spsel only from version 4; both are written with no length
  // prefix.
  if (form.spflags & 0x2) {
    for (float v : form.spleq) w.Float(v);
    if (form.version >= 4) {
      for (float v : form.spsel) w.Float(v);
    }
  }
  if (form.version >= 2) WriteAll(w, form.masks, &WriteMaskObject);
  if (form.version >= 3) WriteAll(w, form.misc, &WriteMiscObject);
}

void WriteChannelObject(ArchiveWriter& w, const ChannelForm& form) {
  w.NewObject("CChannel", 1);
  WriteChannel(w, form);
}

void WriteBlock(ArchiveWriter& w, const BlockForm& form) {
  w.Long(form.version).Short(form.fileBlockId).Long(form.nspectra).Float(form.deltatime);
  WriteAll(w, form.values, &WriteValueUnitObject);
  WriteAll(w, form.channels, &WriteChannelObject);
}

void WriteBlockObject(ArchiveWriter& w, const BlockForm& form) {
  w.NewObject("CMeasureBlock");
  WriteBlock(w, form);
}

std::string MeasurementArchive(const MeasurementForm& form) {
  ArchiveWriter w;
  w.Long(form.version);
  // From version 4 the 16 GUID bytes follow the version.
  if (form.version >= 4) w.Bytes(std::span<const uint8_t>(form.guid));
  w.Long(form.time);
  w.String(form.name)
      .String(form.site)
      .String(form.operator_)
      .String(form.instrument)
      .String(form.calibration)
      .String(form.notes);
  w.Word(form.type).Float(form.runtime).Long(form.anlzid);
  // The extra table id is stored only for analyzer id 6000.
  if (form.anlzid == 6000) w.Long(form.sktableid);
  WriteAll(w, form.misc, &WriteMiscObject);
  WriteAll(w, form.blocks, &WriteBlockObject);
  // Headers go out as raw bytes after their count, each with no length of its own.
  w.Long(static_cast<int32_t>(form.waveHeaders.size()));
  for (const std::string& header : form.waveHeaders) w.Bytes(header);
  // Building data is written only when the callback is set.
  if (form.building) form.building(w);
  return Bytes(w);
}

std::string WaveHeaderBytes(const WaveForm& form) {
  ArchiveWriter w;
  // Version 2 stores two scales and the peak; versions 3 and 4 store the channel number, one scale
  // and the peak; version 4 adds 16 reserved bytes; versions 0 and 1 go straight to the format.
  w.Long(0).DWord(form.version).QWord(form.samplecount).LongLong(form.start);
  if (form.version == 2) w.Float(form.scale).Float(form.secondScale).Float(form.ovrlpeak);
  if (form.version >= 3) w.Long(form.chnumber).Float(form.scale).Float(form.ovrlpeak);
  if (form.version == 4) w.Bytes(std::span<const uint8_t>(form.reserved));
  w.Word(form.formatTag)
      .Word(form.channels)
      .DWord(form.rate)
      .DWord(form.bytesPerSecond)
      .Word(form.align)
      .Word(form.bits)
      .Word(form.extra);
  return Bytes(w);
}

std::string OldestWaveHeaderBytes(int32_t frames, int32_t start, const WaveForm& format) {
  ArchiveWriter w;
  w.Long(frames).Long(start);
  w.Word(format.formatTag)
      .Word(format.channels)
      .DWord(format.rate)
      .DWord(format.bytesPerSecond)
      .Word(format.align)
      .Word(format.bits)
      .Word(format.extra);
  w.Word(0xABCD);
  return Bytes(w);
}

void WriteMeasureDocument(const std::string& file, const std::map<std::u16string, std::string>& elements) {
  // No broken streams and no declared sizes, so this takes the plain write path.
  WriteMeasureDocument(file, elements, {});
}

void WriteMeasureDocument(const std::string& file, const std::map<std::u16string, std::string>& elements,
                          const std::vector<std::u16string>& broken,
                          const std::map<std::u16string, uint32_t>& declared) {
  CfbWriter cfb;
  cfb.AddStream(u"Version", qxtools::VersionRecord(8));
  cfb.AddStream(u"Contents", qxtools::ContentsArchive(qxtools::ContentsForm{}));
  for (const auto& [path, bytes] : elements) {
    // The trailing slash is stripped to name the storage, and its bytes are ignored.
    if (path.ends_with(u"/")) {
      cfb.AddStorage(path.substr(0, path.size() - 1));
    } else {
      cfb.AddStream(path, bytes);
    }
  }
  // With nothing to patch the CfbWriter writes the file itself; otherwise the layout supplies each
  // entry's offset into the built bytes.
  if (broken.empty() && declared.empty()) return cfb.Write(file);
  const CfbLayout layout = cfb.Layout();
  std::string bytes = cfb.Build();
  const auto entry = [&](const std::u16string& path) {
    // The pointer is into bytes, which is not resized afterwards.
    return reinterpret_cast<uint8_t*>(bytes.data()) + layout.EntryOffset(path);
  };
  for (const std::u16string& path : broken) {
    // A marker as the first sector: the entry checks out, its chain does not.
    platform::StoreLE32(entry(path) + platform::cfb::ent::kStart, platform::cfb::kDifSect);
  }
  // The little-endian size field is overwritten with the declared length in place of the real one.
  for (const auto& [path, size] : declared) platform::StoreLE32(entry(path) + platform::cfb::ent::kSize, size);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed flush throws with the file name.
  if (!out.flush()) throw std::runtime_error("cannot write " + file);
}

std::string Bytes(const ArchiveWriter& w) { return std::string(w.Data().begin(), w.Data().end()); }

}  // namespace qxtools
