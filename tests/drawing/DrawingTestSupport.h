#pragma once
// Helpers of the drawing tests: old forms of drawing objects read through an archive with the
// drawing classes registered, and their XML texts written and read back.

#include <cstdint>
#include <string>

#include "XmlKeyLines.h"
#include "archive/WindowsRecords.h"
#include "drawing/CDrawObj.h"
#include "lib/ArchiveWriter.h"
#include "platform/CArchiveException.h"
#include "platform/CClassRegistry.h"
#include "platform/CObjectStore.h"

class CKTDoc;

namespace drawtest {

// The model's classes, as the program registers them; the object factory is filled as well.
const CClassRegistry& Classes();

// The common part of every drawing object: version, the position at half resolution, locked.
qxtools::ArchiveWriter& Common(qxtools::ArchiveWriter& w, int32_t version, RECT half = {}, uint16_t locked = 0);

// Reads one object (class tag and data) from the bytes into the store, with the document as the
// archive's document pointer; the whole stream must be consumed.
CDrawObj* LoadObject(CObjectStore& store, const qxtools::ArchiveWriter& w, CKTDoc* doc = nullptr);
template <class T>
T* Load(CObjectStore& store, const qxtools::ArchiveWriter& w, CKTDoc* doc = nullptr) {
  return DynamicDowncast<T>(LoadObject(store, w, doc));
}
// The archive failure of reading one object from the bytes; none when it loads.
CArchiveException::Cause LoadFailure(const qxtools::ArchiveWriter& w);

// The object's XML text, as an object row holds it.
std::string Xml(CDrawObj& obj);
// The text of an object row with these keys inside the root element, one per line with one tab.
std::string Row(const std::string& keys);
// Reads the text into the object through its XML exchange.
void ReadXml(const std::string& text, CDrawObj& obj);
// Reads the text into a new object of the type the factory makes, and writes that object again.
std::string RoundTrip(const std::string& text, int32_t type);

// The style records as the drawing objects write them: the pen and its colour key, the fill and
// its two colour keys (as "r,g,b"), the font in black.
std::string PenKeys(const std::string& key, const std::string& colorKey, const std::string& name, int width,
                    const std::string& color);
std::string FillKeys(const std::string& key, const std::string& foreKey, const std::string& backKey,
                     const std::string& name, uint32_t fore, uint32_t back);
std::string FontKeys(const std::string& key, int pointSize, const std::string& face);

}  // namespace drawtest
