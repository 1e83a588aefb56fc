#pragma once
// The process-wide counter that numbers the commands sent to every player.
#include <cstdint>

// A message constructed and not broadcast carries this sequence number.
inline constexpr int32_t kNetMsgNoSequence = -1;

// The next broadcast sequence number: 1 first, then 2, 3 ... Safe from any thread.
int32_t TakeBroadcastSequenceNumber();
