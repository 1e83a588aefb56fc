/*
 * Keeps one shared store of battle sounds in a static handle that all the functions here go
 * through. InitBattleSounds fills it; until then, playing and queries answer false. The player can
 * be dropped and made again while the store stays open.
 */
#include "ImgLib/BattleSounds.h"

namespace {

refcount_ptr<CBattleSounds>& BattleSoundsSlot() {
    static refcount_ptr<CBattleSounds> sounds;
    return sounds;
}

} // namespace

CWavStorePlayer* CBattleSounds::MakePlayer() {
    if (!m_player) m_player = WaveStoreCreatePlayer(m_store);
    return m_player.get();
}

bool InitBattleSounds(const char* path, void* owner) {
    refcount_ptr<CBattleSounds>& slot = BattleSoundsSlot();
    if (slot || !owner || !path) return false;
    refcount_ptr<CWavStore> store = WaveStoreCreate(path);
    // The slot is filled only after the store has opened, so a failed call can be repeated.
    if (!WaveStoreIsOpen(store)) return false;
    slot.reset(new CBattleSounds(store, owner));
    return true;
}

refcount_ptr<CBattleSounds> BattleSoundsAcquire() {
    return BattleSoundsSlot();
}

void PrepareBattleSounds() {
    if (CBattleSounds* sounds = BattleSoundsSlot().get()) sounds->MakePlayer();
}

bool HasBattleSound(const char* name) {
    CBattleSounds* sounds = BattleSoundsSlot().get();
    return sounds && name && *name && sounds->GetStore()->HasSound(name);
}

bool PlayBattleSound(const char* name, const TSoundParams& parameter, KySampleEndCallback callback) {
    const refcount_ptr<CSoundSystemSample> samples = CSoundSystemSample::GetRef();
    CBattleSounds* sounds = BattleSoundsSlot().get();
    // All conditions are tested before MakePlayer, so a sound that cannot play does not create a
    // player.
    if (!samples || !samples->HasOutputDevice() || !samples->IsEnabled() || !sounds || !name || !*name ||
        !sounds->GetStore()->HasSound(name))
        return false; // the callback goes with the argument
    return SamplePlayerPlay(sounds->MakePlayer(), name, parameter, 1, callback) != 0;
}

void StopBattleSounds() {
    if (CBattleSounds* sounds = BattleSoundsSlot().get()) sounds->DropPlayer();
}

void ReleaseBattleSounds() {
    // Only this handle is dropped; copies from BattleSoundsAcquire keep the store alive.
    BattleSoundsSlot().reset();
}
