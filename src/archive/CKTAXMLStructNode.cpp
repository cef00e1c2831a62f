/*
 * Implements each struct-node kind's field operations. A field index picks an element name from a
 * fixed name table, turns one record member into element text, or parses element text back into
 * that member, using shared helpers for decimal, hexadecimal, colour and fixed-buffer text. Kinds
 * with a shared table also compare one field against a table entry, which EntryRecord first
 * unpacks into a whole record. They pack and unpack entries whose fields lie end to end with no
 * padding, using EntryWriter and EntryReader, and each Pack must keep the same field order as its
 * Unpack.
 */
#include "archive/CKTAXMLStructNode.h"

#include <cstdint>
#include <cstring>

#include "archive/CKTAXMLDataNode.h"
#include "archive/XMLValueText.h"
#include "classlib/CException.h"

namespace {

// Bounds-checks the index against the table's extent N: for example, field 2 with the two-name
// point table throws CInvalidArgException instead of reading past the array.
template <size_t N>
std::string_view FieldName(const std::string_view (&names)[N], int field) {
  if (field < 0 || static_cast<size_t>(field) >= N) throw CInvalidArgException();
  return names[field];
}

// A name field as the whole buffer, NULs included: the element text ends at the first NUL.
template <size_t N>
std::u16string BufferText(const char16_t (&buffer)[N]) {
  return std::u16string(buffer, N);
}

// 16-bit fields are written as their unsigned value.
std::u16string Unsigned16Text(int16_t value) { return DecimalText(static_cast<uint16_t>(value)); }

// The parsed number is narrowed with static_cast to the member's type, so each caller picks the
// width, such as uint8_t for the LOGFONT byte fields.
template <class Integer>
Integer DecimalField(std::u16string_view text) {
  return static_cast<Integer>(DecimalFromText(text));
}

// Text that does not parse leaves the member as it was, because the caller passes the member's
// current value as the fallback.
float FloatField(std::u16string_view text, float current) { return FloatFromText(text).value_or(current); }

// Borrows the COLORREF data node's "red,green,blue" text; the empty name does not matter because
// this temporary node is only asked for text.
std::u16string ColorText(COLORREF color) { return CKTAXMLDataNode_COLORREF({}, color).ToText(); }

COLORREF ColorField(std::u16string_view text) {
  // Value-initialized, so any part the node's FromText does not set is zero rather than
  // indeterminate.
  COLORREF color{};
  CKTAXMLDataNode_COLORREF({}, color).FromText(text);
  return color;
}

// The style records keep their colours as the colour's number.
std::u16string ColorNumberText(COLORREF color) { return DecimalText(ColorValue(color)); }
// Inverse of ColorNumberText: the decimal text is parsed as a 32-bit number and brace-initialized
// into a COLORREF.
COLORREF ColorNumberField(std::u16string_view text) { return COLORREF{DecimalField<uint32_t>(text)}; }

// Writes fields one after the other into a table entry.
class EntryWriter {
 public:
  // The caller's entry must have room for every field written, because the cursor only moves
  // forward by each field's size.
  explicit EntryWriter(void* entry) : m_next(static_cast<unsigned char*>(entry)) {}
  template <class Field>
  EntryWriter& operator<<(const Field& field) {
    // memcpy copies bytes to any offset, so a field may land unaligned. An array field is copied
    // whole, since sizeof gives the full array. For example, a LOGPEN entry gets style, width x,
    // width y and colour back to back, which fills the 16 bytes that kTableEntrySize<LOGPEN>
    // gives.
    std::memcpy(m_next, &field, sizeof field);
    m_next += sizeof field;
    return *this;
  }

 private:
  unsigned char* m_next;
};

// Reads fields one after the other from a table entry.
class EntryReader {
 public:
  // Mirror of EntryWriter: the fields must be read in the same order and with the same types as
  // they were written, or every later field shifts.
  explicit EntryReader(const void* entry) : m_next(static_cast<const unsigned char*>(entry)) {}
  template <class Field>
  EntryReader& operator>>(Field& field) {
    std::memcpy(&field, m_next, sizeof field);
    m_next += sizeof field;
    return *this;
  }

