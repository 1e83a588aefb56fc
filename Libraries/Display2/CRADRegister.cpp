/*
 * Passes the sound system's on/off switch to each registered video player. The register holds
 * plain pointers, so a player must unregister before it is destroyed.
 */
#include "Display2/CRADRegister.h"

#include <algorithm>

namespace {

refcount_ptr<CRADRegister>& RadRegisterSingleton() {
    static refcount_ptr<CRADRegister> instance;
    return instance;
}

} // namespace

CRADRegister::~CRADRegister() {
    // The listener points at this register.
    if (m_sound) m_sound->SetActivateListener(KySoundActivateListener());
}

refcount_ptr<CRADRegister> CRADRegister::GetRef() {
    refcount_ptr<CRADRegister>& instance = RadRegisterSingleton();
    if (!instance) {
        instance = refcount_ptr<CRADRegister>(new CRADRegister());
        CRADRegister* self = instance.get();
        self->m_sound = CSoundSystem::GetRef();
        // The listener captures a plain pointer: a counted one would close a circle, register to
        // sound system to listener, and the destructor that removes the listener would not run.
        if (self->m_sound)
            self->m_sound->SetActivateListener(
                MakeFunctorFn<KySoundActivateFunctor>([self](bool on) { self->SetSoundOnOff(on); }));
    }
    return instance;
}

void CRADRegister::Release() {
    RadRegisterSingleton() = refcount_ptr<CRADRegister>();
}

void CRADRegister::Register(IRADAnim* player) {
    if (player && std::find(m_players.begin(), m_players.end(), player) == m_players.end())
        m_players.push_back(player);
}

void CRADRegister::Unregister(IRADAnim* player) {
    m_players.erase(std::remove(m_players.begin(), m_players.end(), player), m_players.end());
}

void CRADRegister::SetSoundOnOff(bool on) {
    // A copy: a player may be destroyed by what its switch sets off.
    const std::vector<IRADAnim*> players = m_players;
    // Looked up again before each call, because an earlier call may have unregistered this player.
    // One added meanwhile waits for the next switch.
    for (IRADAnim* p : players)
        if (std::find(m_players.begin(), m_players.end(), p) != m_players.end()) p->SetSoundOnOff(on);
}
