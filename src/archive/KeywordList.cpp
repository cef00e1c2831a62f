#include "archive/KeywordList.h"

#include "system/Text.h"

KeywordList::KeywordList(std::initializer_list<std::u16string_view> words) {
  for (std::u16string_view word : words) Add(word);
}

bool KeywordList::Add(std::u16string_view word) {
  if (!m_folded.insert(platform::FoldCase(word)).second) return false;
  m_words.emplace_back(word);
  return true;
}

void KeywordList::clear() {
  m_words.clear();
  m_folded.clear();
}
