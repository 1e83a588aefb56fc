#pragma once
// Sound that another decoder hands to the output as it goes (the sound track of a video): blocks of
// interleaved stereo 16-bit frames at the output's rate, queued and mixed beside the streams. The
// queue is bounded: a producer that runs ahead of the output loses its oldest frames, so a feed
// nobody hears (the output yielded) never holds up the producer.
//
// Threads: every call may come from any thread. The level and the mute apply from the next mixing
// pass.
#include "PlatformSound/KySoundLibrary.h"

#include <cstdint>
#include <memory>

namespace ky {

class SoundDriver;

class SoundFeed {
public:
    // The level at which a feed plays its frames unchanged.
    static constexpr int32_t LEVEL_UNITY = 32768;

    // A feed on the open driver; null without one. It starts at level LEVEL_UNITY, not muted, and
    // queues at most `maxFrames` frames (at least one output second is kept when less is asked).
    static SoundFeed* Open(SoundDriver* driver, int32_t maxFrames = 0);
    // Takes the feed out of the output and frees it. Null does nothing.
    static void Close(SoundFeed* feed);

    // Queues `frames` stereo frames.
    void Push(const int16_t* pcm, int32_t frames);
    // Drops every queued frame.
    void Clear();
    // 0 (silent) .. 65536 (twice as loud); clamped.
    void SetLevel(int32_t level);
    int32_t Level() const;
    void SetMuted(bool muted);
    bool IsMuted() const;
    // Frames queued and not yet mixed.
    int64_t QueuedFrames() const;
    // Frames the output has taken from the feed (muted or not).
    int64_t MixedFrames() const;

    SoundFeed(const SoundFeed&) = delete;
    SoundFeed& operator=(const SoundFeed&) = delete;

private:
    struct Impl;
    explicit SoundFeed(std::unique_ptr<Impl> impl);
    ~SoundFeed();

    std::unique_ptr<Impl> m;
};

} // namespace ky
