#pragma once
// The attacks a battle action may use: the attack list of a unit (its type's attacks, then the
// attacks its stack's artifacts grant a leader) and the attack of a battle item, and the test by which
// the engine decides whether an id may be targeted at all.
#include "GlobalData/CNorvastID.h"

#include <vector>

class CBattleState;
class IAttack;
class IBatAttack;
class INorvastObjectMap;

// Where an entry of a unit's attack list comes from.
enum EBatAttackEntryKind : int {
    kBatAttackEntryFirst = 0,    // the unit type's attack 1
    kBatAttackEntrySecond = 1,   // its attack 2
    kBatAttackEntryArtifact = 2, // granted by an artifact of the stack's leader
    kBatAttackEntryItem = 3,     // the owner is a battle item
    kBatAttackEntryNone = 4,     // the owner is neither, or the unit has no such entry
};

struct CBatAttackEntry {
    const IAttack* attack = nullptr;
    int kind = kBatAttackEntryFirst;
};

// The unit's attack list in order: attack 1, attack 2 when its type has one, then, for the leader of
// the stack that holds it, the attacks granted by ARTIFACT1 and ARTIFACT2. With alternatives, a
// transform-self or doppelganger attack of the type stands replaced by its alternative attack. Empty
// for an id that names no unit.
void GetUnitAttackList(const INorvastObjectMap* map, const CNorvastID& unit, bool withAlternatives,
                       std::vector<CBatAttackEntry>& list);

// The owner's attack n (1-based): for a unit the n-th entry of its list with alternatives; for a
// battle item (orb, talisman) the attack its item type names; none for a potion, for anything else
// and for a list too short.
const IAttack* GetOwnerAttack(const INorvastObjectMap* map, const CNorvastID& owner, int n);
// The same over the list without alternatives (the factory chooses a class by it).
const IAttack* GetOwnerAttackRaw(const INorvastObjectMap* map, const CNorvastID& owner, int n);
// How many attacks the owner offers to an action of this kind: a unit 1 for a kind other than 0, else
// the length of its list; an item 1; anything else 0.
int CountOwnerAttacks(const INorvastObjectMap* map, const CNorvastID& owner, int actionKind);
// The entry kind of the owner's attack n: for a unit its entry's kind, 4 (none) when n is outside
// its list; 3 for an item; 4 for anything else.
int GetOwnerAttackKind(const INorvastObjectMap* map, const CNorvastID& owner, int n);

// Whether the action may target the id at all. A unit must have an active entry in the battle, not be
// unsummoned, be neither dead nor death-counted unless the action revives, heals, copies or summons,
// not have left unless it summons, and not be kept out; then, as for a position id at once, the
// action's own IsValidTarget decides.
bool CanTargetUnit(const INorvastObjectMap* map, const CBattleState& battle, IBatAttack& action,
                   const CNorvastID& id);