 private:
  const unsigned char* m_next;
};

// The record held in a table entry.
template <class Record>
Record EntryRecord(const void* entry) {
  // Builds a whole record from the entry, so FieldEquals can reach the same member on both sides
  // through the same accessors.
  Record record;
  UnpackTableEntry(entry, record);
  return record;
}

template <size_t N>
bool SameBytes(const auto(&a)[N], const auto(&b)[N]) {
  // The template makes both arrays the same extent, and sizeof a is the whole array's byte size,
  // so every element takes part in the comparison.
  return std::memcmp(a, b, sizeof a) == 0;
}

// In each table, position i is the name for field index i of the kinds that use it; the point
// names also serve SIZE and KT_FPOINT.
constexpr std::string_view kPointFields[] = {"x", "y"};
constexpr std::string_view kRectFields[] = {"left", "top", "right", "bottom"};
// The order matches the LOGFONT accessors below: 0..4 are the five numbers, 5..12 the eight bytes,
// and 13 the face name.
constexpr std::string_view kLogFontFields[] = {
    "lfHeight",    "lfWidth",   "lfEscapement",   "lfOrientation",   "lfWeight",  "lfItalic",         "lfUnderline",
    "lfStrikeOut", "lfCharSet", "lfOutPrecision", "lfClipPrecision", "lfQuality", "lfPitchAndFamily", "lfFaceName"};
constexpr std::string_view kLogPenFields[] = {"lopnStyle", "lopnWidth", "lopnColor"};
// These indices are the case labels of the KT_FONT, KT_PEN and KT_FILL switches, so reordering
// names requires reordering those cases as well.
constexpr std::string_view kFontFields[] = {"pointsize", "weight", "flags", "charset", "pitch", "facename", "color"};
constexpr std::string_view kPenFields[] = {"stylename", "style", "width"};
constexpr std::string_view kFillFields[] = {"fillname", "pattern", "pattype", "forecolor", "backcolor", "backmode"};

}  // namespace

// POINT

int CKTAXMLStructNode_POINT::GetFieldCount() const { return 2; }
std::string_view CKTAXMLStructNode_POINT::GetFieldName(int field) const { return FieldName(kPointFields, field); }
std::u16string CKTAXMLStructNode_POINT::FieldToText(int field) const {
  // Index 0 selects x, and any other index selects y.
  return DecimalText(field == 0 ? m_record.x : m_record.y);
}
// The conditional yields an lvalue, so a single assignment serves both members.
void CKTAXMLStructNode_POINT::FieldFromText(int field, std::u16string_view text) const {
  (field == 0 ? m_record.x : m_record.y) = DecimalField<int32_t>(text);
}

// SIZE

int CKTAXMLStructNode_SIZE::GetFieldCount() const { return 2; }
// cx and cy are written under the point names "x" and "y".
std::string_view CKTAXMLStructNode_SIZE::GetFieldName(int field) const { return FieldName(kPointFields, field); }
std::u16string CKTAXMLStructNode_SIZE::FieldToText(int field) const {
  return DecimalText(field == 0 ? m_record.cx : m_record.cy);
}
void CKTAXMLStructNode_SIZE::FieldFromText(int field, std::u16string_view text) const {
  (field == 0 ? m_record.cx : m_record.cy) = DecimalField<int32_t>(text);
}

// RECT

namespace {
// Returns a reference so the text and parse paths share one mapping; any index above 2 selects
// bottom.
int32_t& RectField(RECT& rect, int field) {
  switch (field) {
    case 0: return rect.left;
    case 1: return rect.top;
    case 2: return rect.right;
    default: return rect.bottom;
  }
}
}  // namespace

int CKTAXMLStructNode_RECT::GetFieldCount() const { return 4; }
std::string_view CKTAXMLStructNode_RECT::GetFieldName(int field) const { return FieldName(kRectFields, field); }
std::u16string CKTAXMLStructNode_RECT::FieldToText(int field) const { return DecimalText(RectField(m_record, field)); }
void CKTAXMLStructNode_RECT::FieldFromText(int field, std::u16string_view text) const {
  RectField(m_record, field) = DecimalField<int32_t>(text);
}

// KT_FPOINT

int CKTAXMLStructNode_KT_FPOINT::GetFieldCount() const { return 2; }
std::string_view CKTAXMLStructNode_KT_FPOINT::GetFieldName(int field) const { return FieldName(kPointFields, field); }
std::u16string CKTAXMLStructNode_KT_FPOINT::FieldToText(int field) const {
  const float value = field == 0 ? m_record.x : m_record.y;
  // The float's raw bytes are written in hexadecimal rather than as a decimal rendering.
  return ToHexText(&value, sizeof value);
}
void CKTAXMLStructNode_KT_FPOINT::FieldFromText(int field, std::u16string_view text) const {
  float& value = field == 0 ? m_record.x : m_record.y;
  // Passes the member's current value so an unparsable text keeps it.
  value = FloatField(text, value);
}

