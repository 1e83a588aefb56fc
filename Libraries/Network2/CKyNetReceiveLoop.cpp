/*
 * Receives into one buffer that the loop owns and reuses for each message. Refusing nested notices
 * through m_running therefore also keeps a handler's message bytes from being overwritten while it
 * pumps.
 */
#include "Network2/CKyNetReceiveLoop.h"

#include "Network2/CNetMsg.h"
#include "Network2/CNetMsgMap.h"
#include "Network2/IKyNetService.h"

#include <utility>

CKyNetReceiveLoop::CKyNetReceiveLoop(CNetMsgMapRegistry* registry, Repost repost)
    : m_registry(registry), m_repost(std::move(repost)), m_buffer(new uint8_t[kNetMsgMaxSize]) {}

CKyNetReceiveLoop::~CKyNetReceiveLoop() = default;

int CKyNetReceiveLoop::OnNotice(IKyNetPlayer* player) {
    if (!player || m_running) return -1;
    m_running = true;
    m_current = player;
    // Clears the state on every way out, including an exception from a handler.
    struct Reset {
        CKyNetReceiveLoop& loop;
        ~Reset() {
            loop.m_running = false;
            loop.m_current = nullptr;
        }
    } reset{*this};

    const uint32_t ownId = player->GetId();
    uint32_t sender = 0;
    const int result = player->Receive(sender, m_buffer.get());
    if (result == kNetReceiveGame && m_registry) m_registry->Dispatch(m_buffer.get(), sender, ownId);
    // Tests m_current and not `player`, because Forget may have cleared it during Dispatch and
    // `player` may then be gone.
    if (m_current && m_current->GetMessageCount() > 0 && m_repost) m_repost(ownId);
    return result;
}

void CKyNetReceiveLoop::Forget(IKyNetPlayer* player) {
    if (player && player == m_current) m_current = nullptr;
}
