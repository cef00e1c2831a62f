#pragma once
// Helpers of the graph tests: old forms read through an archive with the model's classes, with a
// graph current where a test needs one; XML texts written and read back. Expected texts are built
// with support/GraphTexts.
//
// Every test of this suite runs with private regional settings: short-date picture "MM/yy" (parts
// 4 + 2) and time picture "h:mm tt" (parts 1 + 2 + 8).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/XMLDocumentWriter.h"
#include "lib/ArchiveWriter.h"
#include "platform/CArchive.h"
#include "platform/CArchiveException.h"
#include "platform/CClassRegistry.h"
#include "platform/CObject.h"
#include "platform/CObjectStore.h"
#include "support/GraphTexts.h"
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
}  // namespace graphtest
