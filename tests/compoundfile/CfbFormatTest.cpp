/*
 * Tests the compound-file name rules and sibling-tree builder: CompareNames orders by length first
 * and only then by upper-cased characters, IsValidName takes 1 to 31 characters without the four
 * separator characters, and BuildSiblingTree must give a red-black tree for every count from 0 to
 * 300. BlackHeight and InOrder walk the TreeLinks vector, which is indexed by id minus the first
 * id, so the ids passed in must be consecutive.
 */
#include "compoundfile/CfbFormat.h"

#include <gtest/gtest.h>

#include <numeric>

namespace platform::cfb {
namespace {

TEST(CfbFormat, NameOrderIsLengthThenUpperCase) {
  struct Case {
    std::u16string a, b;
    int order;
  };
  const Case cases[] = {
      {u"Z", u"AA", -1},     // shorter first, whatever the letters
      {u"abc", u"ABD", -1},  // case does not count
      {u"Contents", u"CONTENTS", 0},
      {u"M10", u"M9", 1},
      {u"\u00e9t\u00e9", u"\u00c9T\u00c9", 0},  // Latin-1 letters fold too
      {u"\u0101", u"\u0100", 0},                // Latin Extended-A pairs
      {u"\u044f", u"\u042f", 0},                // Cyrillic
      {u"_", u"a", 1},                          // compared upper-cased: '_' (0x5F) after 'A' (0x41)
  };
  for (const auto& c : cases) {
    const int got = CompareNames(c.a, c.b);
    // CompareNames may return any magnitude, so only its sign is compared, folded to -1, 0 or 1.
    EXPECT_EQ((got > 0) - (got < 0), c.order);
  }
}

TEST(CfbFormat, ValidNames) {
  EXPECT_TRUE(IsValidName(u"Contents"));
  EXPECT_TRUE(IsValidName(u"\x05SummaryInformation"));
  EXPECT_TRUE(IsValidName(std::u16string(31, u'x')));
  // 31 characters is the longest name accepted; 32 is refused.
  EXPECT_FALSE(IsValidName(std::u16string(32, u'x')));
  for (const char16_t* name : {u"", u"a/b", u"a\\b", u"a:b", u"a!b"}) EXPECT_FALSE(IsValidName(name));
}

// Black height of the subtree at index, or -1 when it breaks a red-black rule.
int BlackHeight(const std::vector<TreeLinks>& links, const std::vector<uint32_t>& ids, uint32_t id, bool parentRed) {
  // An empty subtree counts as one black level, as the nil leaves of a red-black tree are black.
  if (id == kNoStream) return 1;
  // Links are stored by id minus the first id, which holds only because the ids are consecutive.
  const TreeLinks& node = links[id - ids.front()];
  const bool red = node.color == kRed;
  if (red && parentRed) return -1;
  const int left = BlackHeight(links, ids, node.left, red);
  const int right = BlackHeight(links, ids, node.right, red);
  // A -1 from the left is caught by left < 0; a -1 from the right only by left != right, which
  // holds since left is then at least 1.
  if (left < 0 || left != right) return -1;
  // A black node whose children are both empty gives 1 + 1 = 2; a red one gives 1.
  return left + (red ? 0 : 1);
}

void InOrder(const std::vector<TreeLinks>& links, const std::vector<uint32_t>& ids, uint32_t id,
             std::vector<uint32_t>& out) {
  if (id == kNoStream) return;
  InOrder(links, ids, links[id - ids.front()].left, out);
  out.push_back(id);
  InOrder(links, ids, links[id - ids.front()].right, out);
}

TEST(CfbFormat, SiblingTreesAreRedBlackTreesOfEverySize) {
  for (uint32_t n = 0; n <= 300; ++n) {
    SCOPED_TRACE(n);
    std::vector<uint32_t> ids(n);
    // Ids start at 10, so links[root - 10] below is the root's entry.
    std::iota(ids.begin(), ids.end(), 10u);  // ids 10, 11, ... in name order
    std::vector<TreeLinks> links;
    const uint32_t root = BuildSiblingTree(ids, links);
    if (n == 0) {
      EXPECT_EQ(root, kNoStream);
      continue;
    }
    // The root must be black even when a single node makes the tree.
    EXPECT_EQ(links[root - 10].color, kBlack);
    EXPECT_GT(BlackHeight(links, ids, root, false), 0);
    std::vector<uint32_t> order;
    InOrder(links, ids, root, order);
    // An in-order walk equal to ids shows that the tree keeps name order.
    EXPECT_EQ(order, ids);
  }
}

}  // namespace
}  // namespace platform::cfb
