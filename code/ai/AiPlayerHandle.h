#pragma once
// The server's handle on the computer player of one scenario player: whether it plays now, the
// start of its turn (with the turn-start bonus), one step of its work, the command messages it
// takes, and its state inside a saved game. Everything runs on the server thread.
#include "ai/AiMessenger.h"
#include "ai/AiPlayer.h"
#include "GlobalData/CNorvastID.h"

#include <cstdint>
#include <memory>
#include <vector>

class AiCommandReactions;
class CCommandMsg;
class CKyStream;
class IAiServerActions;
class INorvastObjectMap;

class AiPlayerHandle {
public:
    // The version a save writes the computer players' state with.
    static constexpr int32_t kSaveVersion = 2147483647;

    // `humans` is the server's list of human players, read by the reactions; it may be null.
    // `poolBlocks` is the "BonusPoolBlocks" setting, used when this is the process's first handle.
    AiPlayerHandle(INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& player,
                   const std::vector<CNorvastID>* humans, int32_t poolBlocks = 0);
    AiPlayerHandle(const AiPlayerHandle&) = delete;
    AiPlayerHandle& operator=(const AiPlayerHandle&) = delete;
    ~AiPlayerHandle();

    bool IsActive() const { return m_active; }
    // Stores the flag and tells the current layer.
    void SetActive(bool active);
    // The turn-start bonus, then the computer player's turn start.
    void Prepare(int32_t turn, bool flagA, bool flagB);
    void ResetLayers();
    bool Step();
    static bool WantsMessage(int32_t type);
    void OnCommand(const CCommandMsg& command);
    bool Stream(CKyStream& stream, int32_t version);

    const CNorvastID& GetPlayerId() const { return m_player; }
    AiPlayer& GetAiPlayer() { return *m_ai; }
    AiMessenger& GetMessenger() { return *m_messenger; }

private:
    INorvastObjectMap* m_map;
    IAiServerActions& m_actions;
    CNorvastID m_player;
    bool m_active = false;
    std::unique_ptr<AiMessenger> m_messenger;
    std::unique_ptr<AiPlayer> m_ai;
    std::unique_ptr<AiCommandReactions> m_reactions;
};