// LOGFONT: five 32-bit numbers, eight bytes, the face name.

namespace {
// Indices from 5 upward return null, which sends the caller on to the byte accessor.
int32_t* LogFontNumber(LOGFONT& font, int field) {
  int32_t* numbers[] = {&font.lfHeight, &font.lfWidth, &font.lfEscapement, &font.lfOrientation, &font.lfWeight};
  return field < 5 ? numbers[field] : nullptr;
}
uint8_t* LogFontByte(LOGFONT& font, int field) {
  uint8_t* bytes[] = {&font.lfItalic,       &font.lfUnderline,     &font.lfStrikeOut, &font.lfCharSet,
                      &font.lfOutPrecision, &font.lfClipPrecision, &font.lfQuality,   &font.lfPitchAndFamily};
  // Shifts the index down by 5. For example, field 8 gives bytes[3], which is lfCharSet, and 13
  // gives null, which means the face name.
  return field >= 5 && field < 13 ? bytes[field - 5] : nullptr;
}
}  // namespace

int CKTAXMLStructNode_LOGFONT::GetFieldCount() const { return 14; }
std::string_view CKTAXMLStructNode_LOGFONT::GetFieldName(int field) const { return FieldName(kLogFontFields, field); }
std::u16string CKTAXMLStructNode_LOGFONT::FieldToText(int field) const {
  // Tries numbers, then bytes; only an index that neither accessor claims reaches the face name.
  if (const int32_t* number = LogFontNumber(m_record, field)) return DecimalText(*number);
  if (const uint8_t* byte = LogFontByte(m_record, field)) return DecimalText(*byte);
  return BufferText(m_record.lfFaceName);
}
void CKTAXMLStructNode_LOGFONT::FieldFromText(int field, std::u16string_view text) const {
  // The same three-way dispatch as FieldToText, so text read for a field lands in the member it
  // was written from.
  if (int32_t* number = LogFontNumber(m_record, field)) {
    *number = DecimalField<int32_t>(text);
  } else if (uint8_t* byte = LogFontByte(m_record, field)) {
    *byte = DecimalField<uint8_t>(text);
  } else {
    SetFixedText(m_record.lfFaceName, text);
  }
}
bool CKTAXMLStructNode_LOGFONT::FieldEquals(int field, const void* entry) const {
  // A non-const copy, because the accessors take a non-const LOGFONT.
  auto other = EntryRecord<LOGFONT>(entry);
  if (const int32_t* number = LogFontNumber(m_record, field)) {
    // The same index picks the same member on both records, so other's pointer is non-null
    // whenever number is.
    return *number == *LogFontNumber(other, field);
  }
  if (const uint8_t* byte = LogFontByte(m_record, field)) {
    return *byte == *LogFontByte(other, field);
  }
  // Face names are compared through FixedText, while the byte arrays of the pen and fill kinds use
  // SameBytes.
  return FixedText(m_record.lfFaceName) == FixedText(other.lfFaceName);
}

// LOGPEN: the style, the width's x, the colour.

int CKTAXMLStructNode_LOGPEN::GetFieldCount() const { return 3; }
std::string_view CKTAXMLStructNode_LOGPEN::GetFieldName(int field) const { return FieldName(kLogPenFields, field); }
std::u16string CKTAXMLStructNode_LOGPEN::FieldToText(int field) const {
  switch (field) {
    // The style is written as a signed number but parsed back as uint32_t.
    case 0: return DecimalText(static_cast<int32_t>(m_record.lopnStyle));
    // Only the width's x is a field; y is carried only in the table entry.
    case 1: return DecimalText(m_record.lopnWidth.x);
    default: return ColorText(m_record.lopnColor);
  }
}
void CKTAXMLStructNode_LOGPEN::FieldFromText(int field, std::u16string_view text) const {
  switch (field) {
    case 0: m_record.lopnStyle = DecimalField<uint32_t>(text); break;
    case 1: m_record.lopnWidth.x = DecimalField<int32_t>(text); break;
    default: m_record.lopnColor = ColorField(text); break;
  }
}
// Compares the three element fields only, so two pens differing only in lopnWidth.y count as equal
// here.
bool CKTAXMLStructNode_LOGPEN::FieldEquals(int field, const void* entry) const {
  const auto other = EntryRecord<LOGPEN>(entry);
  switch (field) {
    case 0: return m_record.lopnStyle == other.lopnStyle;
    case 1: return m_record.lopnWidth.x == other.lopnWidth.x;
    default: return m_record.lopnColor == other.lopnColor;
  }
}

// KT_FONT

