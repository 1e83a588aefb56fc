#pragma once
// The game server's thread. It owns the server's player in the session, the registry that the
// logic's request entries are registered on, the builder that says how the game starts and the
// logic itself. Everything the server does runs on this thread, driven by the notices of received
// messages (one message per notice, so that timer ticks fall between them) and by the 100 ms timer
// that gives the computer players their time.
//
// Each server has its own buffers, so several servers may run in one process (tests do).
#include "KyKernel/CKyThread.h"
#include "Network2/CKyNetReceiveLoop.h"
#include "Network2/CNetMsgMap.h"
#include "Network2/IKyNetService.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

class CNetMsg;
class INorServerLogic;
class INorServerBuilder;

class CNorServer : public CKyThread, public IKyNetSystem {
public:
    static constexpr int32_t kTimerPeriodMs = 100;

    // The session is not owned and must outlive the thread; the builder is owned. A headless game
    // whose computer players run on a test clock may tick faster than the period of the game.
    CNorServer(IKyNetSession* session, INorServerBuilder* builder, int32_t timerPeriodMs = kTimerPeriodMs);
    ~CNorServer() override;

    bool Init() override;
    void Done() override;
    // The thread body under the crash report (unless the command line says "-NOCRASH").
    bool Loop() override;
    void OnTimer() override;

    // The session told of a new player, or of one gone: on the server thread.
    void PlayerCreated(uint32_t id) override;
    void PlayerDestroyed(uint32_t id) override;

    // Frames the message into the server's send buffer and sends it to one player or to all (0). False
    // when it does not frame or the session refuses it. On the server thread.
    bool SendNetMessage(CNetMsg& message, uint32_t to);
    // Sends bytes that are already a framed message.
    bool SendFrame(const uint8_t* frame, uint32_t to);
    // How many messages have been sent that reach the player `to`: those to him and those to all.
    // The logic compares it before and after a request to know whether its sender heard back.
    uint64_t CountSentTo(uint32_t to) const;

    IKyNetSession* GetSession() const { return m_session; }
    // Null until Init has made it, and after Done.
    IKyNetPlayerServer* GetNetPlayer() const { return m_player.get(); }
    // The server's own id in the session (1).
    uint32_t GetNetPlayerId() const;
    // A new message map on the server's registry, for the logic's entries.
    std::unique_ptr<CNetMsgMap> NewMessageMap();
    CNetMsgMapRegistry& GetRegistry() { return m_registry; }
    // The logic the builder made: null before Init and after Done; on the server thread.
    INorServerLogic* GetLogic() const { return m_logic.get(); }
    INorServerBuilder* GetBuilder() const { return m_builder.get(); }

    // Runs `work` on the server thread after what was posted before; false when the thread has no
    // window. For the tools and tests that look at the logic while it runs.
    bool RunOnThread(std::function<void()> work);
    // Runs `work` on the server thread and waits for it; false when it could not be posted.
    bool RunAndWait(std::function<void()> work);

private:
    void OnNetNotice();

    IKyNetSession* m_session;
    std::unique_ptr<INorServerBuilder> m_builder;
    CNetMsgMapRegistry m_registry;
    CKyNetReceiveLoop m_receive;
    std::unique_ptr<IKyNetPlayerServer> m_player;
    // Messages sent, to all and per addressee.
    uint64_t m_sentToAll = 0;
    std::unordered_map<uint32_t, uint64_t> m_sentTo;
    std::unique_ptr<INorServerLogic> m_logic;
    std::unique_ptr<uint8_t[]> m_sendBuffer;
    uint32_t m_noticeHandler = 0;
    uint32_t m_workHandler = 0;
    uint32_t m_workMessage = 0;
    bool m_inTimer = false;
};
