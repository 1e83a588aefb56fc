/*
 * Draws sequence numbers from one atomic counter, so concurrent callers get different ones.
 */
#include "Network2/NetMsgSequence.h"

#include <atomic>

namespace {
std::atomic<int32_t> g_netMsgBroadcastCounter{1};
}

int32_t TakeBroadcastSequenceNumber() {
    return g_netMsgBroadcastCounter.fetch_add(1, std::memory_order_relaxed);
}
