#pragma once
// The words the catalogue finds a document by: each word once, compared without case, in the
// order first met. The folded words are kept beside the list, so adding a word costs the same
// however long the list has grown (a document of many texts adds many words).

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class KeywordList {
 public:
  KeywordList() = default;
  KeywordList(std::initializer_list<std::u16string_view> words);

  // Appends the word unless the list holds it already (compared without case); true when added.
  bool Add(std::u16string_view word);
  void clear();

  const std::vector<std::u16string>& Words() const { return m_words; }
  auto begin() const { return m_words.begin(); }
  auto end() const { return m_words.end(); }
  size_t size() const { return m_words.size(); }
  bool empty() const { return m_words.empty(); }
  bool operator==(const KeywordList& other) const { return m_words == other.m_words; }

 private:
  std::vector<std::u16string> m_words;
  std::unordered_set<std::u16string> m_folded;
};
