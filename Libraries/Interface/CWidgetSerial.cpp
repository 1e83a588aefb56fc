#include "Interface/CWidgetSerial.h"

#include <atomic>

namespace {

// Starts at 1, so that a zero wParam never names a control.
std::atomic<ky::WParam> g_nextWidgetSerial{1};

} // namespace

CWidgetSerial::CWidgetSerial() : m_value(g_nextWidgetSerial.fetch_add(1, std::memory_order_relaxed)) {}
