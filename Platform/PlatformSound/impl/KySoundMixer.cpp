#include "PlatformSound/impl/KySoundMixer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace ky {

namespace {

std::mutex g_streamsLock;
std::vector<SoundMixer::Source*> g_streams;

// The open output's audio device; 0 while none is open. Guarded by SoundMixer::Lock().
SDL_AudioDeviceID g_device = 0;
// Device ids are small numbers handed out from 1 up; the display system keeps far fewer open.
constexpr SDL_AudioDeviceID kMaxDeviceId = 64;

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

SoundMixer::PassLock::PassLock() {
    if (g_device) SDL_LockAudioDevice(g_device);
}

SoundMixer::PassLock::~PassLock() {
    if (g_device) SDL_UnlockAudioDevice(g_device);
}

std::vector<uint32_t> SoundMixer::OpenDevices() {
    std::vector<uint32_t> ids;
    // An id that names no open device reports "stopped"; an open one "playing" or "paused".
    for (SDL_AudioDeviceID id = 1; id <= kMaxDeviceId; ++id)
        if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) ids.push_back(id);
    return ids;
}

bool SoundMixer::NoteOpenedDevice(const std::vector<uint32_t>& before) {
    g_device = 0;
    for (uint32_t id : OpenDevices())
        if (std::find(before.begin(), before.end(), id) == before.end()) g_device = id;
    return g_device != 0;
}

void SoundMixer::ForgetDevice() {
    g_device = 0;
}

std::atomic<SoundSample*>* SoundMixer::Voices() {
    static std::atomic<SoundSample*> voices[kMaxVoices] = {};
    return voices;
}

void SoundMixer::AddStream(Source* stream) {
    std::lock_guard lock(g_streamsLock);
    g_streams.push_back(stream);
}

void SoundMixer::RemoveStream(Source* stream) {
    std::lock_guard lock(g_streamsLock);
    g_streams.erase(std::remove(g_streams.begin(), g_streams.end(), stream), g_streams.end());
}

int16_t SoundMixer::Scale(int16_t v, double gain) {
    return Saturate(static_cast<int32_t>(std::lrint(v * gain)));
}

void SoundMixer::MixStreams(int16_t* out, int frames) {
    // The end routines run under the list lock, so a stream's Close waits for its routine.
    std::lock_guard lock(g_streamsLock);
    for (Source* s : g_streams)
        if (s->MixInto(out, frames)) s->CallEndRoutine();
}

} // namespace ky
