/*
 * Writes the report-table objects of a page list. Each writer opens a new object under its class
 * name, writes the common drawing-object fields, then its own fields in stored order, and version
 * checks decide which fields appear. Shared helpers write the column widths and the display block
 * of row height, titles, pens, fill and fonts. WriteSampleTables writes twelve tables: each of the
 * six kinds at a low version, then again at a higher one.
 */
#include "lib/TableForms.h"

namespace qxtools {

namespace {

void WriteWidths(ArchiveWriter& w, const WidthsForm& form) {
  // A set storedCount is written in place of the real count, while all widths still follow, so the
  // count can differ from the list.
  w.Long(form.storedCount.value_or(static_cast<int32_t>(form.widths.size())));
  for (int32_t width : form.widths) w.Long(width);
}

void WriteDisplay(ArchiveWriter& w, const TableDisplayForm& form, int32_t version) {
  w.Long(form.rowheight);
  // maxdisplay exists only from version 3. The caller passes its own table version, so mask and
  // UNI9614 tables share this rule.
  if (version >= 3) w.Long(form.maxdisplay);
  w.Long(form.tablestart).Long(form.titlemode).Long(form.titleheight).Long(form.titlealign);
  w.String(form.titleuser);
  WritePen(w, form.borderPen);
  WritePen(w, form.gridPen);
  WriteFill(w, form.fill);
  WriteFont(w, form.mainFont);
  WriteFont(w, form.headerFont);
  WriteFont(w, form.titleFont);
}

}  // namespace

void WriteMaskTable(ArchiveWriter& w, const MaskTableForm& form) {
  w.NewObject("CKTMaskTable");
  WriteDrawObjCommon(w, form.common);
  w.Long(form.version);
  // tableType appears only from version 2; version 1 goes straight to the origin.
  if (form.version >= 2) w.Long(form.tableType);
  w.Long(form.originX).Long(form.originY);
  w.DWord(form.graphid).DWord(form.sourceid).DWord(form.columnflags);
  WriteWidths(w, form.widths);
  WriteDisplay(w, form.display, form.version);
}

void WriteUNI9614Table(ArchiveWriter& w, const UNI9614TableForm& form) {
  w.NewObject("CKTUNI9614Table");
  WriteDrawObjCommon(w, form.common);
  w.Long(form.version);
  w.Long(form.measureid).Long(form.selectmode).Long(form.enablemask).Long(form.npeak);
  w.Double(form.threshold).Double(form.timemask);
  w.Long(form.displayorder).Long(form.decimal);
  // Version 4 adds these two fields between the display options and the origin.
  if (form.version >= 4) w.Long(form.displaymms2).Long(form.excludemasked);
  w.Long(form.originX).Long(form.originY);
  w.DWord(form.columnflags);
  WriteWidths(w, form.widths);
  WriteDisplay(w, form.display, form.version);
}

void WriteLespTable(ArchiveWriter& w, const LespTableForm& form) {
  w.NewObject("CKTLespTable");
  WriteDrawObjCommon(w, form.common);
  w.Long(form.version).Long(form.originX).Long(form.originY);
  w.DWord(form.id).DWord(form.flags).DWord(form.columnflags);
  WriteWidths(w, form.widths);
  // Unlike WriteDisplay, this block has no title fields, maximum or third font.
  w.Long(form.rowheight);
  WritePen(w, form.borderPen);
  WritePen(w, form.gridPen);
  WriteFill(w, form.fill);
  WriteFont(w, form.mainFont);
  WriteFont(w, form.headerFont);
  // The job description closes the record only from version 2.
  if (form.version >= 2) w.String(form.jobdescription);
}

void WriteCompareItem(ArchiveWriter& w, const CompareItemForm& form) {
  w.Long(form.version).Long(form.section).Long(form.channel).Long(form.item);
  w.String(form.username).String(form.name).DWord(form.id).DWord(form.flags);
  // Spares and factor appear only from version 1. The trailing zero long is written for every
  // version.
  if (form.version >= 1) w.Long(form.spareA).Long(form.spareB).Double(form.factor);
  w.Long(0);
}

void WriteCompareTable(ArchiveWriter& w, const CompareTableForm& form) {
  w.NewObject("CKTCompareTable");
  WriteDrawObjCommon(w, form.common);
  w.Long(form.version).Long(form.originX).Long(form.originY);
  w.DWord(form.measureid).Long(form.allother);
  w.Long(form.storedCount.value_or(static_cast<int32_t>(form.items.size())));
  for (const CompareItemForm& item : form.items) WriteCompareItem(w, item);
  // The widths carry no count of their own.
  for (int32_t width : form.widths) w.Long(width);
  // The list of other measurement ids appears only when allother is 0, with its real size as
  // count.
  if (form.allother == 0) {
    w.Long(static_cast<int32_t>(form.othermis.size()));
    for (uint32_t id : form.othermis) w.DWord(id);
  }
  w.Long(form.numformat).Long(form.decimals).Long(form.rowheight).Long(form.tablestart).Long(form.titlemode);
  w.Long(form.titleheight).Long(form.titlealign).String(form.titleuser);
  WritePen(w, form.borderPen);
  WritePen(w, form.gridPen);
  WriteFill(w, form.fill);
  WriteFont(w, form.mainFont);
  WriteFont(w, form.headerFont);
  WriteFont(w, form.titleFont);
}

void WriteNumericTable(ArchiveWriter& w, const NumericTableForm& form) {
  // The numeric table writes no version of its own; the common version decides its optional
  // fields.
  const int32_t version = form.common.version;
  w.NewObject("CKTNumericTable");
  WriteDrawObjCommon(w, form.common);
  w.Long(form.originX).Long(form.originY);
  w.Long(form.graphid).Long(form.sourceid).Long(form.tablestart).Long(form.columncount).Long(form.rowcount);
  w.Long(form.rowcolorder).Long(form.sorttype).Long(form.filtertype).Long(form.filtercount);
  // The threshold is a double from version 6, a float for versions 2 to 5, and absent in version
  // 1. For example, 65.5 at version 6 is written as a double.
  if (version >= 6) {
    w.Double(form.filterthreshold);
  } else if (version >= 2) {
    w.Float(static_cast<float>(form.filterthreshold));
  }
  if (version >= 4) w.String(form.lnlist);
  w.Long(form.mainwidth).Long(form.subwidth);
  if (version >= 3) {
    w.DWord(form.flags).String(form.userxheader).String(form.useryheader);
  } else {
    // Before version 3 the flags shrink to 16 bits and the axis headers are absent; 0x0102 fits
    // unchanged.
    w.Word(static_cast<uint16_t>(form.flags));
  }
  w.Long(form.titlemode).Long(form.titleheight).Long(form.titlealign);
  w.String(form.mainformat).String(form.subformat).String(form.titleuser);
  WritePen(w, form.borderPen);
  WritePen(w, form.gridPen);
  WriteFill(w, form.fill);
  // The four fonts are written in the order x, y, header, title.
  for (const FontForm* font : {&form.xFont, &form.yFont, &form.headerFont, &form.titleFont}) WriteFont(w, *font);
  if (version >= 5) {
    // From version 5: a count, which defaults to the number of ids, then the ids, then the names
    // with no count of their own.
    w.Long(form.storedExtraCount.value_or(static_cast<int32_t>(form.extraIds.size())));
    for (uint32_t id : form.extraIds) w.DWord(id);
    for (const std::u16string& name : form.extraNames) w.String(name);
  }
}

void WriteSpectrumTable(ArchiveWriter& w, const SpectrumTableForm& form) {
  w.NewObject("CKTSpectrumTable");
  WriteDrawObjCommon(w, form.common);
  w.Long(form.id).Long(form.channel).Long(form.value).Long(form.spectrum);
  // From version 2 the extra ids and names each carry their own count.
  if (form.common.version >= 2) {
    w.Count(form.extraIds.size());
    for (uint32_t id : form.extraIds) w.DWord(id);
    w.Count(form.extraNames.size());
    for (const std::u16string& name : form.extraNames) w.String(name);
  }
  w.Long(form.headerwidth).Long(form.cellwidth).Long(form.rowheight1).Long(form.rowheight2);
  w.Long(form.headerheight).Long(form.cellheight).Long(form.colwidth1).Long(form.colwidth2);
  w.DWord(form.flags).String(form.userxheader).String(form.useryheader);
  w.Long(form.titlemode).Long(form.titleheight).Long(form.titlealign);
  w.String(form.mainformat).String(form.subformat).String(form.titleuser);
  WritePen(w, form.borderPen);
  WritePen(w, form.gridPen);
  WriteFill(w, form.fill);
  WriteFont(w, form.mainFont);
  WriteFont(w, form.headerFont);
  WriteFont(w, form.titleFont);
}

void WriteSampleTables(ArchiveWriter& w) {
  MaskTableForm mask;
  // The first member of common is the version that numeric and spectrum tables read from it.
  mask.common = {1, {10, 10, 100, 50}, 0};
  mask.version = 1;
  mask.graphid = 1;
  mask.sourceid = 2;
  // No stored count is given, so 2 is written before the widths 300 and 200.
  mask.widths = {{300, 200}, {}};
  mask.display.rowheight = 20;
  mask.display.titleuser = u"Mask v1";
  WriteMaskTable(w, mask);

  UNI9614TableForm uni;
  uni.common = {1, {10, 60, 100, 100}, 0};
  uni.version = 1;
  uni.measureid = 1;
  uni.npeak = 3;
  uni.threshold = 0.25;
  uni.widths = {{600, 300, 300}, {}};
  WriteUNI9614Table(w, uni);

  NumericTableForm numeric;
  numeric.common = {1, {10, 110, 100, 150}, 0};
  numeric.graphid = 1;
  numeric.sourceid = 2;
  numeric.flags = 0x0102;
  numeric.mainformat = u"%.1f";
  WriteNumericTable(w, numeric);

  SpectrumTableForm spectrum;
  // Version 0 leaves out the extra id and name lists.
  spectrum.common = {0, {10, 160, 100, 200}, 0};
  spectrum.id = 1;
  spectrum.channel = 1;
  spectrum.value = 2;
  WriteSpectrumTable(w, spectrum);

  LespTableForm lesp;
  lesp.common = {1, {10, 210, 100, 250}, 0};
  lesp.version = 1;
  lesp.id = 1;
  WriteLespTable(w, lesp);

  CompareTableForm compare;
  compare.common = {1, {10, 260, 100, 300}, 0};
  compare.version = 1;
  compare.measureid = 1;
  // This item is version 0, so it writes no spares or factor, only its fields and the trailing
  // zero.
  compare.items = {{0, 1, 1, 3, u"", u"Leq", 7, 5}};
  compare.widths = {400};
  compare.titleuser = u"Compare v1";
  WriteCompareTable(w, compare);

  // The second pass reuses each form, so fields set for the first table, such as graphid 1 and row
  // height 20, carry over. At version 4 the mask writes tableType and maxdisplay.
  mask.common = {1, {110, 10, 200, 50}, 1};
  mask.version = 4;
  mask.tableType = 1;
  mask.sourceid = 3;
  mask.widths = {{300, 200, 200, 200, 200, 200, 100}, {}};
  mask.display.maxdisplay = 5;
  mask.display.titleuser = u"Mask v4";
  WriteMaskTable(w, mask);

  uni.common = {1, {110, 60, 200, 100}, 0};
  uni.version = 4;
  uni.measureid = 2;
  uni.displaymms2 = 1;
  uni.excludemasked = 1;
  WriteUNI9614Table(w, uni);

  // Version 6 writes the threshold as a double and the line list. The flags become a DWORD with
  // headers, followed by a count of 2, two ids and two names.
  numeric.common = {6, {110, 110, 200, 150}, 0};
  numeric.filterthreshold = 65.5;
  numeric.lnlist = u"1,5,10";
  numeric.extraIds = {0x00050000, 0xFC000007};
  numeric.extraNames = {u"Lmax", u"Lmin"};
  WriteNumericTable(w, numeric);

  // Version 3 writes count 1, id 9, then count 1 and "Lceq".
  spectrum.common = {3, {110, 160, 200, 200}, 0};
  spectrum.extraIds = {9};
  spectrum.extraNames = {u"Lceq"};
  WriteSpectrumTable(w, spectrum);

  lesp.common = {1, {110, 210, 200, 250}, 0};
  lesp.version = 3;
  lesp.id = 2;
  // Eleven widths give a stored count of 11. Version 3 also writes the job description.
  lesp.widths = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}};
  lesp.jobdescription = u"Press operator";
  WriteLespTable(w, lesp);

  compare.common = {1, {110, 260, 200, 300}, 0};
  compare.version = 2;
  // With allother 0 the count 2 and ids 2 and 3 follow the widths.
  compare.allother = 0;
  compare.othermis = {2, 3};
  // The kept "Leq" item stays at version 0 while the new item is version 1, so one table mixes
  // both item versions.
  compare.items.push_back({1, 2, 1, 4, u"Peak", u"Lpk", 8, 1});
  compare.widths = {400, 300};
  compare.titleuser = u"Compare v2";
  WriteCompareTable(w, compare);
}

}  // namespace qxtools