int CKTAXMLStructNode_KT_FONT::GetFieldCount() const { return 7; }
std::string_view CKTAXMLStructNode_KT_FONT::GetFieldName(int field) const { return FieldName(kFontFields, field); }
std::u16string CKTAXMLStructNode_KT_FONT::FieldToText(int field) const {
  switch (field) {
    // The 16-bit fields are written unsigned: a pointSize of -1 is written as 65535.
    case 0: return Unsigned16Text(m_record.pointSize);
    case 1: return DecimalText(m_record.weight);
    case 2: return Unsigned16Text(m_record.flags);
    case 3: return DecimalText(m_record.charSet);
    case 4: return DecimalText(m_record.pitch);
    case 5: return BufferText(m_record.faceName);
    // The colour is written as its number, unlike LOGPEN's "red,green,blue" text.
    default: return ColorNumberText(m_record.color);
  }
}
void CKTAXMLStructNode_KT_FONT::FieldFromText(int field, std::u16string_view text) const {
  switch (field) {
    // Read back through int16_t, the member's signed width, even though the text was written
    // unsigned.
    case 0: m_record.pointSize = DecimalField<int16_t>(text); break;
    case 1: m_record.weight = DecimalField<int32_t>(text); break;
    case 2: m_record.flags = DecimalField<int16_t>(text); break;
    case 3: m_record.charSet = DecimalField<uint8_t>(text); break;
    case 4: m_record.pitch = DecimalField<uint8_t>(text); break;
    case 5: SetFixedText(m_record.faceName, text); break;
    default: m_record.color = ColorNumberField(text); break;
  }
}
bool CKTAXMLStructNode_KT_FONT::FieldEquals(int field, const void* entry) const {
  const auto other = EntryRecord<KT_FONT>(entry);
  switch (field) {
    case 0: return m_record.pointSize == other.pointSize;
    case 1: return m_record.weight == other.weight;
    case 2: return m_record.flags == other.flags;
    case 3: return m_record.charSet == other.charSet;
    case 4: return m_record.pitch == other.pitch;
    // Same face-name rule as LOGFONT: FixedText on both sides.
    case 5: return FixedText(m_record.faceName) == FixedText(other.faceName);
    default: return m_record.color == other.color;
  }
}

// KT_PEN: the style name, the ten dash lengths as bytes, the width.

int CKTAXMLStructNode_KT_PEN::GetFieldCount() const { return 3; }
std::string_view CKTAXMLStructNode_KT_PEN::GetFieldName(int field) const { return FieldName(kPenFields, field); }
std::u16string CKTAXMLStructNode_KT_PEN::FieldToText(int field) const {
  switch (field) {
    case 0: return BufferText(m_record.styleName);
    // The whole dash-length array is written as one hexadecimal text.
    case 1: return ToHexText(m_record.dashLengths, sizeof m_record.dashLengths);
    default: return DecimalText(m_record.width);
  }
}
void CKTAXMLStructNode_KT_PEN::FieldFromText(int field, std::u16string_view text) const {
  switch (field) {
    case 0: SetFixedText(m_record.styleName, text); break;
    // Fills the dash-length array, sized by the array's full byte count.
    case 1: FromHexText(text, m_record.dashLengths, sizeof m_record.dashLengths); break;
    default: m_record.width = DecimalField<uint32_t>(text); break;
  }
}
bool CKTAXMLStructNode_KT_PEN::FieldEquals(int field, const void* entry) const {
  const auto other = EntryRecord<KT_PEN>(entry);
  switch (field) {
    case 0: return FixedText(m_record.styleName) == FixedText(other.styleName);
    // All dash lengths are compared byte for byte in a single field.
    case 1: return SameBytes(m_record.dashLengths, other.dashLengths);
    default: return m_record.width == other.width;
  }
}

// KT_FILL: the fill name, the eight pattern rows as bytes, type, colours and back mode.

