#include "QxwSample.h"

#include <span>

#include "DrawingForms.h"
#include "GraphKindForms.h"
#include "PropertySetWriter.h"
#include "TableForms.h"
#include "system/Text.h"

namespace qxtools {

namespace {

constexpr uint32_t kVersionMarker = 3;
constexpr uint16_t kDevModeSize = 220;
constexpr uint32_t kDmOrientation = 0x1;
constexpr uint32_t kDmPaperSize = 0x2;
constexpr uint16_t kPaperA4 = 9;

std::string ToString(const ArchiveWriter& w) { return std::string(w.Data().begin(), w.Data().end()); }

// A writer whose first bytes come through a call the optimiser cannot see into: inlined into a
// fresh writer, the writer's small appends draw a false overflow warning from GCC 12.
ArchiveWriter NewWriter() {
  ArchiveWriter w;
  w.Bytes(std::string_view());
  return w;
}

void PutWord(std::string& out, size_t offset, uint16_t value) {
  out[offset] = static_cast<char>(value & 0xFF);
  out[offset + 1] = static_cast<char>(value >> 8);
}

void PutDWord(std::string& out, size_t offset, uint32_t value) {
  PutWord(out, offset, static_cast<uint16_t>(value));
  PutWord(out, offset + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace

std::string VersionRecord(int32_t version) {
  std::string record(16, '\0');
  PutDWord(record, 0, kVersionMarker);
  PutDWord(record, 4, static_cast<uint32_t>(version));
  return record;
}

std::string PrintOptionBlock(bool landscape) {
  // Offsets within the DEVMODE, which follows the block's first 4 bytes.
  std::string devMode(kDevModeSize, '\0');
  const std::u16string device = u"Sample Printer";
  for (size_t i = 0; i < device.size(); ++i) PutWord(devMode, 2 * i, device[i]);
  PutWord(devMode, 64, 0x0401);  // dmSpecVersion
  PutWord(devMode, 68, kDevModeSize);
  PutDWord(devMode, 72, kDmOrientation | kDmPaperSize);
  PutWord(devMode, 76, landscape ? 2 : 1);
  PutWord(devMode, 78, kPaperA4);
  std::string block(4, '\0');
  PutDWord(block, 0, kDevModeSize);
  return block + devMode;
}

std::string ViewOptionArchive(const ViewOptionForm& form) {
  ArchiveWriter w = NewWriter();
  w.DWord(form.version);
  if (form.version >= 2) w.Long(form.grid);
  w.Long(form.gridColor).Long(form.handleSize).Long(form.snapToGrid).Long(form.spareA);
  w.Long(form.gridCx).Long(form.gridCy).Long(form.spareB).Long(form.spareC);
  w.Long(form.unit).String(form.name).String(form.userAbbrev);
  w.Float(form.userFactor).Word(form.lastPage).Long(form.spareD);
  if (form.version >= 2) {
    w.Long(form.left).Long(form.top).Long(form.right).Long(form.bottom);
  } else {
    w.Fill(12);
  }
  w.Long(form.spareE);
  if (form.version >= 3) w.Long(form.selMove);
  return ToString(w);
}

void PictureRecord(ArchiveWriter& w, const PictureForm& form) {
  w.NewObject("CStreamObj").DWord(form.version).Word(form.typeCode).DWord(form.size).DWord(form.crc32).DWord(form.id);
  if (form.version >= 3) w.String(form.name);
}

void PictureList(ArchiveWriter& w, int32_t nextId, const std::vector<PictureForm>& records) {
  w.Long(nextId).Count(records.size());
  for (const PictureForm& record : records) PictureRecord(w, record);
}

void OleItemRecord(ArchiveWriter& w, const OleItemForm& form) {
  w.NewObject("CKTCntrItem").DWord(form.format).DWord(form.itemNumber).DWord(form.dropped);
  w.Word(form.linkFlag).DWord(form.drawAspect);
}

std::string RefCurveStream(const RefCurveForm& form) {
  ArchiveWriter w = NewWriter();
  w.Long(form.magic).Long(form.version).String(form.name).String(form.abbrev);
  w.Long(form.curveCount >= 0 ? form.curveCount : static_cast<int32_t>(form.curves.size()));
  w.Long(form.pointCount >= 0 ? form.pointCount : static_cast<int32_t>(form.x.size()));
  w.DWord(form.flags).Float(form.resolution);
  if (form.version == 2 || form.version == 3) w.Float(form.gap);
  if (form.version >= 3) w.Long(form.labelIndex);
  const bool interpolate = (form.flags & 0x40000000u) != 0;
  if (form.version >= 4) {
    for (float x : form.x) w.Float(x);
  }
  for (const RefCurveForm::Curve& curve : form.curves) {
    w.String(curve.name);
    if (interpolate) w.Float(curve.refValue);
    if (form.version >= 4) {
      for (float y : curve.y) w.Float(y);
      for (int8_t flag : curve.flags) w.Byte(static_cast<uint8_t>(flag));
      continue;
    }
    const std::vector<float>& x = curve.x.empty() ? form.x : curve.x;
    for (size_t j = 0; j < curve.y.size(); ++j) w.Float(j < x.size() ? x[j] : 0.0f).Float(curve.y[j]);
  }
  return ToString(w);
}

std::string WeightCurveStream(const WeightCurveForm& form) {
  ArchiveWriter w = NewWriter();
  w.Long(form.magic).Long(form.version).String(form.name).String(form.abbrev);
  if (form.version == 1) {
    w.Fill(68, 0xAB);
    for (float value : form.values) w.Float(value);
  } else {
    w.DWord(form.flag).Long(static_cast<int32_t>(form.points.size()));
    for (const auto& [x, y] : form.points) w.Float(x).Float(y);
  }
  return ToString(w);
}

std::string StringArray(const std::vector<std::u16string>& strings) {
  ArchiveWriter w = NewWriter();
  w.Count(strings.size());
  for (const std::u16string& s : strings) w.String(s);
  return ToString(w);
}

void ProtectorRecord(ArchiveWriter& w, const ProtectorForm& form) {
  w.DWord(form.version);
  w.Bytes(std::span<const uint8_t>(form.guid));
  w.String(form.name).DWord(form.flags).Float(form.snr).Float(form.h).Float(form.m).Float(form.l);
  for (float value : form.octave) w.Float(value);
  if (form.version == 0) return;
  for (float value : form.octaveStdDev) w.Float(value);
  w.Float(form.alpha).Float(form.xFactor);
}

std::string ExposureArchive(const ExposureForm& form) {
  ArchiveWriter w = NewWriter();
  w.Long(form.version).DWord(form.idGenerator);
  if (form.version >= 1) w.DWord(form.flags);
  if (form.version >= 2) {
    w.Long(form.numClasses);
    for (size_t i = 0; i < 4; ++i) w.Float(form.level[i]).Float(form.peak[i]).DWord(form.color[i]);
  }
  w.Long(static_cast<int32_t>(form.noiseTasks.size() + form.vibrationTasks.size()));
  for (const NoiseTaskForm& task : form.noiseTasks) {
    w.Long(task.version).Long(task.id).String(task.name);
    if (task.version >= 2) w.DWord(task.flags);
    w.Long(task.pause);
    if (task.version >= 3) w.Float(task.totalTime);
    w.Long(static_cast<int32_t>(task.entries.size()));
    for (const NoiseTaskForm::Entry& entry : task.entries) {
      w.DWord(entry.measure).Float(entry.time);
      if (task.version >= 1) ProtectorRecord(w, entry.protector);
      if (task.version >= 4) w.Float(entry.betaFactor);
    }
  }
  for (const VibrationTaskForm& task : form.vibrationTasks) {
    w.Long(task.version).Long(task.id).String(task.name).DWord(task.flags);
    w.Long(static_cast<int32_t>(task.records.size()));
    for (const VibrationTaskForm::Record& record : task.records) {
      for (int32_t axis : record.axes) w.Long(axis);
      for (float value : record.values) w.Float(value);
    }
  }
  return ToString(w);
}

void ResumeItemRecord(ArchiveWriter& w, const ResumeItemForm& form) {
  w.DWord(form.version).Long(form.section).Long(form.channel).Long(form.item);
  w.String(form.userName).String(form.name).DWord(form.id).DWord(form.flags);
  if (form.version >= 1) w.Long(form.spareA).Long(form.spareB).Double(form.factor);
  w.Long(form.dropped);
}

std::string CompareTableArchive(const std::vector<ResumeDataForm>& data, int32_t version) {
  ArchiveWriter w = NewWriter();
  w.Long(version).Long(static_cast<int32_t>(data.size()));
  for (const ResumeDataForm& measure : data) {
    w.Long(measure.version).DWord(measure.measureId).Long(0).DWord(static_cast<uint32_t>(measure.items.size()));
    for (const ResumeItemForm& item : measure.items) ResumeItemRecord(w, item);
  }
  return ToString(w);
}

namespace {

void XMLFields(ArchiveWriter& w, const std::vector<XMLFieldForm>& fields) {
  w.Long(static_cast<int32_t>(fields.size()));
  for (const XMLFieldForm& field : fields)
    w.DWord(0).String(field.tag).String(field.value).DWord(field.flags).Long(field.mode);
}

void XMLGroup(ArchiveWriter& w, const XMLGroupForm& group) {
  w.DWord(group.version).String(group.tag);
  if (group.version >= 1) w.String(group.suffix);
  w.DWord(group.flags);
  XMLFields(w, group.fields);
}

void XMLGroups(ArchiveWriter& w, const std::vector<XMLGroupForm>& groups) {
  w.Long(static_cast<int32_t>(groups.size()));
  for (const XMLGroupForm& group : groups) XMLGroup(w, group);
}

}  // namespace

std::string XMLExportArchive(const XMLExportForm& form) {
  ArchiveWriter w = NewWriter();
  w.Long(form.version);
  if (form.version >= 3) w.String(form.rootTag).Long(form.rootOption);
  XMLGroup(w, form.documentGroup);
  if (form.version >= 1) XMLFields(w, form.fields);
  XMLGroups(w, form.groupsA);
  XMLGroups(w, form.groupsB);
  if (form.version >= 2) {
    w.DWord(0).String(form.valueTag).String(form.valueValueTag).String(form.valueCodeTag);
    XMLFields(w, form.valueFields);
    w.Long(static_cast<int32_t>(form.valueCodes.size()));
    for (const XMLValueCodeForm& code : form.valueCodes) {
      w.DWord(code.version).DWord(code.groupValue).DWord(code.spectrum).String(code.description).String(code.code);
      if (code.version >= 1) w.String(code.codeLinear);
    }
  }
  return ToString(w);
}

std::string ContentsArchive(const ContentsForm& form) {
  ArchiveWriter w = NewWriter();
  form.pictures(w);
  w.Word(form.pageCount);
  form.pageLists(w, form.pageCount);
  form.measureArray(w);
  w.Long(form.trailer);
  form.oleItems(w);
  return ToString(w);
}

ViewOptionForm sample::ViewOptions() {
  ViewOptionForm form;
  form.version = 3;
  form.grid = 1;
  form.gridColor = 0xC0C0C0;
  form.handleSize = 4;
  form.snapToGrid = 1;
  form.gridCx = 200;
  form.gridCy = 150;
  form.unit = 2;
  form.name = u"Millimetre";
  form.userAbbrev = u"mm";
  form.userFactor = 0.1f;
  form.lastPage = 2;
  form.left = 10;
  form.top = 20;
  form.right = 110;
  form.bottom = 220;
  form.selMove = 25;
  return form;
}

std::string sample::BitmapPicture() {
  std::string bitmap(44, '\0');
  PutDWord(bitmap, 0, 40);  // header size
  PutDWord(bitmap, 4, 1);   // width
  PutDWord(bitmap, 8, 1);   // height
  PutWord(bitmap, 12, 1);   // planes
  PutWord(bitmap, 14, 24);  // bits per pixel
  PutDWord(bitmap, 20, 4);  // image size
  bitmap[40] = '\x20';      // blue, green, red, padding
  bitmap[41] = '\x40';
  bitmap[42] = '\x60';
  return bitmap;
}

std::string sample::JpegPicture() { return std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\xFF\xD9", 16); }

std::string sample::MetafilePicture() {
  // A header record and the end-of-file record.
  std::string metafile(108, '\0');
  PutDWord(metafile, 0, 1);  // EMR_HEADER
  PutDWord(metafile, 4, 88);
  PutDWord(metafile, 24, 2540);  // frame in 0.01 mm: 1 inch square
  PutDWord(metafile, 28, 2540);
  PutDWord(metafile, 40, 0x464D4520);  // " EMF"
  PutDWord(metafile, 44, 0x10000);
  PutDWord(metafile, 48, 108);   // bytes
  PutDWord(metafile, 52, 2);     // records
  PutWord(metafile, 56, 1);      // handles
  PutDWord(metafile, 72, 1024);  // device size in pixels and millimetres
  PutDWord(metafile, 76, 768);
  PutDWord(metafile, 80, 320);
  PutDWord(metafile, 84, 240);
  PutDWord(metafile, 88, 14);  // EMR_EOF
  PutDWord(metafile, 92, 20);
  PutDWord(metafile, 100, 16);
  PutDWord(metafile, 104, 20);
  return metafile;
}

// A little-endian TIFF header whose first directory holds no entries.
std::string sample::TiffPicture() { return std::string("II*\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00", 14); }

std::vector<PictureForm> sample::Pictures() {
  PictureForm bitmap;
  bitmap.typeCode = 2;
  bitmap.size = static_cast<uint32_t>(BitmapPicture().size());
  bitmap.crc32 = 0x1234ABCD;
  bitmap.id = 1;
  bitmap.name = u"Logo";
  PictureForm jpeg;
  jpeg.typeCode = 4;
  jpeg.size = static_cast<uint32_t>(JpegPicture().size());
  jpeg.crc32 = 0xCAFE0042;
  jpeg.id = 2;
  PictureForm metafile;
  metafile.typeCode = 1;
  metafile.size = static_cast<uint32_t>(MetafilePicture().size());
  metafile.crc32 = 0x0BADF00D;
  metafile.id = 7;
  metafile.name = u"Plan";
  PictureForm tiff;
  tiff.version = 2;
  tiff.typeCode = 3;
  tiff.size = static_cast<uint32_t>(TiffPicture().size());
  tiff.crc32 = 0x7117F000;
  tiff.id = 5;
  return {bitmap, jpeg, metafile, tiff};
}

OleItemForm sample::OleItem() { return OleItemForm{}; }

WeightCurveForm sample::WeightingCurve() {
  WeightCurveForm form;
  form.name = u"A";
  form.abbrev = u"dB(A)";
  form.flag = 1;
  form.points = {{10.0f, -70.4f}, {30.0f, 0.0f}, {40.0f, -4.3f}};
  return form;
}

RefCurveForm sample::ReferenceCurves() {
  RefCurveForm form;
  form.name = u"Limits";
  form.abbrev = u"L";
  form.flags = 29;
  form.labelIndex = 1;
  form.x = {28.0f, 30.0f, 32.0f};
  form.curves = {{u"Day", 0, {55, 50, 45}, {0, 0, 0}, {}}, {u"Night", 0, {45, 40, 35}, {0, 1, 0}, {}}};
  return form;
}

ExposureForm sample::NoiseExposure() {
  ExposureForm form;
  form.idGenerator = 2;
  form.flags = 3;
  form.numClasses = 3;
  form.level = {80, 85, 87, 90};
  form.peak = {135, 137, 140, 145};
  form.color = {0x00FF00, 0x00FFFF, 0x0000FF, 0};
  NoiseTaskForm task;
  task.id = 1;
  task.name = u"Welding workshop";
  task.totalTime = 7.5f;
  NoiseTaskForm::Entry first;
  first.measure = 1;
  first.time = 2.0f;
  first.protector.name = u"Ear muffs";
  first.protector.snr = 28.0f;
  first.betaFactor = 0.5f;
  NoiseTaskForm::Entry second;
  second.measure = 2;
  second.time = 5.5f;
  task.entries = {first, second};
  form.noiseTasks = {task};
  return form;
}

ExposureForm sample::HandArmExposure() {
  ExposureForm form;
  form.version = 1;
  form.idGenerator = 1;
  VibrationTaskForm task;
  task.id = 1;
  task.name = u"Grinding";
  task.records = {{{1, 2, 3, 0, 0, 0}, {1.5f, 2.5f, 3.5f, 4.5f}}};
  form.vibrationTasks = {task};
  return form;
}

ExposureForm sample::WholeBodyExposure() {
  ExposureForm form;
  form.idGenerator = 1;
  form.numClasses = 2;
  form.level = {0.5f, 1.15f, 0, 0};
  form.peak = {9.1f, 21.0f, 0, 0};
  form.color = {0x00FF00, 0x0000FF, 0, 0};
  VibrationTaskForm task;
  task.id = 1;
  task.name = u"Forklift driving";
  task.records = {{{1, 1, 1, 0, 0, 0}, {2.0f, 0.3f, 0.4f, 0.6f}}, {{2, 2, 2, 1, 1, 1}, {4.5f, 0.2f, 0.2f, 0.5f}}};
  form.vibrationTasks = {task};
  return form;
}

std::vector<ResumeDataForm> sample::CompareTableData() {
  ResumeItemForm level;
  level.section = 1;
  level.item = 3;
  level.name = u"LAeq";
  level.id = 1;
  ResumeItemForm peak = level;
  peak.version = 0;
  peak.item = 4;
  peak.userName = u"Peak";
  peak.name = u"LCpeak";
  peak.id = 2;
  return {ResumeDataForm{0, 1, {level, peak}}};
}

XMLExportForm sample::XMLExport() {
  XMLExportForm form;
  form.rootTag = u"report";
  form.rootOption = 0;
  form.documentGroup = {1, u"document", u"", 0, {{u"title", u"Sample report", 1, 0}}};
  form.fields = {{u"author", u"", 0, 2}};
  form.groupsA = {{1, u"page", u"_a", 3, {{u"level", u"LAeq", 0, 1}}}, {1, u"second", u"", 0, {}}};
  form.groupsB = {{0, u"spare", u"", 0, {}}};
  form.valueTag = u"value";
  form.valueValueTag = u"v";
  form.valueCodeTag = u"c";
  form.valueCodes = {{1, 1, 0, u"A-weighted level", u"LA", u"LAlin"}};
  return form;
}

namespace {

TextForm SampleText(const std::u16string& text) {
  TextForm form;
  form.text = text;
  return form;
}

RectForm SampleRect(uint16_t shape, HalfRect position) {
  RectForm form;
  form.common.position = position;
  form.shape = shape;
  form.pen.color = 0x000080;
  form.fill.foreColor = 0xC0FFC0;
  return form;
}

ValueForm SampleValue(int32_t calcValue) {
  ValueForm form;
  form.group = 1;
  form.calcValue = calcValue;
  form.measureId = 1;
  return form;
}

// A misc value of a measurement or channel; type 4 is a text with a colour, as markers are.
MiscForm Misc(int32_t type, int32_t id, const std::u16string& text, uint32_t color = 0) {
  MiscForm form;
  form.t = type;
  form.id = id;
  form.s = text;
  form.dw = color;
  return form;
}

MaskForm Mask(const std::u16string& name, int32_t start, int32_t stop, uint32_t color) {
  MaskForm form;
  form.name = name;
  form.start = start;
  form.stop = stop;
  form.penColor = color;
  return form;
}

}  // namespace

void sample::WriteSampleDrawingListA(ArchiveWriter& w, uint32_t* oleItemIndex) {
  w.Count(kDrawingListACount);
  WriteRect(w, SampleRect(0, {10, 10, 60, 40}));
  WriteRect(w, SampleRect(1, {70, 10, 120, 40}));
  WriteRect(w, SampleRect(2, {130, 10, 180, 40}));
  LineForm line;
  line.common = {2, {10, 50, 180, 50}, 0};
  line.fromX = 10;
  line.fromY = 50;
  line.toX = 180;
  line.toY = 50;
  line.flags = 0x0201;  // a plain head at the start, a symbol at the end
  line.toSymbolSet = u"Arrows";
  WriteLine(w, line);
  TextForm title = SampleText(u"Site plan of the survey");
  title.common.position = {10, 60, 180, 70};
  WriteText(w, title);
  ImageForm image;
  image.common = {2, {10, 80, 60, 120}, 0};
  image.flags = 1;
  image.imageId = 5;
  WriteImage(w, image);
  WriteMetaFile(w, DrawObjForm{1, {70, 80, 120, 120}, 0}, 7);
  WriteDib(w, DrawObjForm{1, {130, 80, 180, 120}, 1}, 1);
  PolyForm poly;
  poly.points = {{10, 130}, {40, 150}, {70, 130}, {100, 150}};
  WritePoly(w, poly);
  WriteGroupStart(w, DrawObjForm{}, 2);
  WriteGroupStart(w, DrawObjForm{}, 1);
  WriteText(w, SampleText(u"Legend"));
  WriteRect(w, SampleRect(0, {10, 160, 60, 180}));
  HyperLinkForm link;
  link.text = SampleText(u"Survey archive");
  link.linkText = u"archive";
  link.linkString = u"https://example.invalid/archive";
  WriteHyperLink(w, link);
  WriteValue(w, SampleValue(8));
  WriteValue(w, SampleValue(3));
  WriteValue(w, SampleValue(0));
  SignalForm signal;
  signal.text = u"Microphone";
  signal.pictureId = 2;
  WriteSignal(w, signal);
  // The OLE object holds the document's item; the item list refers to it.
  WriteDrawObjCommon(w.NewObject("CDrawOleObj"), DrawObjForm{1, {130, 130, 180, 180}, 0});
  w.Long(100).Long(100);
  OleItemRecord(w, OleItem());
  if (oleItemIndex) *oleItemIndex = w.LastObjectIndex();
}

void sample::WriteSampleDrawingListB(ArchiveWriter& w) {
  w.Count(kDrawingListBCount);
  WriteRect(w, SampleRect(0, {0, 0, 200, 200}));
  WriteOleObjWithoutItem(w, DrawObjForm{}, 1, 1);
}

MeasurementForm sample::Measurement(uint32_t number, const SampleOptions& options) {
  MeasurementForm form;
  form.guid[0] = static_cast<uint8_t>(number);
  form.guid[1] = static_cast<uint8_t>(number >> 8);
  form.guid[15] = 0x5A;
  form.time = 1000000000 + static_cast<int32_t>(number % 1000) * 3600;
  form.name = u"Run " + platform::Widen(std::to_string(number));
  form.site = u"Main street";
  form.anlzid = 14;
  MiscForm real = Misc(1, 2, u"");
  real.r = 1.5f;
  form.misc = {Misc(0, 1, u"Calibrated microphone"), real, Misc(4, -1, u"Start", 0x0000FF),
               Misc(4, -2, u"Horn", 0x00FF00)};
  for (uint32_t b = 0; b < options.blocks; ++b) {
    BlockForm block;
    block.fileBlockId = static_cast<int16_t>(b);
    block.nspectra = static_cast<int32_t>(options.records);
    block.deltatime = 0.125f;
    // The record time is marked as one in every block: a load marks it in the first block only.
    block.values = {ValueUnitForm{.valuename = u"Time", .unitname = u"s", .valueid = {9, 0, 0, 0}},
                    ValueUnitForm{.valuename = u"Count", .unitname = u"n", .storage = 10, .valueid = {10, 0, 0, 0}}};
    ChannelForm channel;
    channel.chname = u"Ch" + platform::Widen(std::to_string(b + 1));
    channel.filtertype = 1;
    channel.bincount = 2;
    channel.masks = {Mask(u"Pass-by", 1, 2, 0x0000FF), Mask(u"Horn", 3, 3, 0x00FF00)};
    channel.misc = {Misc(0, 3, u"Windscreen fitted")};
    block.channels = {channel};
    form.blocks.push_back(block);
  }
  form.waveHeaders = {WaveHeaderBytes(TrackHeader(number))};
  return form;
}

std::string sample::BlockRecords(uint32_t number, uint32_t block, uint64_t first, uint64_t count) {
  ArchiveWriter w = NewWriter();
  for (uint64_t i = first; i < first + count; ++i) {
    const auto band = static_cast<float>(number + block + i);
    w.Float(static_cast<float>(i + 1) * 0.125f).Long(static_cast<int32_t>(10 * number + i)).Float(band).Float(-band);
  }
  return ToString(w);
}

WaveForm sample::TrackHeader(uint32_t number) {
  return WaveForm{.version = 4,
                  .samplecount = kTrackFrames,
                  .start = 1000000010 + static_cast<int64_t>(number % 1000) * 3600,
                  .chnumber = 0,
                  .scale = 1.0f,
                  .ovrlpeak = 0.0f,
                  .formatTag = 1,
                  .channels = 1,
                  .rate = 8000,
                  .bytesPerSecond = 16000,
                  .align = 2,
                  .bits = 16,
                  .extra = 0};
}

std::string sample::TrackStream(uint32_t number) {
  ArchiveWriter w = NewWriter();
  w.Bytes(WaveHeaderBytes(TrackHeader(number)));
  for (uint32_t i = 0; i < kTrackFrames; ++i) w.Short(static_cast<int16_t>((i % 2 == 0 ? 1 : -1) * 1000 * (i + 1)));
  return ToString(w);
}

static_assert(sample::kObjectCount == kSampleTableCount + kSampleGlobalGraphCount + kSamplePageGraphCount +
                                          kSampleListBGraphCount + sample::kDrawingListACount +
                                          sample::kDrawingListBCount);

void AddSampleDocument(CfbWriter& cfb, const SampleOptions& options) {
  cfb.AddStream(u"Version", VersionRecord(sample::kVersion));

  PropertySetWriter summary;
  summary.AddSection(kSummaryInformationFormat)
      .I2(1, static_cast<int16_t>(sample::kCodePage))
      .LpStr(2, sample::kTitle)
      .LpStr(4, sample::kAuthor)
      .FileTime(12, sample::kCreationTime);
  cfb.AddStream(u"\x0005SummaryInformation", summary.Build());

  cfb.AddStream(u"PrintOption", PrintOptionBlock(true));
  cfb.AddStream(u"ViewOption", ViewOptionArchive(sample::ViewOptions()));
  ContentsForm contents;
  contents.pictures = [](ArchiveWriter& w) { PictureList(w, 8, sample::Pictures()); };
  contents.pageCount = sample::kPageCount;
  // The global layer is empty; list A of page 1 holds every kind of report table, then every
  // kind of graph, its list B the waterfalls; page 2 the drawing objects.
  uint32_t oleItem = 0;
  contents.pageLists = [&oleItem](ArchiveWriter& w, uint16_t) {
    w.Count(0).Count(kSampleTableCount + kSampleGlobalGraphCount + kSamplePageGraphCount);
    WriteSampleTables(w);
    WriteSampleGlobalGraphs(w);
    const std::vector<uint32_t> waterfalls = WriteSamplePageGraphs(w);
    sample::WriteSampleDrawingListA(w, &oleItem);
    w.Count(kSampleListBGraphCount);
    WriteSampleListBGraphs(w, waterfalls);
    sample::WriteSampleDrawingListB(w);
  };
  contents.measureArray = [&options](ArchiveWriter& w) { w.Long(static_cast<int32_t>(options.measurements + 1)); };
  contents.oleItems = [&oleItem](ArchiveWriter& w) { w.DWord(1).ObjectRef(oleItem); };
  cfb.AddStream(u"Contents", ContentsArchive(contents));
  cfb.AddStream(u"Bitmap/Bitmap 1", sample::BitmapPicture());
  cfb.AddStream(u"JPEG/JPEG 2", sample::JpegPicture());
  cfb.AddStream(u"Metafile/Metafile 7", sample::MetafilePicture());
  cfb.AddStream(u"TIFF/TIFF 5", sample::TiffPicture());
  cfb.AddStream(u"Embedding 1/CONTENTS", "embedded object");
  cfb.AddStream(u"Weight/TABLE000", StringArray({u"Curve1"}));
  cfb.AddStream(u"Weight/Curve1", WeightCurveStream(sample::WeightingCurve()));
  cfb.AddStream(u"RefCurve/Limits", RefCurveStream(sample::ReferenceCurves()));
  cfb.AddStream(u"LESP", ExposureArchive(sample::NoiseExposure()));
  cfb.AddStream(u"LESPHA", ExposureArchive(sample::HandArmExposure()));
  cfb.AddStream(u"LESPWB", ExposureArchive(sample::WholeBodyExposure()));
  cfb.AddStream(u"CompareTable", CompareTableArchive(sample::CompareTableData()));
  cfb.AddStream(u"XMLExport", XMLExportArchive(sample::XMLExport()));

  for (uint32_t n = 1; n <= options.measurements; ++n) {
    const std::u16string storage = u"M" + platform::Widen(std::to_string(n));
    cfb.AddStream(storage + u"/H", MeasurementArchive(sample::Measurement(n, options)));
    for (uint32_t b = 0; b < options.blocks; ++b) {
      cfb.AddStream(storage + u"/B" + platform::Widen(std::to_string(b)) + u"/S",
                    uint64_t{options.records} * sample::kRecordSize, [n, b](uint64_t offset, char* out, size_t count) {
                      // Whole records around the piece asked for, cut to it.
                      const uint64_t first = offset / sample::kRecordSize;
                      const uint64_t last = (offset + count + sample::kRecordSize - 1) / sample::kRecordSize;
                      const std::string records = sample::BlockRecords(n, b, first, last - first);
                      records.copy(out, count, offset - first * sample::kRecordSize);
                    });
    }
    cfb.AddStream(storage + u"/JPEG/JPEG 1", sample::JpegPicture());
    cfb.AddStream(storage + u"/W/W1", sample::TrackStream(n));
  }
}

void WriteSampleDocument(const std::filesystem::path& path, const SampleOptions& options) {
  CfbWriter cfb;
  AddSampleDocument(cfb, options);
  cfb.Write(path);
}

}  // namespace qxtools
