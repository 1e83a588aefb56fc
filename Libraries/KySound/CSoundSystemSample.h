#pragma once
// The sample player: ten voices of the digital output playing wave or MP3 images from memory,
// each with a volume, a pan, a loop count and an end callback. Every start gets a play id (0 means
// nothing plays). The library reports the end of a sample on its audio thread; the player queues
// the callback there and posts the registered message "KY_CB_SAMPLE" to the main window, whose
// handler runs the callbacks on the UI thread, one per message, in the order the ends came.
//
// Locks: one critical section guards the channels and the pending callbacks; the library is never
// called while it is held (the library reports the end of a halted sample from inside the halt,
// under its own audio lock). A second lock serialises the library calls of Play and Stop, so that
// a stop never halts a voice that a newer play has just taken. Callbacks are counted pointers,
// which are not thread-safe: the audio thread only moves them, as owned pointers, from a channel
// into the pending queue; they are copied and released on the calling and the UI thread only.
#include "KyBase/CBFunctorDispatch.h"
#include "KyBase/refcount_ptr.h"
#include "KyKernel/CUIManager.h"
#include "KySound/CSoundSystem.h"
#include "KySound/TSoundParams.h"
#include "PlatformBase/KyCriticalSection.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ky {
class SoundSample;
}

// The end callback of a play, called with the play id (0 for a refused play).
using KySampleEndFunctor = CBFunctorDispatch1<uint32_t>;
using KySampleEndCallback = refcount_ptr<KySampleEndFunctor>;

class CSoundSystemSample {
public:
    static constexpr int kChannels = 10;

    ~CSoundSystemSample();
    CSoundSystemSample(const CSoundSystemSample&) = delete;
    CSoundSystemSample& operator=(const CSoundSystemSample&) = delete;

    // Makes the singleton over the sound system. False when it exists already, or when no sound
    // system or UI manager exists.
    static bool Create();
    // A counted reference to the player; empty before Create.
    static refcount_ptr<CSoundSystemSample> GetRef();
    // Stops everything at once and drops the singleton (program end); the voices go back with the
    // last reference.
    static void Destroy();

    // Starts a sample: a wave image, or an MP3 image when `asNamedFile` is set (then `size` must
    // be given; for a wave image 0 takes the size from its header). Loop count 0 loops until
    // stopped and takes no callback. Answers the play id; 0 when nothing plays, and then the
    // callback still runs, with 0, on the UI thread (except for a refused endless loop).
    uint32_t Play(const void* data, const TSoundParams& params, int32_t loopCount,
                  const KySampleEndCallback& callback, bool asNamedFile, uint32_t size);
    uint32_t PlayOnce(const void* data, const TSoundParams& params, const KySampleEndCallback& callback,
                      bool asNamedFile, uint32_t size);
    // Ends a play; its callback is never called, even when its end was reported already. False
    // only for id 0.
    bool Stop(uint32_t playId);
    void StopAll();

    // Per play: false (or 0) when no channel plays the id. A volume (0..100) or pan (0..127)
    // outside its range is applied but not stored.
    bool SetVolume(uint32_t playId, int32_t volume);
    int32_t GetVolume(uint32_t playId);
    bool SetPan(uint32_t playId, int32_t pan);

    // The scale of every play's volume (0..127): the library gets volume x effects volume / 100.
    void SetEffectsVolume(int32_t volume);
    int32_t GetEffectsVolume() const;
    // Off sets the driver's master volume to 0 (silencing the whole output), on restores the
    // initial master volume; while off every Play is refused.
    void Enable(bool on);
    bool IsEnabled() const;
    // Channels whose sample has finished and that no play holds.
    int32_t GetFreeChannelCount();
    // Whether the player has channels (the sound system has a driver).
    bool HasOutputDevice() const { return !m_channels.empty(); }

    // Other names of the same operations.
    int32_t CountFinished() { return GetFreeChannelCount(); }
    void SetEnabled(bool on) { Enable(on); }
    void SetVolume(int32_t effectsVolume) { SetEffectsVolume(effectsVolume); }
    // Plays a buffer once: an MP3 image unless it starts like a wave file.
    uint32_t PlayFromMemory(const void* data, uint32_t size, const TSoundParams& params = TSoundParams(),
                            const KySampleEndCallback& callback = KySampleEndCallback());
    void StopSample(uint32_t playId);

private:
    using OwnedCallback = std::unique_ptr<KySampleEndCallback>;
    struct Channel {
        ky::SoundSample* handle = nullptr;
        const void* data = nullptr;
        uint32_t playId = 0;
        TSoundParams params;
        OwnedCallback callback;
    };
    struct Pending {
        uint32_t playId = 0;
        OwnedCallback callback;
    };

    CSoundSystemSample(const refcount_ptr<CSoundSystem>& system, IKyUIKernel* kernel, uint32_t message);

    // Appends to the pending callbacks (lock held); true when a message must be posted.
    bool QueueLocked(uint32_t playId, OwnedCallback callback);
    void Queue(uint32_t playId, const KySampleEndCallback& callback);
    void PostCallbackMessage();
    static void ClearLocked(Channel& channel, OwnedCallback* dropped);
    static void OnSampleEnd(ky::SoundSample* handle, void* user);
    void OnCallbackMessage(ky::WParam, ky::LParam);
    static int32_t LibraryVolume(int32_t volume, int32_t effectsVolume);

    refcount_ptr<CSoundSystem> m_system;
    uint32_t m_message = 0;
    CUIHandler m_handler;
    IKyUIKernel* m_kernel = nullptr; // posts from any thread; lives while m_handler holds the manager
    std::atomic<bool> m_enabled{true};
    std::atomic<int32_t> m_effectsVolume{0};
    std::vector<Channel> m_channels;
    uint32_t m_nextPlayId = 1;
    std::vector<Pending> m_pending;
    ky::CriticalSection m_lock;
    std::mutex m_libraryCalls;
};
