#pragma once
// The register of the open video players: it switches the sound of every open video on or off
// together with the sound system's sound. A singleton, made on first use and kept until the program
// ends; it holds a counted reference to the sound system and is that system's sound on/off listener.
#include "KyBase/refcount_ptr.h"
#include "KySound/CSoundSystem.h"

#include <vector>

// A video player as the register sees it.
class IRADAnim {
public:
    virtual void SetSoundOnOff(bool on) = 0;

protected:
    // Players are destroyed as what they are, never through this interface.
    ~IRADAnim() = default;
};

class CRADRegister {
public:
    ~CRADRegister();
    CRADRegister(const CRADRegister&) = delete;
    CRADRegister& operator=(const CRADRegister&) = delete;

    // The singleton; made, with its listener on the sound system (when there is one), on first use.
    static refcount_ptr<CRADRegister> GetRef();
    // Drops the singleton's own reference (program end): the register goes, and leaves the sound
    // system, with the last reference. The next GetRef makes a new one.
    static void Release();

    void Register(IRADAnim* player);
    void Unregister(IRADAnim* player);
    // What the sound system's listener calls: every registered player, in registration order.
    void SetSoundOnOff(bool on);
    size_t GetPlayerCount() const { return m_players.size(); }

private:
    CRADRegister() = default;

    refcount_ptr<CSoundSystem> m_sound;
    std::vector<IRADAnim*> m_players;
};
