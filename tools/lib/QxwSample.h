#pragma once
// Old documents (.qxw) for tests and fixture tools: the contents of their root streams, and the
// sample document that the qxwsample tool writes.
//
//   CfbWriter cfb;
//   cfb.AddStream(u"Version", VersionRecord(8));
//   cfb.AddStream(u"Contents", ContentsArchive(ContentsForm{}));
//   cfb.Write(path);
//
// The sample grows with the model: each kind of content adds its part to AddSampleDocument (and
// to ContentsForm where it lives in the main archive), so the sample holds every kind of content.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveWriter.h"
#include "CfbWriter.h"
#include "MeasureForms.h"

namespace qxtools {

// The "Version" record of a version above 2: a first DWORD above 2, the version, two DWORDs 0.
std::string VersionRecord(int32_t version);

// The "PrintOption" block: 4 bytes (the DEVMODE's size), then the printer's DEVMODE for an A4
// page, its orientation field marked valid and set to landscape (2) or portrait (1).
std::string PrintOptionBlock(bool landscape);

// The old form of the view options, field by field (lengths at half resolution).
struct ViewOptionForm {
  uint32_t version = 3;
  int32_t grid = 0;  // written for versions 2 and 3 only
  int32_t gridColor = 0;
  int32_t handleSize = 3;
  int32_t snapToGrid = 0;
  int32_t spareA = 0;
  int32_t gridCx = 100, gridCy = 100;
  int32_t spareB = 100, spareC = 50;
  int32_t unit = 0;
  std::u16string name, userAbbrev;
  float userFactor = 50000.0f;
  uint16_t lastPage = 1;
  int32_t spareD = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // versions 2 and 3; 12 zero bytes before
  int32_t spareE = 0;
  int32_t selMove = 50;  // version 3 only
};
std::string ViewOptionArchive(const ViewOptionForm& form);

// A picture record (class "CStreamObj") as an object of the picture list: its tag, then its data.
struct PictureForm {
  uint32_t version = 4;
  uint16_t typeCode = 1;  // type + 100 × subtype
  uint32_t size = 0;
  uint32_t crc32 = 0;
  uint32_t id = 0;
  std::u16string name;  // versions 3 and 4
};
void PictureRecord(ArchiveWriter& w, const PictureForm& form);
// The picture list: the next picture id, then the records.
void PictureList(ArchiveWriter& w, int32_t nextId, const std::vector<PictureForm>& records);

// An embedded OLE item (class "CKTCntrItem"): its tag, then its record.
struct OleItemForm {
  uint32_t format = 256;
  uint32_t itemNumber = 1;
  uint32_t dropped = 0;
  uint16_t linkFlag = 0;
  uint32_t drawAspect = 1;
};
void OleItemRecord(ArchiveWriter& w, const OleItemForm& form);

// The old form of a reference curve set (a stream of "RefCurve", or a "crw" curve file).
struct RefCurveForm {
  int32_t magic = 0x43524352;
  int32_t version = 4;
  std::u16string name, abbrev;
  uint32_t flags = 0;  // unit in bits 0-28; bit 31 invert, bit 30 interpolate, bit 29 no octave
  float resolution = 1.0f;
  float gap = 0.0f;        // versions 2 and 3
  int32_t labelIndex = 0;  // versions 3 and 4
  std::vector<float> x;    // the axis; versions 1 to 3 write it with every curve
  struct Curve {
    std::u16string name;
    float refValue = 0.0f;  // when interpolating
    std::vector<float> y;
    std::vector<int8_t> flags;  // version 4
    std::vector<float> x;       // versions 1 to 3: this curve's own axis, when not empty
  };
  std::vector<Curve> curves;
  // Counts as written; negative: the sizes of x and curves.
  int32_t curveCount = -1, pointCount = -1;
};
std::string RefCurveStream(const RefCurveForm& form);

// The old form of a weighting curve (a stream of "Weight", or a "qxg" or "cwg" curve file).
struct WeightCurveForm {
  int32_t magic = 0x54475851;
  int32_t version = 2;
  std::u16string name, abbrev;
  std::vector<float> values;  // version 1: 51 values after 68 bytes
  uint32_t flag = 0;          // version 2
  std::vector<std::pair<float, float>> points;
};
std::string WeightCurveStream(const WeightCurveForm& form);

// A string array archive, the form of a curve storage's index "TABLE000".
std::string StringArray(const std::vector<std::u16string>& strings);

// The old form of a hearing protector.
struct ProtectorForm {
  uint32_t version = 1;
  std::array<uint8_t, 16> guid{};
  std::u16string name;
  uint32_t flags = 0;
  float snr = 0, h = 0, m = 0, l = 0;
  std::array<float, 8> octave{};
  std::array<float, 8> octaveStdDev{};  // version 1
  float alpha = 1.0f, xFactor = 84.0f;  // version 1
};
void ProtectorRecord(ArchiveWriter& w, const ProtectorForm& form);

// The old form of a noise exposure task.
struct NoiseTaskForm {
  int32_t version = 4;
  int32_t id = 0;
  std::u16string name;
  uint32_t flags = 0;  // versions 2 to 4
  int32_t pause = 0;
  float totalTime = 8.0f;  // versions 3 and 4
  struct Entry {
    uint32_t measure = 0;
    float time = 0;
    ProtectorForm protector;  // versions 1 to 4
    float betaFactor = 1.0f;  // version 4
  };
  std::vector<Entry> entries;
};

// The old form of a vibration exposure task (version 0).
struct VibrationTaskForm {
  int32_t version = 0;
  int32_t id = 0;
  std::u16string name;
  uint32_t flags = 0;
  struct Record {
    std::array<int32_t, 6> axes{};  // mx, my, mz, vx, vy, vz
    std::array<float, 4> values{};  // t, x, y, z
  };
  std::vector<Record> records;
};

// The stream of an exposure database ("LESP", "LESPHA", "LESPWB"): noise tasks, or vibration
// tasks, as the database's kind asks.
struct ExposureForm {
  int32_t version = 2;
  uint32_t idGenerator = 0;
  uint32_t flags = 0;      // versions 1 and 2
  int32_t numClasses = 4;  // version 2, with the four classes
  std::array<float, 4> level{}, peak{};
  std::array<uint32_t, 4> color{};
  std::vector<NoiseTaskForm> noiseTasks;
  std::vector<VibrationTaskForm> vibrationTasks;
};
std::string ExposureArchive(const ExposureForm& form);

// The old form of a chosen result item, as compare tables and the compare-table data hold it.
struct ResumeItemForm {
  uint32_t version = 1;
  int32_t section = 0, channel = 0, item = 0;
  std::u16string userName, name;
  uint32_t id = 0, flags = 0;
  int32_t spareA = -1, spareB = -1;  // version 1
  double factor = 1.0;               // version 1
  int32_t dropped = 0;
};
void ResumeItemRecord(ArchiveWriter& w, const ResumeItemForm& form);

// The items chosen for one measurement.
struct ResumeDataForm {
  int32_t version = 0;
  uint32_t measureId = 0;
  std::vector<ResumeItemForm> items;
};
// The stream "CompareTable": the chosen items of each measurement.
std::string CompareTableArchive(const std::vector<ResumeDataForm>& data, int32_t version = 0);

// The old forms of the XML-export definition (stream "XMLExport").
struct XMLFieldForm {
  std::u16string tag, value;
  uint32_t flags = 0;
  int32_t mode = 0;
};
struct XMLGroupForm {
  uint32_t version = 1;
  std::u16string tag, suffix;  // the suffix from version 1
  uint32_t flags = 0;
  std::vector<XMLFieldForm> fields;
};
struct XMLValueCodeForm {
  uint32_t version = 1;
  uint32_t groupValue = 0, spectrum = 0;
  std::u16string description, code, codeLinear;  // codeLinear from version 1
};
struct XMLExportForm {
  int32_t version = 3;
  std::u16string rootTag;  // version 3, with the root option
  int32_t rootOption = 0;
  XMLGroupForm documentGroup;
  std::vector<XMLFieldForm> fields;  // versions 1 to 3
  std::vector<XMLGroupForm> groupsA, groupsB;
  // The value element, versions 2 and 3.
  std::u16string valueTag, valueValueTag, valueCodeTag;
  std::vector<XMLFieldForm> valueFields;
  std::vector<XMLValueCodeForm> valueCodes;
};
std::string XMLExportArchive(const XMLExportForm& form);

// The main archive "Contents". Each part writes its own form; the defaults write empty lists.
struct ContentsForm {
  // The picture list: next picture id, then the records as an object list.
  std::function<void(ArchiveWriter&)> pictures = [](ArchiveWriter& w) { w.Long(0).Count(0); };
  uint16_t pageCount = 1;
  // The global layer, then pageCount lists of page list A, then pageCount lists of page list B.
  std::function<void(ArchiveWriter&, uint16_t pageCount)> pageLists = [](ArchiveWriter& w, uint16_t pages) {
    for (int list = 0; list < 1 + 2 * pages; ++list) w.Count(0);
  };
  // The measurement array's own data: the next measurement number.
  std::function<void(ArchiveWriter&)> measureArray = [](ArchiveWriter& w) { w.Long(0); };
  int32_t trailer = 0;
  // The OLE items: a DWORD count, then the items.
  std::function<void(ArchiveWriter&)> oleItems = [](ArchiveWriter& w) { w.DWord(0); };
};
std::string ContentsArchive(const ContentsForm& form);

// How many measurements the sample holds and how big they are; the defaults make the sample
// document, larger values a document for the benchmarks.
struct SampleOptions {
  uint32_t measurements = 2;
  uint32_t blocks = 2;   // per measurement
  uint32_t records = 4;  // per block
};

// What the sample document holds, for its readers' checks.
namespace sample {
inline constexpr int32_t kVersion = 8;
inline constexpr uint16_t kCodePage = 1252;
inline constexpr const char* kTitle = "Sample report";
inline constexpr const char* kAuthor = "Korrin-Tal Software";
// 2003-04-05 06:07:08 UTC.
inline constexpr uint64_t kCreationTime = 126939964280000000;
ViewOptionForm ViewOptions();
// The pictures, one of each type: a 1 x 1 24-bit bitmap named "Logo" (id 1), an unnamed JPEG
// (id 2), an enhanced metafile named "Plan" (id 7) and an unnamed TIFF (id 5); the next id is 8.
// Converted in this order, they become images 1 to 4.
std::string BitmapPicture();
std::string JpegPicture();
std::string MetafilePicture();
std::string TiffPicture();
inline constexpr uint32_t kPictureCount = 4;
std::vector<PictureForm> Pictures();
// One OLE item, number 1, with its "Embedding 1" storage; the OLE object on page 2 holds it.
OleItemForm OleItem();
// The weighting curve "A" (version 2, listed by the index of "Weight") and the reference curve
// set "Limits" (version 4, in "RefCurve" without an index).
WeightCurveForm WeightingCurve();
RefCurveForm ReferenceCurves();
// The noise exposure database (version 2, one task with two measurements), the hand-arm one
// (version 1, one task) and the whole-body one (version 2, one task of two records).
ExposureForm NoiseExposure();
ExposureForm HandArmExposure();
ExposureForm WholeBodyExposure();
// The compare-table data: two items chosen for measurement 1.
std::vector<ResumeDataForm> CompareTableData();
// The XML-export definition: version 3, with two groups in list A for the first page.
XMLExportForm XMLExport();
// Those view options as XML (lengths at full resolution, the user factor 0.1 widened from single
// precision).
inline constexpr const char* kViewOptionsXML =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<qxwxml>\n"
    "\t<unit>2</unit>\n"
    "\t<name>Millimetre</name>\n"
    "\t<userabbrev>mm</userabbrev>\n"
    "\t<userfactor>0x000000A09999B93F</userfactor>\n"
    "\t<lastviewrect>\n"
    "\t\t<left>20</left>\n"
    "\t\t<top>40</top>\n"
    "\t\t<right>220</right>\n"
    "\t\t<bottom>440</bottom>\n"
    "\t</lastviewrect>\n"
    "\t<lastpage>2</lastpage>\n"
    "\t<grid>1</grid>\n"
    "\t<snaptogrid>1</snaptogrid>\n"
    "\t<gridsize>\n"
    "\t\t<x>200</x>\n"
    "\t\t<y>150</y>\n"
    "\t</gridsize>\n"
    "\t<gridcolor>192,192,192</gridcolor>\n"
    "\t<handlesize>4</handlesize>\n"
    "\t<selmove>25</selmove>\n"
    "\t<firstpagenumber>1</firstpagenumber>\n"
    "</qxwxml>\n"
    "\n";

// The pages: page 1 holds the report tables and the graphs (WriteSampleTables,
// WriteSampleGlobalGraphs, WriteSamplePageGraphs on list A, the waterfalls again on list B);
// page 2 every simple drawing object (WriteSampleDrawingListA and B). The global layer is empty.
inline constexpr uint16_t kPageCount = 2;
// Page 2, list A: a rectangle, a rounded rectangle, an ellipse, a line with arrow heads, a text,
// a picture (TIFF, id 5), a legacy metafile picture (id 7), a legacy bitmap picture (id 1), a
// polyline, a group holding a group (around a text) and a rectangle, a hyperlink, three value
// texts of group 1 with calculated values 8, 3 and 0, a signal showing the JPEG (id 2) and the
// OLE object of the OLE item. List B: a rectangle and an OLE object without an item.
inline constexpr uint32_t kDrawingListACount = 16;
inline constexpr uint32_t kDrawingListBCount = 2;
void WriteSampleDrawingListA(ArchiveWriter& w, uint32_t* oleItemIndex);
void WriteSampleDrawingListB(ArchiveWriter& w);
// The objects of the page lists, each a step of the conversion's progress: the report tables,
// the graphs (a group of graphs counts once) and the drawing objects of page 2 (a group once):
// 12 + 3 + 5 + 2 on page 1, 16 + 2 on page 2.
inline constexpr uint32_t kObjectCount = 40;

// Measurement n (1 to options.measurements) lies in storage "M<n>": its archive "H" (version 9,
// named "Run <n>", analyzer 14, a text and a number misc value, two markers (misc values of ids
// -1 and -2), options.blocks blocks, one audio-track header), per block b the records "B<b>/S",
// the JPEG picture "JPEG/JPEG 1" and the mono 16-bit track "W/W1" of kTrackFrames frames.
// Each block holds a record time, a 32-bit count and one channel of two bands; the channel has
// a misc value and two masks.
inline constexpr uint32_t kMeasurementMiscCount = 2;  // besides the markers
inline constexpr uint32_t kChannelMiscCount = 1;
inline constexpr uint32_t kChannelMaskCount = 2;
inline constexpr uint32_t kTrackFrames = 8;
inline constexpr size_t kRecordSize = 16;
MeasurementForm Measurement(uint32_t number, const SampleOptions& options);
// The records of block b (0 on) of measurement n: time (i + 1) / 8 s, count 10 n + i, the bands
// n + b + i and their negative.
std::string BlockRecords(uint32_t number, uint32_t block, uint64_t first, uint64_t count);
WaveForm TrackHeader(uint32_t number);
std::string TrackStream(uint32_t number);

// The progress steps of one measurement of the sample: its header, its misc values, per block
// its channel's misc value and masks and its records, its picture and its track.
constexpr uint64_t MeasurementSteps(const SampleOptions& options) {
  return 1 + kMeasurementMiscCount +
         uint64_t{options.blocks} * (kChannelMiscCount + kChannelMaskCount + options.records) + 1 + 1;
}
// The progress total of converting the sample: its objects, its pictures, one weighting curve,
// one reference curve set, the three exposure databases and its measurements.
constexpr uint64_t StepCount(const SampleOptions& options) {
  return kObjectCount + kPictureCount + 1 + 1 + 3 + uint64_t{options.measurements} * MeasurementSteps(options);
}
// 40 objects + 4 pictures + 2 curves + 3 exposure databases + 2 measurements x (1 + 2 + 2 x (1 + 2 + 4) + 1 + 1).
inline constexpr uint32_t kStepCount = 87;
static_assert(kStepCount == StepCount(SampleOptions{}));
}  // namespace sample

// Adds every element of the sample document: version, summary information, landscape print
// options, view options, a main archive with the pictures, the two pages and the OLE item, the
// pictures' and the item's storages, the curve storages, the three exposure databases, the
// compare-table data, the XML-export definition and the measurements the options ask for.
void AddSampleDocument(CfbWriter& cfb, const SampleOptions& options = {});
void WriteSampleDocument(const std::filesystem::path& path, const SampleOptions& options = {});

}  // namespace qxtools
