// Sample rows are sized by the bytes a block's stream really holds: records the stream cannot
// hold take no memory. A long run of equal masks merges into one.

#include <gtest/gtest.h>

#include <filesystem>

#include "MeasureFixtures.h"
#include "app/ModelSetup.h"
#include "database/CQXDBDocument.h"
#include "measure/CMisure.h"
#include "support/SqlQuery.h"
#include "support/TestEnvironment.h"
#include "system/Text.h"

namespace {

using namespace measuretest;
using testsupport::Rows;

// One block of 10 records of `channels` channels of `bins` items of the storage kind, its stream
// the given bytes, exported into a new document: the rows' ids, times and data lengths, and the
// first row's data.
struct Exported {
  Rows rows;
  Rows first;
};

Exported ExportBlock(uint32_t channels, uint16_t bins, uint16_t storage, const std::string& stream) {
  static const bool registered = (RegisterModelClasses(PersistentClasses()), true);
  (void)registered;
  testsupport::TempFolder folder;
  testsupport::ScopedEnv tmpdir{"TMPDIR", folder.Path().c_str()};
  BlockForm block;
  block.nspectra = 10;
  for (uint32_t c = 0; c < channels; ++c) {
    ChannelForm channel;
    channel.bincount = bins;
    channel.unit.storage = storage;
    block.channels.push_back(channel);
  }
  MeasurementForm form;
  form.blocks = {block};
  const std::string source = folder.Join("doc.qxw");
  const std::string destination = folder.Join("doc.qx3");
  WriteMeasureDocument(source, {{u"M1/H", MeasurementArchive(form)}, {u"M1/B0/S", stream}});
  CKTDoc doc;
  InstallModel(doc);
  EXPECT_TRUE(doc.OnOpenDocument(platform::Utf8ToUtf16(source)));
  {
    CQXDBDocument db;
    db.SetJournalling(false);
    EXPECT_EQ(db.OpenOrCreate(platform::Utf8ToUtf16(destination)), kDbOk);
    KeywordList keywords;
    for (CMisure* measurement : *GetMeasurements(doc)) measurement->ExportMeasurement(db, keywords);
    db.DeleteSampleTables();
    db.Pool().Close();
  }
  return {testsupport::Query(destination, "SELECT QX_ID, QX_Time, length(QX_Data) FROM __M1_S1 ORDER BY QX_ID"),
          testsupport::Query(destination, "SELECT hex(QX_Data) FROM __M1_S1 WHERE QX_ID = 1")};
}

TEST(BoundedInput, RowsAreThoseTheStreamHolds) {
  // Records of 2 x 65535 bins of 16 bytes: 2,097,120 bytes each.
  constexpr size_t kWide = 2 * 65535 * 16;
  struct Case {
    const char* what;
    uint32_t channels;
    uint16_t bins, storage;
    size_t streamBytes;
    Rows rows;
  };
  const Case cases[] = {
      {"a wide record larger than its whole stream gives no row", 2, 65535, 6, 64, {}},
      {"one wide record and the start of the next: the whole one only",
       2,
       65535,
       6,
       kWide + 64,
       {{"1", "0.125", "2097120"}}},
      {"a small record and the start of the next: the whole one only, as stored", 1, 4, 3, 22, {{"1", "0.125", "16"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Exported exported = ExportBlock(c.channels, c.bins, c.storage, std::string(c.streamBytes, '\x11'));
    EXPECT_EQ(exported.rows, c.rows);
    if (c.storage == 3) {
      EXPECT_EQ(exported.first, (Rows{{std::string(32, '1')}}));
    }
  }
}

TEST(BoundedInput, AHundredThousandEqualMasksMergeIntoOne) {
  // 100,000 masks alike in all but their intervals, apart from each other, in ascending and in
  // descending order: each merges into the first mask's arrays.
  for (const bool ascending : {true, false}) {
    SCOPED_TRACE(ascending ? "ascending" : "descending");
    constexpr int32_t kCount = 100000;
    std::vector<CKTMask> masks(kCount);
    CKTMaskList list;
    for (int32_t i = 0; i < kCount; ++i) {
      const int32_t start = 3 * (ascending ? i : kCount - 1 - i) + 1;
      masks[static_cast<size_t>(i)].m_nStart = start;
      masks[static_cast<size_t>(i)].m_nStop = start + 1;
      list.push_back(&masks[static_cast<size_t>(i)]);
    }
    list.MergeSameMasks();
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0]->startarray.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(list[0]->startarray.front(), 1);
    EXPECT_EQ(list[0]->stoparray.back(), 3 * (kCount - 1) + 2);
  }
}

}  // namespace
