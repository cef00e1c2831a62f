// Data whose own fields declare its size, read from a stream in each of the three ways: whole
// units only, never more than declared, and units of no bytes declare nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "compoundfile/CompoundFile.h"
#include "document/DeclaredSizeRead.h"
#include "support/TestEnvironment.h"

namespace {

TEST(DeclaredSizeRead, WholeDeclaredUnitsOnly) {
  testsupport::TempFolder folder;
  const std::string path = folder.Join("declared.qxw");
  // Ten bytes: two whole units of four and half of a third.
  doctest::WriteDocument(path, {{u"S", "ABCDEFGHIJ"}});
  const auto root = platform::StgOpenStorageEx(path, platform::StorageAccess::Read);
  ASSERT_NE(root, nullptr);
  struct Case {
    const char* what;
    uint64_t declared, unitBytes;
    std::string held;
    std::string shortfall;
  };
  const Case cases[] = {
      {"fewer units declared than the stream holds", 1, 4, "ABCD", ""},
      {"the stream's whole units, the bytes of the unit it ends inside left", 2, 4, "ABCDEFGH", ""},
      {"more units declared than the stream holds", 5, 4, "ABCDEFGH", "2 of 5 frames written; its stream ends early"},
      {"no units declared", 0, 4, "", ""},
      {"units of no bytes", 3, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t units = c.unitBytes == 0 ? 0 : c.held.size() / c.unitBytes;
    const auto stream = root->OpenStream(u"S");
    ASSERT_NE(stream, nullptr);

    DeclaredSizeRead read(*stream, c.declared, c.unitBytes, u"frames");
    std::vector<uint8_t> out(64);
    EXPECT_EQ(read.Read(out.data(), 16), units);
    EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(units * c.unitBytes)), c.held);
    EXPECT_EQ(read.Read(out.data(), 16), 0u);
    EXPECT_EQ(read.Shortfall(read.Done()).value_or(u""), std::u16string(c.shortfall.begin(), c.shortfall.end()));

    stream->Seek(0, platform::SeekOrigin::Set);
    DeclaredSizeRead take(*stream, c.declared, c.unitBytes, u"frames");
    EXPECT_EQ(take.Take(), units);

    stream->Seek(0, platform::SeekOrigin::Set);
    DeclaredSizeRead held(*stream, c.declared, c.unitBytes, u"frames");
    const std::vector<uint8_t> bytes = held.ReadHeld();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.held);
    EXPECT_EQ(held.Done(), units);
  }
}

}  // namespace
