// Every XML kind, each with a value whose text tells it apart from the other kinds: written, then
// read back from that text. The key names the kind; the member's C++ type does not. The tests
// run with TZ=Europe/Rome.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/CKTAXMLArchive.h"
#include "archive/XMLDocumentWriter.h"
#include "support/XMLTexts.h"

namespace {

enum class Style : int16_t { Dotted = -3 };

// One kind over one member: the member written, the element text that must come out, and the
// member that reading that text must give.
struct KindCase {
  std::string label;
  std::string element;  // the lines under the root element
  std::function<std::string()> write;
  std::function<::testing::AssertionResult(const std::string&)> readBack;
};

template <class Member, class Exchange>
KindCase Case(std::string label, Member written, std::string element, Member expectedRead, Exchange exchange) {
  KindCase c{std::move(label), std::move(element), nullptr, nullptr};
  c.write = [written, exchange]() mutable {
    return ExchangeToXMLText(nullptr, [&](CKTAXMLArchive& ar) { exchange(ar, written); });
  };
  c.readBack = [expectedRead, exchange](const std::string& text) {
    Member read{};
    testsupport::ReadingArchive reading(text);
    CKTAXMLArchive& ar = reading.Archive();
    CKTAXMLNodeScope root(ar, "qxwxml");
    if (!root) return ::testing::AssertionFailure() << "no root";
    exchange(ar, read);
    if (read == expectedRead) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "read back a different value";
  };
  return c;
}

std::vector<KindCase> Cases() {
  return {
      Case<int32_t>("int32 under int", -1, "\t<v>-1</v>\n", -1,
                    [](CKTAXMLArchive& ar, int32_t& m) { ar.SerializeInt("v", m); }),
      Case<uint32_t>("uint32 under int", 4294967295u, "\t<v>-1</v>\n", 4294967295u,
                     [](CKTAXMLArchive& ar, uint32_t& m) { ar.SerializeInt("v", m); }),
      Case<Style>("enum under int", Style::Dotted, "\t<v>-3</v>\n", Style::Dotted,
                  [](CKTAXMLArchive& ar, Style& m) { ar.SerializeInt("v", m); }),
      Case<bool>("bool under int", true, "\t<v>1</v>\n", true,
                 [](CKTAXMLArchive& ar, bool& m) { ar.SerializeInt("v", m); }),
      Case<int32_t>("int32 under DWORD", -1, "\t<v>4294967295</v>\n", -1,
                    [](CKTAXMLArchive& ar, int32_t& m) { ar.SerializeDWORD("v", m); }),
      Case<int16_t>("int16 under WORD", -1, "\t<v>65535</v>\n", -1,
                    [](CKTAXMLArchive& ar, int16_t& m) { ar.SerializeWORD("v", m); }),
      // The kind's width cuts the value; reading gives the unsigned number back.
      Case<int32_t>("int32 under WORD", -1, "\t<v>65535</v>\n", 65535,
                    [](CKTAXMLArchive& ar, int32_t& m) { ar.SerializeWORD("v", m); }),
      Case<int32_t>("int32 under BYTE", -1, "\t<v>255</v>\n", 255,
                    [](CKTAXMLArchive& ar, int32_t& m) { ar.SerializeBYTE("v", m); }),
      Case<int8_t>("int8 under BYTE", -1, "\t<v>255</v>\n", -1,
                   [](CKTAXMLArchive& ar, int8_t& m) { ar.SerializeBYTE("v", m); }),
      Case<int64_t>("int64 under UInt64", -1, "\t<v>18446744073709551615</v>\n", -1,
                    [](CKTAXMLArchive& ar, int64_t& m) { ar.SerializeUInt64("v", m); }),
      // The high byte is no colour: it is neither written nor read.
      Case<COLORREF>("colour", COLORREF{0xAAFF8040}, "\t<v>64,128,255</v>\n", RGB(64, 128, 255),
                     [](CKTAXMLArchive& ar, COLORREF& m) { ar.SerializeColor("v", m); }),
      Case<float>("float", 0.1f, "\t<v>0xCDCCCC3D</v>\n", 0.1f,
                  [](CKTAXMLArchive& ar, float& m) { ar.SerializeFloat("v", m); }),
      Case<double>("double", 0.1, "\t<v>0x9A9999999999B93F</v>\n", 0.1,
                   [](CKTAXMLArchive& ar, double& m) { ar.SerializeDouble("v", m); }),
      Case<int64_t>("time", 1719835200, "\t<v>2024/07/01 14:00:00</v>\n", 1719835200,
                    [](CKTAXMLArchive& ar, int64_t& m) { ar.SerializeTime("v", m); }),
      Case<std::u16string>("text with a trailing blank and a line end", u"a\r\nb ", "\t<v>a\nb _TRSP#@</v>\n",
                           u"a\r\nb ", [](CKTAXMLArchive& ar, std::u16string& m) { ar.SerializeText("v", m); }),
      Case<std::array<uint8_t, 4>>(
          "binary", {0x00, 0x01, 0xAB, 0xFF}, "\t<v>0x0001ABFF</v>\n", {0x00, 0x01, 0xAB, 0xFF},
          [](CKTAXMLArchive& ar, std::array<uint8_t, 4>& m) { ar.SerializeBinary("v", m.data(), m.size()); }),
      Case<std::vector<int32_t>>("int array", {-1, 2}, "\t<v>\n\t\t<int>-1</int>\n\t\t<int>2</int>\n\t</v>\n", {-1, 2},
                                 [](CKTAXMLArchive& ar, std::vector<int32_t>& m) { ar.SerializeIntArray("v", m); }),
      Case<std::vector<int32_t>>(
          "int array with its own item tag", {7}, "\t<v>\n\t\t<n>7</n>\n\t</v>\n", {7},
          [](CKTAXMLArchive& ar, std::vector<int32_t>& m) { ar.SerializeIntArray("v", m, "n"); }),
      Case<std::vector<uint32_t>>("DWORD array", {4294967295u}, "\t<v>\n\t\t<int>4294967295</int>\n\t</v>\n",
                                  {4294967295u},
                                  [](CKTAXMLArchive& ar, std::vector<uint32_t>& m) { ar.SerializeDWORDArray("v", m); }),
      Case<std::vector<double>>("double array", {1.0}, "\t<v>\n\t\t<int>0x000000000000F03F</int>\n\t</v>\n", {1.0},
                                [](CKTAXMLArchive& ar, std::vector<double>& m) { ar.SerializeDoubleArray("v", m); }),
      Case<std::vector<std::u16string>>(
          "text array", {u"x ", u""}, "\t<v>\n\t\t<s>x _TRSP#@</s>\n\t\t<s/>\n\t</v>\n", {u"x ", u""},
          [](CKTAXMLArchive& ar, std::vector<std::u16string>& m) { ar.SerializeTextArray("v", m, "s"); }),
  };
}

TEST(XMLKinds, EachKindWritesItsOwnTextAndReadsItBack) {
  for (const KindCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    const std::string text = c.write();
    EXPECT_EQ(text, testsupport::DocumentText(c.element));
    EXPECT_TRUE(c.readBack(text));
  }
}

// A key that is missing leaves the member as it was, whatever the kind's width.
TEST(XMLKinds, AMissingKeyLeavesAWiderMemberAlone) {
  int64_t wide = int64_t{1} << 40;
  testsupport::ReadingArchive reading("<qxwxml><other>1</other></qxwxml>");
  CKTAXMLArchive& ar = reading.Archive();
  CKTAXMLNodeScope root(ar, "qxwxml");
  ASSERT_TRUE(root);
  ar.SerializeInt("v", wide);
  EXPECT_EQ(wide, int64_t{1} << 40);
}

}  // namespace
