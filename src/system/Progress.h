#pragma once
// The application's main window as the conversion steps reach it: each step reports its items
// with ReportStep(), whatever layer it lives in. The main window installs the receiver; without
// one the reports go nowhere.

#include <cstdint>
#include <string_view>

namespace platform {

// What ReportProgress reports. Any other type starts a conversion of `value` steps; the driver
// starts with the string id of "Conversion...".
constexpr uint32_t kProgressStep = 1;
constexpr uint32_t kProgressEnd = 2;
constexpr uint32_t kProgressStart = 32752;

// The name the progress message is registered under (RegisterWindowMessage), by the converter and
// by the program that started it.
constexpr std::u16string_view kProgressMessageName = u"648A3537-2C6A-4236-9833-BCA84D7A5E74";

// The wParam of the progress message posted to the parent window; lParam is the number of steps
// (start), the steps done (step) or 0 (end).
constexpr uint64_t kProgressMessageStart = 0;
constexpr uint64_t kProgressMessageStep = 1;
constexpr uint64_t kProgressMessageEnd = 2;

using ProgressReceiver = void (*)(void* context, uint32_t type, uint64_t value);
void SetProgressReceiver(ProgressReceiver receiver, void* context);
// The receiver installed now and its context, for one that passes the reports on to it.
ProgressReceiver CurrentProgressReceiver(void** context);

void ReportProgress(uint32_t type, uint64_t value);
// One step done.
inline void ReportStep() { ReportProgress(kProgressStep, 0); }

}  // namespace platform
