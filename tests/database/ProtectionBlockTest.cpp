/*
 * Tests the 1024-byte protection block that hides a password and, for block type 2, a decimal
 * number under a sealing key with a check. IsolatedSettings points XDG_CONFIG_HOME at an empty
 * temporary folder for the whole run, so settings reads never touch the user's own configuration.
 * ProtectionSettings tests pin the default layout, which layouts ProtectionLayoutFits refuses, and
 * how profile values are taken or replaced. Encode/Decode tests go both ways: blocks the code
 * writes are opened by test support, and blocks laid out by test support are read by the code.
 * Every failing call returns 7 and every success returns 0.
 */
#include "database/ProtectionBlock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/ProtectionSettings.h"
#include "support/SealedBlock.h"
#include "support/TestEnvironment.h"
#include "system/Settings.h"

namespace {

// The settings read once per process must not come from the user's own profile.
class IsolatedSettings : public ::testing::Environment {
 public:
  // The variable is set here rather than in the constructor, so it holds from environment setup
  // until TearDown resets m_env and ends its scope.
  void SetUp() override {
    m_env = std::make_unique<testsupport::ScopedEnv>("XDG_CONFIG_HOME", m_folder.Path().c_str());
  }
  void TearDown() override { m_env.reset(); }

 private:
  // Declared before m_env, so the folder is built first and destroyed last; the path m_env names
  // outlives the variable that points at it.
  testsupport::TempFolder m_folder;
  std::unique_ptr<testsupport::ScopedEnv> m_env;
};
// Google Test takes ownership of the environment; the returned pointer is kept only so the
// registration runs during static initialisation.
[[maybe_unused]] auto* const g_isolatedSettings = ::testing::AddGlobalTestEnvironment(new IsolatedSettings);

// The size is passed with the bytes, so an embedded zero byte reaches the holder; the refusal test
// relies on this.
CKTHiddenPassword Password(const std::string& text) {
  CKTHiddenPassword holder;
  holder.SetPlain({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  return holder;
}

// An empty holder yields an empty string, which the tests compare against "".
std::string Text(const CKTHiddenPassword& holder) {
  const SecretBytes plain = holder.Plain();
  return std::string(plain.begin(), plain.end());
}

using namespace testsupport::protection;
// This is the key test support uses to open and seal blocks. One of its bytes is flipped further
// down to get a key the check must reject.
constexpr const testsupport::BlockKey& kBlockKey = testsupport::protection::kKey;

TEST(HiddenPassword, KeepsTheCharacters) {
  const CKTHiddenPassword holder = Password("s3cret");
  EXPECT_EQ(holder.Length(), 6u);
  EXPECT_EQ(Text(holder), "s3cret");
  EXPECT_TRUE(CKTHiddenPassword().IsEmpty());
  EXPECT_EQ(Text(CKTHiddenPassword()), "");
}

// Each variant changes one field of valid defaults, so any refusal is caused by that field alone.
TEST(ProtectionSettings, DefaultsFitTheBlock) {
  const ProtectionSettings s = DefaultProtectionSettings();
  EXPECT_TRUE(ProtectionLayoutFits(s));
  EXPECT_TRUE(IsGuidText(s.holderKey));
  EXPECT_TRUE(IsGuidText(s.blockKey));
  EXPECT_NE(s.checkConstant, 0);

  ProtectionSettings overlapping = s;
  overlapping.valueStart = s.block2PasswordStart;  // the number would lie on the password
  EXPECT_FALSE(ProtectionLayoutFits(overlapping));
  ProtectionSettings tooFar = s;
  // With this start, position 64 (the terminating zero after 64 characters) lands exactly at 1020,
  // the first byte of the block's last four.
  tooFar.passwordStart = 1020 - 64 * s.passwordStride;  // the 0 byte would reach the last word
  EXPECT_FALSE(ProtectionLayoutFits(tooFar));
  ProtectionSettings noJitter = s;
  noJitter.jitter.clear();
  EXPECT_FALSE(ProtectionLayoutFits(noJitter));
}

// This test sets its own XDG_CONFIG_HOME over the global one, and each ReadProtectionSettings call
// reads the profile afresh. Fields are judged one by one: the valid GUID is taken, "not a guid"
// falls back to the default blockKey, and the unwritten setupStatement keeps its default.
TEST(ProtectionSettings, ReadFromTheProfileWhereTheyFit) {
  testsupport::TempFolder config;
  testsupport::ScopedEnv env("XDG_CONFIG_HOME", config.Path().c_str());
  platform::Profile profile(platform::kConverterProfile);
  ASSERT_TRUE(profile.WriteString(u"Protection", u"HolderKey", u"{00112233-4455-6677-8899-AABBCCDDEEFF}"));
  ASSERT_TRUE(profile.WriteString(u"Protection", u"BlockKey", u"not a guid"));
  ASSERT_TRUE(profile.WriteInt(u"Protection", u"CheckConstant", 77));
  ASSERT_TRUE(profile.WriteInt(u"Protection", u"PasswordStride", 3));
  ASSERT_TRUE(profile.WriteString(u"Protection", u"Jitter", u"0,1"));
  ASSERT_TRUE(profile.WriteString(u"Protection", u"CheckValueQuery", u"SELECT 5;"));
  const ProtectionSettings read = ReadProtectionSettings();
  const ProtectionSettings d = DefaultProtectionSettings();
  EXPECT_EQ(read.holderKey, "{00112233-4455-6677-8899-AABBCCDDEEFF}");
  EXPECT_EQ(read.blockKey, d.blockKey);
  EXPECT_EQ(read.checkConstant, 77);
  EXPECT_EQ(read.passwordStride, 3);
  EXPECT_EQ(read.jitter, (std::vector<int>{0, 1}));
  EXPECT_EQ(read.checkValueQuery, "SELECT 5;");
  EXPECT_EQ(read.setupStatement, d.setupStatement);

  // A stride that would put the password over the number brings back the whole default layout.
  ASSERT_TRUE(profile.WriteInt(u"Protection", u"PasswordStride", 10));
  // Stride 10 with the stored jitter "0,1" does not fit. Both stride and jitter come back as
  // defaults, so a layout that does not fit is replaced as a whole.
  const ProtectionSettings overlapping = ReadProtectionSettings();
  EXPECT_EQ(overlapping.passwordStride, d.passwordStride);
  EXPECT_EQ(overlapping.jitter, d.jitter);
}

TEST(ProtectionSettings, StatementNumbersAreFilledIn) {
  // The placeholder :1 is replaced by the decimal number; a text without it comes back unchanged.
  EXPECT_EQ(WithNumber("PRAGMA user_version = :1;", 1364734788), "PRAGMA user_version = 1364734788;");
  EXPECT_EQ(WithNumber("SELECT 1;", 7), "SELECT 1;");
  // A braced GUID gives 16 bytes. IsGuidText refuses both a non-hex letter and a GUID without
  // braces.
  EXPECT_EQ(GuidTextBytes("{00112233-4455-6677-8899-AABBCCDDEEFF}").size(), 16u);
  EXPECT_FALSE(IsGuidText("{00112233-4455-6677-8899-AABBCCDDEEFG}"));
  EXPECT_FALSE(IsGuidText("00112233-4455-6677-8899-AABBCCDDEEFF"));
}

TEST(ProtectionBlock, RoundTripsPasswordAndValue) {
  struct Case {
    int type;
    std::string password;
    int64_t value;
    int64_t readValue;
  };
  // Sixty-four characters is the longest password accepted, and 9999999999 the largest ten-digit
  // number. The byte '\xE9' shows bytes above 0x7F survive. The holder is preset to "stale" and
  // the value to -5 to show Decode overwrites both.
  const Case cases[] = {
      {1, "", 0, 0},
      {1, "pass word", 0, 0},
      {1, std::string(64, 'x'), 0, 0},
      {3, "db", 0, 0},
      {2, "", 0, 0},
      {2, "two", 42, 42},
      {2, std::string(64, '\xE9'), 9999999999, 9999999999},
      {1, "one", 42, 0},  // only block 2 carries a number
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> stored;
    ASSERT_EQ(EncodeProtectionBlock(c.type, Password(c.password), c.value, stored), 0);
    // The block is 1024 bytes whatever the password length.
    ASSERT_EQ(stored.size(), 1024u);
    CKTHiddenPassword read = Password("stale");
    int64_t value = -5;
    ASSERT_EQ(DecodeProtectionBlock(c.type, stored, read, &value), 0) << c.type << c.password;
    EXPECT_EQ(Text(read), c.password);
    EXPECT_EQ(value, c.readValue);
  }
}

TEST(ProtectionBlock, LaysOutTheCharactersAndTheChecksum) {
  struct Case {
    int type;
    std::string password;
    int64_t value;
    std::string valueText;
  };
  const Case cases[] = {
      {1, "AB", 0, ""},
      {2, "AB", 307, "307"},
      {2, std::string(64, 'w'), 9999999999, "9999999999"},
      {3, "db key", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<uint8_t> stored;
    ASSERT_EQ(EncodeProtectionBlock(c.type, Password(c.password), c.value, stored), 0);
    bool checked = false;
    // Opening with the known key shows the plain layout. Up to 65 positions are gathered (64
    // characters plus the ending zero) at PasswordStart(type) and kPasswordStride. For type 2, up
    // to 11 positions (10 digits plus zero) are gathered at kValueStart and kValueStride. The
    // checked flag reports that the check matched.
    const std::vector<uint8_t> plain = testsupport::OpenSealedBlock(stored, kBlockKey, checked);
    EXPECT_TRUE(checked);
    EXPECT_EQ(testsupport::GatherBlockText(plain, PasswordStart(c.type), kPasswordStride, 65), c.password);
    if (c.type == 2) {
      EXPECT_EQ(testsupport::GatherBlockText(plain, kValueStart, kValueStride, 11), c.valueText);
    }
  }
}

// This is the inverse of the previous test: the plain block is built by hand from filler, sealed,
// and must decode, so the layout is pinned from both sides. An empty valueText places no digits
// and the value reads back 0.
TEST(ProtectionBlock, BlocksLaidOutByHandDecode) {
  struct Case {
    int type;
    std::string password;
    std::string valueText;
    int64_t value;
  };
  const Case cases[] = {
      {1, "pass word", "", 0},  {3, "db-key", "", 0},
      {2, "two", "4711", 4711}, {2, std::string(64, 'x'), "9999999999", 9999999999},
      {2, "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<uint8_t> plain = testsupport::BlockFiller();
    testsupport::PlaceBlockText(plain, PasswordStart(c.type), kPasswordStride, c.password);
    if (!c.valueText.empty()) testsupport::PlaceBlockText(plain, kValueStart, kValueStride, c.valueText);
    const std::vector<uint8_t> stored = testsupport::SealBlock(plain, kBlockKey);
    CKTHiddenPassword holder;
    int64_t value = -1;
    ASSERT_EQ(DecodeProtectionBlock(c.type, stored, holder, &value), 0);
    EXPECT_EQ(Text(holder), c.password);
    EXPECT_EQ(value, c.value);
  }

  // Under any other key the check fails.
  std::vector<uint8_t> plain = testsupport::BlockFiller();
  testsupport::PlaceBlockText(plain, kPasswordStart, kPasswordStride, "key");
  testsupport::BlockKey otherKey = kBlockKey;
  // Flipping the lowest bit of key byte 15 is enough for decoding to fail with 7; a null value
  // pointer is accepted for type 1.
  otherKey[15] ^= 0x01;
  CKTHiddenPassword holder;
  EXPECT_EQ(DecodeProtectionBlock(1, testsupport::SealBlock(plain, otherKey), holder, nullptr), 7);
}

TEST(ProtectionBlock, FillerChangesButThePasswordStays) {
  std::vector<uint8_t> first, second;
  ASSERT_EQ(EncodeProtectionBlock(1, Password("same"), 0, first), 0);
  ASSERT_EQ(EncodeProtectionBlock(1, Password("same"), 0, second), 0);
  // The two encodings differ, so the filler is drawn anew on each call, yet both decode to the
  // same password.
  EXPECT_NE(first, second);
  CKTHiddenPassword a, b;
  ASSERT_EQ(DecodeProtectionBlock(1, first, a, nullptr), 0);
  ASSERT_EQ(DecodeProtectionBlock(1, second, b, nullptr), 0);
  EXPECT_EQ(Text(a), "same");
  EXPECT_EQ(Text(b), "same");
}

// The filler of a block 2 without number must never read back as digits.
TEST(ProtectionBlock, ZeroValueReadsBackAsZero) {
  // The filler is fresh every time, so the test repeats it 500 times. If filler at the value
  // positions happened to be a digit, it would read back as a non-zero number.
  for (int n = 0; n < 500; ++n) {
    std::vector<uint8_t> stored;
    ASSERT_EQ(EncodeProtectionBlock(2, CKTHiddenPassword(), 0, stored), 0);
    CKTHiddenPassword holder;
    int64_t value = -1;
    ASSERT_EQ(DecodeProtectionBlock(2, stored, holder, &value), 0);
    ASSERT_EQ(value, 0);
  }
}

TEST(ProtectionBlock, AnyChangedByteFails) {
  std::vector<uint8_t> stored;
  ASSERT_EQ(EncodeProtectionBlock(2, Password("guard"), 12345, stored), 0);
  // Every byte of the block is flipped in its lowest and then its highest bit. Each single change
  // must fail with 7 and leave the holder empty, so no password is handed out when the check
  // fails.
  for (std::size_t i = 0; i < 1024; ++i) {
    for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}}) {
      std::vector<uint8_t> changed = stored;
      changed[i] ^= flip;
      CKTHiddenPassword holder;
      int64_t value = 0;
      ASSERT_EQ(DecodeProtectionBlock(2, changed, holder, &value), 7) << "byte " << i;
      EXPECT_TRUE(holder.IsEmpty());
    }
  }
}

TEST(ProtectionBlock, RefusesWhatDoesNotFit) {
  std::vector<uint8_t> stored;
  // Refused here are 65 characters, an 11-digit value, a negative value, an embedded zero (which
  // would end the text early) and the unknown type 4. All five leave stored empty.
  EXPECT_EQ(EncodeProtectionBlock(1, Password(std::string(65, 'x')), 0, stored), 7);
  EXPECT_EQ(EncodeProtectionBlock(2, Password("p"), 10000000000, stored), 7);  // 11 digits
  EXPECT_EQ(EncodeProtectionBlock(2, Password("p"), -1, stored), 7);
  EXPECT_EQ(EncodeProtectionBlock(1, Password(std::string("a\0b", 3)), 0, stored), 7);
  EXPECT_EQ(EncodeProtectionBlock(4, Password("p"), 0, stored), 7);
  EXPECT_TRUE(stored.empty());

  ASSERT_EQ(EncodeProtectionBlock(1, Password("p"), 0, stored), 0);
  CKTHiddenPassword holder;
  // Decoding needs exactly 1024 bytes; one byte short or an empty vector fails with 7.
  stored.pop_back();
  EXPECT_EQ(DecodeProtectionBlock(1, stored, holder, nullptr), 7);
  EXPECT_EQ(DecodeProtectionBlock(1, {}, holder, nullptr), 7);
}

TEST(BlockHelpers, GatherUpToTheFirstZero) {
  std::vector<uint8_t> block(1024, 'z');
  auto pos = testsupport::BlockPosition;
  block[pos(100, 7, 0)] = 'h';
  block[pos(100, 7, 1)] = 'i';
  block[pos(100, 7, 2)] = 0;
  SecretBytes out;
  // Positions are start + i * stride, found through BlockPosition. Reading stops at the first zero
  // ("hi") or after the given count of characters ("h" for a count of 1).
  ASSERT_TRUE(ReadBlockText(block, out, 100, 7, 10));
  EXPECT_EQ(std::string(out.begin(), out.end()), "hi");
  ASSERT_TRUE(ReadBlockText(block, out, 100, 7, 1));
  EXPECT_EQ(std::string(out.begin(), out.end()), "h");
  // A text that would run past the block is refused rather than read beyond it.
  EXPECT_FALSE(ReadBlockText(block, out, 1000, 7, 10));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(ReadBlockText(block, out, -1, 7, 2));

  CKTHiddenPassword holder;
  ASSERT_TRUE(ReadHiddenPassword(block, holder, 100, 7));
  EXPECT_EQ(Text(holder), "hi");
  std::vector<uint8_t> none(1024, 'q');
  // A block with no zero byte still succeeds, cut at 64 characters.
  ASSERT_TRUE(ReadHiddenPassword(none, holder, 0, 1));
  EXPECT_EQ(Text(holder), std::string(64, 'q'));  // never more than 64 characters
}

}  // namespace
