/*
 * Tests NewGuid. The default source must give distinct random GUIDs, and ScopedGuidGenerator must
 * replace that source only while it lives, with inner scopes taking over and the outer generator
 * returning when they end.
 */
#include "system/Guid.h"

#include <gtest/gtest.h>

#include <set>

#include "system/Text.h"

namespace {

using platform::Guid;

Guid Numbered(uint8_t n) {
  Guid guid;
  guid.bytes.fill(n);
  return guid;
}

// A random GUID has version nibble 4 at the top of Data3 and variant bits 10 at the top of
// Data4[0].
bool IsRandomGuid(const Guid& guid) { return (guid.Data3() >> 12) == 4 && (guid.Data4()[0] & 0xC0) == 0x80; }

TEST(NewGuid, GivesDistinctRandomGuids) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 64; ++i) {
    const Guid guid = platform::NewGuid();
    EXPECT_TRUE(IsRandomGuid(guid)) << platform::Utf16ToUtf8(platform::GuidToText(guid));
    seen.insert(platform::GuidToText(guid));
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(NewGuid, AScopedGeneratorReplacesTheSourceUntilItEnds) {
  {
    uint8_t next = 1;
    platform::ScopedGuidGenerator outer([&] { return Numbered(next++); });
    // The outer generator's counter starts at 1 and is not advanced while the inner generator is
    // active, so the next value after the inner scope is 2.
    EXPECT_EQ(platform::NewGuid(), Numbered(1));
    {
      platform::ScopedGuidGenerator inner([] { return Numbered(0xEE); });
      EXPECT_EQ(platform::NewGuid(), Numbered(0xEE));
    }
    EXPECT_EQ(platform::NewGuid(), Numbered(2));
  }
  // Once every scope has ended, NewGuid is back to random GUIDs.
  EXPECT_TRUE(IsRandomGuid(platform::NewGuid()));
}

}  // namespace
