#pragma once
// A player's reception callback that hands the notice "messages wait" over to the owner's thread:
// it posts the registered window message "NORVAST NETMSG", the player's id as its first parameter,
// to a window (the main window, or a worker thread's window). It never blocks and never calls
// into the owner; a window that is gone makes the post fail quietly.
#include "Network2/IKyNetService.h"

#include <atomic>
#include <cstdint>

namespace ky {
class Window;
}

class CKyNetReceptionWnd : public IKyNetReception {
public:
    // The window must be a live window handle when a notice is posted; a stale one fails the post.
    // The player's id is often known only once the player exists: set it then with SetPlayerId
    // (a notice posted before carries the id given here).
    explicit CKyNetReceptionWnd(ky::Window* window, uint32_t playerId = 0);

    void SetPlayerId(uint32_t playerId) { m_playerId.store(playerId); }
    uint32_t GetPlayerId() const { return m_playerId.load(); }
    ky::Window* GetWindow() const { return m_window; }

    // Posts the notice; any thread.
    void OnReceive() override;

    // The number of the message "NORVAST NETMSG".
    static uint32_t NoticeMessage();
    // Posts the notice for `playerId` to `window`; false when the window is gone. Any thread.
    static bool PostNotice(ky::Window* window, uint32_t playerId);

private:
    ky::Window* const m_window;
    std::atomic<uint32_t> m_playerId;
};
