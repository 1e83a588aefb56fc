/*
 * Forwards player events, loading the target once per event so the null test and the call use the
 * same pointer.
 */
#include "Network2/CKyNetSystemProxy.h"

void CKyNetSystemProxy::PlayerCreated(uint32_t id) {
    if (IKyNetSystem* target = m_target.load()) target->PlayerCreated(id);
}

void CKyNetSystemProxy::PlayerDestroyed(uint32_t id) {
    if (IKyNetSystem* target = m_target.load()) target->PlayerDestroyed(id);
}
