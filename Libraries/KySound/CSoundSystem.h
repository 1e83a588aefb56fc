#pragma once
// The sound system: starts the sound library and owns the one digital output driver of the
// process. A process-wide singleton made once by the sound start-up step from the settings; the
// sample player, the streams and the video player reach the driver through it. When the main
// window loses the activation the driver is yielded (the output holds and falls silent) and taken
// back when the window is activated again.
#include "KyBase/CBFunctorDispatch.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>

class CUIManager;
namespace ky {
class SoundDriver;
}

// Told true or false when the sound follows the main window's activation (the video player).
using KySoundActivateFunctor = CBFunctorDispatch1<bool>;
using KySoundActivateListener = refcount_ptr<KySoundActivateFunctor>;

class CSoundSystem {
public:
    virtual ~CSoundSystem();
    // The driver's master volume (0..127); 0 without a driver.
    virtual int32_t GetMasterVolume() const = 0;
    // Nothing without a driver.
    virtual void SetMasterVolume(int32_t volume) = 0;
    // The master volume the driver had when the system was made; 0 without a driver.
    virtual int32_t GetInitialVolume() const = 0;
    // Whether the driver is held (there is one and it is not yielded).
    virtual bool HasDriver() const = 0;
    virtual ky::SoundDriver* GetDriver() const = 0;
    // Sets the library's mixer preferences 34, 42 and 16 to the stored values.
    virtual void ApplyPreferences() = 0;
    // Sets them to 8, 8 and 32768 (the short-latency values).
    virtual void ResetPreferences() = 0;
    virtual void SetActivateListener(const KySoundActivateListener& listener) = 0;

    // Other names of the two preference calls.
    void RestoreSettings() { ApplyPreferences(); }
    void SetBattleSettings() { ResetPreferences(); }
    void RestorePreferences() { ApplyPreferences(); }
    void SetShortLatency() { ResetPreferences(); }

    // Makes the singleton. `noDigital`: open no output (sound effects and music both off). The
    // preference values replace the defaults 8, 8 and 32768 when they are not 0. False when a
    // sound system exists already, the UI manager reference is empty or the library does not
    // start; a system without a driver is still made when no output can be opened.
    static bool Create(const refcount_ptr<CUIManager>& ui, bool noDigital, int32_t p34 = 0, int32_t p42 = 0,
                       int32_t p16 = 0);
    // A counted reference to the singleton; empty before Create.
    static refcount_ptr<CSoundSystem> GetRef();
    // Drops the singleton's reference (program end, after the sample player and the streams are
    // destroyed); the system goes with the last reference.
    static void Release();

protected:
    CSoundSystem() = default;
};

// The programs' form of CSoundSystem::Create: fragment size, mix-ahead and secondary buffer size
// are the preferences 34, 42 and 16.
bool CreateSoundSystem(const refcount_ptr<CUIManager>& ui, bool noSound, int32_t fragmentSize,
                       int32_t mixAhead, int32_t secondarySize);
// Starts the sound library for the process; true while it runs.
bool StartSoundLibrary();
