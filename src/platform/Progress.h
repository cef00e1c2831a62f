#pragma once
// The application's main window as the conversion steps reach it: each step reports its items
// with ReportProgress(1, 0), whatever layer it lives in. The main window installs the receiver;
// without one the reports go nowhere.

#include <cstdint>

namespace platform {

using ProgressReceiver = void (*)(void* context, uint32_t type, uint64_t value);
void SetProgressReceiver(ProgressReceiver receiver, void* context);

// Type 1: one step done; 2: the conversion ends; any other type: a conversion of `value` steps starts.
void ReportProgress(uint32_t type, uint64_t value);

}  // namespace platform
