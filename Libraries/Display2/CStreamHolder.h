#pragma once
// The music stream holder: plays one music stream at a time through the stream player of the sound
// system and changes to the next piece with a linear fade-out on the loop clock. The fade's end
// arrives as the registered message "KyCStreamHolderFade", so that the switch happens in the UI
// thread's message loop. The main piece (the last one started with Play) keeps its position when an
// interrupting piece takes over, and Resume continues it from there. UI thread only.
#include "KyBase/refcount_ptr.h"
#include "KyKernel/CUIManager.h"
#include "KySound/CSoundSystem.h"
#include "KySound/CSoundSystemStream.h"

#include <cstdint>
#include <functional>
#include <string>

class CStreamHolder {
public:
    static constexpr const char* kFadeMessageName = "KyCStreamHolderFade";
    // The loop time in milliseconds; the UI manager's by default.
    using LoopClock = std::function<uint32_t()>;

    // Takes the stream player and the sound system (either may be absent: then nothing plays) and
    // installs the handler of the fade message.
    CStreamHolder();
    explicit CStreamHolder(LoopClock clock);
    // Clears both stream-end listeners of the stream player, releases the handlers and closes the
    // current stream.
    ~CStreamHolder();
    CStreamHolder(const CStreamHolder&) = delete;
    CStreamHolder& operator=(const CStreamHolder&) = delete;

    // Ends a fade, closes the current stream and plays the named one from its start at the music
    // volume; it becomes the main stream. False when it cannot be opened (no stream then).
    bool Play(const char* name);
    // Fades the main stream out over `duration` milliseconds, then plays `next` (an empty name plays
    // nothing). With duration 0, or while the main stream is not playing, the switch comes with the
    // next turn of the message loop.
    bool FadeTo(const char* next, uint32_t duration);
    // Ends a fade, closes the current stream and reopens the main stream where it was faded out, at
    // `volume` (-1: the music volume). Only closes when no main stream was ever played.
    void Resume(int32_t volume);
    // Ends a fade and closes the current stream; the main stream and its position are kept.
    void Stop();
    // The stream player's two end listeners (the override, when set, is called instead).
    void SetStreamEndHandler(const KyStreamEndListener& handler);
    void SetStreamEndOverride(const KyStreamEndListener& handler);

    // The handle of the playing stream, or null. It may have been closed by the sound system since;
    // the holder's own calls on it are then ignored.
    KyStreamHandle GetCurrentStream() const { return m_current; }
    bool IsMainPlaying() const { return m_mainPlaying; }
    bool IsFading() const { return !m_idleHandler.IsEmpty(); }
    const std::string& GetMainStream() const { return m_mainStream; }
    int32_t GetSavedPosition() const { return m_savedPosition; }
    uint32_t GetFadeMessage() const { return m_fadeMessage; }

    // The idle step of a running fade: sets the volume along the fade, or, once the fade's end is
    // reached or the stream is gone, posts the fade message and ends the fade. Always true.
    bool OnFadeTick();
    // Saves the main stream's position when it was playing, closes the current stream and plays the
    // next one from its start; a stale message (see m_fadeTicket) is ignored.
    void OnFadeMessage(ky::WParam, ky::LParam);

private:
    uint32_t LoopTime() const;
    void StopFade();
    void CloseCurrent();
    // Opens, positions (when `seek` and the position is above 0), sets one play, the volume, starts.
    KyStreamHandle OpenMusicStream(const char* name, int32_t volume, int32_t position, bool seek);

    refcount_ptr<CSoundSystemStream> m_streams;
    refcount_ptr<CSoundSystem> m_system;
    uint32_t m_fadeMessage = 0;
    CUIHandler m_messageHandler;
    CUIHandler m_idleHandler;
    uint32_t m_fadeEnd = 0;
    uint32_t m_fadeDuration = 0;
    std::string m_nextStream;
    std::string m_mainStream;
    int32_t m_savedPosition = 0;
    KyStreamHandle m_current = nullptr;
    bool m_mainPlaying = false;
    // Carried by the fade message: a message posted before a later Play, FadeTo, Resume or Stop
    // comes in stale and changes nothing.
    ky::WParam m_fadeTicket = 0;
    LoopClock m_clock;
};
