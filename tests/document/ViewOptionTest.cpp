// View options: the four versions of their old form and their XML text.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "archive/XMLDocumentWriter.h"
#include "classlib/CArchive.h"
#include "document/CViewOption.h"
#include "document/SerializeObjectXML.h"
#include "lib/ArchiveWriter.h"
#include "lib/QxwSample.h"
#include "support/LoadFailure.h"
#include "support/ValuePrinters.h"

namespace {

using qxtools::ViewOptionForm;

// Loads CViewOption from archive bytes built by the qxtools writers and checks the construction
// values, each field of the version 3 form, what versions 0 to 2 fill in or reset, the doubling of
// the stored rectangle, the widening of 8-bit names, the failures of damaged or unknown forms and
// the XML text. Load wraps the bytes in a memory source and a CArchive with its own object store
// and calls Serialize, so every load starts from an empty store. Several tests load twice into one
// object, or preset fields, to show what a load keeps, resets or leaves alone.
void Load(CViewOption& options, const std::string& bytes) {
  platform::MemoryByteSource source(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  CObjectStore store;
  CArchive ar(source, store);
  options.Serialize(ar);
}

void ExpectRect(const RECT& rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  EXPECT_EQ(rect.left, left);
  EXPECT_EQ(rect.top, top);
  EXPECT_EQ(rect.right, right);
  EXPECT_EQ(rect.bottom, bottom);
}

// These are the values older versions fall back to for fields their form does not hold.
TEST(ViewOption, ConstructionValues) {
  CViewOption options;
  EXPECT_EQ(options.m_bGrid, 0);
  EXPECT_EQ(options.m_nHandleSize, 3);
  EXPECT_EQ(options.m_szGridSize.cx, 100);
  EXPECT_EQ(options.m_szGridSize.cy, 100);
  EXPECT_EQ(options.m_nSelMove, 50);
  EXPECT_EQ(options.m_nSpareB, 100);
  EXPECT_EQ(options.m_nSpareC, 50);
  EXPECT_EQ(options.m_dUserFactor, 50000.0);
  EXPECT_EQ(options.m_nLastPage, 1);
  ExpectRect(options.m_rcLastViewRect, 0, 0, 0, 0);
}

TEST(ViewOption, Version3ReadsEveryField) {
  CViewOption options;
  Load(options, qxtools::ViewOptionArchive(qxtools::sample::ViewOptions()));
  EXPECT_EQ(options.m_bGrid, 1);
  EXPECT_EQ(options.m_crGridColor, RGB(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(options.m_nHandleSize, 4);
  EXPECT_EQ(options.m_bSnapToGrid, 1);
  EXPECT_EQ(options.m_szGridSize.cx, 200);
  EXPECT_EQ(options.m_szGridSize.cy, 150);
  EXPECT_EQ(options.m_nUnit, 2);
  EXPECT_EQ(options.m_strName, u"Millimetre");
  EXPECT_EQ(options.m_strUserAbbrev, u"mm");
  EXPECT_EQ(options.m_nLastPage, 2);
  EXPECT_EQ(options.m_nSelMove, 25);
  // Stored at half resolution.
  ExpectRect(options.m_rcLastViewRect, 20, 40, 220, 440);
}

// The double is exactly the float 0.1f widened, not the nearest double to 0.1.
TEST(ViewOption, UserFactorIsTheStoredFloatWidenedExactly) {
  ViewOptionForm form;
  form.userFactor = 0.1f;
  CViewOption options;
  Load(options, qxtools::ViewOptionArchive(form));
  EXPECT_EQ(options.m_dUserFactor, 0.100000001490116119384765625);
  EXPECT_NE(options.m_dUserFactor, 0.1);
}

// Traced: versions 0 and 1 ignore the stored 7, giving grid 0 and 1; versions 2 and 3 keep it. The
// stored rectangle 1,2,3,4 reads doubled as 2,4,6,8 only from version 2; only version 3 holds the
// selection move, and earlier versions reset it to 50 although 12 was preset.
TEST(ViewOption, OlderVersions) {
  struct Case {
    uint32_t version;
    int32_t grid;  // what the stream holds for versions 2 and 3
    int32_t expectedGrid;
    int32_t expectedSelMove;
    RECT expectedRect;
  };
  const Case cases[] = {
      {0, 7, 0, 50, {0, 0, 0, 0}},
      {1, 7, 1, 50, {0, 0, 0, 0}},
      {2, 7, 7, 50, {2, 4, 6, 8}},
      {3, 7, 7, 33, {2, 4, 6, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ViewOptionForm form;
    form.version = c.version;
    form.grid = c.grid;
    form.left = 1;
    form.top = 2;
    form.right = 3;
    form.bottom = 4;
    form.selMove = 33;
    form.spareE = 99;
    CViewOption options;
    options.m_nSelMove = 12;
    Load(options, qxtools::ViewOptionArchive(form));
    EXPECT_EQ(options.m_bGrid, c.expectedGrid);
    EXPECT_EQ(options.m_nSelMove, c.expectedSelMove);
    EXPECT_EQ(options.m_nSpareE, 99);
    ExpectRect(options.m_rcLastViewRect, c.expectedRect.left, c.expectedRect.top, c.expectedRect.right,
               c.expectedRect.bottom);
  }
}

// After the version 3 sample sets 20,40,220,440, loading a version 1 form brings the rectangle
// back to zero.
TEST(ViewOption, VersionWithoutRectangleStartsFromTheInitialOne) {
  // A previous document's rectangle is neither kept nor doubled again.
  CViewOption options;
  Load(options, qxtools::ViewOptionArchive(qxtools::sample::ViewOptions()));
  ViewOptionForm old;
  old.version = 1;
  Load(options, qxtools::ViewOptionArchive(old));
  ExpectRect(options.m_rcLastViewRect, 0, 0, 0, 0);
}

// Doubling wraps in 32 bits: 0x40000000 becomes INT32_MIN, -0x40000001 becomes 0x7FFFFFFE and
// INT32_MAX becomes -2.
TEST(ViewOption, DoublingWrapsLikeTheStoredValue) {
  ViewOptionForm form;
  form.left = 0x40000000;
  form.top = -0x40000001;
  form.right = std::numeric_limits<int32_t>::max();
  CViewOption options;
  Load(options, qxtools::ViewOptionArchive(form));
  EXPECT_EQ(options.m_rcLastViewRect.left, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(options.m_rcLastViewRect.top, 0x7FFFFFFE);
  EXPECT_EQ(options.m_rcLastViewRect.right, -2);
}

// A version 2 form written by hand, with the unit name and abbreviation as 8-bit strings; the byte
// E8 comes out as U+00E8.
TEST(ViewOption, EightBitNamesAreWidened) {
  qxtools::ArchiveWriter w;
  w.Hex("02000000").Long(0).Long(0).Long(3).Long(0).Long(0);
  w.Long(100).Long(100).Long(100).Long(50).Long(1);
  w.AnsiString("M\xE8tre").AnsiString("m");
  w.Float(1.0f).Word(1).Long(0).Long(0).Long(0).Long(0).Long(0).Long(0);
  CViewOption options;
  Load(options, std::string(w.Data().begin(), w.Data().end()));
  EXPECT_EQ(options.m_strName, u"M\u00E8tre");
}

// Each damaged stream throws the listed cause and must leave the preset unit and rectangle
// untouched, so no field may change before the read succeeds.
TEST(ViewOption, DamagedFormsFailAndChangeNothing) {
  const std::string whole = qxtools::ViewOptionArchive(qxtools::sample::ViewOptions());
  ViewOptionForm v1;
  v1.version = 1;
  const std::string old = qxtools::ViewOptionArchive(v1);
  qxtools::ArchiveWriter unknown;
  unknown.Hex("04000000").Fill(80);

  struct Case {
    const char* what;
    std::string bytes;
    CArchiveException::Cause cause;
  };
  // The version 3 form ends with the rectangle, spare e and the selection move.
  const size_t rectStart = whole.size() - 4 * 4 - 4 - 4;
  const Case cases[] = {
      {"unknown version", std::string(unknown.Data().begin(), unknown.Data().end()), CArchiveException::badIndex},
      {"empty", "", CArchiveException::endOfFile},
      {"short rectangle", whole.substr(0, rectStart + 10), CArchiveException::endOfFile},
      {"short skip of an old version", old.substr(0, old.size() - 4 - 5), CArchiveException::endOfFile},
      {"no selection move", whole.substr(0, whole.size() - 2), CArchiveException::endOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CViewOption options;
    options.m_nUnit = 5;
    options.m_rcLastViewRect = RECT{1, 2, 3, 4};
    EXPECT_EQ(testsupport::LoadFailure([&] { Load(options, c.bytes); }), c.cause);
    EXPECT_EQ(options.m_nUnit, 5);
    ExpectRect(options.m_rcLastViewRect, 1, 2, 3, 4);
  }
}

TEST(ViewOption, ShortStreamAtTheRawReadsIsNoErrorOfItsOwn) {
  // Versions 0 to 2 end with a raw read of the last spare value: a missing one is no error.
  ViewOptionForm form;
  form.version = 2;
  const std::string bytes = qxtools::ViewOptionArchive(form);
  CViewOption options;
  options.m_nSpareE = 77;
  Load(options, bytes.substr(0, bytes.size() - 4));
  // The preset 77 survives, because the missing last value is not read and raises no error.
  EXPECT_EQ(options.m_nSpareE, 77);
}

TEST(ViewOption, XMLText) {
  CViewOption options;
  Load(options, qxtools::ViewOptionArchive(qxtools::sample::ViewOptions()));
  // The XML text of the loaded sample must match the stored constant exactly.
  EXPECT_EQ(ObjectToXMLText(nullptr, options, SerializeObjectXML<CViewOption>), qxtools::sample::kViewOptionsXML);
}

}  // namespace
