#pragma once
// The model's UTF-16 text and the toolkit's strings hold the same code units.

#include <QString>

#include <string>
#include <string_view>

inline QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::u16string FromQString(const QString& text) { return text.toStdU16String(); }
