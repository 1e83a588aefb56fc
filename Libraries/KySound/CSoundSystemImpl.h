/*
 * Declares the sound system class that pairs a driver pointer with a separate held flag, so the
 * output can be yielded and taken back without opening the driver anew.
 */
#pragma once
// The only implementation of the sound system, over the platform layer's sound library.
#include "KyKernel/CUIManager.h"
#include "KySound/CSoundSystem.h"

class CSoundSystemImpl : public CSoundSystem {
public:
    CSoundSystemImpl(ky::SoundDriver* driver, int32_t p34, int32_t p42, int32_t p16);
    ~CSoundSystemImpl() override;

    int32_t GetMasterVolume() const override;
    void SetMasterVolume(int32_t volume) override;
    int32_t GetInitialVolume() const override { return m_initialVolume; }
    bool HasDriver() const override { return m_held; }
    ky::SoundDriver* GetDriver() const override { return m_driver; }
    void ApplyPreferences() override;
    void ResetPreferences() override;
    void SetActivateListener(const KySoundActivateListener& listener) override { m_listener = listener; }

    void SetActivateHandler(const CUIHandler& handler) { m_activateHandler = handler; }
    // The main window's activation changed.
    void OnActivate(bool active);

private:
    // Null when no output was opened. The volume calls test for that, and the held flag is only
    // ever true when this is set.
    ky::SoundDriver* m_driver = nullptr;
    bool m_held = false;
    int32_t m_initialVolume = 0;
    CUIHandler m_activateHandler;
    KySoundActivateListener m_listener;
    // These three keep their defaults when the constructor gets 0.
    int32_t m_p34 = 8;
    int32_t m_p42 = 8;
    int32_t m_p16 = 32768;
};
