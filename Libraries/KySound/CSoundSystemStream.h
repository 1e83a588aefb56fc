#pragma once
// The stream player: music and other long sounds played as streams from ".mp3" and ".wav" files on
// the sound system's driver, any number at once. Each open stream has its own volume under a
// common music volume. The library reports a stream's end on its audio thread; the player posts
// the registered message "KY_CB_STREAM" (lParam: the stream handle) to the main window, whose
// handler calls the end listener override when one is set, else the end listener, on the UI
// thread. The list of open streams and the listeners are used on the UI thread only.
#include "KyBase/CBFunctorDispatch.h"
#include "KyBase/refcount_ptr.h"
#include "KyKernel/CUIManager.h"
#include "KySound/CSoundSystem.h"

#include <cstdint>
#include <vector>

namespace ky {
class SoundStream;
}

// A stream handle: what Open returns and what the end message carries.
using KyStreamHandle = ky::SoundStream*;
using KyStreamEndFunctor = CBFunctorDispatch1<KyStreamHandle>;
using KyStreamEndListener = refcount_ptr<KyStreamEndFunctor>;

class CSoundSystemStream {
public:
    ~CSoundSystemStream();
    CSoundSystemStream(const CSoundSystemStream&) = delete;
    CSoundSystemStream& operator=(const CSoundSystemStream&) = delete;

    // A counted reference to the player, made by the first call. Empty while no sound system or
    // no UI manager exists.
    static refcount_ptr<CSoundSystemStream> GetRef();
    // Closes every open stream at once and drops the singleton (program end).
    static void Destroy();

    // Opens a file (a path as the data give it: backslashes and any letter case are mapped) at the
    // music volume, not playing yet. Null without a driver or when the file cannot be opened.
    KyStreamHandle Open(const char* fileName);
    // The handle operations below act only on a handle that is open in this player; others are
    // ignored (0 for the reads).
    // When enabled: plays the stream; its end is then reported.
    void Start(KyStreamHandle handle);
    // When enabled: holds (on) or continues (off) the stream, counting the pauses.
    void Pause(KyStreamHandle handle, bool on);
    // When enabled: holds the stream without counting.
    void Halt(KyStreamHandle handle);
    // Halts, removes and frees the stream.
    void Close(KyStreamHandle handle);
    // When enabled: how often it plays; 0 loops until closed.
    void SetLoopCount(KyStreamHandle handle, int32_t count);
    bool IsOpen(KyStreamHandle handle) const;
    // 0..127.
    void SetStreamVolume(KyStreamHandle handle, int32_t volume);
    int32_t GetStreamVolume(KyStreamHandle handle) const;
    // Milliseconds.
    void SetPosition(KyStreamHandle handle, int32_t position);
    int32_t GetPosition(KyStreamHandle handle) const;
    // Sets the music volume; every stream that was at the old music volume, or is louder than the
    // new one, goes to the new one.
    void SetMusicVolume(int32_t volume);
    int32_t GetMusicVolume() const { return m_musicVolume; }
    void SetEnabled(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }
    int32_t GetPauseCount() const { return m_pauseCount; }
    // An empty functor removes a listener.
    void SetEndListener(const KyStreamEndListener& listener) { m_endListener = listener; }
    void SetEndListenerOverride(const KyStreamEndListener& listener) { m_endListenerOverride = listener; }

    // Other names of the music volume.
    void SetVolume(int32_t volume) { SetMusicVolume(volume); }
    int32_t GetVolume() const { return GetMusicVolume(); }

private:
    struct OpenStream {
        KyStreamHandle handle = nullptr;
        int32_t volume = 0;
    };

    CSoundSystemStream(const refcount_ptr<CSoundSystem>& system, IKyUIKernel* kernel, uint32_t message);
    OpenStream* Find(KyStreamHandle handle);
    const OpenStream* Find(KyStreamHandle handle) const;
    static void OnStreamEnd(ky::SoundStream* stream, void* user);
    void OnEndMessage(ky::WParam, ky::LParam handle);

    refcount_ptr<CSoundSystem> m_system;
    uint32_t m_message = 0;
    CUIHandler m_handler;
    IKyUIKernel* m_kernel = nullptr; // posts from any thread; lives while m_handler holds the manager
    KyStreamEndListener m_endListener;
    KyStreamEndListener m_endListenerOverride;
    bool m_enabled = true;
    int32_t m_pauseCount = 0;
    int32_t m_musicVolume = 0;
    std::vector<OpenStream> m_streams;
};

// The stream service under the name its other callers use.
using CSoundStreamCallbacks = CSoundSystemStream;

// The music volume of the stream player (0..127); 0 and nothing while there is none.
int32_t GetStreamVolume();
void SetStreamVolume(int32_t volume);
