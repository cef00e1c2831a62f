/*
 * Registers itself as the progress receiver on construction and counts every report whose type is
 * 1; the destructor clears the receiver, and copying is deleted because the registration points at
 * this object.
 */
#pragma once
// Counts the progress steps a conversion step reports, in-process.

#include <cstdint>

#include "system/Progress.h"

namespace apptest {

class StepCounter {
 public:
  StepCounter() { platform::SetProgressReceiver(&StepCounter::Receive, this); }
  ~StepCounter() { platform::SetProgressReceiver(nullptr, nullptr); }
  StepCounter(const StepCounter&) = delete;
  StepCounter& operator=(const StepCounter&) = delete;
  int Steps() const { return m_steps; }

 private:
  static void Receive(void* context, uint32_t type, uint64_t) {
    if (type == 1) ++static_cast<StepCounter*>(context)->m_steps;
  }
  int m_steps = 0;
};

}  // namespace apptest
