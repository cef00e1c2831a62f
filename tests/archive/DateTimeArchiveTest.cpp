// The old form of dates and times: plain 4-byte images, read in place or as archive objects.

#include <gtest/gtest.h>

#include "archive/ArchiveClasses.h"
#include "archive/CKTDate.h"
#include "archive/CKTTime.h"
#include "classlib/CArchive.h"
#include "lib/ArchiveWriter.h"

using qxtools::ArchiveWriter;

namespace {

// Keeps an archive reader over its own copy of the writer's bytes. Members are built in
// declaration order, so classes, source and store exist before ar is made from them. The class
// names are registered in the body, after ar is built but before any test reads an object.
struct Load {
  explicit Load(const ArchiveWriter& w) : source(std::vector<uint8_t>(w.Data())), ar(source, store, nullptr, classes) {
    RegisterArchiveClasses(classes);
  }
  CClassRegistry classes;
  platform::MemoryByteSource source;
  CObjectStore store;
  CArchive ar;
};

// Serialize on an object that already exists reads its four-byte image straight from the stream,
// with no class tag before it. That is why the two images, read back to back, give the date and
// then the time.
TEST(DateTimeArchive, InPlaceImages) {
  // 24 December 1999, then 13:05:42.125 (785 minutes, 42125 ms).
  Load load(ArchiveWriter().Hex("18 0C CF 07").Hex("8D A4 11 03"));
  CKTDate date;
  CKTTime time;
  date.Serialize(load.ar);
  time.Serialize(load.ar);
  EXPECT_EQ(date.m_nDay, 24);
  EXPECT_EQ(date.m_nMonth, 12);
  EXPECT_EQ(date.m_nYear, 1999);
  EXPECT_EQ(time.m_nMilliseconds, 42125);
  EXPECT_EQ(time.m_nMinutes, 785);
}

// NewObject writes a class tag by name ahead of each image, and ReadObjectAs builds that class.
// The store holds 3 entries, one for each object read, even though CKTDate comes twice. The last
// year reads back as 0xFFFF, kept as it was read.
TEST(DateTimeArchive, ObjectsByClassName) {
  ArchiveWriter w;
  w.NewObject("CKTDate")
      .Hex("01 02 E8 07")
      .NewObject("CKTTime")
      .Hex("00 00 9F 05")
      .NewObject("CKTDate")
      .Hex("1F 0C FF FF");
  Load load(w);
  auto* date = load.ar.ReadObjectAs<CKTDate>();
  auto* time = load.ar.ReadObjectAs<CKTTime>();
  auto* last = load.ar.ReadObjectAs<CKTDate>();
  ASSERT_TRUE(date && time && last);
  EXPECT_EQ(date->m_nYear, 2024);
  EXPECT_EQ(date->m_nMonth, 2);
  EXPECT_EQ(time->m_nMinutes, 1439);
  EXPECT_EQ(last->m_nYear, 0xFFFF);
  EXPECT_EQ(load.store.Size(), 3u);
}

// A schema of 1 makes the read fail with badSchema before the image is used. A three-byte image
// ends in endOfFile rather than in a partly filled date.
TEST(DateTimeArchive, SchemaZeroOnlyAndNoShortImages) {
  Load schema(ArchiveWriter().NewObject("CKTTime", 1).Hex("00 00 00 00"));
  try {
    schema.ar.ReadObject(nullptr);
    FAIL();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::badSchema);
  }
  Load shortImage(ArchiveWriter().Hex("01 02 03"));
  CKTDate date;
  try {
    date.Serialize(shortImage.ar);
    FAIL();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
  }
}

}  // namespace
