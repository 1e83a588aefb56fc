#pragma once
// The ambient sound control of a game: it opens the ambient wave store "AudioRgn.wdb" of the sounds
// folder with a sample player over it, listens to the iso view's scrolling and owns the manager,
// which it tells of every view change. BuildAudioRegions gives it a region for every map object
// with a sound; AmbientSoundPause silences the sounds while a screen covers the map. UI thread only.
#include "ImgLib/AudioRgn/CAudioRegionMgr.h"
#include "IsoEngine/IsoEngine.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <memory>

class CLogFile;
class CWavStore;
class CWavStorePlayer;
class IAudioRegion;
class IAudioRegionSamples;
class INorvastObjectMap;

class CAudioRegionCtrl : public IIsoCBScroll {
public:
    static constexpr const char* kStoreName = "AudioRgn.wdb";

    // `maxSounds` is the "AudioRegions" setting (0 to 4; 0 makes the manager disabled); the map size
    // is the scenario's. A store that does not open is logged; its sounds then never start.
    CAudioRegionCtrl(const INorvastObjectMap* map, const char* soundsFolder, int32_t maxSounds,
                     CLogFile* log);
    ~CAudioRegionCtrl() override;
    CAudioRegionCtrl(const CAudioRegionCtrl&) = delete;
    CAudioRegionCtrl& operator=(const CAudioRegionCtrl&) = delete;

    void SetEnabled(bool flag) { m_manager->SetEnabled(flag); }
    void SetMaxSounds(int32_t n) { m_manager->SetMaxSounds(n); }
    void ClearRegions() { m_manager->ClearRegions(); }
    void Suspend() { m_manager->Suspend(); }
    void Resume() { m_manager->Resume(); }
    // Hands a non-null region to the manager; true.
    bool AddRegion(IAudioRegion* region);
    // Asks the engine for the view's centre cell and its offset inside it (not the cell passed).
    void OnScroll(const CKyPoint& centreCell, CIsoEngine* engine) override;

    CAudioRegionMgr& GetManager() { return *m_manager; }
    bool IsStoreOpen() const;

private:
    refcount_ptr<CIsoEngine> m_engine;
    std::unique_ptr<CAudioRegionMgr> m_manager;
    refcount_ptr<CWavStore> m_store;
    std::unique_ptr<CWavStorePlayer> m_player;
    std::unique_ptr<IAudioRegionSamples> m_samples;
};

// Clears the control's regions, then adds a region for every object of the map, in the map's order.
void BuildAudioRegions(const INorvastObjectMap* map, CAudioRegionCtrl* control);

// The game phase's side of the ambient sounds, as AmbientSoundPause uses it.
class IAmbientSoundPhase {
public:
    virtual ~IAmbientSoundPhase() = default;
    virtual void SuspendAmbientSound() = 0;
    virtual void ResumeAmbientSound() = 0;
};

// Suspends the phase's ambient sounds for its own life.
class AmbientSoundPause {
public:
    explicit AmbientSoundPause(IAmbientSoundPhase* phase) : m_phase(phase) {
        if (m_phase) m_phase->SuspendAmbientSound();
    }
    ~AmbientSoundPause() {
        if (m_phase) m_phase->ResumeAmbientSound();
    }
    AmbientSoundPause(const AmbientSoundPause&) = delete;
    AmbientSoundPause& operator=(const AmbientSoundPause&) = delete;

private:
    IAmbientSoundPhase* m_phase;
};
