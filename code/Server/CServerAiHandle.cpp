#include "Server/CServerAiHandle.h"

bool ServerAiActions::EndTurn(const CNorvastID& player) {
    ServerActionArgs args;
    args.player = player;
    ++m_asked;
    const bool ended = Run(ServerActionId::EndTurn, args);
    if (ended) ++m_accepted;
    return ended;
}

bool ServerAiActions::AiCheatResource(const CNorvastID& player, const CCurrency& bank) {
    ServerActionArgs args;
    args.player = player;
    args.resources = bank;
    const bool granted = Run(ServerActionId::AiCheatResource, args);
    if (granted) ++m_bonuses;
    return granted;
}

bool ServerAiActions::AiCheatUnitXP(const KyVector<AiXpRecord>& records) {
    ServerActionArgs args;
    for (const AiXpRecord& record : records)
        args.xpBonuses.push_back(ServerXpBonus{record.holder, record.unit, record.amount});
    return Run(ServerActionId::AiCheatUnitXP, args);
}

bool ServerAiActions::AcceptTrade(const CNorvastID& player, const CNorvastID& proposer,
                                  const CNorvastID& offered, const CNorvastID& holder, int32_t gold,
                                  bool accept) {
    ServerActionArgs args;
    args.player = player;
    args.target = proposer;
    args.object = offered;
    args.holder = holder;
    args.value = gold;
    args.flag = accept;
    return Run(ServerActionId::AcceptTrade, args);
}

bool ServerAiActions::AcceptAlliance(const CNorvastID& player, const CNorvastID& proposer, bool accept) {
    ServerActionArgs args;
    args.player = player;
    args.target = proposer;
    args.flag = accept;
    return Run(ServerActionId::AcceptAlliance, args);
}

bool ServerAiActions::Chat(const CNorvastID& player, const CNorvastID& to, const char* text) {
    ServerActionArgs args;
    args.player = player;
    args.target = to;
    args.text = text ? text : "";
    return Run(ServerActionId::Chat, args);
}

CServerAiHandle::CServerAiHandle(INorvastObjectMap* map, ServerAiActions::Runner run,
                                 const CNorvastID& player, const std::vector<CNorvastID>* humans,
                                 int32_t poolBlocks)
    : m_player(player), m_actions(std::move(run)),
      m_handle(std::make_unique<AiPlayerHandle>(map, m_actions, player, humans, poolBlocks)) {}

void CServerAiHandle::SetOn(bool on) {
    m_on = on;
    m_handle->SetActive(on);
}

void CServerAiHandle::TakeOverTurn(int32_t turn) {
    m_handle->ResetLayers();
    m_handle->Prepare(turn, false, false);
}
