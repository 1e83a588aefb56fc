#pragma once
// The battle sound store: the process-wide wave store of the battle sounds ("battle.wdb"), with a
// sample player made on first use and dropped when the battle viewer closes, held by a counted
// handle that the battle screen keeps while it is open. UI thread only.
#include "KyBase/refcount_ptr.h"
#include "KySound/CSoundSystemSample.h"
#include "KySound/CWavStore.h"
#include "KySound/CWavStorePlayer.h"
#include "KySound/TSoundParams.h"

#include <memory>

class CBattleSounds {
public:
    CBattleSounds(const refcount_ptr<CWavStore>& store, void* owner) : m_store(store), m_owner(owner) {}
    CBattleSounds(const CBattleSounds&) = delete;
    CBattleSounds& operator=(const CBattleSounds&) = delete;

    const refcount_ptr<CWavStore>& GetStore() const { return m_store; }
    // The owner given to InitBattleSounds (not owned).
    void* GetOwner() const { return m_owner; }
    // Null until the first play or PrepareBattleSounds.
    CWavStorePlayer* GetPlayer() const { return m_player.get(); }
    CWavStorePlayer* MakePlayer();
    void DropPlayer() { m_player.reset(); }

private:
    refcount_ptr<CWavStore> m_store;
    std::unique_ptr<CWavStorePlayer> m_player;
    void* m_owner;
};

// Opens the wave store at `path` and makes the process-wide store over it. False when a store exists
// already or `owner` is null (nothing changes), or when the wave store does not open.
bool InitBattleSounds(const char* path, void* owner);
// A counted copy of the store handle; empty before InitBattleSounds.
refcount_ptr<CBattleSounds> BattleSoundsAcquire();
// Makes the sample player when there is none yet.
void PrepareBattleSounds();
// Whether the wave store holds a sound of that name.
bool HasBattleSound(const char* name);
// Plays the sound once with the parameters when the sample player of the sound system exists and can
// play, the name is not empty and the store holds it; the handle comes to the callback when the
// sound ends. Otherwise false, and the callback is released without a call.
bool PlayBattleSound(const char* name, const TSoundParams& parameter, KySampleEndCallback callback);
// Drops the sample player, stopping what it plays.
void StopBattleSounds();
// Drops the process-wide store (program end).
void ReleaseBattleSounds();
