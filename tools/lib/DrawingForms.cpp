/*
 * Serializes the old drawing-object forms into an ArchiveWriter. Each public writer opens a
 * class-tagged object with NewObject, then writes the common part (version, half-resolution
 * rectangle, locked word) and the object's own fields in stored order. The object's version
 * decides which optional fields appear. Text, hyperlink and value texts share WriteTextPart, which
 * includes the common part, so their writers write only the tag themselves. A group start writes
 * just a member count, and the caller must write that many objects right after it.
 * WriteSamplePageLists chains these writers into a fixed run of counted lists.
 */
#include "lib/DrawingForms.h"

namespace qxtools {

namespace {

// Writes no class tag, so WriteText, WriteHyperLink and WriteValue each call NewObject before it;
// the common part comes first, then font, the alignment word and the text.
void WriteTextPart(ArchiveWriter& w, const TextForm& form) {
  WriteDrawObjCommon(w, form.common);
  WriteFont(w, form.font);
  w.Word(form.align).String(form.text);
}

// Type 0 writes nothing, types 1 and 3 write only the length, and type 2 adds the symbol index and
// symbol set; e.g. flags 0x0201 give a from-terminator of type 1 (length only) and a to-terminator
// of type 2.
void WriteTerminator(ArchiveWriter& w, int32_t type, int32_t length, int32_t symbolIndex,
                     const std::u16string& symbolSet) {
  if (type == 0) return;
  w.Long(length);
  if (type == 2) w.Long(symbolIndex).String(symbolSet);
}

}  // namespace

void WriteDrawObjCommon(ArchiveWriter& w, const DrawObjForm& form) {
  // The stored order is version, left, top, right, bottom, then the locked flag as a 16-bit word.
  w.Long(form.version).Long(form.position.left).Long(form.position.top).Long(form.position.right);
  w.Long(form.position.bottom).Word(form.locked);
}

void WriteRect(ArchiveWriter& w, const RectForm& form) {
  WriteDrawObjCommon(w.NewObject("CDrawRect"), form.common);
  w.Word(form.shape).Long(form.roundnessX).Long(form.roundnessY);
  WritePen(w, form.pen);
  WriteFill(w, form.fill);
}

void WriteLine(ArchiveWriter& w, const LineForm& form) {
  WriteDrawObjCommon(w.NewObject("CDrawLine"), form.common);
  w.Long(form.fromX).Long(form.fromY).Long(form.toX).Long(form.toY);
  // Only version 2 stores the flags and terminator data; every other version goes straight from
  // the end point to the pen.
  if (form.common.version == 2) {
    w.Long(form.flags);
    // Bits 0-1 of the flags give the from-terminator type and bits 8-9 the to-terminator type.
    WriteTerminator(w, form.flags & 0x3, form.fromLength, form.fromSymbolIndex, form.fromSymbolSet);
    WriteTerminator(w, (form.flags >> 8) & 0x3, form.toLength, form.toSymbolIndex, form.toSymbolSet);
  }
  WritePen(w, form.pen);
}

void WriteImage(ArchiveWriter& w, const ImageForm& form) {
  WriteDrawObjCommon(w.NewObject("CDrawImage"), form.common);
  // The flags long is present only in version 2.
  if (form.common.version == 2) w.Long(form.flags);
  w.Long(form.imageId);
}

void WriteMetaFile(ArchiveWriter& w, const DrawObjForm& common, int32_t imageId) {
  WriteDrawObjCommon(w.NewObject("CDrawMetaFile"), common);
  // A metafile writes a zero word before the image id, which a DIB does not.
  w.Word(0).Long(imageId);
}

void WriteDib(ArchiveWriter& w, const DrawObjForm& common, int32_t imageId) {
  WriteDrawObjCommon(w.NewObject("CDrawDIB"), common);
  w.Long(imageId);
}

void WriteText(ArchiveWriter& w, const TextForm& form) {
  w.NewObject("CDrawText");
  WriteTextPart(w, form);
}

void WritePoly(ArchiveWriter& w, const PolyForm& form) {
  WriteDrawObjCommon(w.NewObject("CDrawPoly"), form.common);
  // The point count is cast to a 16-bit word; each point then follows as two longs, x before y.
  w.Word(static_cast<uint16_t>(form.points.size())).Word(form.ignored);
  for (const auto& point : form.points) w.Long(point[0]).Long(point[1]);
  WritePen(w, form.pen);
  WriteFill(w, form.fill);
}

void WriteOleObjWithoutItem(ArchiveWriter& w, const DrawObjForm& common, int32_t cx, int32_t cy) {
  WriteDrawObjCommon(w.NewObject("CDrawOleObj"), common);
  // The null object takes the place of the OLE item after the extent.
  w.Long(cx).Long(cy).NullObject();
}

void WriteGroupStart(ArchiveWriter& w, const DrawObjForm& common, uint64_t memberCount) {
  WriteDrawObjCommon(w.NewObject("CKTGroup"), common);
  // Only the count is written; the next memberCount objects written by the caller become the
  // group's members.
  w.Count(memberCount);
}

void WriteHyperLink(ArchiveWriter& w, const HyperLinkForm& form) {
  w.NewObject("CKTHyperLink");
  WriteTextPart(w, form.text);
  // After the text part come an ignored long, the link mode, the link text and string, the value,
  // both colors as DWords and the postfix.
  w.Long(form.ignored).Long(form.linkMode).String(form.linkText).String(form.linkString);
  w.Long(form.value).DWord(form.unvisited).DWord(form.visited).String(form.linkPostfix);
}

// Version 9 writes every group in its own branch with doubles; versions 1 to 8 add groups
// cumulatively, so for version 5: channel, misc, layout, and no unit block.
void WriteValue(ArchiveWriter& w, const ValueForm& f) {
  w.NewObject("CKTValue");
  WriteTextPart(w, f.text);
  w.Long(f.version);
  w.Long(f.group).Long(f.calcValue).Long(f.reference).Long(f.measureId).Long(f.graphId).Long(f.sourceId);
  const auto channel = [&] { w.Long(f.channel).Long(f.value).Long(f.spectrum); };
  const auto misc = [&] { w.String(f.miscName).Long(f.miscId); };
  const auto layout = [&] {
    w.String(f.postfix).Long(f.numberFormat).Long(f.decimals).Long(f.layoutMode);
    // Each array holds three entries, so three positions are followed by three alignments.
    for (int32_t position : f.tabPositions) w.Long(position);
    for (int32_t align : f.tabAligns) w.Long(align);
  };
  // Returns early so the cumulative checks below, which would also match version 9, do not write
  // the groups a second time with floats.
  if (f.version == 9) {
    channel();
    misc();
    layout();
    w.Long(f.sourceUnit).Long(f.destUnit).Double(f.refValue).Double(f.multFactor).Double(f.divFactor);
    w.DWord(f.flags);
    return;
  }
  // Misc is written before layout although it starts at version 4, so version 3 has layout right
  // after channel.
  if (f.version >= 2) channel();
  if (f.version >= 4) misc();
  if (f.version >= 3) layout();
  // The three factors are float fields; here they are written as floats, while version 9 writes
  // the same values widened to doubles.
  if (f.version >= 6) w.Long(f.sourceUnit).Long(f.destUnit).Float(f.refValue).Float(f.multFactor).Float(f.divFactor);
  if (f.version == 7) w.Long(f.dropped);
  if (f.version == 8) w.DWord(f.flags);
}

void WriteSignal(ArchiveWriter& w, const SignalForm& f) {
  WriteDrawObjCommon(w.NewObject("CKTSignal"), f.common);
  const int32_t version = f.common.version;
  // Before version 5 the handle and three flags are words.
  const auto flag = [&](int32_t value) {
    // Only exactly version 5 writes these fields as longs; any other version writes a truncated
    // word.
    if (version == 5) {
      w.Long(value);
    } else {
      w.Word(static_cast<uint16_t>(value));
    }
  };
  w.Long(f.offsetX).Long(f.offsetY).Long(f.graphId).Long(f.sourceId).Long(f.axisPos1);
  if (version >= 2) w.Long(f.axisPos2);
  // Version 5 stores the delta as a double plus a selection long, versions 3 and 4 as one packed
  // DWord, and versions 1 and 2 not at all; e.g. version 4 writes axisPos2 and then packedDelta.
  if (version == 5) {
    w.Double(f.deltaLn).Long(f.deltaSelect);
  } else if (version >= 3) {
    w.DWord(f.packedDelta);
  }
  flag(f.handle);
  // The free-signal field is a word in every version, unlike the three flag fields around it.
  w.Word(static_cast<uint16_t>(f.freeSignal)).Long(f.connection).Long(f.arrowLength);
  flag(f.fillWhite);
  w.Long(f.signalType);
  flag(f.includeAxis);
  w.Long(f.align).String(f.text).Long(f.pictureId).Long(f.pictureCx).Long(f.pictureCy).Long(f.frameOver);
  WriteFont(w, f.font);
  WritePen(w, f.borderPen);
  WritePen(w, f.connectionPen);
  WriteFill(w, f.fill);
}

namespace {

// Produces a text form with default common part, font and alignment, with only the string set.
TextForm Text(const std::u16string& text) {
  TextForm form;
  form.text = text;
  return form;
}

ValueForm Value(int32_t group, int32_t calcValue) {
  ValueForm form;
  form.group = group;
  form.calcValue = calcValue;
  return form;
}

}  // namespace

// Writes five counted lists (3, 7, 1, 3 and 0 top-level objects); a group and all its nested
// members count as one entry of the list that holds it.
void WriteSamplePageLists(ArchiveWriter& w) {
  const DrawObjForm plain;
  w.Count(3);
  WriteText(w, Text(u"Measurement report"));
  // Outer group of two: the inner single-member group (holding the rectangle) and then the line,
  // so the OLE object is the list's third entry.
  WriteGroupStart(w, plain, 2);
  WriteGroupStart(w, plain, 1);
  WriteRect(w, {});
  WriteLine(w, {});
  WriteOleObjWithoutItem(w, plain, 10, 20);

  w.Count(7);
  WriteValue(w, Value(1, 8));
  WriteValue(w, Value(1, 3));
  WriteValue(w, Value(1, 0));
  // The outer group's members are the inner group (poly and OLE object) and the image, making the
  // list 3 values + group + hyperlink + signal + metafile = 7.
  WriteGroupStart(w, plain, 2);
  WriteGroupStart(w, plain, 2);
  PolyForm poly;
  poly.points = {{1, 2}, {3, 4}};
  WritePoly(w, poly);
  WriteOleObjWithoutItem(w, plain, 1, 1);
  ImageForm image;
  image.imageId = 5;
  WriteImage(w, image);
  HyperLinkForm link;
  link.text = Text(u"Link to the archive");
  WriteHyperLink(w, link);
  WriteSignal(w, {});
  WriteMetaFile(w, plain, 6);

  w.Count(1);
  WriteGroupStart(w, plain, 1);
  WriteGroupStart(w, plain, 1);
  WriteText(w, Text(u"Octave bands"));

  // The OLE object, a one-member group around the first rectangle, and the second rectangle as a
  // top-level entry.
  w.Count(3);
  WriteOleObjWithoutItem(w, plain, 1, 1);
  WriteGroupStart(w, plain, 1);
  WriteRect(w, {});
  WriteRect(w, {});

  w.Count(0);
}

}  // namespace qxtools
