/*
 * Each CWaitCursor calls the handler installed at its construction with true, and that same
 * handler with false when destroyed.
 */
#include "system/WaitCursor.h"

namespace platform {
namespace {

WaitCursorHandler g_handler = nullptr;

}  // namespace

void SetWaitCursorHandler(WaitCursorHandler handler) { g_handler = handler; }

CWaitCursor::CWaitCursor() : m_handler(g_handler) {
  if (m_handler != nullptr) m_handler(true);
}

CWaitCursor::~CWaitCursor() {
  if (m_handler != nullptr) m_handler(false);
}

}  // namespace platform
