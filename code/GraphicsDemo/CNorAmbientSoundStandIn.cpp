/*
 * Keeps the ambient sound control of the current map and passes the game's switches on to it.
 * CreateAudioRegionCtrl makes the control and copies the two settings that the later calls test;
 * until then the switches have nothing to act on. Ending a turn and starting the next work as a
 * pair through one mark.
 */
#include "CNorAmbientSoundStandIn.h"

#include "Menus/CGameSettings.h"

CNorAmbientSoundStandIn::CNorAmbientSoundStandIn() = default;

CNorAmbientSoundStandIn::~CNorAmbientSoundStandIn() {
    // The program's end: the sounds stop before the control goes.
    EnableAmbientSound(false);
}

void CNorAmbientSoundStandIn::CreateAudioRegionCtrl(const INorvastObjectMap* map,
                                                    const CGameSettings& settings, CLogFile* log) {
    m_audioRegions = settings.GetAudioRegions();
    m_pauseForAi = settings.GetPauseAudioRgnForAI();
    // Destroys the old control before the new one is built, so the two never exist together.
    m_control.reset();
    m_control = std::make_unique<CAudioRegionCtrl>(map, settings.GetSoundsFolder(), m_audioRegions, log);
    BuildAudioRegions(map, m_control.get());
}

void CNorAmbientSoundStandIn::EnableAmbientSound(bool flag) {
    if (m_control) m_control->SetEnabled(flag);
}

void CNorAmbientSoundStandIn::SetAmbientSoundCount(int32_t n) {
    if (m_control) m_control->SetMaxSounds(n);
}

void CNorAmbientSoundStandIn::SuspendAmbientSound() {
    if (m_control && m_audioRegions > 0) m_control->Suspend();
}

void CNorAmbientSoundStandIn::ResumeAmbientSound() {
    if (m_control && m_audioRegions > 0) m_control->Resume();
}

void CNorAmbientSoundStandIn::EndTurn() {
    // A second end of turn while the mark is set does nothing, so one resume answers one suspend.
    if (!m_pauseForAi || m_pausedForTurn) return;
    m_pausedForTurn = true;
    SuspendAmbientSound();
}

void CNorAmbientSoundStandIn::ResumeAmbientAfterTurn() {
    if (!m_pausedForTurn) return;
    m_pausedForTurn = false;
    ResumeAmbientSound();
}

size_t CNorAmbientSoundStandIn::GetRegionCount() const {
    return m_control ? m_control->GetManager().GetRegionCount() : 0;
}
