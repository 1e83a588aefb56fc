#pragma once
// Waiting in tests for what another thread does. A test waits for the event itself, never for a
// time: the bound only ends a test whose event never comes, so no verdict rests on how fast the
// machine runs.
#include <chrono>
#include <functional>
#include <thread>

namespace kytest {

// How long a test waits for an event that must come before it gives up on it.
inline constexpr std::chrono::seconds kEventBound{60};

// Checks `done` every millisecond or so until it holds; false only when it did not within the bound.
inline bool WaitUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + kEventBound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace kytest
