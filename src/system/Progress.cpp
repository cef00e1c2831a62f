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

void ReportProgress(uint32_t type, uint64_t value) {
  if (g_receiver != nullptr) g_receiver(g_context, type, value);
}

}  // namespace platform
