/*
 * Keeps a separate allowance for each goal kind, measured against snapshots of the player's banks.
 * Init must run first: it takes the snapshots and makes one record per goal list. IsOverBudget
 * then answers from the remaining amounts, and Spend, called after an executed action, compares
 * the player's bank with the snapshot and renews it.
 */
#include "ai/Strat/AiStratBudget.h"

#include "ai/AiSavedRecords.h"
#include "ScenLib/CNorPlayer.h"

#include <algorithm>

namespace {

// An empty amount (every part 0), where the default one is invalid.
CCurrency AiZeroAmount() {
    CCurrency amount;
    amount.Clear();
    return amount;
}

} // namespace

void AiStratBudget::TakeSnapshots() {
    const CNorPlayer* player = GetPlayer(m_map, m_player);
    m_bank = player ? player->GetBank() : AiZeroAmount();
    m_spellBank = player ? player->GetSpellBank() : AiZeroAmount();
}

void AiStratBudget::Init(const std::vector<std::unique_ptr<IAiStratActionList>>& lists,
                         const AiStratMemory& memory, int32_t turn) {
    TakeSnapshots();
    m_records.clear();
    for (const auto& list : lists) {
        const AiStratShare share = list->GetShare(m_map);
        CPercent percent = share.percent;
        // A share of 0 whose goal last acted on turn 4 grows to 30 percent by turn 10. The sum is
        // formed in 64 bits so that a long gap times 5 does not overflow, and the cap of 100 comes
        // before the value is narrowed again.
        const int64_t grown = int64_t{percent.Get()} + (int64_t{turn} - memory.MaxValue(list->Kind())) * 5;
        // A value outside -100..100 is not stored: the share stays.
        const int64_t wanted = std::min<int64_t>(grown, 100);
        if (wanted >= -100) percent.Set(static_cast<int32_t>(wanted));
        Record record;
        record.allotted = AiZeroAmount();
        // Each goal's percent is taken from the whole bank, not from what the other goals leave,
        // so the allotments together may exceed it.
        for (int part = CCurrency::kGold; part <= CCurrency::kWhite; ++part)
            record.allotted.Set(part, percent.Of(m_bank.Get(part)));
        if (share.addSpellBank) record.allotted += m_spellBank;
        record.remaining = record.allotted;
        record.addSpellBank = share.addSpellBank;
        m_records[list->Kind()] = record;
    }
}

void AiStratBudget::Spend(int kind) {
    auto found = m_records.find(kind);
    if (found != m_records.end()) {
        CCurrency before = m_bank;
        if (found->second.addSpellBank) before += m_spellBank;
        const CNorPlayer* player = GetPlayer(m_map, m_player);
        CCurrency spent = before;
        spent -= player ? player->GetBank() : AiZeroAmount();
        found->second.remaining -= spent;
    }
    // Renewed even for a kind without a record; otherwise the next action of another kind would be
    // charged for this spending too.
    TakeSnapshots();
}

bool AiStratBudget::IsOverBudget(int kind, const CCurrency& cost) const {
    const Record* record = Find(kind);
    return !record || record->remaining.IsLess(cost);
}

// The pointer leads into m_records and holds only until the next Init, which clears the map.
const AiStratBudget::Record* AiStratBudget::Find(int kind) const {
    auto found = m_records.find(kind);
    return found == m_records.end() ? nullptr : &found->second;
}
