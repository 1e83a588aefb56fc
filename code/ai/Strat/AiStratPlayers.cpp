/*
 * Decides which goals a player pursues and what happens before they run. The factory picks one of
 * two strategies: a neutral one that does nothing, and one for the races. The latter fills the
 * caller's list with goals, and at the turn's start asks the server to reorder garrisons.
 */
#include "ai/Strat/AiStratPlayers.h"

#include "ai/IAiServerActions.h"
#include "ai/Strat/AiStratGoals.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/CGlobalData.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/Common/iterator_omap.h"

void CAiStratPlayerRace::BuildLists(AiStratLists& lists, const INorvastObjectMap* map,
                                    const CNorvastID& player) {
    const CNorPlayer* object = GetPlayer(map, player);
    // The lists are only appended to, so the caller must empty them before a rebuild; on this
    // early return they stay as they were.
    if (!object || object->IsCaptured()) return;
    // A player whose attitude category has no record has no goals: its shares and quotas are unknown.
    const CGlobalData* globals = GlobalDataGet();
    const CAiAttitudesTable* attitudes = globals ? globals->GetAiAttitudes() : nullptr;
    if (!attitudes || !attitudes->Find(object->GetAttitude())) return;
    // The order here is the order of precedence. Evaluations and actions are produced in list
    // order and the strategic layer runs the first action not passed over, so a possible healing
    // act goes before any hiring, and diplomacy comes last, whatever their scores.
    lists.push_back(std::make_unique<CAiHealReviveList>(map, player));
    lists.push_back(std::make_unique<CAiUpgradeLeaderList>(map, player));
    lists.push_back(std::make_unique<CAiHireUnitList>(map, player));
    lists.push_back(std::make_unique<CAiHireLeaderList>(map, player));
    lists.push_back(std::make_unique<CAiCapitalList>(map, player));
    lists.push_back(std::make_unique<CAiGrowCitiesList>(map, player));
    lists.push_back(std::make_unique<CAiSpellResList>(map, player));
    lists.push_back(std::make_unique<CAiDiplomacyList>(map, player));
}

void CAiStratPlayerRace::BeginTurn(const INorvastObjectMap* map, IAiServerActions& actions,
                                   const CNorvastID& player) {
    // The ids first: a reorder may change the map the walk stands on.
    std::vector<CNorvastID> fortifications;
    for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next()) {
        const CFortification* fortification = GetFortification(map, *it.GetId());
        // A fortification with a visiting stack is left out; only the player's own, unvisited ones
        // are reordered.
        if (fortification && fortification->GetOwner() == player &&
            fortification->GetVisitingStack().IsEmpty())
            fortifications.push_back(*it.GetId());
    }
    for (const CNorvastID& fortification : fortifications)
        actions.StackReorder(player, fortification);
}

std::unique_ptr<IAiStratPlayer> MakeAiStratPlayer(const INorvastObjectMap* map, const CNorvastID& player) {
    // A player that cannot be found is treated like the neutral one, so the caller gets an object
    // in every case and needs no null check.
    if (!GetPlayer(map, player) || IsNeutralPlayer(player, map))
        return std::make_unique<CAiStratPlayerNeutral>();
    return std::make_unique<CAiStratPlayerRace>();
}
