#pragma once
// Helpers of the graph tests: old forms read through an archive with the model's classes, with a
// graph current where a test needs one; XML texts written and read back; and the text of the style
// structures that expected texts are built from.
//
// Every test of this suite runs with private regional settings: short-date picture "MM/yy" (parts
// 4 + 2) and time picture "h:mm tt" (parts 1 + 2 + 8).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "archive/XMLDocumentWriter.h"
#include "lib/ArchiveWriter.h"
#include "platform/CArchive.h"
#include "platform/CArchiveException.h"
#include "platform/CClassRegistry.h"
#include "platform/CObject.h"
#include "platform/CObjectStore.h"
#include "support/ValuePrinters.h"

class CKTDoc;
class CKTGraph;

namespace graphtest {

// The time flag of a new axis under the suite's settings, and that of an old axis of version 1 or 2.
inline constexpr uint32_t kNewTimeFlag = 0x800B0600;
inline constexpr uint32_t kOldTimeFlag = 0x000B0600;

// The model's classes, as the program registers them; the object factory is filled as well.
const CClassRegistry& Classes();

// Reads the old form of an object held by value (no class tag), with the graph as the archive's
// current graph when one is given; objects made meanwhile go to the store. Every byte must be read.
void LoadInPlace(CObject& obj, const qxtools::ArchiveWriter& w, CObjectStore& store, CKTGraph* current = nullptr);
// The archive failure of such a read; none when it loads.
CArchiveException::Cause LoadInPlaceFailure(CObject& obj, const qxtools::ArchiveWriter& w);
// Runs a reader over the bytes, without a graph being read. Every byte must be read.
void ReadWith(const qxtools::ArchiveWriter& w, const std::function<void(CArchive&)>& read);

// Reads one class-tagged object with the document as the archive's document. Every byte must be read.
CObject* LoadObject(const qxtools::ArchiveWriter& w, CObjectStore& store, CKTDoc* doc = nullptr);
template <class T>
T* Load(const qxtools::ArchiveWriter& w, CObjectStore& store, CKTDoc* doc = nullptr) {
  return DynamicDowncast<T>(LoadObject(w, store, doc));
}
CArchiveException::Cause LoadFailure(const qxtools::ArchiveWriter& w);
// The bytes without the last one: a stream that ends inside the last value.
qxtools::ArchiveWriter WithoutLastByte(const qxtools::ArchiveWriter& w);

// The text that the exchange writes into the root element.
std::string Xml(const XMLExchange& exchange);
// Runs the exchange over the root element of the text, reading, with the context (a document).
void ReadXml(const std::string& text, const XMLExchange& exchange, void* context = nullptr);
// The XML declaration and root element around the lines.
std::string Document(const std::string& lines);

// Expected texts. Each gives lines at the given depth of tabs, each ending with a line feed.
std::string Line(int depth, const std::string& key, const std::string& value);
// A pen structure: the name (empty for none), no dashes, the width.
std::string PenLines(int depth, const std::string& key, const std::string& name, int width);
// A font structure of the face "Arial", weight, flags, character set and pitch 0.
std::string FontLines(int depth, const std::string& key, int pointSize, uint32_t color);
// A fill structure without pattern, back mode 0.
std::string FillLines(int depth, const std::string& key, const std::string& name, uint32_t fore, uint32_t back);
// The element around the lines.
std::string Element(int depth, const std::string& key, const std::string& lines);
std::string LinkLines(int depth, const std::string& key, const std::string& graphId = "0",
                      const std::string& dataSourceId = "0", const std::string& is2D = "0");
// A cursor with interpolation and scalar 0.
std::string CursorLines(int depth, const std::string& key, const std::string& real, const std::string& penName,
                        int penWidth, const std::string& color);
// A curve cursor with both 0, cursors of real 0.0 and pens of that name and width, and links of 0.
std::string CurveCursorLines(int depth, const std::string& key, const std::string& penName, int penWidth,
                             const std::string& scroll = "0");

// The keys of a new object at that depth, written out by hand, with the values of some keys
// replaced: a value key takes the given text, a structure or child element key the given lines.
using Replaced = std::map<std::string, std::string>;
// One key of an expected text: its default as a value text, or as lines at a depth.
struct Key {
  std::string name;
  std::string value;
  std::function<std::string(int)> lines;
};
Key Value(std::string name, std::string value);
Key Lines(std::string name, std::function<std::string(int)> lines);
// A new pen, font or fill (with that foreground) under the key.
Key Pen(const std::string& name);
Key Font(const std::string& name);
Key Fill(const std::string& name, uint32_t fore);
// The keys at that depth in order, a replaced key with the given text or lines; a replaced key
// that is not in the list fails the test.
std::string KeyLines(int depth, const std::vector<Key>& keys, const Replaced& replaced = {});
std::string AxisLines(int depth, const Replaced& replaced = {});
std::string DataSourceLines(int depth, const Replaced& replaced = {});
// The keys after the common ones of a new graph; "mainaxis" and "legend" as new ones.
std::string GraphLines(int depth, const Replaced& replaced = {});
// "position" and "locked" of a new drawing object.
std::string CommonLines(int depth);

}  // namespace graphtest
