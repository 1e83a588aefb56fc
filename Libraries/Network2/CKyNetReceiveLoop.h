#pragma once
// The owner's side of receiving, shared by the client core and the server: on each notice "messages
// wait" it takes one message from a player and, for a game message, offers it to a message
// registry; when more messages wait it posts the notice again, so that every waiting message is
// taken, one per notice, between the owner's other messages.
//
// A notice that arrives while a dispatch runs (a handler pumping messages) does nothing: the
// running notice re-posts when it ends if messages still wait. One thread uses a loop.
#include <cstdint>
#include <functional>
#include <memory>

class CNetMsgMapRegistry;
class IKyNetPlayer;

class CKyNetReceiveLoop {
public:
    // Posts the notice again for the player with this id (CKyNetReceptionWnd::PostNotice to the
    // owner's window, as a rule).
    using Repost = std::function<void(uint32_t playerId)>;

    // `registry` (not owned, may be null: game messages are then taken and dropped).
    CKyNetReceiveLoop(CNetMsgMapRegistry* registry, Repost repost);
    ~CKyNetReceiveLoop();
    CKyNetReceiveLoop(const CKyNetReceiveLoop&) = delete;
    CKyNetReceiveLoop& operator=(const CKyNetReceiveLoop&) = delete;

    void SetRegistry(CNetMsgMapRegistry* registry) { m_registry = registry; }

    // Handles one notice for `player`: one Receive; a game message is dispatched from the sender to
    // the player's id. Answers the Receive result, or -1 when the notice came during a dispatch
    // (or for a null player) and did nothing.
    int OnNotice(IKyNetPlayer* player);

    bool IsDispatching() const { return m_running; }
    // A handler that destroys a player while its notice runs calls this first: the notice then
    // ends without looking at the player again.
    void Forget(IKyNetPlayer* player);

private:
    CNetMsgMapRegistry* m_registry;
    Repost m_repost;
    std::unique_ptr<uint8_t[]> m_buffer;
    bool m_running = false;
    IKyNetPlayer* m_current = nullptr;
};
