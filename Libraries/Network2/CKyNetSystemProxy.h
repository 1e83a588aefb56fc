#pragma once
// A player's receiver of system events that forwards them to the current receiver. A player owns
// the callbacks it is given and destroys them with itself; the owner therefore hands it a proxy and
// keeps the real receiver, which it may change or clear (null: events are dropped) at any time.
#include "Network2/IKyNetService.h"

#include <atomic>

class CKyNetSystemProxy : public IKyNetSystem {
public:
    // `target` is not owned; null drops events until a target is set.
    explicit CKyNetSystemProxy(IKyNetSystem* target = nullptr) : m_target(target) {}

    void SetTarget(IKyNetSystem* target) { m_target.store(target); }
    IKyNetSystem* GetTarget() const { return m_target.load(); }

    void PlayerCreated(uint32_t id) override;
    void PlayerDestroyed(uint32_t id) override;

private:
    std::atomic<IKyNetSystem*> m_target;
};
