#pragma once
// A time mask: ranges of records of a channel, with a name, a mode and offset, display settings,
// a pen, a fill and flags. The old form carries one interval (start, stop); the new form sorted
// arrays of intervals, which the export fills by merging the masks that agree in all else.

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/CObject.h"
#include "styles/CKTFill.h"
#include "styles/CKTPen.h"

class CKTAXMLArchive;

class CKTMask : public CObject {
  QX_DECLARE_SERIAL(CKTMask)

 public:
  CKTMask() = default;

  // Old form, version 1 only.
  void Serialize(CArchive& ar) override;
  virtual void SerializeXML(CKTAXMLArchive& ar);

  // Whether the other mask agrees in all but its name and intervals. Flag arrays of different
  // lengths never agree.
  bool IsSameMask(const CKTMask& other) const;
  // Inserts the other mask's single interval by its start and merges the intervals that then
  // overlap or touch. The arrays are those this merge built: sorted by start, neighbours apart.
  void AddInterval(const CKTMask& other);

  std::u16string name;
  int32_t mode = 0;
  double offset = 0.0;
  // The single interval of the old form: first and last record number.
  int32_t m_nStart = 1;
  int32_t m_nStop = 1;
  std::vector<int32_t> startarray;
  std::vector<int32_t> stoparray;
  CKTPen pen;
  CKTFill fill;
  int32_t enable = 1;
  int32_t display = 1;
  int32_t displaymode = 0;
  int32_t flagcount = 0;
  // The flags, stored as "maskflag".
  std::vector<uint32_t> m_arrFlags;
};

// The masks of a channel: "masklist" with one "masknode" per mask.
class CKTMaskList : public std::vector<CKTMask*> {
 public:
  void SerializeXML(CKTAXMLArchive& ar);
  // Merges the masks that agree in all but their names and intervals: each mask in turn, front
  // first, takes its own interval into its interval arrays and then the interval of every later
  // mask that agrees with it, which leaves the list. The survivors keep their order.
  void MergeSameMasks();
};
