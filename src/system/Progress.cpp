/*
 * Holds one process-wide receiver and its context, set by SetProgressReceiver, and hands each
 * ReportProgress call to it; while none is installed the reports are dropped.
 */
#include "system/Progress.h"

namespace platform {
namespace {

ProgressReceiver g_receiver = nullptr;
void* g_context = nullptr;

}  // namespace

void SetProgressReceiver(ProgressReceiver receiver, void* context) {
  g_receiver = receiver;
  g_context = context;
}

ProgressReceiver CurrentProgressReceiver(void** context) {
  *context = g_context;
  return g_receiver;
}

void ReportProgress(uint32_t type, uint64_t value) {
  if (g_receiver != nullptr) g_receiver(g_context, type, value);
}

}  // namespace platform
