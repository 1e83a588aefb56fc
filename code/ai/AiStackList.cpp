/*
 * Builds a ranked list of stack ids from the object map. Rebuild gathers pairs of id and strength
 * for one player, or for each other player that is not neutral, sorts them and keeps only the ids.
 * The strengths are not stored, so the order reflects the map at the last Rebuild.
 */
#include "ai/AiStackList.h"

#include "ai/AiEffectiveOrder.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/BattleStrength.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/Common/iterator_omap.h"

#include <algorithm>
#include <utility>

namespace {

using AiStrengthPair = std::pair<CNorvastID, double>;

void AiSortByStrength(std::vector<AiStrengthPair>& pairs) {
    std::stable_sort(pairs.begin(), pairs.end(), [](const AiStrengthPair& a, const AiStrengthPair& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first.GetRaw() < b.first.GetRaw();
    });
}

// A stack whose leader can't be found does not count as led by a summon and stays eligible.
bool AiLedBySummon(const INorvastObjectMap* map, const CNorStack& stack) {
    const CNorUnit* leader = GetUnit(map, stack.GetLeader());
    return leader && CastToIUsSummon(leader->GetType()) != nullptr;
}

std::vector<AiStrengthPair> AiCollectStacks(const INorvastObjectMap* map, const CNorvastID& player,
                                            bool keepAll, int32_t mode) {
    // Any mode other than 1 selects the normal order.
    const LOrderCategory wanted = mode == 1 ? LOrderCategory::L_ASSIST : LOrderCategory::L_NORMAL;
    std::vector<AiStrengthPair> pairs;
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (!stack || stack->GetOwner() != player) continue;
        if (!(AiEffectiveOrder(*stack).order == wanted) || AiLedBySummon(map, *stack)) continue;
        pairs.emplace_back(*it.GetId(), AiStackStrength(map, *it.GetId()));
    }
    AiSortByStrength(pairs);
    // The cut comes after the sort, so the two strongest remain.
    if (!keepAll && pairs.size() > 2) pairs.resize(2);
    return pairs;
}

} // namespace

double AiStackStrength(const INorvastObjectMap* map, const CNorvastID& stack) {
    const CNorStack* object = GetStack(map, stack);
    if (!object) return 0.0;
    return GroupStrength(map, stack, true, &object->GetGroup(), 1, nullptr, true, false);
}

void AiStackList::Rebuild(bool others, const INorvastObjectMap* map, const CNorvastID& player, bool keepAll,
                          int32_t mode) {
    // Clearing comes before the map check, so a null map leaves an empty list and not the old one.
    m_stacks.clear();
    if (!map) return;
    std::vector<AiStrengthPair> pairs;
    if (!others) {
        pairs = AiCollectStacks(map, player, keepAll, mode);
    } else {
        for (iterator_omap it(map, CNorPlayer::kType); !it.IsEnd(); it.Next()) {
            if (*it.GetId() == player || IsNeutralPlayer(*it.GetId(), map)) continue;
            // The caller's keepAll and mode are not used here: each player gives at most two
            // stacks with the normal order.
            const std::vector<AiStrengthPair> found = AiCollectStacks(map, *it.GetId(), false, 0);
            pairs.insert(pairs.end(), found.begin(), found.end());
        }
        // Each player's pairs are sorted only among themselves. Strengths 90, 40 and 70, 60 become
        // 90, 70, 60, 40.
        AiSortByStrength(pairs);
    }
    for (const AiStrengthPair& pair : pairs)
        m_stacks.push_back(pair.first);
}

void AiStackList::Remove(const CNorvastID& stack) {
    // The remaining stacks keep their order, and an absent id changes nothing.
    m_stacks.erase(std::remove(m_stacks.begin(), m_stacks.end(), stack), m_stacks.end());
}
