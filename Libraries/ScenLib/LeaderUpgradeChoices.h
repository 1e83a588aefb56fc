#pragma once
// The abilities a leader may still take when his stack has an upgrade point to spend: the leader
// upgrades of his player's lord that his level allows and that he does not have yet.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"

struct LeaderUpgrade;
class INorvastObjectMap;

// Clears `out`. False for a neutral player or one the scenario lacks, for an id that names no unit,
// for a unit whose type is no hireable leader and for one whose modifiers cannot be listed. Else
// true, `out` holding in the lord's order every upgrade whose minimum level is at most the level of
// the unit's type and whose modifier the unit does not carry (none without a lord).
bool CollectLeaderUpgradeChoices(const INorvastObjectMap* map, KyVector<const LeaderUpgrade*>& out,
                                 const CNorvastID& unit, const CNorvastID& player);