int CKTAXMLStructNode_KT_FILL::GetFieldCount() const { return 6; }
std::string_view CKTAXMLStructNode_KT_FILL::GetFieldName(int field) const { return FieldName(kFillFields, field); }
std::u16string CKTAXMLStructNode_KT_FILL::FieldToText(int field) const {
  switch (field) {
    case 0: return BufferText(m_record.fillName);
    // All eight pattern rows are written as one hexadecimal text.
    case 1: return ToHexText(m_record.pattern, sizeof m_record.pattern);
    case 2: return Unsigned16Text(m_record.patternType);
    case 3: return ColorNumberText(m_record.foreColor);
    case 4: return ColorNumberText(m_record.backColor);
    // backMode is written unsigned but parsed back as int16_t below.
    default: return Unsigned16Text(m_record.backMode);
  }
}
void CKTAXMLStructNode_KT_FILL::FieldFromText(int field, std::u16string_view text) const {
  switch (field) {
    case 0: SetFixedText(m_record.fillName, text); break;
    // Fills the pattern array, sized by its full byte count.
    case 1: FromHexText(text, m_record.pattern, sizeof m_record.pattern); break;
    case 2: m_record.patternType = DecimalField<int16_t>(text); break;
    case 3: m_record.foreColor = ColorNumberField(text); break;
    case 4: m_record.backColor = ColorNumberField(text); break;
    default: m_record.backMode = DecimalField<int16_t>(text); break;
  }
}
bool CKTAXMLStructNode_KT_FILL::FieldEquals(int field, const void* entry) const {
  const auto other = EntryRecord<KT_FILL>(entry);
  switch (field) {
    case 0: return FixedText(m_record.fillName) == FixedText(other.fillName);
    // All pattern rows are compared byte for byte in a single field.
    case 1: return SameBytes(m_record.pattern, other.pattern);
    case 2: return m_record.patternType == other.patternType;
    case 3: return m_record.foreColor == other.foreColor;
    case 4: return m_record.backColor == other.backColor;
    default: return m_record.backMode == other.backMode;
  }
}

// Table entries

void PackTableEntry(const LOGFONT& record, void* entry) {
  // This order fixes the entry layout and must match UnpackTableEntry; lfFaceName is copied as the
  // whole array.
  EntryWriter(entry) << record.lfHeight << record.lfWidth << record.lfEscapement << record.lfOrientation
                     << record.lfWeight << record.lfItalic << record.lfUnderline << record.lfStrikeOut
                     << record.lfCharSet << record.lfOutPrecision << record.lfClipPrecision << record.lfQuality
                     << record.lfPitchAndFamily << record.lfFaceName;
}
// Reads back exactly the fields PackTableEntry wrote, in the same order.
void UnpackTableEntry(const void* entry, LOGFONT& record) {
  EntryReader(entry) >> record.lfHeight >> record.lfWidth >> record.lfEscapement >> record.lfOrientation >>
      record.lfWeight >> record.lfItalic >> record.lfUnderline >> record.lfStrikeOut >> record.lfCharSet >>
      record.lfOutPrecision >> record.lfClipPrecision >> record.lfQuality >> record.lfPitchAndFamily >>
      record.lfFaceName;
}

void PackTableEntry(const LOGPEN& record, void* entry) {
  // Packs lopnWidth.y even though no element field carries it.
  EntryWriter(entry) << record.lopnStyle << record.lopnWidth.x << record.lopnWidth.y << record.lopnColor;
}
void UnpackTableEntry(const void* entry, LOGPEN& record) {
  EntryReader(entry) >> record.lopnStyle >> record.lopnWidth.x >> record.lopnWidth.y >> record.lopnColor;
}

// Must stay in step with the KT_FONT unpack below and with kTableEntrySize<KT_FONT>.
void PackTableEntry(const KT_FONT& record, void* entry) {
  EntryWriter(entry) << record.pointSize << record.weight << record.flags << record.charSet << record.pitch
                     << record.faceName << record.color;
}
void UnpackTableEntry(const void* entry, KT_FONT& record) {
  EntryReader(entry) >> record.pointSize >> record.weight >> record.flags >> record.charSet >> record.pitch >>
      record.faceName >> record.color;
}

void PackTableEntry(const KT_PEN& record, void* entry) {
  // The trailing 4-byte zero fills the entry's last bytes, so a packed KT_PEN always ends in
  // zeros.
  EntryWriter(entry) << record.styleName << record.dashLengths << record.width << uint32_t{0};
}
void UnpackTableEntry(const void* entry, KT_PEN& record) {
  // Stops after width and leaves the trailing zero bytes unread.
  EntryReader(entry) >> record.styleName >> record.dashLengths >> record.width;
}

void PackTableEntry(const KT_FILL& record, void* entry) {
  // Must stay in step with the KT_FILL unpack below and with kTableEntrySize<KT_FILL>.
  EntryWriter(entry) << record.fillName << record.pattern << record.patternType << record.foreColor << record.backColor
                     << record.backMode;
}
void UnpackTableEntry(const void* entry, KT_FILL& record) {
  EntryReader(entry) >> record.fillName >> record.pattern >> record.patternType >> record.foreColor >>
      record.backColor >> record.backMode;
}
