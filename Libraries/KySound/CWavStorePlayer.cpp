/*
 * Layers a per-owner record over a shared store. Play gives the store its own end callback and
 * keeps the caller's callback in m_started under the store's play id. When a sound ends, the store
 * calls back through the Link into OnEnd, which drops the record and then runs the caller's
 * callback. The free functions at the end forward to a player and accept a null one.
 */
#include "KySound/CWavStorePlayer.h"

#include <utility>

CWavStorePlayer::CWavStorePlayer(const refcount_ptr<CWavStore>& store)
    : m_store(store), m_link(std::make_shared<Link>()) {
    m_link->player = this;
}

CWavStorePlayer::~CWavStorePlayer() {
    // Cut before StopAll, so an end reported from here on cannot reach the player while it goes.
    m_link->player = nullptr;
    StopAll();
}

bool CWavStorePlayer::HasSound(const char* name) {
    return name && m_store && m_store->HasSound(name);
}

uint32_t CWavStorePlayer::Play(const char* name, const TSoundParams& params, int32_t loopCount,
                               const KySampleEndCallback& callback) {
    if (!name || !m_store) return 0;
    std::shared_ptr<Link> link = m_link;
    // The store calls this with the handle when the sound ends; a stopped sound never ends here.
    const KySampleEndCallback onEnd = MakeFunctorFn<KySampleEndFunctor>([link](uint32_t handle) {
        if (link->player) link->player->OnEnd(handle);
    });
    // Goes through PlayLooped even for a single play with loop count 1. With loop count 0 the
    // store drops onEnd, so the record below stays until Stop.
    const uint32_t handle = m_store->PlayLooped(name, params, loopCount, onEnd);
    if (handle == 0) return 0;
    m_started[handle] =
        Started{CWavStoreIndex::IndexName(name), loopCount == 0 ? KySampleEndCallback() : callback};
    return handle;
}

// The record goes before the callback runs, so inside it IsPlaying is already false for this
// handle and a new Play is possible.
void CWavStorePlayer::OnEnd(uint32_t handle) {
    auto it = m_started.find(handle);
    if (it == m_started.end()) return;
    const KySampleEndCallback callback = std::move(it->second.callback);
    m_started.erase(it);
    if (callback) (*callback)(handle);
}

bool CWavStorePlayer::Stop(uint32_t handle) {
    auto it = m_started.find(handle);
    if (it == m_started.end()) return false;
    // Erased before the store is asked, so an end arriving for this handle finds no record and
    // calls nothing. The answer is true whatever the store returns. m_store needs no test, since a
    // record exists only after a play through it.
    m_started.erase(it);
    m_store->Stop(handle);
    return true;
}

void CWavStorePlayer::StopAll() {
    // Stop erases the record in each pass, so the loop ends even if the store refuses.
    while (!m_started.empty())
        Stop(m_started.begin()->first);
}

uint32_t CWavStorePlayer::Trim(uint32_t limit) {
    return m_store ? m_store->Trim(limit) : 0;
}

std::string CWavStorePlayer::GetName(uint32_t handle) const {
    auto it = m_started.find(handle);
    return it == m_started.end() ? std::string() : it->second.name;
}

std::unique_ptr<CWavStorePlayer> WaveStoreCreatePlayer(const refcount_ptr<CWavStore>& store) {
    return std::make_unique<CWavStorePlayer>(store);
}

bool WaveStoreHasSound(CWavStorePlayer* player, const char* name) {
    return player && player->HasSound(name);
}

uint32_t WaveStorePlaySound(CWavStorePlayer* player, const char* name, const TSoundParams& params,
                            const KySampleEndCallback& callback) {
    return player ? player->Play(name, params, 1, callback) : 0;
}

void WaveStoreStopAll(CWavStorePlayer* player) {
    if (player) player->StopAll();
}

uint32_t SamplePlayerPlay(CWavStorePlayer* player, const char* name, const TSoundParams& params,
                          int32_t loopCount, const KySampleEndCallback& callback) {
    return player ? player->Play(name, params, loopCount, callback) : 0;
}

bool SamplePlayerStop(CWavStorePlayer* player, uint32_t handle) {
    return player && player->Stop(handle);
}
