/*
 * Brings up the sound library, opens the output and ties it to the main window's activation.
 * Create starts the library, opens a driver unless told not to, stores the new system in the
 * singleton, then hooks the activation handler and applies the mixer preferences. From then on
 * OnActivate yields and takes back the driver, and m_held records which state it is in. The
 * destructor undoes this in reverse for the library: the driver is closed before the shutdown.
 */
#include "KySound/CSoundSystem.h"

#include "KyKernel/CUIManager.h"
#include "PlatformSound/KySoundDriver.h"
#include "PlatformSound/KySoundLibrary.h"

namespace {

// The library's preference numbers this system sets.
constexpr int32_t kPrefVoices = 2;
constexpr int32_t kPrefOutputKind = 15;
constexpr int32_t kPref16 = 16;
constexpr int32_t kPref34 = 34;
constexpr int32_t kPref42 = 42;

// The one place that holds the process's own reference. As a function-local static it is built at
// first use, so it does not depend on the order in which other globals are set up.
refcount_ptr<CSoundSystem>& SoundSystemSingleton() {
    static refcount_ptr<CSoundSystem> system;
    return system;
}

// The output format: PCM, 2 channels, 44100 frames per second, 16 bits.
ky::SoundDriver* OpenDriver() {
    ky::SoundSetPreference(kPrefVoices, 127);
    // The first kind of output, then the second; both are the same device here.
    ky::SoundSetPreference(kPrefOutputKind, 0);
    // The output kind is set before each Open, and the second kind is tried only when the first
    // gives no driver. The result may still be null, which Create accepts.
    if (ky::SoundDriver* driver = ky::SoundDriver::Open(ky::SoundFormat{44100, 2, 16})) return driver;
    ky::SoundSetPreference(kPrefOutputKind, 1);
    return ky::SoundDriver::Open(ky::SoundFormat{44100, 2, 16});
}

} // namespace

// The only implementation of the sound system, over the platform layer's sound library.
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
    // Stays set while the output is yielded, so GetDriver can return a driver at a time when
    // HasDriver is false.
    ky::SoundDriver* m_driver = nullptr;
    bool m_held = false;
    int32_t m_initialVolume = 0;
    CUIHandler m_activateHandler;
    KySoundActivateListener m_listener;
    int32_t m_p34 = 8;
    int32_t m_p42 = 8;
    int32_t m_p16 = 32768;
};

CSoundSystem::~CSoundSystem() = default;

bool CSoundSystem::Create(const refcount_ptr<CUIManager>& ui, bool noDigital, int32_t p34, int32_t p42,
                          int32_t p16) {
    if (SoundSystemSingleton()) return false;
    if (!ui || !ky::SoundStartup()) return false;
    ky::SoundDriver* driver = noDigital ? nullptr : OpenDriver();
    auto* impl = new CSoundSystemImpl(driver, p34, p42, p16);
    // The singleton takes its reference before the activation handler, which works on the plain
    // pointer, is registered.
    SoundSystemSingleton().reset(impl);
    impl->SetActivateHandler(ui->AddActivateHandler(MakeFunctor(impl, &CSoundSystemImpl::OnActivate)));
    impl->ApplyPreferences();
    return true;
}

refcount_ptr<CSoundSystem> CSoundSystem::GetRef() {
    return SoundSystemSingleton();
}

void CSoundSystem::Release() {
    // Other holders of a reference keep the system and its driver alive past this call; the
    // destructor runs when the last of them lets go.
    SoundSystemSingleton().reset();
}

CSoundSystemImpl::CSoundSystemImpl(ky::SoundDriver* driver, int32_t p34, int32_t p42, int32_t p16)
    : m_driver(driver), m_held(driver != nullptr), m_initialVolume(driver ? driver->MasterVolume() : 0) {
    // A zero argument leaves the member's default in place, so p34 = 0 keeps 8.
    if (p34) m_p34 = p34;
    if (p42) m_p42 = p42;
    if (p16) m_p16 = p16;
}

CSoundSystemImpl::~CSoundSystemImpl() {
    if (m_driver) {
        // The driver is let go and closed while the library still runs; SoundShutdown comes after
        // it.
        m_driver->Release();
        ky::SoundDriver::Close(m_driver);
    }
    ky::SoundShutdown();
    m_activateHandler.Release();
}

int32_t CSoundSystemImpl::GetMasterVolume() const {
    return m_driver ? m_driver->MasterVolume() : 0;
}

void CSoundSystemImpl::SetMasterVolume(int32_t volume) {
    if (m_driver) m_driver->SetMasterVolume(volume);
}

void CSoundSystemImpl::ApplyPreferences() {
    ky::SoundSetPreference(kPref34, m_p34);
    ky::SoundSetPreference(kPref42, m_p42);
    ky::SoundSetPreference(kPref16, m_p16);
}

void CSoundSystemImpl::ResetPreferences() {
    // The stored members are left alone, so a later ApplyPreferences brings the configured values
    // back.
    ky::SoundSetPreference(kPref34, 8);
    ky::SoundSetPreference(kPref42, 8);
    ky::SoundSetPreference(kPref16, 32768);
}

// The listener is told of a deactivation before the driver is yielded, and of an activation after
// the attempt to take it back. The held flag keeps a repeated deactivation from yielding twice.
void CSoundSystemImpl::OnActivate(bool active) {
    if (!active) {
        if (m_listener) (*m_listener)(false);
        if (m_held) {
            m_driver->Release();
            m_held = false;
        }
        return;
    }
    // When Reacquire fails the flag stays false, so the next activation tries again. The listener
    // is told true in either case.
    if (!m_held && m_driver) m_held = m_driver->Reacquire();
    if (m_listener) (*m_listener)(true);
}

bool CreateSoundSystem(const refcount_ptr<CUIManager>& ui, bool noSound, int32_t fragmentSize,
                       int32_t mixAhead, int32_t secondarySize) {
    return CSoundSystem::Create(ui, noSound, fragmentSize, mixAhead, secondarySize);
}

bool StartSoundLibrary() {
    // The start is tried once per process and its result kept, so a failed start is not repeated
    // by later calls. The second test still notices a library that has been shut down since.
    static bool started = ky::SoundStartup();
    return started && ky::SoundIsStarted();
}
