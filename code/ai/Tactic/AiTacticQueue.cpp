/*
 * Decides the order in which stacks are processed, whether a stack can take a step, and which
 * player is ahead on the map. The queue is built in two passes: stacks are first sorted into
 * groups by order and leader, then the groups are joined, with assistants placed behind the
 * fighter they support. The other two functions stand alone and read the map directly.
 */
#include "ai/Tactic/AiTacticQueue.h"

#include "ai/AiEffectiveOrder.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorPathFinder.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"

#include <algorithm>
#include <array>
#include <map>

namespace {

// The values index the group array, and kQueueGroups is its size. They don't give the queue order,
// which AiOrderTacticQueue spells out itself.
enum QueueGroup {
    kQueueAssist,
    kQueueDefend,
    kQueueSummon,
    kQueueThief,
    kQueueRod,
    kQueueFighter,
    kQueueGroups
};

// The effective order is tested before the leader, so a stack ordered to assist or defend is
// grouped by that even when its leader is a summoned unit or a noble. The first match wins.
QueueGroup QueueGroupOf(const INorvastObjectMap* map, const CNorStack& stack) {
    const AiOrder order = AiEffectiveOrder(stack);
    if (order.order == LOrderCategory::L_ASSIST) return kQueueAssist;
    if (order.order == LOrderCategory::L_DEFEND_CITY) return kQueueDefend;
    const CNorUnit* leader = GetUnit(map, stack.GetLeader());
    const IUsUnit* type = leader ? leader->GetType() : nullptr;
    if (type && type->GetCategory() == LUnitCategory::L_SUMMON) return kQueueSummon;
    if (type && type->GetCategory() == LUnitCategory::L_NOBLE) return kQueueThief;
    const IUsStackLeader* lead = type ? QueryIUsStackLeader(type) : nullptr;
    if (lead && lead->HasAbility(LLeaderAbility::L_ROD)) return kQueueRod;
    return kQueueFighter;
}

} // namespace

std::vector<CNorvastID> AiOrderTacticQueue(const INorvastObjectMap* map,
                                           const std::vector<CNorvastID>& stacks, const CNorvastID& first) {
    std::array<std::vector<CNorvastID>, kQueueGroups> groups;
    for (const CNorvastID& id : stacks) {
        const CNorStack* stack = map ? GetStack(map, id) : nullptr;
        // An id without a stack goes in with the fighters, so the queue still holds each id passed
        // in.
        groups[stack ? QueueGroupOf(map, *stack) : kQueueFighter].push_back(id);
    }
    for (auto& group : groups) {
        std::stable_sort(group.begin(), group.end(),
                         [](const CNorvastID& a, const CNorvastID& b) { return a.GetRaw() < b.GetRaw(); });
        const auto it = std::find(group.begin(), group.end(), first);
        // The rotation moves only `first` to the front and keeps the rest in id order: 3, 5, 8
        // with first 8 becomes 8, 3, 5.
        if (!first.IsEmpty() && it != group.end()) std::rotate(group.begin(), it, it + 1);
    }
    std::vector<CNorvastID> queue;
    for (int g : {kQueueDefend, kQueueSummon, kQueueThief, kQueueRod})
        queue.insert(queue.end(), groups[size_t(g)].begin(), groups[size_t(g)].end());
    // Marks assistants already queued, so that each is added once and the leftovers can be found
    // at the end.
    std::vector<bool> placed(groups[kQueueAssist].size(), false);
    for (const CNorvastID& fighter : groups[kQueueFighter]) {
        queue.push_back(fighter);
        for (size_t i = 0; i < groups[kQueueAssist].size(); ++i) {
            // The assist group holds only stacks found through a non-null map, so with a null map
            // this loop body doesn't run.
            const CNorStack* assistant = GetStack(map, groups[kQueueAssist][i]);
            if (!placed[i] && assistant && AiEffectiveOrder(*assistant).target == fighter) {
                queue.push_back(groups[kQueueAssist][i]);
                placed[i] = true;
            }
        }
    }
    // Left over are assistants whose order target isn't among the fighters, for example one that
    // supports a defender or another assistant.
    for (size_t i = 0; i < groups[kQueueAssist].size(); ++i)
        if (!placed[i]) queue.push_back(groups[kQueueAssist][i]);
    return queue;
}

