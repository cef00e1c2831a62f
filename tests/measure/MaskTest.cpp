// Time masks: the old form, the XML text, the equality test and the interval merge.

#include <gtest/gtest.h>

#include "MeasureFixtures.h"
#include "measure/CKTMask.h"

namespace {

using namespace measuretest;

// Writes the form with WriteMask and loads those bytes into the mask through its old-form reader;
// none means the load finished, any other cause says where it stopped.
CArchiveException::Cause Read(CKTMask& mask, const MaskForm& form) { return ReadForm(mask, form, &WriteMask); }

// The form's values make the reader's changes visible: the pen name is empty, the dash lengths are
// 1 to 10 and the pen width is 3, which OldForm expects doubled, and one flag is 0xFFFFFFFF, the
// top of the unsigned range.
MaskForm Sample() {
  MaskForm form;
  form.name = u"Traffic";
  form.mode = 2;
  form.offset = 0.5f;
  form.start = 5;
  form.stop = 9;
  form.enable = 0;
  form.displaymode = 3;
  form.penName = u"";
  form.dashes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  form.penWidth = 3;
  form.fillName = u"Dots";
  form.patternType = 5;
  form.rows = {1, 2, 3, 4, 5, 6, 7, 8};
  form.flagcount = 2;
  form.flags = {7, 0xFFFFFFFF};
  return form;
}

// The mask does not keep every field as stored. An empty pen name reads as NoName. Each dash
// length and the pen width come out doubled, so 1..10 become 2..20 and 3 becomes 6. Pen colour,
// fill foreground, display and back mode get values that Sample never sets. The interval arrays
// stay empty until intervals are added.
TEST(Mask, OldForm) {
  CKTMask mask;
  ASSERT_EQ(Read(mask, Sample()), CArchiveException::none);
  EXPECT_EQ(mask.name, u"Traffic");
  EXPECT_EQ(mask.mode, 2);
  // 0.5 is exact as a float and as a double, so the widened offset compares equal.
  EXPECT_EQ(mask.offset, 0.5);
  EXPECT_EQ(mask.m_nStart, 5);
  EXPECT_EQ(mask.m_nStop, 9);
  EXPECT_EQ(mask.enable, 0);
  EXPECT_EQ(mask.display, 1);
  EXPECT_EQ(mask.displaymode, 3);
  EXPECT_EQ(mask.pen.m_strName, u"NoName");
  EXPECT_EQ(mask.pen.m_nDashLengths, (std::array<int32_t, 10>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20}));
  EXPECT_EQ(mask.pen.m_nWidth, 6);
  EXPECT_EQ(mask.pen.m_crColor, RGB(255, 0, 0));
  EXPECT_EQ(mask.fill.m_strName, u"Dots");
  EXPECT_EQ(mask.fill.m_nPatternType, 5);
  EXPECT_EQ(mask.fill.m_nRows, (std::array<int16_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(mask.fill.m_crForeColor, RGB(0, 255, 0));
  EXPECT_EQ(mask.fill.m_nBackMode, 1);
  EXPECT_EQ(mask.flagcount, 2);
  EXPECT_EQ(mask.m_arrFlags, (std::vector<uint32_t>{7, 0xFFFFFFFF}));
  EXPECT_TRUE(mask.startarray.empty());
  EXPECT_TRUE(mask.stoparray.empty());
}

// Any version other than 1 is rejected with badIndex. A version 1 form with its last two bytes cut
// off ends the read early and reports endOfFile instead.
TEST(Mask, OtherVersionsFail) {
  CKTMask mask;
  MaskForm form;
  form.version = 2;
  EXPECT_EQ(Read(mask, form), CArchiveException::badIndex);
  form.version = 1;
  form.flags = {1, 2};
  ArchiveWriter w;
  WriteMask(w, form);
  std::string bytes = Bytes(w);
  bytes.resize(bytes.size() - 2);
  CObjectStore store;
  EXPECT_EQ(ReadObjectData(mask, bytes, store), CArchiveException::endOfFile);
}

// Fields go out in a fixed order. The intervals are written as lists of int, and the pen's dash
// lengths and the fill's rows as one hex field each. Pen colour, foreground and background are
// written as r,g,b, while the fill's own fore and back colours are plain numbers.
TEST(Mask, XML) {
  CKTMask mask;
  ASSERT_EQ(Read(mask, Sample()), CArchiveException::none);
  mask.startarray = {1, 5};
  mask.stoparray = {3, 12};
  const std::string pen =
      "0x02000000040000000600000008000000"
      "0A0000000C0000000E00000010000000"
      "1200000014000000";
  EXPECT_EQ(
      XMLText(mask),
      DocumentText(
          "\t<name>Traffic</name>\n\t<mode>2</mode>\n\t<offset>0x000000000000E03F</offset>\n"
          "\t<startarray>\n\t\t<int>1</int>\n\t\t<int>5</int>\n\t</startarray>\n"
          "\t<stoparray>\n\t\t<int>3</int>\n\t\t<int>12</int>\n\t</stoparray>\n"
          "\t<enable>0</enable>\n\t<display>1</display>\n\t<displaymode>3</displaymode>\n"
          "\t<pen>\n\t\t<stylename>NoName</stylename>\n\t\t<style>" +
          pen +
          "</style>\n\t\t<width>6</width>\n\t</pen>\n"
          "\t<color>255,0,0</color>\n"
          "\t<fill>\n\t\t<fillname>Dots</fillname>\n\t\t<pattern>0x01000200030004000500060007000800</pattern>\n"
          "\t\t<pattype>5</pattype>\n\t\t<forecolor>65280</forecolor>\n\t\t<backcolor>16777215</backcolor>\n"
          "\t\t<backmode>1</backmode>\n\t</fill>\n"
          "\t<foreground>0,255,0</foreground>\n\t<background>255,255,255</background>\n"
          "\t<flagcount>2</flagcount>\n\t<maskflag>\n\t\t<int>7</int>\n\t\t<int>4294967295</int>\n\t</maskflag>\n"));
  // With a document as context, reading the text into a fresh mask and writing it again must give
  // the same text, so every written field is also read back.
  CKTDoc doc;
  const std::string first = XMLText(mask, &doc);
  const std::string second = XMLRoundTrip(first, CKTMask(), &doc);
  EXPECT_EQ(first, second);
}

// Each case changes one field of a copy. IsSameMask ignores the name, the interval and the pen's
// name. Pen colour, dash lengths, the offset in mode 2, the fill name (compared with case), back
// mode, flag values, flag count and display all make the masks differ.
TEST(Mask, IsSameMask) {
  CKTMask base;
  ASSERT_EQ(Read(base, Sample()), CArchiveException::none);
  struct Case {
    const char* what;
    void (*change)(CKTMask&);
    bool same;
  };
  const Case cases[] = {
      {"only the name", [](CKTMask& m) { m.name = u"Other"; }, true},
      {"only the interval",
       [](CKTMask& m) {
         m.m_nStart = 50;
         m.m_nStop = 60;
       },
       true},
      {"only the pen's name", [](CKTMask& m) { m.pen.m_strName = u"Dash"; }, true},
      {"the pen's colour", [](CKTMask& m) { m.pen.m_crColor = COLORREF{1}; }, false},
      {"a dash length", [](CKTMask& m) { m.pen.m_nDashLengths[9] = 0; }, false},
      {"the offset with mode 2", [](CKTMask& m) { m.offset = 0.25; }, false},
      {"the fill's name in case", [](CKTMask& m) { m.fill.m_strName = u"dots"; }, false},
      {"the back mode", [](CKTMask& m) { m.fill.m_nBackMode = 0; }, false},
      {"a flag", [](CKTMask& m) { m.m_arrFlags[1] = 0; }, false},
      {"a flag array of another length", [](CKTMask& m) { m.m_arrFlags.pop_back(); }, false},
      {"display", [](CKTMask& m) { m.display = 0; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so each change is tested on its own.
    CKTMask other = base;
    c.change(other);
    EXPECT_EQ(base.IsSameMask(other), c.same);
  }
  // Unlike the mode 2 case above, two default masks that differ only in their offset are the same.
  CKTMask mode0a, mode0b;
  mode0a.offset = 1.0;
  mode0b.offset = 2.0;
  EXPECT_TRUE(mode0a.IsSameMask(mode0b));
}

// Sets only m_nStart and m_nStop; startarray and stoparray stay empty until AddInterval fills
// them.
CKTMask Interval(int32_t start, int32_t stop) {
  CKTMask mask;
  mask.m_nStart = start;
  mask.m_nStop = stop;
  return mask;
}

// AddInterval keeps the arrays sorted by start and joins intervals that overlap or touch. In the
// first case 1-3 goes before 5-9 and stays apart, since 4 lies between them. 10-12 joins 5-9
// because 10 directly follows 9, giving starts {1,5} and stops {3,12}. The last case expects a
// stop of 2147483647 to join as one interval without wrapping.
TEST(Mask, AddIntervalMerges) {
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> intervals;
    std::vector<int32_t> starts, stops;
  };
  const Case cases[] = {
      {"5-9, 1-3, 10-12", {{5, 9}, {1, 3}, {10, 12}}, {1, 5}, {3, 12}},
      {"same start goes after, then merges", {{5, 9}, {5, 20}}, {5}, {20}},
      {"one interval swallows several", {{1, 2}, {10, 12}, {20, 22}, {3, 30}}, {1}, {30}},
      {"apart stay apart", {{1, 10}, {30, 40}}, {1, 30}, {10, 40}},
      {"the largest stop does not wrap", {{1, 2147483647}, {5, 6}}, {1}, {2147483647}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKTMask merged;
    for (const auto& [start, stop] : c.intervals) merged.AddInterval(Interval(start, stop));
    EXPECT_EQ(merged.startarray, c.starts);
    EXPECT_EQ(merged.stoparray, c.stops);
  }
}

// MergeSameMasks folds the intervals of each later equal mask into the first equal one and drops
// the later ones from the list. a's 1-10 and b's 11-20 touch and become 1-20, and c adds 30-40.
// other differs in colour, so it stays listed with its own 5-6.
TEST(Mask, EqualMasksOfAListAreMerged) {
  // 1-10, 11-20 and 30-40 agree in all but their names and, in mode 0, their offsets; a mask in
  // another colour between them stays apart.
  CKTMask a = Interval(1, 10);
  CKTMask other = Interval(5, 6);
  other.pen.m_crColor = COLORREF{1};
  CKTMask b = Interval(11, 20);
  b.name = u"B";
  b.offset = 2.5;
  CKTMask c = Interval(30, 40);
  CKTMaskList list;
  list.assign({&a, &other, &b, &c});
  list.MergeSameMasks();
  ASSERT_EQ(list, (CKTMaskList{{&a, &other}}));
  EXPECT_EQ(a.startarray, (std::vector<int32_t>{1, 30}));
  EXPECT_EQ(a.stoparray, (std::vector<int32_t>{20, 40}));
  // other matched nothing, yet its arrays now hold its own interval, so merging also fills a lone
  // mask's arrays from m_nStart and m_nStop.
  EXPECT_EQ(other.startarray, (std::vector<int32_t>{5}));
  EXPECT_EQ(other.stoparray, (std::vector<int32_t>{6}));
}

// One mask pointer is listed twice and each entry is written as its own masknode, with an empty
// name written as <name/>. Reading gives two entries whose text matches the first.
TEST(Mask, ListXML) {
  CKTMask a = Interval(1, 2);
  CKTMaskList list;
  list.push_back(&a);
  list.push_back(&a);
  CKTDoc doc;
  const std::string first = XMLText(list, &doc);
  EXPECT_NE(first.find("<masklist>\n\t\t<masknode>\n\t\t\t<name/>"), std::string::npos);
  CKTMaskList copy;
  ReadXML(
      first, [&](CKTAXMLArchive& ar) { copy.SerializeXML(ar); }, &doc);
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_EQ(XMLText(copy, &doc), first);
}

}  // namespace
