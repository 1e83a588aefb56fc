#pragma once
// The battle action factory: which action object serves which action kind, attack, item, round effect
// or end-of-battle group action (the action of an attack class is declared in BatAttackMaker.h, for
// the actions that wrap another). Every object is the caller's; a request the factory cannot serve
// answers none, and the engine passes over it.
#include "Battle/BatAttackMaker.h"
#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/IBatAttack.h"
#include "GlobalData/CNorvastID.h"

#include <memory>

class CBattleState;
class INorvastObjectMap;

// The round effects.
enum EBatEffect : int {
    kBatEffectPoison = 0,
    kBatEffectFrostbite = 1,
    kBatEffectUntransform = 2,
    kBatEffectUnsummon = 3,
    kBatEffectUnsummonQueued = 4,
};

// The end-of-battle group actions.
enum EBatGroupAction : int {
    kBatGroupUpgrade = 0,
    kBatGroupBattleCount = 1,
};

// The action of kind 0..7 for the acting unit. Kind 0: the class of the owner's attack `attackNumber`
// taken as it stands (a shape-changing attack makes its own class); kind 6: the attack owner is the
// battle item and its category decides. `battleStart` reaches only the doppelganger.
std::unique_ptr<IBatAttack> CreateBatAttack(const INorvastObjectMap* map, int kind,
                                            const CBattleState& battle, const CNorvastID& actor,
                                            const CNorvastID& attackOwner, int attackNumber,
                                            bool battleStart);
// The round effect 0..4 on the unit.
std::unique_ptr<IBatAttack> CreateBatEffect(int effect, const CNorvastID& unit);
// The group action 0 (upgrades) or 1 (battle counter) on the group.
std::unique_ptr<IBatAttack> CreateBatGroupAction(int action, const CNorvastID& group);
