#pragma once
// One sample voice of the digital output: plays a wave or MP3 image from memory with a volume, a
// pan and a loop count, and tells of its end through an end routine.
//
// Threads: any thread may use a voice; the calls on one voice are serialised. The end routine runs
// on the library's audio thread when the sound finishes by itself, and on the calling thread from
// within End, Init, a new image or Start when they cut a playing sound short. It runs under the
// library's audio lock: it must not call back into the library and should only record or post.
#include "PlatformSound/KySoundLibrary.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

namespace ky {

class SoundDriver;

class SoundSample {
public:
    // Status values.
    static constexpr int32_t STATUS_DONE = 2;    // idle: nothing plays
    static constexpr int32_t STATUS_PLAYING = 4; // started and not yet finished

    using EndRoutine = void (*)(SoundSample* sample, void* user);

    // A voice of the driver, idle (STATUS_DONE), volume 127, pan 64, loop count 1. Null without a
    // driver or when the driver has handed out all its voices (preference SOUND_PREF_MAX_VOICES).
    static SoundSample* Allocate(SoundDriver* driver);
    // Ends the voice's sound (its end routine runs) and gives the voice back; an end routine running
    // on the audio thread finishes first. Null does nothing.
    static void Release(SoundSample* sample);

    // Ends a playing sound, drops the image and resets volume, pan and loop count.
    void Init();
    // 0..127 and 0..127, clamped; they apply at once, also while the sound plays.
    void SetVolume(int32_t volume);
    int32_t Volume() const { return m_volume.load(); }
    void SetPan(int32_t pan);
    int32_t Pan() const { return m_pan.load(); }
    // Null removes the routine. Waits for a routine that is running: once this returns, the old
    // routine is neither running nor called again.
    void SetEndRoutine(EndRoutine routine, void* user);

    // A wave file image ("RIFF" ... "WAVE"); size 0 takes the size from the image's RIFF header.
    // The image is decoded at once; the caller's bytes are not needed afterwards. False (and no
    // image) when it cannot be decoded.
    bool SetWaveImage(const void* data, size_t size);
    // An image of the kind the name's extension tells (".mp3" or ".wav"); `size` must be given.
    bool SetNamedImage(std::string_view name, const void* data, size_t size);

    // How often the sound plays; 0 plays it until it is ended. Negative counts are taken as 1.
    void SetLoopCount(int32_t count);
    int32_t LoopCount() const;

    // Starts the image from its beginning (cutting short a sound that still plays). False without
    // an image or when the mixer refuses.
    bool Start();
    // Ends a playing sound at once; its end routine runs before End returns. Nothing when idle.
    void End();
    int32_t Status() const { return m_status.load(); }

    // The mixer channel the voice plays on (0 for the first voice allocated).
    int32_t Voice() const { return m_voice; }

    SoundSample(const SoundSample&) = delete;
    SoundSample& operator=(const SoundSample&) = delete;

private:
    SoundSample(SoundDriver* driver, int32_t voice);
    ~SoundSample();

    bool TakeImage(const void* data, size_t size);
    void EndLocked();
    void DropImageLocked();

    // Called by the mixer with its audio lock held.
    static void OnChannelFinished(int channel);
    static void ApplyGains(int channel, void* stream, int length, void* user);
    void Finished();

    struct Image; // a decoded image, in the mixer's own form

    SoundDriver* const m_driver;
    const int32_t m_voice;

    std::mutex m_control; // serialises the calls on this voice; guards the fields below
    std::unique_ptr<Image> m_image;
    int32_t m_loopCount = 1;

    std::atomic<int32_t> m_volume{SOUND_VOLUME_MAX};
    std::atomic<int32_t> m_pan{SOUND_PAN_CENTRE};
    std::atomic<int32_t> m_status{STATUS_DONE};

    // Read on the audio thread; guarded by the library's finish lock.
    EndRoutine m_routine = nullptr;
    void* m_user = nullptr;
};

} // namespace ky
