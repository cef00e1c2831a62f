#pragma once
// Damage that the compound-file reader tolerates, each stream still reading as far as its bytes
// exist, but that must keep any in-place change away from the file: rewriting its tables would
// cut, change or zero-fill other streams.
//
//   CfbWriter writer;
//   writer.AddStream(u"Version", ...);
//   const std::string bytes = BuildWithDamage(writer, ToleratedDamage::kChainRunsIntoAnother);

#include <string>
#include <vector>

#include "CfbWriter.h"

enum class ToleratedDamage {
  kChainRunsIntoAnother,    // the end of the directory's chain points into a stream's chain
  kIndexSlotNamesData,      // one more allocation-table sector named in the header: a data sector
  kCutInLastSector,         // a stream's last sector is the file's last, and the file ends inside it
  kEntryOverlapsDirectory,  // a stream entry whose start and size cover the directory's sectors
  kStreamHasChild,          // a stream's child is an entry that no storage holds
  kStreamChildIsItself,     // a stream is its own child: a cycle for a reader that follows it
  kStreamChildIsSibling,    // a stream's child is an entry of its own storage: reached twice
  kUnreachableEntry         // a stream entry that nothing leads to
};

struct ToleratedDamageCase {
  ToleratedDamage damage;
  const char* name;
};
// Every kind above, with a name for test traces.
const std::vector<ToleratedDamageCase>& ToleratedDamages();

// Adds the streams the damage works on ("Left" and "Right", 5000 bytes each, and "Over"; for
// kStreamHasChild and kUnreachableEntry also "Attic/Lost", whose storage then reads as empty) to the writer, builds the
// file and damages it. The writer's own elements read as written.
std::string BuildWithDamage(CfbWriter& writer, ToleratedDamage damage);
