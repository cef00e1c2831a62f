#pragma once
// The search tags a measurement adds to the document's keyword list when it is exported: words
// for the instrument, the kind of measurement, the analysis of its channels and the kinds and
// units of its values, so that the catalogue finds the document by them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/KeywordList.h"

class CValueUnit;

// A tag with the minimum word length it is added with, or none (an empty text).
struct SearchTag {
  std::u16string_view text;
  int minimum = 4;
};

// Adds the tag's word to the list unless the list holds it already (compared without case).
void AddSearchTag(const SearchTag& tag, KeywordList& keywords);

// The tags of an analyzer id, a measurement type and a channel's filter type; none for other
// codes.
SearchTag AnalyzerTag(int32_t anlzid);
SearchTag MeasurementTypeTag(int32_t type);
SearchTag FilterTypeTag(int32_t filtertype);

// The tag of the unit's value kind, then the tag of its unit text (compared with case).
void AddValueKindTags(const CValueUnit& unit, KeywordList& keywords);
