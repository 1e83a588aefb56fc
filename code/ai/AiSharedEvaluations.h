#pragma once
// Evaluations the computer players' layers share: the support planned before an attack (a spell to
// cast first, or the stacks that assist the attacker), the strength class of an enemy group and the
// spell levels that answer it, whether a spell is worth casting on a group, how wounded a stack is,
// and a player's cities ordered by distance from the capital. Each reads the object map only; ids
// that name no object count as empty.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

#include <cstdint>
#include <utility>
#include <vector>

class CNorStack;
class INorvastObjectMap;

// One entry of the support list: a spell record holds the spell, its target and cell; an assistant
// record the assisting stack, the attacked target and the target cell.
struct AiSupportRecord {
    CNorvastID first;
    CNorvastID target;
    CKyPoint cell;
    friend bool operator==(const AiSupportRecord&, const AiSupportRecord&) = default;
};

// What an attack asks of the support planning.
struct AiSupportRequest {
    // Lets the spell bank pay the spell's cast.
    bool castOption = false;
    // Allows lowering and boosting spells and the second spell search.
    bool flagA = false;
    // Below a ratio of 0.6 only attack spells are wanted.
    bool flagB = false;
    // How often the (own stack, target) pair was recorded already: spells are planned only when the
    // target's spell count exceeds it, or when the target's owner is human.
    int32_t count = 0;
    CNorvastID ownStack;
    CNorvastID target;
    CKyPoint targetCell;
    // The attacker's strength against the target.
    double ratio = 0.0;
    // Attack at once when support gives nothing.
    bool direct = false;
};

// True when the attack may be made. `support` receives at most one spell record, or the assistant
// records. A spell is chosen with draws of the game's generator.
bool PlanAttackSupport(INorvastObjectMap* map, const AiSupportRequest& request,
                       std::vector<AiSupportRecord>& support);

// The strength class 1..5 of the group of a stack, fortification or ruin, from the integer mean of
// the units' killed-experience: up to 25 is 1, 26..65 is 2, 66..125 is 3, 126..210 is 4, above is 5.
// An empty or missing group is class 1.
int32_t AiStrengthClass(const INorvastObjectMap* map, const CNorvastID& holder);

struct AiSpellLevels {
    int32_t count = 0;
    int32_t lowest = 0;
    int32_t highest = 0;
    friend bool operator==(const AiSpellLevels&, const AiSpellLevels&) = default;
};
// How many spells, of which levels, answer the target's strength class; `earlyClass` raises the
// lowest level of class 1 to 2.
AiSpellLevels AiSpellPlan(const INorvastObjectMap* map, const CNorvastID& target, bool earlyClass);

// Whether fewer than half of the target group's units are immune to what the spell brings: an attack
// spell's damage source, a summoned unit's attack source and class; other spells always work. False
// for an empty or missing group and an unknown spell.
bool AiSpellWorks(const INorvastObjectMap* map, const CNorvastID& target, const CNorvastID& spell);

// The maximum hit points of the stack's units' types added up, less their current hit points.
double StackDamage(const INorvastObjectMap* map, const CNorvastID& stack);

// The largest share of hit points a unit of the stack lost, 0 for an empty group; a unit that stands
// alone in the positions 0, 2 and 4 counts 0.99 once it lost more than half.
double WorstWoundRatio(const INorvastObjectMap* map, const CNorvastID& stack);

// The player's fortifications other than its capital, farthest from the capital first (equal
// distances in reverse map order), the two farthest flagged. Without a capital every one counts at
// distance 0.
std::vector<std::pair<CNorvastID, bool>> OwnCitiesByCapitalDistance(const INorvastObjectMap* map,
                                                                    const CNorvastID& player);

// max(|dx|, |dy|).
int32_t AiCellDistance(const CKyPoint& a, const CKyPoint& b);
