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

}  // namespace qxtools
