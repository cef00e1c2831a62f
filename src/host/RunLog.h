#pragma once
// The lines the converter adds to the conversion log, handed over through a pipe while it runs.

#include <string>

#include "host/UniqueFd.h"

namespace host {

// This run's lines only, whatever other conversions write into the same log meanwhile.
struct RunLog {
  UniqueFd lines;     // the read end; none with --window
  std::string bytes;  // the last of them, whole lines
  bool cut = false;   // whether earlier ones were let go

  // Takes what arrived; false when nothing did.
  bool Take();
};

}  // namespace host
