/*
 * Writes graphs and their parts into the archive in stored order, with each writer choosing fields
 * by the form's version. WriteGraph writes the frame, the main axis, the axes array through the
 * caller's callback, the caption and cursor-window styles, then identity and reference fields and
 * finally its data-source array. Axes and data sources in turn write links, cursors and curve
 * cursors. WriteReal picks a double or a narrowed float for each version. An ObjectArrayWriter
 * callback runs only for versions that store its array, so a callback set on any other version is
 * never called.
 */
#include "lib/GraphForms.h"

namespace qxtools {

void WriteReal(ArchiveWriter& w, double value, bool asDouble) {
  if (asDouble) {
    w.Double(value);
  } else {
    w.Float(static_cast<float>(value));
  }
}

void WriteLink(ArchiveWriter& w, const LinkForm& form) {
  w.Long(form.version).Long(form.graphId);
  // passedOver exists only up to version 2 and is2D only in exactly version 3.
  if (form.version <= 2) w.Long(form.passedOver);
  w.Long(form.dataSourceId);
  if (form.version == 3) w.Long(form.is2D);
}

void WriteCursor(ArchiveWriter& w, const CursorForm& form) {
  w.Long(form.version).Long(form.interpolation).Long(form.scalar);
  // Version 1 stores the real as a float, later versions as a double.
  WriteReal(w, form.real, form.version >= 2);
  WritePen(w, form.pen);
}

void WriteCurveCursor(ArchiveWriter& w, const CurveCursorForm& form) {
  w.Long(form.version).Long(form.both).Long(form.scroll);
  WriteCursor(w, form.cursor1);
  WriteCursor(w, form.cursor2);
  WriteLink(w, form.link1);
  if (form.version >= 2) WriteLink(w, form.link2);
}

void WriteCaption(ArchiveWriter& w, const CaptionForm& form) {
  w.Long(form.version).Long(form.didaMode).Long(form.offsetX).Long(form.offsetY);
  w.Long(form.width).Long(form.height);
  // Layout, flags and separator start at version 2 and sit between the size and the font.
  if (form.version >= 2) w.Long(form.layout).DWord(form.flags).String(form.separator);
  WriteFont(w, form.font);
  WritePen(w, form.pen);
  WriteFill(w, form.fill);
}

void WriteDataSource(ArchiveWriter& w, const DataSourceForm& form) {
  const int32_t v = form.version;
  w.Long(v);
  // Version 13 has its own branch: curve mode and display band as DWords, reference value and
  // shift level as doubles, all optional fields present; it returns before the older layout below.
  if (v == 13) {
    w.Long(form.id).Long(form.measId).Long(form.channel).Long(form.value).Long(form.spectrum);
    w.Long(form.weight).Word(form.integration).DWord(form.flags).Word(form.reference);
    w.Double(form.refValue).DWord(form.curveMode).Long(form.valueOnTop);
    WriteFont(w, form.topFont);
    w.Long(form.textRot).Long(form.symLine).Long(form.symSize).Long(form.symIndex).String(form.symSet);
    w.DWord(form.displayBand).String(form.valueFormat);
    w.Long(form.shiftCurve).Double(form.shiftLevel).String(form.shiftName);
    w.Long(form.refAxisId).DWord(form.slideSize);
    WritePen(w, form.curvePen);
    WriteFill(w, form.barFill);
    WriteLink(w, form.link);
    WriteLink(w, form.linkChannel);
    WriteCurveCursor(w, form.cursor);
    WritePen(w, form.extraPen);
    return;
  }
  if (v >= 2) w.Long(form.id);
  w.Long(form.measId).Long(form.channel).Long(form.value).Long(form.spectrum).Long(form.weight);
  w.Word(form.integration).DWord(form.flags).Word(form.reference);
  // Older versions narrow the reference value to a float and the curve mode to a word; e.g.
  // version 7 adds valueOnTop and the symbol fields, refAxisId, slideSize and the extra pen, but
  // neither top font, shift fields nor the channel link.
  w.Float(static_cast<float>(form.refValue)).Word(static_cast<uint16_t>(form.curveMode));
  if (v >= 7) {
    w.Long(form.valueOnTop);
    if (v >= 11) WriteFont(w, form.topFont);
    w.Long(form.textRot).Long(form.symLine).Long(form.symSize).Long(form.symIndex).String(form.symSet);
  }
  w.Word(static_cast<uint16_t>(form.displayBand)).String(form.valueFormat);
  if (v >= 12) w.Long(form.shiftCurve).Float(static_cast<float>(form.shiftLevel)).String(form.shiftName);
  if (v >= 4) w.Long(form.refAxisId);
  if (v >= 6) w.DWord(form.slideSize);
  WritePen(w, form.curvePen);
  WriteFill(w, form.barFill);
  WriteLink(w, form.link);
  if (v >= 9) WriteLink(w, form.linkChannel);
  WriteCurveCursor(w, form.cursor);
  if (v >= 5) WritePen(w, form.extraPen);
}

void WriteDataSourceObject(ArchiveWriter& w, const DataSourceForm& form, std::string_view className) {
  w.NewObject(className);
  WriteDataSource(w, form);
}

void WriteAxis(ArchiveWriter& w, const AxisForm& form) {
  const int32_t v = form.version;
  // Below version 8 the five range values and the three scale factors are written as 4-byte
  // floats.
  const bool doubles = v >= 8;
  w.Long(v);
  if (v >= 2) w.Long(form.id);
  w.String(form.unitName).Long(form.unitId).Word(form.axisType);
  for (double value : {form.minimum, form.maximum, form.interval, form.firstMajor, form.lastMajor}) {
    WriteReal(w, value, doubles);
  }
  w.Long(form.offset);
  if (v >= 6) w.Long(form.position);
  w.Word(form.minorPerMajor);
  if (v >= 7) w.Time(form.thStart);
  WritePen(w, form.axisPen);
  w.Word(form.titleMode).String(form.titleName).Long(form.offsetAlong).Long(form.offsetFrom);
  WriteFont(w, form.titleFont);
  w.DWord(form.titleColor).Word(form.labelMode).Long(form.labelOffset).String(form.labelFormat);
  WriteFont(w, form.labelFont);
  w.DWord(form.labelColor);
  w.Word(form.tMajorMode).Long(form.tMajorWidth).Word(form.tMinorMode).Long(form.tMinorWidth);
  w.Word(form.gMajorMode);
  WritePen(w, form.gMajorPen);
  w.Word(form.gMinorMode);
  WritePen(w, form.gMinorPen);
  w.Word(form.overallMode).Word(form.overallPosStacked).Word(form.overallBarWidth);
  w.Long(form.overallOffset).Long(form.horizontal);
  for (double value : {form.scale, form.multFactor, form.divFactor}) WriteReal(w, value, doubles);
  if (v >= 3) w.DWord(form.timeFlag).DWord(form.specialFlag).Long(form.labelAngle);
  // From version 4 on the axis stores no source array and its callback is not called.
  if (v <= 3) form.dataSources(w);
}

void WriteAxisObject(ArchiveWriter& w, const AxisForm& form, std::string_view className) {
  w.NewObject(className);
  WriteAxis(w, form);
}

void WriteGraph(ArchiveWriter& w, const GraphForm& form) {
  const int32_t v = form.version;
  w.Long(v).Long(form.left).Long(form.top).Long(form.right).Long(form.bottom).Word(form.locked);
  WritePen(w, form.borderPen);
  WriteFill(w, form.fill);
  WriteAxis(w, form.mainAxis);
  // Called for every graph version; the default writes a zero count.
  form.axes(w);
  WriteCaption(w, form.caption);
  WriteFont(w, form.cursWndFont);
  WritePen(w, form.cursWndBorder);
  WriteFill(w, form.cursWndFill);
  // Marker styles start at version 6, between the cursor-window fill and the name.
  if (v >= 6) {
    WriteFont(w, form.markerFont);
    WritePen(w, form.markerBorder);
    WritePen(w, form.markerSeparator);
    WriteFill(w, form.markerFill);
  }
  w.String(form.name).Long(form.id).Word(form.graphFlags);
  w.Long(form.boundLeft).Long(form.boundTop).Long(form.boundRight).Long(form.boundBottom);
  w.Long(form.cursWndMode).Long(form.offsetX).Long(form.offsetY);
  w.Long(form.displayOther).Long(form.interpolateOther);
  if (v >= 6) w.Long(form.markerMode).Long(form.markerShow).Long(form.markerHeight);
  if (v >= 4) w.Long(form.doNotPrintLine);
  if (v >= 2) {
    w.Long(form.refCurveIndex).Long(form.refLabel).Long(form.refOffsetX).Long(form.refOffsetY);
    w.Word(form.refFlags);
    WriteFont(w, form.refFont);
    WritePen(w, form.refPen);
  }
  if (v >= 7) {
    w.Long(form.highlight);
    WritePen(w, form.highlightPen);
  }
  // Graph versions 1 and 2 store no source array; their sources sit only inside the axes.
  if (v >= 3) form.dataSources(w);
}

// Callers that already wrote the tag through NewObject, as the page lists do, call WriteGraph
// directly instead.
void WriteGraphObject(ArchiveWriter& w, const GraphForm& form, std::string_view className) {
  w.NewObject(className);
  WriteGraph(w, form);
}

}  // namespace qxtools
