#pragma once
// A stand-in for the game phase's share of the ambient map sounds until the application shell
// exists: the control made at game start over the object map with its regions, and the settings'
// switches on it ("AudioRegions" 0 to 4, 0 off; "PauseAudioRgnForAI" silencing the map while the
// other players move).
#include "ImgLib/AudioRgn/CAudioRegionCtrl.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CGameSettings;
class CLogFile;
class INorvastObjectMap;

class CNorAmbientSoundStandIn : public IAmbientSoundPhase {
public:
    CNorAmbientSoundStandIn();
    ~CNorAmbientSoundStandIn() override;
    CNorAmbientSoundStandIn(const CNorAmbientSoundStandIn&) = delete;
    CNorAmbientSoundStandIn& operator=(const CNorAmbientSoundStandIn&) = delete;

    // The game start's step: the control over the map with the store of the settings' "Sounds"
    // folder and "AudioRegions" sounds at most, then a region for every object with a sound. Call
    // before the view first moves.
    void CreateAudioRegionCtrl(const INorvastObjectMap* map, const CGameSettings& settings, CLogFile* log);

    // The options screen and the program's end.
    void EnableAmbientSound(bool flag);
    void SetAmbientSoundCount(int32_t n);
    // Both only while "AudioRegions" is above 0; screens that cover the map use them through
    // AmbientSoundPause.
    void SuspendAmbientSound() override;
    void ResumeAmbientSound() override;
    // Ending the local player's turn with "PauseAudioRgnForAI" on suspends the sounds and marks it;
    // the start of the player's next turn clears the mark and resumes them.
    void EndTurn();
    void ResumeAmbientAfterTurn();

    CAudioRegionCtrl* GetControl() const { return m_control.get(); }
    size_t GetRegionCount() const;

private:
    std::unique_ptr<CAudioRegionCtrl> m_control;
    int32_t m_audioRegions = 0;
    bool m_pauseForAi = false;
    bool m_pausedForTurn = false;
};
