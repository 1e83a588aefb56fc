/*
 * Keeps the state that sample voices and streams share, and finishes each output buffer in place.
 * PostMix adds the listed streams to what the buffer already holds, then scales the sum by the
 * master volume.
 */
#include "PlatformSound/KySoundMixer.h"

#include "PlatformSound/KySoundDriver.h"
#include "PlatformSound/KySoundStream.h"

#include <algorithm>
#include <cmath>

namespace ky {

namespace {

std::mutex g_streamsLock;
std::vector<SoundStream*> g_streams;

} // namespace

std::mutex& SoundMixer::Lock() {
    static std::mutex lock;
    return lock;
}

SoundDriver*& SoundMixer::Driver() {
    static SoundDriver* driver = nullptr;
    return driver;
}

int& SoundMixer::ChannelCount() {
    static int count = 0;
    return count;
}

// Atomic because SoundSample::OnChannelFinished reads a slot, indexed by mixer channel, without
// holding Lock().
std::atomic<SoundSample*>* SoundMixer::Voices() {
    static std::atomic<SoundSample*> voices[kMaxVoices] = {};
    return voices;
}

void SoundMixer::AddStream(SoundStream* stream) {
    std::lock_guard lock(g_streamsLock);
    g_streams.push_back(stream);
}

void SoundMixer::RemoveStream(SoundStream* stream) {
    std::lock_guard lock(g_streamsLock);
    g_streams.erase(std::remove(g_streams.begin(), g_streams.end(), stream), g_streams.end());
}

// Rounds to nearest: 1000 at volume 64 gives 1000 * 64 / 127 = 503.9, so 504.
int16_t SoundMixer::Scale(int16_t v, double gain) {
    return Saturate(static_cast<int32_t>(std::lrint(v * gain)));
}

void SoundMixer::PostMix(void* user, uint8_t* stream, int length) {
    auto* driver = static_cast<SoundDriver*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int samples = length / 2;
    const int frames = samples / 2;

    // Returning before MixInto keeps the streams' positions where they are, and no end routine
    // runs.
    if (driver->IsReleased()) {
        std::fill(out, out + samples, int16_t(0));
        return;
    }
    {
        // The end routines run under the list lock, so a stream's Close waits for its routine.
        std::lock_guard lock(g_streamsLock);
        // The mutex is not recursive, so an end routine must not add or remove streams.
        for (SoundStream* s : g_streams)
            if (s->MixInto(out, frames)) s->CallEndRoutine();
    }
    const int32_t master = driver->MasterVolume();
    if (master >= SOUND_VOLUME_MAX) return;
    const double gain = SoundVolumeGain(master);
    for (int i = 0; i < samples; ++i)
        out[i] = Scale(out[i], gain);
}

} // namespace ky
