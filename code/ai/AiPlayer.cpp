/*
 * Drives the four layers through one turn. Prepare opens the turn and brings the waiting counter
 * from 1 to 0; each Step then lets the current layer think, or finishes it and begins the next,
 * until the last one ends the turn and the counter is back at 1. The layers work on the two stack
 * lists and the blocking record kept here, which the two event methods update between steps.
 */
#include "ai/AiPlayer.h"

#include "ai/IAiServerActions.h"
#include "ScenLib/CScenarioInfo.h"

AiPlayer::AiPlayer(INorvastObjectMap* map, IAiServerActions& actions, AiMessenger& messenger,
                   const CNorvastID& player)
    : m_map(map), m_actions(actions), m_messenger(messenger), m_player(player),
      m_blocking(std::make_shared<CAiBlockingStacks>()) {
    // The context carries the addresses of this object's own stack lists, so the lists are
    // refreshed in place and the player can be neither copied nor moved.
    const AiLayerContext context = MakeContext();
    auto strategic = std::make_unique<CAiStrategic>(context);
    auto operational0 = std::make_unique<CAiOperational>(context, 0);
    auto tactic = std::make_unique<CAiTactic>(context);
    auto operational1 = std::make_unique<CAiOperational>(context, 1);
    // The typed pointers are taken before the moves below empty the local owners; they stay valid
    // as long as m_layers holds the layers.
    m_strategic = strategic.get();
    m_operational0 = operational0.get();
    m_tactic = tactic.get();
    m_operational1 = operational1.get();
    m_layers.push_back(std::move(strategic));
    m_layers.push_back(std::move(operational0));
    m_layers.push_back(std::move(tactic));
    m_layers.push_back(std::move(operational1));
}

AiPlayer::~AiPlayer() {
    // The stack lists, the player's hold on the shared blocking record, then the layers.
    m_freeStacks = AiStackList();
    m_enemyStacks = AiStackList();
    m_blocking.reset();
    m_layers.clear();
}

AiLayerContext AiPlayer::MakeContext() {
    AiLayerContext context;
    context.map = m_map;
    context.player = m_player;
    context.actions = &m_actions;
    context.messenger = &m_messenger;
    context.blocking = m_blocking;
    context.freeStacks = &m_freeStacks;
    context.enemyStacks = &m_enemyStacks;
    return context;
}

void AiPlayer::RebuildStackLists() {
    m_freeStacks.Rebuild(false, m_map, m_player, false, 0);
    m_enemyStacks.Rebuild(true, m_map, m_player, false, 0);
}

void AiPlayer::Prepare(int32_t turn, bool flagA, bool flagB) {
    RebuildStackLists();
    m_current = 0;
    for (const auto& layer : m_layers)
        layer->PrepareTurn(turn, flagA, flagB);
    m_layers.front()->BeginTurn(turn);
    m_turnActive = true;
    // Must follow the setting of m_turnActive, because CountWait does nothing outside an active
    // turn.
    CountWait(false);
}

bool AiPlayer::Step() {
    // Waits can overlap: with two counted, both must be taken away before a step runs again.
    if (!m_turnActive || m_waiting > 0) return false;
    IAiState& layer = *m_layers[m_current];
    if (!layer.IsDone()) return layer.Think();
    layer.Finish();
    ++m_current;
    if (m_current < m_layers.size()) {
        const CScenarioInfo* info = m_map ? GetScenarioInfo(m_map) : nullptr;
        m_layers[m_current]->BeginTurn(info ? info->GetCurrentTurn().Get() : 0);
        return true;
    }
    m_current = 0;
    m_actions.EndTurn(m_player);
    // Has to come before the flag is cleared, or the counter would stay at 0.
    CountWait(true);
    m_turnActive = false;
    return false;
}

void AiPlayer::ResetLayers() {
    for (const auto& layer : m_layers)
        layer->Reset();
}

void AiPlayer::SetActive(bool active) {
    m_layers[m_current]->SetActive(active);
}

void AiPlayer::CountWait(bool wait) {
    if (!m_turnActive) return;
    m_waiting += wait ? 1 : -1;
}

void AiPlayer::OnStackDestroyed(const CNorvastID& stack) {
    m_blocking->Forget(stack);
    RebuildStackLists();
}

void AiPlayer::OnOwnerChanged(const CNorvastID& object, const CNorvastID& newOwner) {
    // An object is only taken out of a list here; a stack won or lost enters the other list at the
    // next rebuild.
    if (newOwner == m_player) {
        m_blocking->Forget(object);
        m_enemyStacks.Remove(object);
    } else {
        m_freeStacks.Remove(object);
    }
}

bool AiPlayer::Stream(CKyStream& stream, int32_t version) {
    if (version >= 0 && !m_strategic->Stream(stream, version)) return false;
    if (version >= kOperationalSince && !m_operational0->Stream(stream, version)) return false;
    if (version >= 0 && !m_tactic->Stream(stream, version)) return false;
    if (version >= 0 && !m_blocking->Stream(stream, version)) return false;
    if (version >= kSecondStrategicFrom && version <= kSecondStrategicTo) {
        // A throwaway layer moves the stream past the block, so that the last layer starts at its
        // own data. Version 33 runs all six parts, 31 leaves out both operational ones, and 34
        // leaves out only this one.
        CAiStrategic dropped(MakeContext());
        if (!dropped.Stream(stream, version)) return false;
    }
    return version < kOperationalSince || m_operational1->Stream(stream, version);
}
