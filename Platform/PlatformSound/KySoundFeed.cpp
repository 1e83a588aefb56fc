/*
 * Buffers stereo samples between a producer and the output's mixing pass. Push appends to a queue
 * and MixInto removes from its front, adding the scaled samples to what the output buffer already
 * holds; one mutex guards the queue, while level, mute and the mixed count are atomics. Open
 * registers the queue's owner with the mixer by raw pointer, and Close withdraws it before
 * freeing.
 */
#include "PlatformSound/KySoundFeed.h"

#include "PlatformSound/KySoundDriver.h"
#include "PlatformSound/impl/KySoundMixer.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

namespace ky {

struct SoundFeed::Impl final : SoundMixer::Source {
    bool MixInto(int16_t* out, int frames) override {
        std::lock_guard lock(m);
        // When fewer frames are queued than asked for, the rest of `out` keeps its contents.
        const int take = int(std::min<int64_t>(frames, int64_t(pcm.size() / 2)));
        mixed.fetch_add(take);
        if (!muted.load()) {
            const double gain = double(level.load()) / LEVEL_UNITY;
            for (int i = 0; i < take * 2; ++i)
                out[i] = SoundMixer::Saturate(int32_t(out[i]) + SoundMixer::Scale(pcm[size_t(i)], gain));
        }
        // Muted frames leave the queue too, so unmuting picks up at the current sound, not at a
        // backlog.
        pcm.erase(pcm.begin(), pcm.begin() + take * 2);
        return false;
    }
    void CallEndRoutine() override {}

    mutable std::mutex m;
    std::deque<int16_t> pcm; // guarded by m
    int64_t maxFrames = 0;
    std::atomic<int32_t> level{LEVEL_UNITY};
    std::atomic<bool> muted{false};
    std::atomic<int64_t> mixed{0};
};

SoundFeed::SoundFeed(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}

SoundFeed::~SoundFeed() = default;

SoundFeed* SoundFeed::Open(SoundDriver* driver, int32_t maxFrames) {
    if (!driver) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->maxFrames = std::max<int64_t>(maxFrames, driver->Format().rate);
    Impl* raw = impl.get();
    auto* feed = new SoundFeed(std::move(impl));
    SoundMixer::AddStream(raw);
    return feed;
}

void SoundFeed::Close(SoundFeed* feed) {
    if (!feed) return;
    SoundMixer::RemoveStream(feed->m.get());
    delete feed;
}

void SoundFeed::Push(const int16_t* pcm, int32_t frames) {
    if (!pcm || frames <= 0) return;
    std::lock_guard lock(m->m);
    m->pcm.insert(m->pcm.end(), pcm, pcm + size_t(frames) * 2);
    const int64_t over = int64_t(m->pcm.size() / 2) - m->maxFrames;
    // Trims from the front in whole frames, keeping left and right paired: with a limit of 44100,
    // pushing 1024 onto 44000 drops 924 frames, or 1848 samples.
    if (over > 0) m->pcm.erase(m->pcm.begin(), m->pcm.begin() + over * 2);
}

void SoundFeed::Clear() {
    std::lock_guard lock(m->m);
    m->pcm.clear();
}

void SoundFeed::SetLevel(int32_t level) {
    m->level.store(std::clamp(level, 0, 2 * LEVEL_UNITY));
}

int32_t SoundFeed::Level() const {
    return m->level.load();
}

void SoundFeed::SetMuted(bool muted) {
    m->muted.store(muted);
}

bool SoundFeed::IsMuted() const {
    return m->muted.load();
}

int64_t SoundFeed::QueuedFrames() const {
    std::lock_guard lock(m->m);
    return int64_t(m->pcm.size() / 2);
}

int64_t SoundFeed::MixedFrames() const {
    return m->mixed.load();
}

} // namespace ky
