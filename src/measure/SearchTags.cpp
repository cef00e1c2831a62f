#include "measure/SearchTags.h"

#include "archive/ValueHelpers.h"
#include "measure/CValueUnit.h"

namespace {

constexpr uint8_t kKindTacho = 10;
constexpr uint8_t kKindSpeed = 11;
constexpr uint8_t kKindWeather = 29;
constexpr uint8_t kKindWeather2 = 32;

constexpr SearchTag kNone{u"", 4};

bool OneOf(std::u16string_view unit, std::initializer_list<std::u16string_view> units) {
  for (std::u16string_view candidate : units) {
    if (unit == candidate) return true;
  }
  return false;
}

}  // namespace

void AddSearchTag(const SearchTag& tag, KeywordList& keywords) {
  if (!tag.text.empty()) ExtractKeywords(tag.text, keywords, tag.minimum);
}

SearchTag AnalyzerTag(int32_t anlzid) {
  if (anlzid >= 5000 && anlzid <= 6000) return {u"soundkeeper"};
  switch (anlzid) {
    case 0:
    case 99: return {u"onosokki"};
    case 3:
    case 4: return {u"ld2900"};
    case 5: return {u"ld824"};
    case 7: return {u"ld820"};
    case 8:
    case 15: return {u"ldhvm"};
    case 9:
    case 11: return {u"oros"};
    case 10: return {u"cesva"};
    case 13: return {u"samurai"};
    case 14: return {u"ld831"};
    case 94: return {u"weather"};
    case 95: return {u"fv8440"};
    case 98: return {u"nc10"};
    default: return kNone;
  }
}

SearchTag MeasurementTypeTag(int32_t type) {
  switch (type) {
    case 1:
    case 22: return {u"rt60"};
    case 2: return {u"cross"};
    case 3: return {u"correlation"};
    case 4:
    case 5: return {u"frf", 3};
    case 6: return {u"impulse"};
    case 8: return {u"coherence"};
    case 9: return {u"cepstrum"};
    case 10:
    case 11: return {u"statistic"};
    case 13:
    case 14:
    case 15: return {u"building"};
    case 16: return {u"soundpower"};
    case 17: return {u"map", 3};
    case 20: return {u"intensity"};
    case 21: return {u"audio"};
    case 23: return {u"UNI9614"};
    case 24: return {u"psycho"};
    default: return kNone;
  }
}

SearchTag FilterTypeTag(int32_t filtertype) {
  switch (filtertype) {
    case 1: return {u"octave"};
    case 2: return {u"fft", 3};
    case 4: return {u"order"};
    case 5: return {u"histogram"};
    case 6: return {u"eventprofile"};
    default: return kNone;
  }
}

void AddValueKindTags(const CValueUnit& unit, KeywordList& keywords) {
  switch (unit.GetKind()) {
    case kKindTacho: AddSearchTag({u"tacho"}, keywords); break;
    case kKindSpeed: AddSearchTag({u"speed"}, keywords); break;
    case kKindWeather:
    case kKindWeather2: AddSearchTag({u"weather"}, keywords); break;
    default: break;
  }
  if (OneOf(unit.unitname, {u"bark", u"soneG", u"soneG/bark", u"phonG", u"phonG/bark", u"acum"})) {
    AddSearchTag({u"psycho"}, keywords);
  }
  if (OneOf(unit.unitname, {u"mbar", u"mmHg", u"inHg"})) AddSearchTag({u"weather"}, keywords);
}
