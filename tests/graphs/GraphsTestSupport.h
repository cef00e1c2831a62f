#pragma once
// Helpers of the graph tests: old forms read in place through an archive with the model's classes,
// with a graph current where a test needs one. Class-tagged objects are read with
// support/ModelArchive, XML texts written and read back with support/XMLTexts; expected texts are
// built with support/GraphTexts.
//
// Every test of this suite runs with private regional settings: short-date picture "MM/yy" (parts
// 4 + 2) and time picture "h:mm tt" (parts 1 + 2 + 8).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/XMLDocumentWriter.h"
#include "classlib/CArchive.h"
#include "classlib/CArchiveException.h"
#include "classlib/CObject.h"
#include "classlib/CObjectStore.h"
#include "lib/ArchiveWriter.h"
#include "support/GraphTexts.h"
#include "support/ModelArchive.h"
#include "support/ValuePrinters.h"
#include "support/XMLTexts.h"

class CKTGraph;

namespace graphtest {

// The time flag of a new axis under the suite's settings, and that of an old axis of version 1 or 2.
inline constexpr uint32_t kNewTimeFlag = 0x800B0600;
inline constexpr uint32_t kOldTimeFlag = 0x000B0600;

// Reads the old form of an object held by value (no class tag), with the graph as the archive's
// current graph when one is given; objects made meanwhile go to the store. Every byte must be read.
void LoadInPlace(CObject& obj, const qxtools::ArchiveWriter& w, CObjectStore& store, CKTGraph* current = nullptr);
// The archive failure of such a read; none when it loads.
CArchiveException::Cause LoadInPlaceFailure(CObject& obj, const qxtools::ArchiveWriter& w);
// Runs a reader over the bytes, without a graph being read. Every byte must be read.
void ReadWith(const qxtools::ArchiveWriter& w, const std::function<void(CArchive&)>& read);

// The bytes without the last one: a stream that ends inside the last value.
qxtools::ArchiveWriter WithoutLastByte(const qxtools::ArchiveWriter& w);
}  // namespace graphtest
