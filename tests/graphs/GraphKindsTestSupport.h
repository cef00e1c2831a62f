#pragma once
// Helpers of the graph-kind tests: the part of a drawing object's XML that a kind adds after the
// graph's keys, a kind loaded from its old form, and the checks of old forms that kinds share.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "GraphsTestSupport.h"
#include "classlib/CException.h"
#include "document/CKTDoc.h"
#include "drawing/CDrawObj.h"
#include "lib/ArchiveWriter.h"
#include "lib/GraphForms.h"

namespace graphtest {

// The lines after the graph's data-source array, up to the end of the root element.
std::string KindLines(const std::string& text);

// Loads the object that the writer writes, in the document's store with the document as the
// archive's document; null when it is of another class.
template <class T>
T* LoadKind(CKTDoc& doc, const std::function<void(qxtools::ArchiveWriter&)>& write) {
  qxtools::ArchiveWriter w;
  write(w);
  return testsupport::Load<T>(doc.GetObjectStore(), w, &doc);
}

// A form of each version outside the kind's range fails with badIndex; a form of each version in
// it, cut by its last byte, with endOfFile.
template <class Form>
void ExpectVersionAndLengthChecks(uint32_t (*write)(qxtools::ArchiveWriter&, const Form&),
                                  std::initializer_list<int32_t> outOfRange, std::initializer_list<int32_t> inRange) {
  for (const int32_t version : outOfRange) {
    SCOPED_TRACE(version);
    Form form;
    form.version = version;
    qxtools::ArchiveWriter w;
    write(w, form);
    EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::badIndex);
  }
  for (const int32_t version : inRange) {
    SCOPED_TRACE(version);
    Form form;
    form.version = version;
    qxtools::ArchiveWriter w;
    write(w, form);
    EXPECT_EQ(testsupport::LoadFailure(WithoutLastByte(w)), CArchiveException::endOfFile);
  }
}

// A form of each version, without a further axis, raises the invalid-argument exception: these
// versions change the first one.
template <class Form>
void ExpectFirstAxisNeeded(uint32_t (*write)(qxtools::ArchiveWriter&, const Form&),
                           std::initializer_list<int32_t> versions) {
  for (const int32_t version : versions) {
    SCOPED_TRACE(version);
    Form form;
    form.version = version;
    qxtools::ArchiveWriter w;
    write(w, form);
    CObjectStore store;
    EXPECT_THROW(testsupport::LoadObject(store, w), CInvalidArgException);
  }
}

// An axis array of one further axis, with id 2 and that unit.
qxtools::ObjectArrayWriter OneAxis(int32_t unitId);

// The keys of a new colour axis at that depth, with the values of some keys replaced.
std::string ColAxisLines(int depth, const Replaced& replaced = {});
// The element of a new colour scale under the key, at depth 1.
std::string NewColorScaleLines(const std::string& key);
// The lines of a document holding a new drawing object of a graph kind: the common keys, the
// graph's keys with some replaced, then the kind's lines.
std::string NewKindDocument(const Replaced& graphReplaced, const std::string& kindLines);

// Double texts of the values the kinds' defaults use.
inline constexpr const char* kZero = "0x0000000000000000";
inline constexpr const char* kOne = "0x000000000000F03F";

}  // namespace graphtest
