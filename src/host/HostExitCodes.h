#pragma once
// The exit codes of qxconvert besides the converter's own, which it passes on: the converter's
// are 0, 1, 2, 3 and 128 + a signal's number.

namespace host {

// The run failed before the converter could convert anything (a missing source, a data folder
// that cannot be made).
constexpr int kExitFailure = 1;
// The command line asks for what cannot be done, or the destination is left as it is.
constexpr int kExitUsage = 2;
// The converter could not be started or waited for.
constexpr int kExitNotStarted = 127;

}  // namespace host
