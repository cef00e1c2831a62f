#include "archive/KTRecords.h"

void CopyFixedText(char16_t* buffer, size_t size, std::u16string_view text) {
  if (size == 0) return;
  size_t length = text.size();
  if (length > size - 1) {
    length = size - 1;
    if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] < 0xDC00) --length;
  }
  size_t i = 0;
  for (; i < length; ++i) buffer[i] = text[i];
  for (; i < size; ++i) buffer[i] = u'\0';
}