bool AiStackCanAct(const INorvastObjectMap* map, const CNorvastID& id) {
    const CNorStack* stack = map ? GetStack(map, id) : nullptr;
    if (!stack || stack->GetMove() <= 0) return false;
    // The order matters: the first three steps go up-left, up and left, and the loop below skips
    // exactly these by starting at index 3 for a stack inside a fortification.
    static constexpr std::array<CKyPoint, 8> kSteps = {CKyPoint(-1, -1), CKyPoint(0, -1), CKyPoint(-1, 0),
                                                       CKyPoint(1, -1),  CKyPoint(1, 0),  CKyPoint(-1, 1),
                                                       CKyPoint(0, 1),   CKyPoint(1, 1)};
    const CKyPoint at = GetStackPosition(map, id);
    CNorPathFinder finder(map, id, nullptr, nullptr, false);
    // A cost of 0 means the cell can't be entered; one cell with another cost is enough.
    for (size_t i = stack->IsInside() ? 3 : 0; i < kSteps.size(); ++i)
        if (finder.GetMoveCost(CKyPoint(at.x + kSteps[i].x, at.y + kSteps[i].y)) != 0) return true;
    return false;
}

CNorvastID AiLeadingPlayer(const INorvastObjectMap* map) {
    if (!map) return CNorvastID();
    std::map<CNorvastID, int32_t> held;
    int32_t total = 0;
    for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next()) {
        const auto* city = dynamic_cast<const CFortification*>(map->FindObject(*it.GetId()));
        if (!city) continue;
        // The total covers fortifications of any owner and, below, crystals on any terrain, so
        // whatever no player can claim lowers the share of all players.
        ++total;
        ++held[city->GetOwner()];
    }
    const CNorvastMap* grid = GetNorvastMap(map);
    std::vector<std::pair<LTerrainCategory, int32_t>> crystalsOn;
    for (iterator_omap it(map, CNorCrystal::kType); !it.IsEnd(); it.Next()) {
        const auto* crystal = dynamic_cast<const CNorCrystal*>(map->FindObject(*it.GetId()));
        if (!crystal) continue;
        ++total;
        LTerrainCategory terrain;
        if (grid && grid->GetTerrain(terrain, crystal->GetPosition(), map)) {
            auto found = std::find_if(crystalsOn.begin(), crystalsOn.end(),
                                      [&](const auto& entry) { return entry.first == terrain; });
            if (found == crystalsOn.end())
                crystalsOn.emplace_back(terrain, 1);
            else
                ++found->second;
        }
    }
    // Keeps the share below from dividing by zero.
    if (total == 0) return CNorvastID();
    CNorvastID best;
    double bestShare = -1.0;
    for (iterator_omap it(map, CNorPlayer::kType); !it.IsEnd(); it.Next()) {
        const CNorPlayer* player = GetPlayer(map, *it.GetId());
        if (!player) continue;
        int32_t count = held.count(*it.GetId()) ? held[*it.GetId()] : 0;
        const LTerrainCategory terrain = RaceToTerrainCategory(player->GetRaceCategory());
        // Crystals count by terrain, not by an owner, so two players whose races share a terrain
        // are both credited with the same crystals.
        for (const auto& entry : crystalsOn)
            if (entry.first == terrain) count += entry.second;
        const double share = double(count) / double(total);
        // The strict comparison leaves a tie with the player met first.
        if (share > bestShare) {
            bestShare = share;
            best = *it.GetId();
        }
    }
    // With 6 fortifications and 4 crystals, a player with 2 fortifications and 2 matching crystals
    // has 4 / 10 = 0.4 and just qualifies.
    return bestShare >= 0.4 ? best : CNorvastID();
}
