#pragma once
// The one digital output of the process: opens the audio device in a fixed format, mixes the
// sample voices and the streams into it and scales the result by a master volume. A handle, as the
// callers of the library keep it: opened with Open, given back with Close.
#include "PlatformSound/KySoundLibrary.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace ky {

class SoundDriver {
public:
    // Opens the output in `format` (2 channels, 16 bits, 8000..192000 frames per second). Null when
    // the library is not started, a driver is open already, the format is another one or the device
    // refuses. The master volume starts at 127.
    static SoundDriver* Open(const SoundFormat& format);
    // Closes the output; every voice and stream of it must be given back first. Null does nothing.
    static void Close(SoundDriver* driver);

    const SoundFormat& Format() const { return m_format; }
    // The name of the audio driver in use ("pulseaudio", "dummy", "disk" ...).
    std::string DeviceName() const;

    // 0..127; values outside are clamped. Applies at once to everything the output plays.
    int32_t MasterVolume() const { return m_master.load(); }
    void SetMasterVolume(int32_t volume);

    // Yields the output: every voice and stream holds where it is and the output falls silent
    // until Reacquire. Voices started meanwhile wait too.
    void Release();
    bool Reacquire();
    bool IsReleased() const { return m_released.load(); }

    // The frames the output has mixed since it opened, released or not. It grows at the end of each
    // mixing pass, after every end that pass reported: once it has grown by more than the length
    // of a sound past a point (plus the pass that was under way there), a sound started at that
    // point has either ended, with its end reported, or was held. Tests wait on it instead of on
    // the clock.
    int64_t MixedFrames() const { return m_mixedFrames.load(); }

    SoundDriver(const SoundDriver&) = delete;
    SoundDriver& operator=(const SoundDriver&) = delete;

private:
    SoundDriver() = default;
    ~SoundDriver() = default;

    // The mixer's post-mix hook (`user` is the driver), on the audio thread after the mixer has
    // mixed the voices: adds the streams and applies the master volume.
    static void PostMix(void* user, uint8_t* stream, int length);

    SoundFormat m_format;
    std::atomic<int32_t> m_master{SOUND_VOLUME_MAX};
    std::atomic<bool> m_released{false};
    std::atomic<int64_t> m_mixedFrames{0};

    friend class SoundSample;
    friend class SoundStream;
};

} // namespace ky
