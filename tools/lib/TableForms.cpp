#include "lib/TableForms.h"

namespace qxtools {

namespace {

void WriteWidths(ArchiveWriter& w, const WidthsForm& form) {
  w.Long(form.storedCount.value_or(static_cast<int32_t>(form.widths.size())));
  for (int32_t width : form.widths) w.Long(width);
}

void WriteDisplay(ArchiveWriter& w, const TableDisplayForm& form, int32_t version) {
  w.Long(form.rowheight);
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

void WriteDrawObj(ArchiveWriter& w, const DrawObjForm& form) {
  w.Long(form.version).Long(form.left).Long(form.top).Long(form.right).Long(form.bottom).Word(form.locked);
}

void WriteMaskTable(ArchiveWriter& w, const MaskTableForm& form) {
  w.NewObject("CKTMaskTable");
  WriteDrawObj(w, form.common);
  w.Long(form.version);
  if (form.version >= 2) w.Long(form.tableType);
  w.Long(form.originX).Long(form.originY);
  w.DWord(form.graphid).DWord(form.sourceid).DWord(form.columnflags);
  WriteWidths(w, form.widths);
  WriteDisplay(w, form.display, form.version);
}

void WriteUNI9614Table(ArchiveWriter& w, const UNI9614TableForm& form) {
  w.NewObject("CKTUNI9614Table");
  WriteDrawObj(w, form.common);
  w.Long(form.version);
  w.Long(form.measureid).Long(form.selectmode).Long(form.enablemask).Long(form.npeak);
  w.Double(form.threshold).Double(form.timemask);
  w.Long(form.displayorder).Long(form.decimal);
  if (form.version >= 4) w.Long(form.displaymms2).Long(form.excludemasked);
  w.Long(form.originX).Long(form.originY);
  w.DWord(form.columnflags);
  WriteWidths(w, form.widths);
  WriteDisplay(w, form.display, form.version);
}

void WriteLespTable(ArchiveWriter& w, const LespTableForm& form) {
  w.NewObject("CKTLespTable");
  WriteDrawObj(w, form.common);
  w.Long(form.version).Long(form.originX).Long(form.originY);
  w.DWord(form.id).DWord(form.flags).DWord(form.columnflags);
  WriteWidths(w, form.widths);
  w.Long(form.rowheight);
  WritePen(w, form.borderPen);
  WritePen(w, form.gridPen);
  WriteFill(w, form.fill);
  WriteFont(w, form.mainFont);
  WriteFont(w, form.headerFont);
  if (form.version >= 2) w.String(form.jobdescription);
}

void WriteNumericTable(ArchiveWriter& w, const NumericTableForm& form) {
  const int32_t version = form.common.version;
  w.NewObject("CKTNumericTable");
  WriteDrawObj(w, form.common);
  w.Long(form.originX).Long(form.originY);
  w.Long(form.graphid).Long(form.sourceid).Long(form.tablestart).Long(form.columncount).Long(form.rowcount);
  w.Long(form.rowcolorder).Long(form.sorttype).Long(form.filtertype).Long(form.filtercount);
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
    w.Word(static_cast<uint16_t>(form.flags));
  }
  w.Long(form.titlemode).Long(form.titleheight).Long(form.titlealign);
  w.String(form.mainformat).String(form.subformat).String(form.titleuser);
  WritePen(w, form.borderPen);
  WritePen(w, form.gridPen);
  WriteFill(w, form.fill);
  for (const FontForm* font : {&form.xFont, &form.yFont, &form.headerFont, &form.titleFont}) WriteFont(w, *font);
  if (version >= 5) {
    w.Long(form.storedExtraCount.value_or(static_cast<int32_t>(form.extraIds.size())));
    for (uint32_t id : form.extraIds) w.DWord(id);
    for (const std::u16string& name : form.extraNames) w.String(name);
  }
}

void WriteSpectrumTable(ArchiveWriter& w, const SpectrumTableForm& form) {
  w.NewObject("CKTSpectrumTable");
  WriteDrawObj(w, form.common);
  w.Long(form.id).Long(form.channel).Long(form.value).Long(form.spectrum);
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

}  // namespace qxtools
