#pragma once
// The steps of a fight on the map: a battle between a stack and a stack, town or ruin, the undoing
// of what a battle lent to its sides, and the looting of a ruin whose guards were beaten. A list
// that holds a battle evaluates no scenario events after it.
#include "BattleRecord/CBattleState.h"
#include "Server/IEventEffect.h"

class CEffectBattle : public CEventEffectBase {
public:
    // `first` is a stack, or a stack template whose first stack fights; `second` a stack, fortification
    // or ruin. With `swap` the second party attacks.
    CEffectBattle(const CNorvastID& first, const CNorvastID& second, bool swap, bool duel)
        : m_first(first), m_second(second), m_swap(swap), m_duel(duel) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    bool StopsEvents() const override { return true; }

    const CNorvastID& GetFirst() const { return m_first; }
    const CNorvastID& GetSecond() const { return m_second; }
    bool GetSwap() const { return m_swap; }
    bool GetDuel() const { return m_duel; }

private:
    CNorvastID m_first;
    CNorvastID m_second;
    bool m_swap;
    bool m_duel;
};

// The first step of a battle's end: a side whose leader died drops what it had equipped, and the
// protection a fortification lent to its defenders is taken back.
class CEffectEndBattle : public CEventEffectBase {
public:
    explicit CEffectEndBattle(const CBattleState& battle) : m_battle(battle) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

    const CBattleState& GetBattle() const { return m_battle; }

private:
    CBattleState m_battle;
};

// The ruin's cash to the looter's owner and its reward item to the looter. All or nothing: when the
// bank or the loot change would be refused, nothing is made, paid or sent and the chain stops.
class CEffectLootRuin : public CEventEffectBase {
public:
    CEffectLootRuin(const CNorvastID& ruin, const CNorvastID& looter) : m_ruin(ruin), m_looter(looter) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

    const CNorvastID& GetRuin() const { return m_ruin; }
    const CNorvastID& GetLooter() const { return m_looter; }

private:
    CNorvastID m_ruin;
    CNorvastID m_looter;
};
