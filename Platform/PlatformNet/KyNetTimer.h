#pragma once
// A repeating timer on a KyNetIo's network thread, for work that must happen whether anything
// arrives or not (the time-outs of the layer above), in turn with the connections' callbacks.
#include "PlatformNet/KyNetStream.h"

#include <functional>
#include <memory>

namespace ky {

// Stops its ticks when destroyed. A tick already under way may still finish after that: what it
// uses must stay valid (the layer above reaches its objects through a link it clears first).
class KyNetTimer {
public:
    virtual ~KyNetTimer() = default;
};

// Calls `onTick` on the network thread every `periodMs` (at least 1) until the timer is destroyed
// or `io` ends.
std::unique_ptr<KyNetTimer> KyNetStartTimer(KyNetIo& io, int periodMs, std::function<void()> onTick);

} // namespace ky
