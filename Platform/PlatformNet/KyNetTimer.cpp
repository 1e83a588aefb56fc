/*
 * Runs a callback repeatedly on the io_context of a KyNetIo. The returned handle and the pending
 * wait share one TimerState, so it lives until both have let go. Stopping is posted to the network
 * thread, or comes from a closer when the layer ends, so the stopped flag needs no lock.
 */
#include "PlatformNet/KyNetTimer.h"

#include "PlatformNet/impl/KyNetIoImpl.h"

#include <asio.hpp>

#include <algorithm>
#include <chrono>

namespace ky {

namespace {

struct TimerState {
    TimerState(std::shared_ptr<KyNetIo::Impl> o, int periodMs, std::function<void()> f)
        : owner(std::move(o)), timer(owner->io), period(std::max(1, periodMs)), onTick(std::move(f)) {}
    // Must stay declared before timer: timer is built from owner->io, and is destroyed while owner
    // still keeps that io_context alive.
    std::shared_ptr<KyNetIo::Impl> owner;
    asio::steady_timer timer;
    std::chrono::milliseconds period;
    std::function<void()> onTick;
    bool stopped = false; // network thread only
};

// The next wait starts only after onTick returns, so ticks do not overlap: a 10 ms period with a 4
// ms callback ticks about every 14 ms.
void TimerArm(const std::shared_ptr<TimerState>& state) {
    state->timer.expires_after(state->period);
    state->timer.async_wait([state](const asio::error_code& ec) {
        // Checking ec alone is not enough, because cancel cannot recall a handler already queued
        // with success.
        if (ec || state->stopped) return;
        state->onTick();
        if (!state->stopped) TimerArm(state);
    });
}

void TimerStop(TimerState& state) {
    state.stopped = true;
    state.timer.cancel();
}

class Timer final : public KyNetTimer {
public:
    explicit Timer(std::shared_ptr<TimerState> s) : state_(std::move(s)) {}
    ~Timer() override {
        auto impl = state_->owner;
        std::lock_guard<std::mutex> lock(impl->mutex);
        if (impl->stopping) return; // already stopped by the layer
        asio::post(impl->io, [state = state_] { TimerStop(*state); });
    }

private:
    std::shared_ptr<TimerState> state_;
};

} // namespace

std::unique_ptr<KyNetTimer> KyNetStartTimer(KyNetIo& io, int periodMs, std::function<void()> onTick) {
    const auto& impl = KyNetIoAccess::Of(io);
    auto state = std::make_shared<TimerState>(impl, periodMs, std::move(onTick));
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        if (!impl->stopping) {
            // A repeating timer would keep the network thread running: the layer's end stops it.
            std::weak_ptr<TimerState> weak = state;
            impl->closers.push_back([weak] {
                if (auto st = weak.lock()) TimerStop(*st);
            });
            asio::post(impl->io, [state] { TimerArm(state); });
        }
    }
    return std::make_unique<Timer>(state);
}

} // namespace ky
