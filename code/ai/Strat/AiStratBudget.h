#pragma once
// The strategic layer's budget: at the start of each turn every goal gets a share of the bank,
// which grows by 5 points for each turn since the goal last acted; what an executed action spent
// comes off its goal's remaining amount, so one goal cannot spend everything.
#include "ai/Strat/IAiStratAction.h"
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"

#include <map>
#include <memory>
#include <vector>

class AiStratMemory;
class INorvastObjectMap;

class AiStratBudget {
public:
    struct Record {
        CCurrency allotted;
        CCurrency remaining;
        bool addSpellBank = false;
    };

    AiStratBudget(const INorvastObjectMap* map, const CNorvastID& player) : m_map(map), m_player(player) {}

    // Snapshots of the banks, then per goal list: percent = min(share + (turn - last) * 5, 100),
    // where last is the memory's most recent turn of the goal's kind; allotted = that percent of
    // the bank, plus the spell bank when the goal asks for it.
    void Init(const std::vector<std::unique_ptr<IAiStratActionList>>& lists, const AiStratMemory& memory,
              int32_t turn);
    // After an executed action of the kind: what the bank lost since the snapshot comes off the
    // kind's remaining amount; then the snapshots are taken again.
    void Spend(int kind);
    // True when some part of the kind's remaining amount is below the cost (a kind without a record
    // has nothing).
    bool IsOverBudget(int kind, const CCurrency& cost) const;

    const Record* Find(int kind) const;
    const CCurrency& GetBankSnapshot() const { return m_bank; }

private:
    void TakeSnapshots();

    const INorvastObjectMap* m_map;
    CNorvastID m_player;
    CCurrency m_bank;
    CCurrency m_spellBank;
    std::map<int, Record> m_records;
};
