/*
 * Builds and owns the messenger, the computer player and the reactions, and passes the server's
 * calls on to them. The reactions get a callback to Prepare, so a turn start that comes through
 * them includes the bonus too.
 */
#include "ai/AiPlayerHandle.h"

#include "ai/AiCommandReactions.h"
#include "ai/AiObjectPool.h"
#include "ai/AiTurnStartBonus.h"

AiPlayerHandle::AiPlayerHandle(INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& player,
                               const std::vector<CNorvastID>* humans, int32_t poolBlocks)
    : m_map(map), m_actions(actions), m_player(player) {
    // The first call in the process fixes the pool's starting size, so it comes before the layers
    // are built.
    AiObjectPool::Get(poolBlocks);
    m_messenger = std::make_unique<AiMessenger>(map, actions, player);
    m_ai = std::make_unique<AiPlayer>(map, actions, *m_messenger, player);
    m_reactions = std::make_unique<AiCommandReactions>(
        [this](int32_t turn, bool flagA, bool flagB) { Prepare(turn, flagA, flagB); }, *m_ai, *m_messenger,
        AiPlayerReactions(map, actions, player, *m_ai, *m_messenger, humans));
}

AiPlayerHandle::~AiPlayerHandle() {
    // Users go before what they use: the reactions refer to both other objects, the player to the
    // messenger.
    m_reactions.reset();
    m_ai.reset();
    m_messenger.reset();
}

void AiPlayerHandle::SetActive(bool active) {
    m_active = active;
    m_ai->SetActive(active);
}

void AiPlayerHandle::Prepare(int32_t turn, bool flagA, bool flagB) {
    // The bonus comes first, so the stack lists are rebuilt from the map as it leaves it.
    AiTurnStartBonus(m_map, m_actions, m_player);
    m_ai->Prepare(turn, flagA, flagB);
}

void AiPlayerHandle::ResetLayers() {
    m_ai->ResetLayers();
}

bool AiPlayerHandle::Step() {
    return m_ai->Step();
}

bool AiPlayerHandle::WantsMessage(int32_t type) {
    return AiCommandReactions::WantsMessage(type);
}

void AiPlayerHandle::OnCommand(const CCommandMsg& command) {
    m_reactions->OnCommand(command);
}

bool AiPlayerHandle::Stream(CKyStream& stream, int32_t version) {
    return m_ai->Stream(stream, version);
}
