/*
 * Serializes the style records field by field through ArchiveWriter. A pen is its pen style
 * followed by width and colour, and a fill is its pattern followed by colours and back mode.
 */
#include "lib/StyleForms.h"

#include <stdexcept>

namespace qxtools {

namespace {
constexpr size_t kFaceBytes = 32;
}  // namespace

void WriteFont(ArchiveWriter& w, const FontForm& form) {
  // This check runs before any field is written, so a throw leaves w unchanged. The face is padded
  // with zeros to 32 bytes; a face of exactly 32 bytes gets no zero. After the version this gives
  // 2+4+2+1+1+32+4 = 46 bytes.
  if (form.face.size() > kFaceBytes) throw std::invalid_argument("font face longer than 32 bytes");
  w.Long(form.version).Short(form.pointSize).Long(form.weight).Short(form.flags);
  w.Byte(form.charSet).Byte(form.pitch);
  w.Bytes(form.face).Fill(kFaceBytes - form.face.size());
  w.DWord(form.color);
}

void WritePenStyle(ArchiveWriter& w, const PenForm& form) {
  w.Long(form.version).String(form.name);
  for (int32_t length : form.dashLengths) w.Long(length);
}

void WritePen(ArchiveWriter& w, const PenForm& form) {
  WritePenStyle(w, form);
  w.Long(form.width).DWord(form.color);
}

void WritePattern(ArchiveWriter& w, const FillForm& form) {
  w.Long(form.version).String(form.name).Short(form.patternType);
  for (int16_t row : form.rows) w.Short(row);
}

void WriteFill(ArchiveWriter& w, const FillForm& form) {
  WritePattern(w, form);
  w.DWord(form.foreColor).DWord(form.backColor).Short(form.backMode);
}

}  // namespace qxtools
