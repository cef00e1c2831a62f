// Value units, channels and measure blocks: their old forms with the upgrades of old versions and
// instruments, the unit equivalences, the record layout and the XML texts.

#include <gtest/gtest.h>

#include "MeasureFixtures.h"
#include "archive/ValueHelpers.h"
#include "measure/CChannel.h"
#include "measure/CMeasureBlock.h"
#include "measure/CMisure.h"
#include "measure/CValueUnit.h"

namespace {

using namespace measuretest;

// The writer must take the same form type as the form argument. The owner stays null unless a test
// needs an owning measure whose flags the read may set.
template <class Object, class Form>
CArchiveException::Cause Read(Object& object, const Form& form, void (*write)(ArchiveWriter&, const Form&),
                              CMisure* owner = nullptr) {
  return ReadForm(object, form, write, owner);
}

// The stored unit name ND reads back as EU, and the third valueid byte comes back 0 instead of 4.
// With storage 2 the integer field fills intvalue while realvalue stays 0.
TEST(ValueUnit, OldForm) {
  ValueUnitForm form;
  form.valuename = u"Leq";
  form.unitname = u"ND";
  form.storage = 2;
  form.integer = -4;
  form.offset = 12;
  form.flags = 0x80000001;
  form.valueid = {9, 1, 4, 3};
  CValueUnit unit;
  ASSERT_EQ(Read(unit, form, &WriteValueUnit), CArchiveException::none);
  EXPECT_EQ(unit.unitname, u"EU");
  EXPECT_EQ(unit.storage, 2);
  EXPECT_EQ(unit.intvalue, -4);
  EXPECT_EQ(unit.realvalue, 0.0);
  EXPECT_EQ(unit.offset, 12);
  EXPECT_EQ(unit.flags, 0x80000001u);
  EXPECT_EQ(unit.valueid, (std::array<uint8_t, 4>{9, 1, 0, 3}));

  // With storage 3 the real field is read instead. The expected 0.049999999999999996 is not 0.05f
  // merely widened, which would be 0.0500000007450580596923828125, so the read does more than
  // widen the float.
  form.storage = 3;
  form.real = 0.05f;
  ASSERT_EQ(Read(unit, form, &WriteValueUnit), CArchiveException::none);
  EXPECT_EQ(unit.realvalue, 0.049999999999999996);
}

TEST(ValueUnit, VersionsAndTheOldUnitsFlag) {
  struct Case {
    uint32_t version;
    CArchiveException::Cause cause;
    bool oldUnits;
  };
  // Only version 1 marks the owner as holding old units. Every version above 2, up to the largest
  // 32-bit value, is refused with badIndex.
  const Case cases[] = {{0, CArchiveException::none, false},
                        {1, CArchiveException::none, true},
                        {2, CArchiveException::none, false},
                        {3, CArchiveException::badIndex, false},
                        {0xFFFFFFFF, CArchiveException::badIndex, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    CMisure owner;
    CValueUnit unit;
    EXPECT_EQ(Read(unit, ValueUnitForm{.version = c.version}, &WriteValueUnit, &owner), c.cause);
    EXPECT_EQ(owner.HasOldUnits(), c.oldUnits);
  }
}

TEST(ValueUnit, WindValuesAreInMetresPerSecond) {
  struct Case {
    std::u16string name;
    std::u16string unit;
  };
  // Vento medio and Max Vento in km/h both read as m/s, while the lowercase vento medio keeps
  // km/h. The name match here tells case apart.
  const Case cases[] = {{u"Vento medio", u"m/s"}, {u"Max Vento", u"m/s"}, {u"vento medio", u"km/h"}};
  for (const Case& c : cases) {
    CValueUnit unit;
    ASSERT_EQ(Read(unit, ValueUnitForm{.valuename = c.name, .unitname = u"km/h"}, &WriteValueUnit),
              CArchiveException::none);
    EXPECT_EQ(unit.unitname, c.unit);
  }
}

TEST(ValueUnit, IsSameUnit) {
  struct Case {
    std::u16string unit, text;
    bool same;
  };
  // Letter case does not matter (S and s). The units °c, K and °F count as one, as do N/m2 and pa,
  // ° and RAD, and nd and EU. dB and dBA differ, so a shared prefix is not enough, and two empty
  // names match.
  const Case cases[] = {
      {u"S", u"s", true},        {u"\u00B0c", u"k", true}, {u"K", u"\u00B0F", true}, {u"N/m2", u"pa", true},
      {u"\u00B0", u"RAD", true}, {u"nd", u"EU", true},     {u"EU", u"Pa", false},    {u"dB", u"dBA", false},
      {u"", u"", true},          {u"rad", u"K", false},
  };
  for (const Case& c : cases) {
    CValueUnit unit;
    unit.unitname = c.unit;
    EXPECT_EQ(unit.IsSameUnit(c.text), c.same);
  }
}

TEST(ValueUnit, XML) {
  CValueUnit unit;
  unit.valuename = u"Time";
  unit.unitname = u"s";
  unit.storage = 3;
  unit.offset = -1;
  unit.flags = 34;
  unit.realvalue = 1.0;
  unit.intvalue = 5;
  unit.valueid = {9, 1, 2, 255};
  // Offset -1 is written as 4294967295, its unsigned 32-bit form. Realvalue 1.0 is written as the
  // double's eight bytes in memory order, F03F last, and valueid as its four bytes in order.
  // Intvalue 5 does not appear at all.
  EXPECT_EQ(XMLText(unit),
            DocumentText("\t<valuename>Time</valuename>\n\t<unitname>s</unitname>\n\t<storage>3</storage>\n"
                         "\t<offset>4294967295</offset>\n\t<flags>34</flags>\n"
                         "\t<realvalue>0x000000000000F03F</realvalue>\n\t<valueid>0x090102FF</valueid>\n"));
  // Written with a document, parsed into a fresh unit and written again, the text must come out
  // unchanged.
  CKTDoc doc;
  const std::string first = XMLText(unit, &doc);
  const std::string second = XMLRoundTrip(first, CValueUnit(), &doc);
  EXPECT_EQ(first, second);
}

// ---------------------------------------------------------------------------------------------
// Channels

ChannelForm SpectrumChannel() {
  // A channel form with a three-bin spectrum, both extra spectra, one value, one mask and one misc
  // entry, so the read passes through every optional part; the next test reads it as version 6.
  ChannelForm form;
  form.chnameid = 20;
  form.chname = u"Left";
  form.chvalue = 12.5f;
  form.filtertype = 1;
  form.bandtype = 2;
  form.bincount = 3;
  form.unit = {.valuename = u"Spectrum", .unitname = u"dB", .storage = 3, .valueid = {0, 1, 2, 0}};
  form.firstoctave = -2;
  form.spflags = 0x2;
  form.spleq = {1.0f, 2.0f, 3.0f};
  form.spsel = {4.0f, 5.0f, 6.0f};
  form.detector = u"Fast";
  form.weight = u"A";
  form.values = {ValueUnitForm{.valuename = u"Leq"}};
  form.maxovl = 0xFFFFFFFF;
  form.masks = {MaskForm{}};
  form.misc = {MiscForm{.t = 0, .id = 3, .s = u"note"}};
  return form;
}

// Chunit comes out as EU even though the channel's spectrum unit is named dB.
TEST(Channel, Version6ReadsEveryField) {
  CChannel channel;
  ASSERT_EQ(Read(channel, SpectrumChannel(), &WriteChannel), CArchiveException::none);
  EXPECT_EQ(channel.m_nVersion, 6);
  EXPECT_EQ(channel.chnameid, 20);
  EXPECT_EQ(channel.chname, u"Left");
  EXPECT_EQ(channel.chvalue, WidenFloat(12.5f));
  EXPECT_EQ(channel.bandtype, 2);
  EXPECT_EQ(channel.bincount, 3);
  EXPECT_EQ(channel.spvalue.valuename, u"Spectrum");
  EXPECT_EQ(channel.firstoctave, -2);
  EXPECT_EQ(channel.spleq, (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_EQ(channel.spsel, (std::vector<double>{4.0, 5.0, 6.0}));
  EXPECT_EQ(channel.detector, u"Fast");
  ASSERT_EQ(channel.m_arrValues.size(), 1u);
  EXPECT_EQ(channel.maxovl, 0xFFFFFFFFu);
  EXPECT_EQ(channel.m_masks.size(), 1u);
  ASSERT_EQ(channel.m_arrMisc.size(), 1u);
  EXPECT_EQ(channel.m_arrMisc[0]->s, u"note");
  EXPECT_EQ(channel.chunit, u"EU");
}

TEST(Channel, OldVersions) {
  struct Case {
    uint32_t version;
    uint16_t storedBandType;
    int32_t bandtype;
    int32_t chnameid;
    size_t masks, misc;
    double spsel0;
  };
  // Per row: version, stored band type, expected band type, chnameid, mask and misc counts, and
  // first spsel value. Below version 6 a stored band type 2 reads as 3, while 1 stays 1. Version 1
  // gives chnameid 0 and no masks or misc. Before version 4, spsel still has three entries, but
  // its first is 0 rather than the stored 4.
  const Case cases[] = {
      {1, 2, 3, 0, 0, 0, 0.0},  {3, 1, 1, 20, 1, 1, 0.0}, {4, 2, 3, 20, 1, 1, 4.0},
      {5, 2, 3, 20, 1, 1, 4.0}, {6, 2, 2, 20, 1, 1, 4.0}, {7, 2, 2, 20, 1, 1, 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ChannelForm form = SpectrumChannel();
    form.version = c.version;
    form.bandtype = c.storedBandType;
    // The name is a plain number, so the versions before 5, which take chvalue from the name, also
    // give 12.5.
    form.chname = u"12.5";
    CChannel channel;
    ASSERT_EQ(Read(channel, form, &WriteChannel), CArchiveException::none);
    EXPECT_EQ(channel.bandtype, c.bandtype);
    EXPECT_EQ(channel.chnameid, c.chnameid);
    // From version 5 the stored float, widened; before it the name's number.
    EXPECT_EQ(channel.chvalue, c.version >= 5 ? WidenFloat(12.5f) : 12.5);
    EXPECT_EQ(channel.m_masks.size(), c.masks);
    EXPECT_EQ(channel.m_arrMisc.size(), c.misc);
    ASSERT_EQ(channel.spsel.size(), 3u);
    EXPECT_EQ(channel.spsel[0], c.spsel0);
  }
  // Before version 5 the value is the name's number at float precision.
  ChannelForm form = SpectrumChannel();
  // Only the leading number of 0.1 m is taken, and it goes through float first. Chvalue therefore
  // equals double(0.1f), about 0.10000000149, not 0.1.
  form.version = 4;
  form.chname = u"0.1 m";
  CChannel channel;
  ASSERT_EQ(Read(channel, form, &WriteChannel), CArchiveException::none);
  EXPECT_EQ(channel.chvalue, static_cast<double>(0.1f));
}

TEST(Channel, OldUnitsGiveKindsWeightingAndDetector) {
  struct Case {
    size_t count;
    std::vector<uint8_t> kinds;
  };
  // Per row: how many values the channel has and the kind each should get. All are stored as kind
  // 99, so every expected kind is assigned by the read. A count of 2 gives 0, 0 and a count of 3
  // gives 0, 0, 8. Counts 6 and 16 run 18, 19, 3, 4, 5, with 16 adding ten 7s, then a last 8.
  // Counts 7 and 17 are the same with a leading 0.
  const Case cases[] = {
      {3, {0, 0, 8}},
      {6, {18, 19, 3, 4, 5, 8}},
      {7, {0, 18, 19, 3, 4, 5, 8}},
      {16, {18, 19, 3, 4, 5, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8}},
      {17, {0, 18, 19, 3, 4, 5, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8}},
      {2, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ChannelForm form = SpectrumChannel();
    form.weight = u"A";
    form.detector = u"Impulse";
    form.values.assign(c.count, ValueUnitForm{.valueid = {99, 99, 99, 0}});
    // A single version-1 value is enough for every value in the channel, and the spectrum unit, to
    // be converted.
    form.values[0].version = 1;
    CMisure owner;
    CChannel channel;
    ASSERT_EQ(Read(channel, form, &WriteChannel, &owner), CArchiveException::none);
    for (size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(channel.m_arrValues[i]->valueid[0], c.kinds[i]);
      // Weight A gives 1 and detector Impulse gives 3, in bytes 1 and 2 of each value and of the
      // spectrum unit.
      EXPECT_EQ(channel.m_arrValues[i]->valueid[1], 1);
      EXPECT_EQ(channel.m_arrValues[i]->valueid[2], 3);
    }
    EXPECT_EQ(channel.spvalue.valueid, (std::array<uint8_t, 4>{0, 1, 3, 0}));
  }
  // The codes of other texts; without a version-1 unit nothing changes.
  const std::pair<std::u16string, uint8_t> weights[] = {{u"", 0}, {u"C", 3}, {u"D", 4}, {u"Z", 0}};
  const std::pair<std::u16string, uint8_t> detectors[] = {{u"", 1}, {u"1s", 4}, {u"Slow", 2}, {u"Peak", 1}};
  for (size_t i = 0; i < 4; ++i) {
    ChannelForm form = SpectrumChannel();
    form.unit.version = 1;
    form.weight = weights[i].first;
    form.detector = detectors[i].first;
    CMisure owner;
    CChannel channel;
    ASSERT_EQ(Read(channel, form, &WriteChannel, &owner), CArchiveException::none);
    EXPECT_EQ(channel.spvalue.valueid[1], weights[i].second);
    EXPECT_EQ(channel.spvalue.valueid[2], detectors[i].second);
  }
  // A flag set on the owner beforehand does not trigger the conversion, so spvalue keeps its
  // stored bytes 1 and 2.
  ChannelForm form = SpectrumChannel();
  CMisure owner;
  owner.SetOldUnits();
  CChannel channel;
  ASSERT_EQ(Read(channel, form, &WriteChannel, &owner), CArchiveException::none);
  EXPECT_EQ(channel.spvalue.valueid, (std::array<uint8_t, 4>{0, 1, 2, 0}));
}

// For anlzid 6, filtertype 3 becomes 6, and incrfft is divided by 1000 with basefft at -10 times
// it: 250 gives 0.25 and -2.5. A negative incrfft is replaced by 0.5, so basefft is -5.
TEST(Channel, RepairsForInstruments) {
  CMisure sound;
  sound.anlzid = 6;
  ChannelForm form = SpectrumChannel();
  form.filtertype = 3;
  form.incrfft = 250.0f;
  CChannel profile;
  ASSERT_EQ(Read(profile, form, &WriteChannel, &sound), CArchiveException::none);
  EXPECT_EQ(profile.filtertype, 6);
  EXPECT_EQ(profile.incrfft, WidenFloat(250.0f) / 1000);
  EXPECT_EQ(profile.basefft, -10 * (WidenFloat(250.0f) / 1000));
  form.incrfft = -1.0f;
  ASSERT_EQ(Read(profile, form, &WriteChannel, &sound), CArchiveException::none);
  EXPECT_EQ(profile.incrfft, 0.5);
  EXPECT_EQ(profile.basefft, -5.0);
  // Setting the owner's type to 1 stops the filtertype change. The owner keeps this type for the
  // orders case below.
  sound.type = 1;
  ASSERT_EQ(Read(profile, form, &WriteChannel, &sound), CArchiveException::none);
  EXPECT_EQ(profile.filtertype, 3);

  // With filtertype 4 and kind 7, the spectrum flags 0x100 gain the bits 0x22, giving 0x122.
  ChannelForm order = SpectrumChannel();
  order.filtertype = 4;
  order.unit.valueid = {7, 0, 0, 0};
  order.unit.flags = 0x100;
  CChannel orders;
  ASSERT_EQ(Read(orders, order, &WriteChannel, &sound), CArchiveException::none);
  EXPECT_EQ(orders.spvalue.flags, 0x122u);

  // For anlzid 13, a value in m/s1.75 gets kind 2, but M/S1.75 in capitals keeps kind 0.
  CMisure samurai;
  samurai.anlzid = 13;
  ChannelForm vibration = SpectrumChannel();
  vibration.values = {ValueUnitForm{.unitname = u"m/s1.75"}, ValueUnitForm{.unitname = u"M/S1.75"}};
  CChannel dose;
  ASSERT_EQ(Read(dose, vibration, &WriteChannel, &samurai), CArchiveException::none);
  EXPECT_EQ(dose.m_arrValues[0]->GetKind(), 2);
  EXPECT_EQ(dose.m_arrValues[1]->GetKind(), 0);

  // For anlzid 15, a value named vdv in m/s2 is changed to m/s1.75 with kind 0. VDV keeps m/s2 and
  // kind 5, so the name match tells case apart.
  CMisure meter;
  meter.anlzid = 15;
  vibration.values = {ValueUnitForm{.valuename = u"vdv", .unitname = u"m/s2", .valueid = {5, 0, 0, 0}},
                      ValueUnitForm{.valuename = u"VDV", .unitname = u"m/s2", .valueid = {5, 0, 0, 0}}};
  CChannel vdv;
  ASSERT_EQ(Read(vdv, vibration, &WriteChannel, &meter), CArchiveException::none);
  EXPECT_EQ(vdv.m_arrValues[0]->unitname, u"m/s1.75");
  EXPECT_EQ(vdv.m_arrValues[0]->GetKind(), 0);
  EXPECT_EQ(vdv.m_arrValues[1]->unitname, u"m/s2");
  EXPECT_EQ(vdv.m_arrValues[1]->GetKind(), 5);
}

// Spleq is one value short of the three bins and nothing follows it, so the read runs out of bytes
// instead of taking fewer values.
TEST(Channel, ExtraSpectraNeedTheirBytes) {
  ChannelForm form = SpectrumChannel();
  form.spleq.pop_back();
  form.spsel.clear();
  form.masks.clear();
  form.misc.clear();
  CChannel channel;
  EXPECT_EQ(Read(channel, form, &WriteChannel), CArchiveException::endOfFile);
}

TEST(Channel, XMLAndRoundTrip) {
  CChannel channel;
  ASSERT_EQ(Read(channel, SpectrumChannel(), &WriteChannel), CArchiveException::none);
  channel.sqlid = 4;
  const std::string text = XMLText(channel);
  const char* keys[] = {"sqlid",    "chnameid",   "chname",    "chunit",   "chvalue",     "filtertype",
                        "bandtype", "window",     "bincount",  "spvalue",  "firstoctave", "spflags",
                        "basefft",  "incrfft",    "detector",  "average",  "weight",      "lowpass",
                        "highpass", "valuearray", "caloffset", "maxovl",   "minovl",      "maxova",
                        "minova",   "spleq",      "spsel",     "masklist", "miscarray"};
  // Each search starts where the previous key was found, so the keys must appear in the listed
  // order.
  size_t at = 0;
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    const size_t found = text.find(std::string("\n\t<") + key, at);
    ASSERT_NE(found, std::string::npos);
    at = found;
  }
  EXPECT_NE(text.find("\t<firstoctave>-2</firstoctave>\n\t<spflags>2</spflags>\n"), std::string::npos);
  // The spectrum is written as the eight memory bytes of each double, 1.0, 2.0 and 3.0 in turn.
  EXPECT_NE(text.find("<spleq>0x000000000000F03F00000000000000400000000000000840</spleq>"), std::string::npos);
  EXPECT_NE(text.find("\t<chnameid>20</chnameid>\n\t<chname>Left</chname>\n\t<chunit>EU</chunit>\n"),
            std::string::npos);
  CKTDoc doc;
  const std::string first = XMLText(channel, &doc);
  const std::string second = XMLRoundTrip(first, CChannel(), &doc);
  EXPECT_EQ(first, second);
  // With spflags 0, spleq is left out of the text entirely.
  channel.spflags = 0;
  EXPECT_EQ(XMLText(channel).find("spleq"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Blocks

BlockForm LayoutBlock() {
  // Block values of storage 3, 10 and 2, and one channel of eight storage-9 bins with one
  // storage-12 value of count 3, so the old and new layouts differ.
  BlockForm form;
  form.values = {ValueUnitForm{.storage = 3}, ValueUnitForm{.storage = 10}, ValueUnitForm{.storage = 2}};
  ChannelForm channel;
  channel.bincount = 8;
  channel.unit.storage = 9;
  channel.values = {ValueUnitForm{.storage = 12, .valueid = {0, 0, 0, 3}}};
  form.channels = {channel};
  return form;
}

// With the old sizes the block values take 4 bytes each, from 0 to 12, and the spectrum takes 8
// bins of 8 bytes, from 12 to 76. The storage-12 value takes 2 bytes times 3, so the record is 82
// bytes and the channel's extent is 70 bytes from 12.
TEST(Block, RecordLayoutOldAndNew) {
  CMeasureBlock block;
  ASSERT_EQ(Read(block, LayoutBlock(), &WriteBlock), CArchiveException::none);
  const CChannel& channel = *block.m_arrChannels[0];
  EXPECT_EQ(block.m_nRecordSize, 82);
  EXPECT_EQ(block.m_arrValues[0]->offset, 0);
  EXPECT_EQ(block.m_arrValues[1]->offset, 4);
  EXPECT_EQ(block.m_arrValues[2]->offset, 8);
  EXPECT_EQ(channel.spvalue.offset, 12);
  EXPECT_EQ(channel.m_arrValues[0]->offset, 76);
  int64_t start = 0, length = 0;
  channel.GetDataExtent(start, length);
  EXPECT_EQ(start, 12);
  EXPECT_EQ(length, 70);

  // With the new sizes the storage-10 value takes 8 bytes, so everything after it moves by 4 and
  // the record grows to 86.
  EXPECT_EQ(block.ComputeRecordLayout(false), 86);
  EXPECT_EQ(block.m_arrValues[2]->offset, 12);
  EXPECT_EQ(channel.spvalue.offset, 16);
  EXPECT_EQ(channel.m_arrValues[0]->offset, 80);
}

TEST(Block, ItemSizes) {
  struct Case {
    int32_t storage;
    uint8_t count;
    int64_t blockOld, blockNew, channel;
  };
  // Per row: storage, count in valueid byte 3, size in a block with old and new sizes, and size in
  // a channel. Only storage 10 differs between these, at 4 or 8 bytes. Storage 11 takes one byte
  // per count and 12 takes two. An unknown storage such as 99 falls back to 4.
  const Case cases[] = {{4, 0, 8, 8, 8},    {5, 0, 8, 8, 8},    {7, 0, 8, 8, 8},  {9, 0, 8, 8, 8},  {14, 0, 8, 8, 8},
                        {6, 0, 16, 16, 16}, {8, 0, 16, 16, 16}, {10, 0, 4, 8, 4}, {11, 5, 5, 5, 5}, {12, 5, 10, 10, 10},
                        {2, 0, 4, 4, 4},    {3, 0, 4, 4, 4},    {99, 0, 4, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storage);
    CValueUnit unit;
    unit.storage = c.storage;
    unit.valueid[3] = c.count;
    EXPECT_EQ(unit.ItemSize(CValueUnit::Place::Block, true), c.blockOld);
    EXPECT_EQ(unit.ItemSize(CValueUnit::Place::Block, false), c.blockNew);
    EXPECT_EQ(unit.ItemSize(CValueUnit::Place::Channel, false), c.channel);
  }
}

// With 100 records, a mask ending at 500 is cut to stop at 100, one starting at 101 is dropped,
// and one covering only record 100 is kept.
TEST(Block, MasksAreClippedToTheRecords) {
  BlockForm form;
  form.nspectra = 100;
  ChannelForm channel;
  channel.masks = {MaskForm{.start = 10, .stop = 500}, MaskForm{.start = 101, .stop = 120},
                   MaskForm{.start = 100, .stop = 100}};
  form.channels = {channel};
  CMeasureBlock block;
  ASSERT_EQ(Read(block, form, &WriteBlock), CArchiveException::none);
  const CKTMaskList& masks = block.m_arrChannels[0]->m_masks;
  ASSERT_EQ(masks.size(), 2u);
  EXPECT_EQ(masks[0]->m_nStop, 100);
  EXPECT_EQ(masks[1]->m_nStart, 100);
}

TEST(Block, VersionsAndDamage) {
  CMeasureBlock block;
  // A block of version 2 is refused, and so is a block whose value has version 3.
  EXPECT_EQ(Read(block, BlockForm{.version = 2}, &WriteBlock), CArchiveException::badIndex);
  BlockForm form = LayoutBlock();
  form.values[0].version = 3;
  EXPECT_EQ(Read(block, form, &WriteBlock), CArchiveException::badIndex);
  // A record larger than a 32-bit size.
  BlockForm huge;
  ChannelForm wide;
  wide.bincount = 65535;
  wide.unit.storage = 6;
  // 2100 channels of 65535 bins at 16 bytes need at least 2,201,976,000 bytes, above
  // 2,147,483,647.
  huge.channels.assign(2100, wide);
  EXPECT_EQ(Read(block, huge, &WriteBlock), CArchiveException::badIndex);
}

// Only the value of kind 20 counts as time; level's unit s does not make it one. A block without
// values gives -1.
TEST(Block, TimeValueAndChannelLookup) {
  CMeasureBlock first, second;
  CValueUnit time, level;
  time.unitname = u"S";
  time.SetKind(20);
  level.unitname = u"s";
  first.m_arrValues.push_back(&level);
  first.m_arrValues.push_back(&time);
  EXPECT_EQ(first.FindTimeValue(), 1);
  EXPECT_EQ(second.FindTimeValue(), -1);

  CChannel a, b, c;
  first.m_arrChannels.push_back(&a);
  second.m_arrChannels.push_back(&b);
  second.m_arrChannels.push_back(&c);
  CMeasureBlockArray blocks;
  blocks.push_back(&first);
  blocks.push_back(&second);
  int32_t local = -1;
  // Channel indexes run across the blocks in order: first holds 0, and second holds 1 and 2, so
  // index 2 is second's local channel 1. Indexes past the last channel or below 0 give nullptr.
  EXPECT_EQ(blocks.FindBlockOfChannel(2, local), &second);
  EXPECT_EQ(local, 1);
  EXPECT_EQ(blocks.GetChannel(0), &a);
  EXPECT_EQ(blocks.GetChannel(1), &b);
  EXPECT_EQ(blocks.GetChannel(3), nullptr);
  EXPECT_EQ(blocks.GetChannel(-1), nullptr);
}

TEST(Block, XMLWritesRangeValuesAsStatusValues) {
  BlockForm form;
  form.nspectra = 3;
  form.deltatime = 0.5f;
  form.values = {ValueUnitForm{.valuename = u"Overload", .unitname = u"", .storage = 3, .valueid = {1, 2, 3, 4}}};
  CMeasureBlock block;
  ASSERT_EQ(Read(block, form, &WriteBlock), CArchiveException::none);
  block.blockid = 1;
  // The value is written as storage 2 with kind 8 and realvalue 0, and deltatime 0.5 as the
  // double's bytes. The empty unit name and channel list come out as empty elements, and rt60exid
  // as -1.
  EXPECT_EQ(
      XMLText(block),
      DocumentText("\t<blockid>1</blockid>\n\t<nspectra>3</nspectra>\n\t<deltatime>0x000000000000E03F</deltatime>\n"
                   "\t<rt60exid>-1</rt60exid>\n\t<valuearray>\n\t\t<valuenode>\n\t\t\t<valuename>Overload</valuename>\n"
                   "\t\t\t<unitname/>\n\t\t\t<storage>2</storage>\n\t\t\t<offset>0</offset>\n\t\t\t<flags>0</flags>\n"
                   "\t\t\t<realvalue>0x0000000000000000</realvalue>\n\t\t\t<valueid>0x08020304</valueid>\n"
                   "\t\t</valuenode>\n\t</valuearray>\n\t<channelarray/>\n"));
  // Writing leaves the block's unit as it was.
  EXPECT_EQ(block.m_arrValues[0]->storage, 3);
  EXPECT_EQ(block.m_arrValues[0]->GetKind(), 1);

  // The layout block, with its channel and values, must also survive a round trip through one
  // document.
  CMeasureBlock layout;
  ASSERT_EQ(Read(layout, LayoutBlock(), &WriteBlock), CArchiveException::none);
  CKTDoc doc;
  const std::string first = XMLText(layout, &doc);
  const std::string second = XMLRoundTrip(first, CMeasureBlock(), &doc);
  EXPECT_EQ(first, second);
}

}  // namespace
