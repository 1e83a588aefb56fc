/*
 * Turns a reception callback into a posted window message carrying the id current at that moment.
 */
#include "Network2/CKyNetReceptionWnd.h"

#include "PlatformWindow/KyRegisteredMessages.h"
#include "PlatformWindow/KyWindow.h"

CKyNetReceptionWnd::CKyNetReceptionWnd(ky::Window* window, uint32_t playerId)
    : m_window(window), m_playerId(playerId) {}

void CKyNetReceptionWnd::OnReceive() {
    PostNotice(m_window, m_playerId.load());
}

uint32_t CKyNetReceptionWnd::NoticeMessage() {
    // Registered once, on first use; the language makes this initialisation safe when several
    // threads post at once.
    static const uint32_t message = ky::RegisterWindowMessage("NORVAST NETMSG");
    return message;
}

bool CKyNetReceptionWnd::PostNotice(ky::Window* window, uint32_t playerId) {
    if (!window) return false;
    return ky::PostMessage(window, NoticeMessage(), ky::WParam(playerId), 0);
}
