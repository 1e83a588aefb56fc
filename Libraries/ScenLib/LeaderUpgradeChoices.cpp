/*
 * Builds the list of upgrades still open to a leader: the player and the unit are tested first,
 * then the upgrades of the player's lord are filtered by level and by the modifiers the unit
 * already carries.
 */
#include "ScenLib/LeaderUpgradeChoices.h"

#include "GlobalData/CLordLeaderUpg.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TLordType.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorUnit.h"

#include <algorithm>

bool CollectLeaderUpgradeChoices(const INorvastObjectMap* map, KyVector<const LeaderUpgrade*>& out,
                                 const CNorvastID& unit, const CNorvastID& player) {
    out.clear();
    if (!map || IsNeutralPlayer(player, map)) return false;
    const CNorUnit* leader = GetUnit(map, unit);
    if (!leader || !CastToIUsLeader(leader->GetType())) return false;
    KyVector<CNorvastID> modifiers;
    if (!leader->CollectModifiers(modifiers)) return false;
    const CNorPlayer* owner = GetPlayer(map, player);
    if (!owner) return false;

    const IUsSoldier* soldier = QueryIUsSoldier(leader->GetType());
    // A type without the soldier interface counts as level 0.
    const int level = soldier ? soldier->GetLevel() : 0;
    const TLordType* lord = owner->GetLordType();
    const CLordLeaderUpg* upgrades = lord ? lord->GetLeaderUpgrades() : nullptr;
    // Having no upgrades to offer is an answer, not a failure.
    if (!upgrades) return true;
    for (const LeaderUpgrade& upgrade : *upgrades) {
        const bool held = std::find(modifiers.begin(), modifiers.end(), upgrade.modifier) != modifiers.end();
        // The pointers lead into the lord's own upgrades and are good only as long as those exist.
        // At level 3 a minimum of 3 passes and one of 4 does not.
        if (upgrade.minLevel <= level && !held) out.push_back(&upgrade);
    }
    return true;
}
