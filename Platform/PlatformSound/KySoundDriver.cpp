#include "PlatformSound/KySoundDriver.h"

#include "PlatformSound/impl/KySoundMixer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <vector>

namespace ky {

namespace {

// Frames per mixing pass: about 23 ms at 44100 frames per second, so end notices come promptly.
constexpr int kChunkFrames = 1024;

} // namespace

SoundDriver* SoundDriver::Open(const SoundFormat& format) {
    if (!SoundIsStarted()) return nullptr;
    if (format.channels != 2 || format.bits != 16 || format.rate < 8000 || format.rate > 192000)
        return nullptr;
    std::lock_guard lock(SoundMixer::Lock());
    if (SoundMixer::Driver()) return nullptr;
    const std::vector<uint32_t> before = SoundMixer::OpenDevices();
    // No format changes allowed: the device converts, the mixer always sees this exact format.
    if (Mix_OpenAudioDevice(format.rate, AUDIO_S16LSB, format.channels, kChunkFrames, nullptr, 0) != 0)
        return nullptr;
    // Without the device's lock a voice started while the output is released could be mixed
    // before it is paused.
    if (!SoundMixer::NoteOpenedDevice(before)) {
        Mix_CloseAudio();
        return nullptr;
    }
    auto* driver = new SoundDriver();
    driver->m_format = format;
    Mix_AllocateChannels(0);
    SoundMixer::ChannelCount() = 0;
    Mix_SetPostMix(&SoundDriver::PostMix, driver);
    SoundMixer::Driver() = driver;
    return driver;
}

void SoundDriver::Close(SoundDriver* driver) {
    if (!driver) return;
    std::lock_guard lock(SoundMixer::Lock());
    if (SoundMixer::Driver() != driver) return;
    Mix_HaltChannel(-1);
    Mix_SetPostMix(nullptr, nullptr);
    Mix_ChannelFinished(nullptr);
    Mix_CloseAudio();
    SoundMixer::ForgetDevice();
    SoundMixer::ChannelCount() = 0;
    SoundMixer::Driver() = nullptr;
    delete driver;
}

std::string SoundDriver::DeviceName() const {
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

void SoundDriver::SetMasterVolume(int32_t volume) {
    m_master.store(std::clamp(volume, 0, SOUND_VOLUME_MAX));
}

// The flag and the voices change within one pause of the mixing passes: no pass mixes a voice that
// the output then silences, or silences a voice that plays.
void SoundDriver::Release() {
    std::lock_guard lock(SoundMixer::Lock());
    SoundMixer::PassLock pass;
    if (m_released.exchange(true)) return;
    Mix_Pause(-1);
}

bool SoundDriver::Reacquire() {
    std::lock_guard lock(SoundMixer::Lock());
    SoundMixer::PassLock pass;
    if (m_released.exchange(false)) Mix_Resume(-1);
    return true;
}

void SoundDriver::PostMix(void* user, uint8_t* stream, int length) {
    auto* driver = static_cast<SoundDriver*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int samples = length / 2;
    const int frames = samples / 2;

    if (driver->IsReleased()) {
        std::fill(out, out + samples, int16_t(0));
    } else {
        SoundMixer::MixStreams(out, frames);
        const int32_t master = driver->MasterVolume();
        if (master < SOUND_VOLUME_MAX) {
            const double gain = SoundVolumeGain(master);
            for (int i = 0; i < samples; ++i)
                out[i] = SoundMixer::Scale(out[i], gain);
        }
    }
    // Last, after every end this pass has reported (the mixer reports the voices' ends before it
    // calls this hook).
    driver->m_mixedFrames.fetch_add(frames);
}

} // namespace ky
