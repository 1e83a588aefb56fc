#pragma once
// The state the output shares between the driver, its voices and its streams, and the list of the
// streams that the driver's mixing step adds to the voices. Inside the sound library only.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ky {

class SoundDriver;
class SoundSample;

struct SoundMixer {
    static constexpr int kMaxVoices = 127;

    // What the output mixes beside the voices: a stream. Called on the audio thread with the
    // streams' list lock held.
    class Source {
    public:
        // Adds the next frames to `out` (interleaved stereo); true when the source has just played
        // out.
        virtual bool MixInto(int16_t* out, int frames) = 0;
        // Tells the source's end to whoever waits for it.
        virtual void CallEndRoutine() = 0;

    protected:
        ~Source() = default;
    };

    // Guards the open driver, the voice table's changes and the mixer's channel count. Never taken
    // on the audio thread, so it may be held while calling into the mixer.
    static std::mutex& Lock();
    static SoundDriver*& Driver();

    // The audio device's own lock, which every mixing pass holds: while it is held no pass runs, so
    // several calls into the mixer take effect as one. Recursive, so the mixer's calls may be made
    // under it. Taken after Lock() and never around a lock that the audio thread takes.
    class PassLock {
    public:
        PassLock();
        ~PassLock();
        PassLock(const PassLock&) = delete;
        PassLock& operator=(const PassLock&) = delete;
    };
    // Finds the device that the mixer has just opened (the mixer keeps its id to itself): the one
    // device open now that was not open before. Call with Lock() held around the mixer's open;
    // `before` from OpenDevices() taken just before it.
    static std::vector<uint32_t> OpenDevices();
    // False when no new device is found.
    static bool NoteOpenedDevice(const std::vector<uint32_t>& before);
    static void ForgetDevice();
    static int& ChannelCount();
    // Voice of each mixer channel; read on the audio thread.
    static std::atomic<SoundSample*>* Voices();

    // The streams the output mixes, in opening order. Their lock is taken on the audio thread
    // while mixing, so nothing may call into the mixer while holding it.
    static void AddStream(Source* stream);
    static void RemoveStream(Source* stream);
    // Adds every stream's next `frames` to `out`, and calls the end routine of each that has just
    // played out (on the audio thread, from the driver's mixing step).
    static void MixStreams(int16_t* out, int frames);

    static int16_t Saturate(int32_t v) {
        return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
    }
    // Scales one 16-bit sample, rounding to the nearest.
    static int16_t Scale(int16_t v, double gain);
};

} // namespace ky
