#pragma once
// The computer player behind a handle: its four layers run one after the other during its turn,
// each until it is done, then the turn ends. A waiting counter above 0 (a battle, a trade or an
// alliance waiting for its answer, or the time outside its turn) stops every step.
#include "ai/AiLayers.h"
#include "ai/Oper/CAiOperational.h"
#include "ai/Tactic/CAiTactic.h"
#include "ai/AiStackList.h"
#include "ai/CAiBlockingStacks.h"
#include "GlobalData/CNorvastID.h"

#include <cstdint>
#include <memory>
#include <vector>

class AiMessenger;
class CKyStream;
class IAiServerActions;
class INorvastObjectMap;

class AiPlayer {
public:
    // The layers the save streams, by the version that brought each in.
    static constexpr int32_t kOperationalSince = 32;
    static constexpr int32_t kSecondStrategicFrom = 31;
    static constexpr int32_t kSecondStrategicTo = 33;
    static constexpr int32_t kLayerCount = 4;

    AiPlayer(INorvastObjectMap* map, IAiServerActions& actions, AiMessenger& messenger,
             const CNorvastID& player);
    AiPlayer(const AiPlayer&) = delete;
    AiPlayer& operator=(const AiPlayer&) = delete;
    ~AiPlayer();

    // The start of the player's turn: both stack lists again, the first layer current, PrepareTurn
    // on every layer, BeginTurn on the first, the turn active and the counter down by one.
    void Prepare(int32_t turn, bool flagA, bool flagB);
    // One step; false when nothing more can be done at once. After the last layer the turn ends
    // ("EndTurn") and the counter goes up again.
    bool Step();
    // Reset on every layer in order.
    void ResetLayers();
    void SetActive(bool active);
    // While the turn is active: true adds one to the waiting counter, false takes one away.
    void CountWait(bool wait);
    void OnStackDestroyed(const CNorvastID& stack);
    void OnOwnerChanged(const CNorvastID& object, const CNorvastID& newOwner);
    // Strategic, operational 0 (from 32), tactical, blocking stacks, a second strategic block that
    // is read and dropped (31 to 33), operational 1 (from 32); stops at the first failure.
    bool Stream(CKyStream& stream, int32_t version);

    IAiState& GetCurrentLayer() { return *m_layers[m_current]; }
    size_t GetCurrentIndex() const { return m_current; }
    IAiState& GetLayer(size_t index) { return *m_layers[index]; }
    int32_t GetWaitingCounter() const { return m_waiting; }
    bool IsTurnActive() const { return m_turnActive; }
    const CNorvastID& GetPlayerId() const { return m_player; }
    const AiStackList& GetFreeStacks() const { return m_freeStacks; }
    const AiStackList& GetEnemyStacks() const { return m_enemyStacks; }
    CAiBlockingStacks& GetBlockingStacks() { return *m_blocking; }
    CAiStrategic& GetStrategic() { return *m_strategic; }
    CAiTactic& GetTactic() { return *m_tactic; }

private:
    void RebuildStackLists();
    AiLayerContext MakeContext();

    INorvastObjectMap* m_map;
    IAiServerActions& m_actions;
    AiMessenger& m_messenger;
    CNorvastID m_player;
    std::shared_ptr<CAiBlockingStacks> m_blocking;
    AiStackList m_freeStacks;
    AiStackList m_enemyStacks;
    std::vector<std::unique_ptr<IAiState>> m_layers;
    CAiStrategic* m_strategic = nullptr;
    CAiOperational* m_operational0 = nullptr;
    CAiTactic* m_tactic = nullptr;
    CAiOperational* m_operational1 = nullptr;
    size_t m_current = 0;
    int32_t m_waiting = 1;
    bool m_turnActive = false;
};
