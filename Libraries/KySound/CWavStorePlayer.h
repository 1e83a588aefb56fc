#pragma once
// A sample player over one wave store: plays the store's sounds by name, remembers every sound it
// started with its name and the caller's end callback until the sound ends or is stopped, and stops
// only its own sounds, all of them when it goes. A screen or service that owns a player therefore
// silences exactly what it started, looping sounds included, while other players of the same store
// play on. UI thread only.
#include "KyBase/refcount_ptr.h"
#include "KySound/CSoundSystemSample.h"
#include "KySound/CWavStore.h"
#include "KySound/TSoundParams.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CWavStorePlayer {
public:
    // Keeps a counted reference to the store; an empty handle gives a player that plays nothing.
    explicit CWavStorePlayer(const refcount_ptr<CWavStore>& store);
    // Stops every sound this player started; their callbacks are not called.
    ~CWavStorePlayer();
    CWavStorePlayer(const CWavStorePlayer&) = delete;
    CWavStorePlayer& operator=(const CWavStorePlayer&) = delete;

    // Whether the store can play a sound of that name (loading it on first use).
    bool HasSound(const char* name);
    // Starts the sound with the parameters' volume and pan; loop count 0 loops until stopped and
    // then keeps no callback. The callback runs on the UI thread with the handle when the sound
    // ends. Answers the handle, 0 when nothing started (the callback is then not called).
    uint32_t Play(const char* name, const TSoundParams& params, int32_t loopCount,
                  const KySampleEndCallback& callback);
    // Stops a sound this player started and forgets it; its callback is not called. False for a
    // handle this player does not know (0, another player's, or one that has ended).
    bool Stop(uint32_t handle);
    void StopAll();
    // Frees the store's least recently played sounds that do not play until at most `limit` bytes
    // stay loaded; answers the bytes that stay.
    uint32_t Trim(uint32_t limit);

    bool IsPlaying(uint32_t handle) const { return m_started.count(handle) != 0; }
    size_t GetPlayingCount() const { return m_started.size(); }
    // The upper-cased name of a sound this player plays; "" for an unknown handle.
    std::string GetName(uint32_t handle) const;
    const refcount_ptr<CWavStore>& GetStore() const { return m_store; }

private:
    struct Started {
        std::string name;
        KySampleEndCallback callback;
    };
    // Lets the end callback handed to the store find the player while it lives.
    struct Link {
        CWavStorePlayer* player = nullptr;
    };

    void OnEnd(uint32_t handle);

    refcount_ptr<CWavStore> m_store;
    std::map<uint32_t, Started> m_started;
    std::shared_ptr<Link> m_link;
};

// A sample player over the store, owned by the caller.
std::unique_ptr<CWavStorePlayer> WaveStoreCreatePlayer(const refcount_ptr<CWavStore>& store);
// False for a null player or name, or a store that did not open.
bool WaveStoreHasSound(CWavStorePlayer* player, const char* name);
// Plays the sound once; the handle, 0 when nothing started or the player is null.
uint32_t WaveStorePlaySound(CWavStorePlayer* player, const char* name, const TSoundParams& params,
                            const KySampleEndCallback& callback);
// Stops every sound the player plays; nothing for a null player.
void WaveStoreStopAll(CWavStorePlayer* player);
// Plays the sound with a loop count (0 loops until stopped); 0 when nothing started.
uint32_t SamplePlayerPlay(CWavStorePlayer* player, const char* name, const TSoundParams& params,
                          int32_t loopCount, const KySampleEndCallback& callback);
// Stops a sound the player started; false for a null player or a handle it does not know.
bool SamplePlayerStop(CWavStorePlayer* player, uint32_t handle);
