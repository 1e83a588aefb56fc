/*
 * Decides what one unit does on its battle turn: retreat, use a battle item, attack or defend.
 * ChooseBattleAction starts from defending and tries, in this order, the side's plan, a leader's
 * retreat, a battle item and an attack; the first that fits ends the search, and a blow that would
 * kill is looked for before the item. BattleChoiceContext carries what the helpers read, and a
 * table with one rule per attack class picks the targets that plain damage does not settle. The
 * side's plan is kept in the battle record, so one unit's decision binds those after it. Ties are
 * often settled by random draws, so the order in which targets are offered is part of the result.
 */
#include "Rules/BattleChoice.h"

#include "BattleRecord/BatAttackLists.h"
#include "BattleRecord/BattleRandom.h"
#include "BattleRecord/CBatActionChoices.h"
#include "BattleRecord/CBatPositionId.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/AttackClassList.h"
#include "GlobalData/AttackClassTraits.h"
#include "GlobalData/CAttackTable.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/BattleClassWeights.h"
#include "Rules/BattleDamage.h"
#include "Rules/BattleStrength.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"

#include <iterator>
#include <vector>

namespace {

using S = CBattleState;

// Side plans kept in the record.
constexpr int kChoicePlanNone = 0;
// The side leaves in turns: units on odd positions and the leader go, while one unit on an even
// position stays to defend.
constexpr int kChoicePlanCovered = 1;
// The whole side leaves, whatever a unit's position.
constexpr int kChoicePlanFull = 2;

// One entry of a target set resolved: its code and the unit standing there (empty on a free place).
struct ChoiceTarget {
    // A code of 0 or more is a position in the set's own group; a negative one is the complement
    // of a position in the group facing it. So 2 is position 2 of the own group and -3 is position
    // 2 of the other.
    int code = 0;
    CNorvastID unit;
};
using ChoiceTargets = std::vector<ChoiceTarget>;

const IUsUnit* ChoiceType(const INorvastObjectMap* map, const CNorvastID& unit) {
    const CNorUnit* object = GetUnit(map, unit);
    return object ? object->GetType() : nullptr;
}

// Only n == 1 gives the first attack; any other number gives the second, which may be null.
const IAttack* ChoiceAttack(const INorvastObjectMap* map, const CNorvastID& unit, int n) {
    const IUsSoldier* soldier = GetUnitSoldier(map, unit);
    if (!soldier) return nullptr;
    return n == 1 ? soldier->GetAttack() : soldier->GetAttack2();
}

const IAttack* ChoiceAltAttack(const IAttack* attack) {
    return attack ? FindGlobalAttack(attack->GetAltAttackId()) : nullptr;
}

bool ChoiceIs(const IAttack* attack, const LAttackClass& c) {
    return attack && attack->GetAttackClass() == c;
}

// The narrower of the two damage tests, for classes that deal their damage directly. It decides
// whether an attack is aimed by damage or by its class's rule.
bool ChoiceDamageLike(const IAttack* attack) {
    return attack && AttackClassDealsDirectDamage(attack->GetAttackClass());
}

// The wider test, used to find an attack that can kill and units still able to do harm.
bool ChoiceDamaging(const IAttack* attack) {
    return attack && AttackClassDealsDamage(attack->GetAttackClass());
}

bool ChoiceHostile(const IAttack* attack) {
    return attack && IsHostileAttackClass(attack->GetAttackClass());
}

// The weights of the attack's class when it adds to the value of a target, else null.
const BattleClassWeights* ChoiceTargetWeights(const IAttack* attack) {
    // A targetRank of 0 marks a class that adds nothing to a target's value.
    const BattleClassWeights* weights = attack ? FindBattleClassWeights(attack->GetAttackClass()) : nullptr;
    return weights && weights->targetRank != 0 ? weights : nullptr;
}

// The two flags choose which immunities count. Only L_ALWAYS makes a unit immune; any other
// category leaves it a valid target, and so does a missing soldier or attack.
bool ChoiceImmuneTo(const IUsSoldier* soldier, const IAttack* attack, bool byClass, bool bySource) {
    if (!soldier || !attack) return false;
    return (byClass && soldier->GetImmunityByClass(attack->GetAttackClass()) == LImmuneCat::L_ALWAYS) ||
           (bySource && soldier->GetImmunityBySource(attack->GetAttackSource()) == LImmuneCat::L_ALWAYS);
}

bool ChoiceImmune(const INorvastObjectMap* map, const CNorvastID& unit, const IAttack* attack) {
    return ChoiceImmuneTo(GetUnitSoldier(map, unit), attack, true, true);
}

// Used throughout as the worth of a unit; a unit without soldier data is worth 0.
int ChoiceXpKilled(const INorvastObjectMap* map, const CNorvastID& unit) {
    const IUsSoldier* soldier = GetUnitSoldier(map, unit);
    return soldier ? soldier->GetXpKilled() : 0;
}

// Either the map or the battle record can mark a unit dead, and a unit that is not on the map
// counts as dead too.
bool ChoiceDead(const INorvastObjectMap* map, const CBattleState& state, const CNorvastID& unit) {
    const CNorUnit* object = GetUnit(map, unit);
    return !object || !object->IsAlive() || state.HasStatus(unit, S::kStatusDead);
}

// Hit points as a share of the maximum, 30 of 120 giving 0.25. A missing unit or a maximum of 0
// counts as unhurt, which keeps it from winning a search for the lowest share outright.
double ChoiceHpRatio(const INorvastObjectMap* map, const CNorvastID& unit) {
    const CNorUnit* object = GetUnit(map, unit);
    if (!object) return 1.0;
    const int max = object->GetHitPointMax();
    return max > 0 ? static_cast<double>(object->GetHitPoints()) / max : 1.0;
}

bool ChoiceHalfOrLess(const INorvastObjectMap* map, const CNorvastID& unit) {
    const CNorUnit* object = GetUnit(map, unit);
    // Doubling the hit points avoids the rounding of an integer half: with a maximum of 51, 25
    // qualifies (50) and 26 does not (52).
    return object && object->GetHitPoints() * 2 <= object->GetHitPointMax();
}

bool ChoiceRetreating(const CBattleState& state, const CNorvastID& unit) {
    return state.HasStatus(unit, S::kStatusRetreating);
}

bool ChoiceSummoned(const CBattleState& state, const CNorvastID& unit) {
    return state.HasStatus(unit, S::kStatusSummoned);
}

bool ChoiceDisabled(const CBattleState& state, const CNorvastID& unit) {
    return state.HasStatus(unit, S::kStatusParalyzed) || state.HasStatus(unit, S::kStatusPetrified);
}

// The entries of one side that still take part: shown, alive, neither left nor kept out.
std::vector<CNorvastID> ChoiceAbleUnits(const INorvastObjectMap* map, const CBattleState& state,
                                        bool attackerSide) {
    KyVector<CBattleUnitEntry> entries;
    state.CollectUnits(entries, true);
    std::vector<CNorvastID> units;
    for (const CBattleUnitEntry& entry : entries) {
        if (entry.IsAttacker() != attackerSide) continue;
        if (ChoiceDead(map, state, entry.unitId) || state.HasStatus(entry.unitId, S::kStatusRetreated) ||
            state.HasStatus(entry.unitId, S::kStatusKeptOut))
            continue;
        units.push_back(entry.unitId);
    }
    return units;
}

// Null when the side's group is not a stack. Battle items, leader checks and retreat then drop
// out, since they all ask for the stack.
const CNorStack* ChoiceStackOfGroup(const INorvastObjectMap* map, const CNorvastID& group) {
    return group.GetType() == kIdTypeStack ? GetStack(map, group) : nullptr;
}

// What one decision reads.
class BattleChoiceContext {
public:
    // The context keeps references to the record and the choices, so it must not outlive the call
    // that made it. All sides and groups are worked out once, from the side the unit stands on.
    BattleChoiceContext(INorvastObjectMap* map, CBattleState& state, const CNorvastID& unit,
                        const CNorvastID& player, const CBatActionChoices& choices, BattleChoicesFn choicesFn)
        : map(map), state(state), unit(unit), player(player), choices(choices), choicesFn(choicesFn) {
        attackerSide = state.IsAttackerUnit(unit);
        ownGroup = attackerSide ? state.GetAttackerGroupId() : state.GetDefenderGroupId();
        otherGroup = attackerSide ? state.GetDefenderGroupId() : state.GetAttackerGroupId();
        const CNorvastID& aimed = choices.Attack().groupId;
        // When the attack list belongs to neither group, as with an empty id, the own group is
        // taken, so targetGroup is one of the two groups in any case.
        targetGroup = aimed == otherGroup ? otherGroup : ownGroup;
    }

    // True means the attacker's side; any other group counts as the defender's.
    bool SideOfGroup(const CNorvastID& group) const { return group == state.GetAttackerGroupId(); }

    // The set's entries resolved to units of `group` (the set's group) and of the group facing it.
    ChoiceTargets Resolve(const CBatActionChoices::Targets& targets) const {
        ChoiceTargets list;
        const CNorvastID& base = targets.groupId;
        const CNorvastID opposite =
            base == state.GetAttackerGroupId() ? state.GetDefenderGroupId() : state.GetAttackerGroupId();
        // Codes out of range are dropped, while a place without a unit stays in the list with an
        // empty id, because summoning aims at free places. With the attacker's group as base, -1
        // resolves to position 0 of the defender.
        for (int code : targets.codes) {
            const int position = code >= 0 ? code : ~code;
            if (position < 0 || position >= S::kPositionCount) continue;
            const CNorUnitGroup* group = GetUnitGroupOf(map, code >= 0 ? base : opposite);
            list.push_back({code, group ? group->GetUnitIdByPosition(position) : CNorvastID()});
        }
        return list;
    }

    // The unit at an entry, or the free position's id.
    static CNorvastID AtEntry(const ChoiceTarget& target) {
        return target.unit.IsEmpty()
                   ? CNorvastID(CBatPositionId(target.code >= 0 ? target.code : ~target.code))
                   : target.unit;
    }

    // Tells whether a unit could do something with a turn of its own. It asks `choicesFn` for that
    // unit's choices and looks for a target its first attack can affect. Without the callback the
    // answer is no.
    bool HasSomethingUseful(const CNorvastID& who) const {
        if (state.HasStatus(who, S::kStatusRetreated) || state.HasStatus(who, S::kStatusRetreating))
            return false;
        if (!choicesFn) return false;
        CBatActionChoices theirs;
        choicesFn(map, &state, who, theirs);
        // A usable item is enough, whatever the unit's attack can do.
        if (theirs.IsAllowed(kBatActionUseItem)) return true;
        if (!theirs.IsAllowed(kBatActionAttack)) return false;
        const IAttack* attack = ChoiceAttack(map, who, 1);
        const bool whoAttacker = state.IsAttackerUnit(who);
        const CNorvastID whoOther = whoAttacker ? state.GetDefenderGroupId() : state.GetAttackerGroupId();
        const CNorvastID whoOwn = whoAttacker ? state.GetAttackerGroupId() : state.GetDefenderGroupId();
        // A hostile attack has to find its target in the group facing `who`, any other attack in
        // its own group; entries of the wrong group are passed over below.
        const CNorvastID aimed = ChoiceHostile(attack) ? whoOther : whoOwn;
        for (const ChoiceTarget& target : Resolve(theirs.Attack())) {
            const CNorvastID& group = target.code >= 0 ? theirs.Attack().groupId
                                      : theirs.Attack().groupId == state.GetAttackerGroupId()
                                          ? state.GetDefenderGroupId()
                                          : state.GetAttackerGroupId();
            if (group != aimed) continue;
            // A free place counts as a target, as does a unit that is not immune to the attack.
            if (target.unit.IsEmpty() || !ChoiceImmune(map, target.unit, attack)) return true;
        }
        return false;
    }

    // A living unit of `group` that could attack `against`.
    bool HasAbleAttacker(const CNorvastID& group, const CNorvastID& against) const {
        const bool side = SideOfGroup(group);
        const std::vector<CNorvastID> enemies = ChoiceAbleUnits(map, state, SideOfGroup(against));
        for (const CNorvastID& who : ChoiceAbleUnits(map, state, side)) {
            const IAttack* attack = ChoiceAttack(map, who, 1);
            // A summoner counts as an attacker without any enemy having to be vulnerable to it.
            // Any other unit needs a damaging first attack and at least one enemy not immune to
            // it.
            const bool summons = ChoiceIs(attack, LAttackClass::L_SUMMON);
            if (!ChoiceDamaging(attack) && !summons) continue;
            // Comes after the class test, so that the callback is only asked about units whose
            // attack matters here.
            if (!HasSomethingUseful(who)) continue;
            if (summons) return true;
            for (const CNorvastID& enemy : enemies)
                if (!ChoiceImmune(map, enemy, attack)) return true;
        }
        return false;
    }

    // Checks the rules under which a side may retreat; all of them have to hold. `strict` also
    // keeps out sides played by a human or neutral. A group that is not a stack cannot retreat.
    bool RetreatAllowed(bool attacker, bool strict) const {
        if (!choices.IsAllowed(kBatActionRetreat)) return false;
        if (state.IsHealingRound() || state.GetRound() == 0) return false;
        const CNorvastID& sidePlayer = attacker ? state.GetAttackerPlayerId() : state.GetDefenderPlayerId();
        if (strict && (IsHumanPlayer(sidePlayer, map) || IsNeutralPlayer(sidePlayer, map))) return false;
        const CNorvastID& group = attacker ? state.GetAttackerGroupId() : state.GetDefenderGroupId();
        const CNorStack* stack = ChoiceStackOfGroup(map, group);
        if (!stack) return false;
        const IUsUnit* leader = ChoiceType(map, stack->GetLeader());
        // A stack led by a summoned unit or a noble stays. A leader whose type is not found does
        // not stand in the way.
        if (leader && (leader->GetCategory() == LUnitCategory::L_SUMMON ||
                       leader->GetCategory() == LUnitCategory::L_NOBLE))
            return false;
        const CNorvastID& opposite = attacker ? state.GetDefenderGroupId() : state.GetAttackerGroupId();
        const LOrderCategory& order = stack->GetOrder();
        // Orders that let a stack go are normal, roam, and an attack on some other stack. A stack
        // ordered to attack the very one it now faces stays.
        const bool orderAllows =
            order == LOrderCategory::L_NORMAL || order == LOrderCategory::L_ROAM ||
            (order == LOrderCategory::L_ATTACK_STACK && stack->GetOrderTarget() != opposite);
        if (!orderAllows) return false;
        // Only the attacker is held back by an assist order.
        return !(attacker && stack->GetAiOrder() == LOrderCategory::L_ASSIST);
    }

    // Gives 0 for an attacker without move points and also for one that is not a stack; the
    // callers take both as an attacker that cannot go on.
    int AttackerMove() const {
        const CNorStack* stack = ChoiceStackOfGroup(map, state.GetAttackerGroupId());
        return stack ? stack->GetMove() : 0;
    }

    INorvastObjectMap* map;
    // A reference to a record that may be written, so ChoiceFollowPlan can store the side's plan
    // even through a const context.
    CBattleState& state;
    CNorvastID unit;
    CNorvastID player;
    const CBatActionChoices& choices;
    BattleChoicesFn choicesFn;
    bool attackerSide = false;
    CNorvastID ownGroup;
    CNorvastID otherGroup;
    CNorvastID targetGroup;
};

// Own strength divided by the enemy's: 0.3 means less than a third of what stands opposite. Each
// strength is measured against the number of living units it faces, so the counts are taken first.
double ChoiceStrengthRatio(const BattleChoiceContext& c) {
    const CNorUnitGroup* own = GetUnitGroupOf(c.map, c.ownGroup);
    const CNorUnitGroup* other = GetUnitGroupOf(c.map, c.otherGroup);
    const int ownCount = CountLivingUnits(c.map, own);
    const int otherCount = CountLivingUnits(c.map, other);
    const double mine =
        GroupStrength(c.map, c.ownGroup, c.attackerSide, own, otherCount, &c.state, false, false);
    const double theirs =
        GroupStrength(c.map, c.otherGroup, !c.attackerSide, other, ownCount, &c.state, false, false);
    // Nothing left to fear counts as far stronger; two empty sides as even.
    if (theirs <= 0) return mine > 0 ? 1e9 : 1.0;
    return mine / theirs;
}

// Keeps the best of a series: a higher value wins; an equal one by a coin flip unless the first
// found keeps ties.
struct ChoiceBest {
    // The start value is also the bar to pass. With a start of 0, a candidate worth 0 can only get
    // in by a won coin flip, and with firstKeeps not at all, so `pick` can stay empty although
    // units were offered.
    explicit ChoiceBest(double start, bool lowest = false, bool firstKeeps = false)
        : value(start), lowest(lowest), firstKeeps(firstKeeps) {}
    bool Offer(const CNorvastID& id, double v) {
        const bool better = lowest ? v < value : v > value;
        // The random draw happens only on an exact tie without firstKeeps. Later equals have the
        // advantage: of three equal candidates above the start, an even coin keeps the third half
        // the time and each of the others a quarter.
        if (better || (!firstKeeps && EqualWithCoinFlip(v, value))) {
            value = v;
            pick = id;
            return true;
        }
        return false;
    }
    double value;
    bool lowest;
    bool firstKeeps;
    CNorvastID pick;
};

CNorvastID ChoiceDamageTarget(const BattleChoiceContext& c, const ChoiceTargets& targets,
                              const IAttack* attack, const LAttackReach& reach, int damage) {
    // An adjacent attack goes for the fewest effective hit points and takes a summoned unit only
    // when nothing else can be hit. Other reaches go by ScoreAttackTarget, with no such
    // distinction.
    if (reach == LAttackReach::L_ADJACENT) {
        CNorvastID weakest;
        int weakestValue = 0;
        CNorvastID summoned;
        int summonedValue = 0;
        for (const ChoiceTarget& t : targets) {
            if (t.unit.IsEmpty() || ChoiceImmune(c.map, t.unit, attack)) continue;
            const int e = GetEffectiveHitPoints(c.map, t.unit, c.state);
            if (e <= 0) continue;
            if (ChoiceSummoned(c.state, t.unit)) {
                // Equal summoned units are settled by a coin flip; among the others below, the
                // first one found stays.
                if (summoned.IsEmpty() || e < summonedValue || EqualWithCoinFlip(e, summonedValue)) {
                    summoned = t.unit;
                    summonedValue = e;
                }
            } else if (weakest.IsEmpty() || e < weakestValue) {
                weakest = t.unit;
                weakestValue = e;
            }
        }
        return weakest.IsEmpty() ? summoned : weakest;
    }
    // Unit types without soldier data score 0 and so are never picked.
    ChoiceBest best(0, false, true);
    for (const ChoiceTarget& t : targets)
        if (!t.unit.IsEmpty() && !ChoiceImmune(c.map, t.unit, attack))
            best.Offer(t.unit, ScoreAttackTarget(c.map, t.unit, c.state, damage));
    return best.pick;
}

// A free place counts as not immune, so one is enough for false. An empty list gives true.
bool ChoiceAllImmune(const BattleChoiceContext& c, const ChoiceTargets& targets, const IAttack* attack) {
    for (const ChoiceTarget& t : targets)
        if (t.unit.IsEmpty() || !ChoiceImmune(c.map, t.unit, attack)) return false;
    return true;
}

// Gives the first entry of the list's own group, occupied or not. An attack on all targets only
// needs some place to be named; with nothing but negative codes there is none.
CNorvastID ChoiceFirstPosition(const ChoiceTargets& targets) {
    for (const ChoiceTarget& t : targets)
        if (t.code >= 0) return BattleChoiceContext::AtEntry(t);
    return CNorvastID();
}

// Whether the unit may change its shape now.
bool ChoiceMayChangeShape(const BattleChoiceContext& c, const CNorvastID& who) {
    if (c.state.HasStatus(who, S::kStatusTransformedSelf)) return false;
    const CBattleUnitEntry* entry = c.state.FindUnit(who);
    if (!entry) return false;
    const bool side = entry->IsAttacker();
    const CNorvastID& group = side ? c.state.GetAttackerGroupId() : c.state.GetDefenderGroupId();
    const CNorUnitGroup* units = GetUnitGroupOf(c.map, group);
    // Positions 0, 2 and 4 are the front. A unit on an odd position may change only when all three
    // are free, and any unit id there counts as occupied.
    bool frontEmpty = true;
    for (int position : {0, 2, 4})
        if (units && !units->GetUnitIdByPosition(position).IsEmpty()) frontEmpty = false;
    if (entry->GetPosition() % 2 != 0 && !frontEmpty) return false;
    // A unit at a quarter of its hit points or below keeps its shape, and so does one that faces
    // three or more able enemies.
    if (ChoiceHpRatio(c.map, who) <= 0.25) return false;
    return ChoiceAbleUnits(c.map, c.state, !side).size() < 3;
}

// The type a doppelganger takes when copying the unit: a generated type is copied as its base type.
const IUsUnit* ChoiceCopiedType(const INorvastObjectMap* map, const CNorvastID& target) {
    const CNorUnit* object = GetUnit(map, target);
    const CGlobalData* globals = GlobalDataGet();
    if (!object || !globals) return nullptr;
    CNorvastID type = object->GetTypeId();
    // Without a generator, or when it names no base type, the unit's own type is looked up.
    if (const IUnitGenerator* generator = globals->GetUnitGenerator()) {
        const CNorvastID base = generator->GetBaseTypeId(type);
        if (!base.IsEmpty()) type = base;
    }
    const CUnitTypeTable* units = globals->GetUnits();
    return units ? units->Find(type) : nullptr;
}

// A lower rank is cured first, and 999 means there is nothing to cure. A unit with several
// troubles counts by the first that matches: one both petrified and poisoned has rank 2.
int ChoiceCureRank(const CBattleState& state, const CNorvastID& who) {
    if (state.HasStatus(who, S::kStatusTransformedByOther)) return 1;
    if (ChoiceDisabled(state, who)) return 2;
    if (state.HasStatus(who, S::kStatusPoisoned)) return 3;
    if (state.HasStatus(who, S::kStatusFrostbitten)) return 4;
    return 999;
}

// Picks among units in two groups: the preferred ones first, the others (retreating or summoned)
// only while no preferred one was found; a retreating unit never replaces a summoned pick.
template <class Offer>
CNorvastID ChoicePreferSettled(const BattleChoiceContext& c, const ChoiceTargets& targets, Offer offer) {
    CNorvastID pick;
    bool pickSettled = false;
    bool pickSummoned = false;
    // The second pass runs only when the first one picked nothing. An offer that keeps its own
    // best value across passes is therefore still at its start when the second pass begins.
    for (int pass = 0; pass < 2; ++pass) {
        for (const ChoiceTarget& t : targets) {
            if (t.unit.IsEmpty()) continue;
            const bool retreating = ChoiceRetreating(c.state, t.unit);
            const bool summoned = ChoiceSummoned(c.state, t.unit);
            const bool settled = !retreating && !summoned;
            // Lets only settled units into the first pass and only the others into the second.
            if ((pass == 0) != settled) continue;
            if (pass == 1 && pickSummoned && retreating && !summoned) continue;
            if (offer(t.unit, pass == 0 || !pickSettled)) {
                pick = t.unit;
                pickSettled = settled;
                pickSummoned = summoned;
            }
        }
        if (!pick.IsEmpty()) break;
    }
    return pick;
}

// The most valuable dead target; only when there is none, the living one of the lowest ratio.
CNorvastID ChoiceReviveTarget(const BattleChoiceContext& c, const ChoiceTargets& targets) {
    // A dead unit worth 0 can only get in by a won coin flip, so a search among such units alone
    // may go on to the living.
    ChoiceBest dead(0);
    for (const ChoiceTarget& t : targets)
        if (!t.unit.IsEmpty() && ChoiceDead(c.map, c.state, t.unit))
            dead.Offer(t.unit, ChoiceXpKilled(c.map, t.unit));
    if (!dead.pick.IsEmpty()) return dead.pick;
    // Starts at full health: a hurt unit wins outright, an unhurt one only by a coin flip.
    ChoiceBest hurt(1.0, true);
    for (const ChoiceTarget& t : targets)
        if (!t.unit.IsEmpty()) hurt.Offer(t.unit, ChoiceHpRatio(c.map, t.unit));
    return hurt.pick;
}

// The target rules of the attack classes, named in the target rule column of AttackClassList.h: each
// picks the target of `attack` (of a class that names it) among the targets, or none. `forItem`: the
// attack is a battle item's.
using ChoiceRule = CNorvastID (*)(const BattleChoiceContext& c, const IAttack* attack,
                                  const ChoiceTargets& targets, bool forItem);

// The class has no target of its own.
CNorvastID ChoiceRuleNone(const BattleChoiceContext&, const IAttack*, const ChoiceTargets&, bool) {
    return CNorvastID();
}

// Looks for the lowest share of hit points, settled units first. As the search starts at 1.0, an
// unhurt unit is chosen only by a won coin flip.
CNorvastID ChoiceRuleHeal(const BattleChoiceContext& c, const IAttack*, const ChoiceTargets& targets, bool) {
    ChoiceBest best(1.0, true);
    return ChoicePreferSettled(
        c, targets, [&](const CNorvastID& id, bool) { return best.Offer(id, ChoiceHpRatio(c.map, id)); });
}

CNorvastID ChoiceRuleDamage(const BattleChoiceContext& c, const IAttack* attack, const ChoiceTargets& targets,
                            bool) {
    if (attack->GetAttackReach() == LAttackReach::L_ALL) return ChoiceFirstPosition(targets);
    // Uses the attack's own damage, not the damage potential of the unit that acts, which
    // ChooseBattleAction passes when it aims plain damage itself.
    return ChoiceDamageTarget(c, targets, attack, attack->GetAttackReach(), attack->GetQtyDamage());
}

CNorvastID ChoiceRuleDisable(const BattleChoiceContext& c, const IAttack*, const ChoiceTargets& targets,
                             bool) {
    // The group opposite the targets. When none of its units could attack them, the rule gives no
    // target at all.
    const CNorvastID facing = c.targetGroup == c.ownGroup ? c.otherGroup : c.ownGroup;
    if (!c.HasAbleAttacker(facing, c.targetGroup)) return CNorvastID();
    ChoiceBest useful(0, false, true);
    ChoiceBest others(0);
    CNorvastID lastRetreating;
    for (const ChoiceTarget& t : targets) {
        if (t.unit.IsEmpty() || ChoiceDisabled(c.state, t.unit)) continue;
        // Retreating units are a last resort: only the last one seen is kept, and it is used when
        // both other searches stay empty.
        if (ChoiceRetreating(c.state, t.unit)) {
            lastRetreating = t.unit;
            continue;
        }
        const int xp = ChoiceXpKilled(c.map, t.unit);
        // A unit that could still do something on its turn comes before one that could not, even
        // if the latter is worth more.
        if (c.HasSomethingUseful(t.unit))
            useful.Offer(t.unit, xp);
        else
            others.Offer(t.unit, xp);
    }
    if (!useful.pick.IsEmpty()) return useful.pick;
    return others.pick.IsEmpty() ? lastRetreating : others.pick;
}

// Poison and frostbite: a target not yet under the status first.
CNorvastID ChoiceLastingDamageTarget(const BattleChoiceContext& c, const IAttack* attack,
                                     const ChoiceTargets& targets, bool forItem, int status) {
    int damage = attack->GetQtyDamage();
    // An item strikes with its attack's own damage; a unit's attack is scored with the unit's
    // damage potential in the current battle.
    if (!forItem) damage = GetUnitDamagePotential(GetUnitSoldier(c.map, c.unit), &c.state, c.unit);
    ChoiceBest fresh(0, false, true);
    ChoiceBest any(0, false, true);
    for (const ChoiceTarget& t : targets) {
        if (t.unit.IsEmpty() || ChoiceImmune(c.map, t.unit, attack)) continue;
        const int score = ScoreAttackTarget(c.map, t.unit, c.state, damage);
        // Each target enters the general search, but only those without the status enter the
        // preferred one. A unit that already has it is thus hit again only when no fresh target
        // was found.
        if (!c.state.HasStatus(t.unit, status)) fresh.Offer(t.unit, score);
        any.Offer(t.unit, score);
    }
    return fresh.pick.IsEmpty() ? any.pick : fresh.pick;
}

CNorvastID ChoiceRulePoison(const BattleChoiceContext& c, const IAttack* attack, const ChoiceTargets& targets,
                            bool forItem) {
    return ChoiceLastingDamageTarget(c, attack, targets, forItem, S::kStatusPoisoned);
}

CNorvastID ChoiceRuleFrostbite(const BattleChoiceContext& c, const IAttack* attack,
                               const ChoiceTargets& targets, bool forItem) {
    return ChoiceLastingDamageTarget(c, attack, targets, forItem, S::kStatusFrostbitten);
}

CNorvastID ChoiceRuleBoost(const BattleChoiceContext& c, const IAttack*, const ChoiceTargets& targets, bool) {
    ChoiceBest healthy(0);
    ChoiceBest weak(0);
    for (const ChoiceTarget& t : targets) {
        if (t.unit.IsEmpty() || ChoiceRetreating(c.state, t.unit) || ChoiceDisabled(c.state, t.unit))
            continue;
        // Only units whose first attack deals direct damage are boosted. Those with at least a
        // quarter of their hit points come first, the weaker ones only when there is no such unit.
        if (!ChoiceDamageLike(ChoiceAttack(c.map, t.unit, 1))) continue;
        (ChoiceHpRatio(c.map, t.unit) >= 0.25 ? healthy : weak).Offer(t.unit, ChoiceXpKilled(c.map, t.unit));
    }
    return healthy.pick.IsEmpty() ? weak.pick : healthy.pick;
}

CNorvastID ChoiceRuleCure(const BattleChoiceContext& c, const IAttack*, const ChoiceTargets& targets, bool) {
    int bestRank = 999;
    int bestXp = 0;
    return ChoicePreferSettled(c, targets, [&](const CNorvastID& id, bool) {
        const int rank = ChoiceCureRank(c.state, id);
        // Rank decides before worth. After a poisoned unit (rank 3) worth 80, a petrified one
        // (rank 2) worth 50 replaces it; another of rank 2 then needs more than 50, or exactly 50
        // and a won coin flip.
        if (rank == 999 || rank > bestRank) return false;
        const int xp = ChoiceXpKilled(c.map, id);
        if (rank < bestRank) {
            bestRank = rank;
            bestXp = xp;
            return true;
        }
        if (xp > bestXp || EqualWithCoinFlip(xp, bestXp)) {
            bestXp = xp;
            return true;
        }
        return false;
    });
}

CNorvastID ChoiceRuleSummon(const BattleChoiceContext&, const IAttack*, const ChoiceTargets& targets, bool) {
    if (targets.empty()) return CNorvastID();
    const size_t size = targets.size();
    // Starts at a random entry and walks round the list to the first even position of the list's
    // own group. With codes 1, 3, 4 and a start at index 1 the walk passes 3 and takes 4. When
    // there is no even one, the random entry itself is used.
    const size_t start = BattleRandomUniform(static_cast<uint32_t>(size)) % size;
    size_t index = start;
    do {
        if (targets[index].code >= 0 && targets[index].code % 2 == 0)
            return BattleChoiceContext::AtEntry(targets[index]);
        index = (index + 1) % size;
    } while (index != start);
    return BattleChoiceContext::AtEntry(targets[start]);
}

CNorvastID ChoiceRuleTransformOther(const BattleChoiceContext& c, const IAttack*,
                                    const ChoiceTargets& targets, bool) {
    ChoiceBest healthy(0);
    ChoiceBest rest(0);
    for (const ChoiceTarget& t : targets) {
        if (t.unit.IsEmpty() || c.state.HasStatus(t.unit, S::kStatusTransformedByOther)) continue;
        // Units with more than a fifth of their hit points that are not retreating come first; the
        // rest serve only when none of those was found.
        const bool first = ChoiceHpRatio(c.map, t.unit) > 0.2 && !ChoiceRetreating(c.state, t.unit);
        (first ? healthy : rest).Offer(t.unit, ChoiceXpKilled(c.map, t.unit));
    }
    return healthy.pick.IsEmpty() ? rest.pick : healthy.pick;
}

CNorvastID ChoiceRuleRevive(const BattleChoiceContext& c, const IAttack*, const ChoiceTargets& targets,
                            bool) {
    return ChoiceReviveTarget(c, targets);
}

// Weighs the shape that would be copied, not the unit itself: the first attack and the worth both
// come from the copied type.
CNorvastID ChoiceRuleDoppelganger(const BattleChoiceContext& c, const IAttack*, const ChoiceTargets& targets,
                                  bool) {
    const CNorvastID facing = c.targetGroup == c.ownGroup ? c.otherGroup : c.ownGroup;
    const std::vector<CNorvastID> facingUnits = ChoiceAbleUnits(c.map, c.state, c.SideOfGroup(facing));
    const CBattleUnitEntry* self = c.state.FindUnit(c.unit);
    // Standing on an even position among the targets' group, the unit prefers a shape that fights
    // adjacent enemies. In any other case it prefers one that reaches any or all of them.
    const bool evenInGroup = self && c.ownGroup == c.targetGroup && self->GetPosition() % 2 == 0;
    ChoiceBest preferred(0);
    ChoiceBest other(0);
    for (const ChoiceTarget& t : targets) {
        if (t.unit.IsEmpty()) continue;
        const IUsSoldier* copied = QueryIUsSoldier(ChoiceCopiedType(c.map, t.unit));
        const IAttack* first = copied ? copied->GetAttack() : nullptr;
        if (!first) continue;
        if (ChoiceDamaging(first) || ChoiceIs(first, LAttackClass::L_SUMMON)) {
            // A damaging or summoning shape is dropped when every able unit opposite is immune to
            // its attack, which also holds when there is no such unit.
            bool useless = true;
            for (const CNorvastID& enemy : facingUnits)
                if (!ChoiceImmune(c.map, enemy, first)) useless = false;
            if (useless) continue;
        }
        const LAttackReach& reach = first->GetAttackReach();
        const bool prefer = evenInGroup ? reach == LAttackReach::L_ADJACENT
                                        : reach == LAttackReach::L_ALL || reach == LAttackReach::L_ANY;
        if (prefer)
            preferred.Offer(t.unit, copied->GetXpKilled());
        else if (preferred.pick.IsEmpty())
            other.Offer(t.unit, copied->GetXpKilled());
    }
    return preferred.pick.IsEmpty() ? other.pick : preferred.pick;
}

CNorvastID ChoiceRuleTransformSelf(const BattleChoiceContext& c, const IAttack*, const ChoiceTargets& targets,
                                   bool forItem) {
    // The unit's own attack can only change the unit itself, so the target list plays no part. An
    // item instead goes to the least valuable unit that may change.
    if (!forItem) return ChoiceMayChangeShape(c, c.unit) ? c.unit : CNorvastID();
    ChoiceBest lowest(99999, true, true);
    for (const ChoiceTarget& t : targets)
        if (!t.unit.IsEmpty() && ChoiceMayChangeShape(c, t.unit))
            lowest.Offer(t.unit, ChoiceXpKilled(c.map, t.unit));
    return lowest.pick;
}

CNorvastID ChoiceRuleDrainLevel(const BattleChoiceContext& c, const IAttack*, const ChoiceTargets& targets,
                                bool) {
    int highest = 1;
    ChoiceBest settled(0);
    ChoiceBest retreating(0);
    for (const ChoiceTarget& t : targets) {
        const IUsSoldier* type = GetUnitSoldier(c.map, t.unit);
        // Level 1 cannot be drained, and units below the highest level found so far are out. A
        // place without a unit has no soldier data and is dropped here too.
        if (!type || type->GetLevel() <= 1 || type->GetLevel() < highest) continue;
        if (type->GetLevel() > highest) {
            highest = type->GetLevel();
            // A higher level wins over any worth, so the bar goes back to 0. After a level 2 unit
            // worth 90, a level 3 unit worth 40 passes the new bar and becomes the pick.
            settled.value = 0;
        }
        (ChoiceRetreating(c.state, t.unit) ? retreating : settled)
            .Offer(t.unit, ChoiceXpKilled(c.map, t.unit));
    }
    return settled.pick.IsEmpty() ? retreating.pick : settled.pick;
}

CNorvastID ChoiceRuleGiveAttack(const BattleChoiceContext& c, const IAttack*, const ChoiceTargets& targets,
                                bool) {
    ChoiceBest fighters(0);
    ChoiceBest others(0);
    bool otherIsBooster = false;
    for (const ChoiceTarget& t : targets) {
        if (t.unit.IsEmpty() || ChoiceRetreating(c.state, t.unit) || ChoiceDisabled(c.state, t.unit))
            continue;
        // A further attack is of no use to a unit that can do nothing with its turn, so such units
        // are left out.
        if (!c.HasSomethingUseful(t.unit)) continue;
        const IAttack* first = ChoiceAttack(c.map, t.unit, 1);
        const int xp = ChoiceXpKilled(c.map, t.unit);
        if (ChoiceDamageLike(first)) {
            fighters.Offer(t.unit, xp);
            continue;
        }
        const bool booster = ChoiceIs(first, LAttackClass::L_BOOST_DAMAGE);
        // Once a unit that is not a booster has been found, no booster replaces it, whatever its
        // worth.
        if (booster && !others.pick.IsEmpty() && !otherIsBooster) continue;
        if (others.Offer(t.unit, xp)) otherIsBooster = booster;
    }
    return fighters.pick.IsEmpty() ? others.pick : fighters.pick;
}

CNorvastID ChoiceRuleFear(const BattleChoiceContext& c, const IAttack*, const ChoiceTargets& targets, bool) {
    // Units that can still do something are preferred; the others serve only when there is none of
    // those. Units already retreating are left out altogether.
    ChoiceBest useful(0);
    ChoiceBest rest(0);
    for (const ChoiceTarget& t : targets) {
        if (t.unit.IsEmpty() || ChoiceRetreating(c.state, t.unit)) continue;
        (c.HasSomethingUseful(t.unit) ? useful : rest).Offer(t.unit, ChoiceXpKilled(c.map, t.unit));
    }
    return useful.pick.IsEmpty() ? rest.pick : useful.pick;
}

// Takes the seventh column of a class's row and turns it into a function name, so each rule named
// in the list needs a ChoiceRule function defined above this point.
#define KY_CHOICE_RULE(constant, ward, fields, side, roll, action, rule, ...) &ChoiceRule##rule,
constexpr ChoiceRule kChoiceRules[] = {KY_ATTACK_CLASSES(KY_CHOICE_RULE)};
#undef KY_CHOICE_RULE
// The table is indexed by AttackClassIndex, so it has to hold exactly one rule for each class.
static_assert(std::size(kChoiceRules) == kAttackClassCount);

// The rule of the attack's class; null for none or a class without a row.
ChoiceRule ChoiceRuleOf(const IAttack* attack) {
    const int index = attack ? AttackClassIndex(attack->GetAttackClass()) : -1;
    return index < 0 ? nullptr : kChoiceRules[index];
}

CNorvastID ChoiceByClass(const BattleChoiceContext& c, const IAttack* attack, const ChoiceTargets& targets,
                         bool forItem) {
    const ChoiceRule rule = ChoiceRuleOf(attack);
    return rule ? rule(c, attack, targets, forItem) : CNorvastID();
}

// Orders the battle items, with the higher rank tried first. Any other category, or no item, has
// rank 0.
int ChoiceItemRank(const IItem* type) {
    if (!type) return 0;
    const LItemCategory& category = type->GetCategory();
    if (category == LItemCategory::L_TALISMAN) return 4;
    if (category == LItemCategory::L_ORB) return 3;
    if (category == LItemCategory::L_POTION_REVIVE) return 2;
    if (category == LItemCategory::L_POTION_HEAL) return 1;
    return 0;
}

const IItem* ChoiceItemType(const INorvastObjectMap* map, const CNorvastID& item) {
    const CNorItem* object = item.GetType() == kIdTypeItem ? GetItem(map, item) : nullptr;
    return object ? FindItemType(object->GetItemType()) : nullptr;
}

// The target of one battle item, or empty.
CNorvastID ChoiceTryItem(const BattleChoiceContext& c, int which, const CNorvastID& item) {
    const CBatActionChoices::Targets& set = c.choices.GetTargets(which);
    // The choice set has to belong to this very item; a set made for another owner gives no
    // target.
    if (item.IsEmpty() || set.codes.empty() || set.ownerId != item) return CNorvastID();
    const ChoiceTargets all = c.Resolve(set);
    ChoiceTargets kept;
    // An item with an attack of its own follows the rule of that attack's class. Only items
    // without one are judged by their category below.
    if (const IAttack* attack = GetOwnerAttack(c.map, item, 1)) {
        for (const ChoiceTarget& t : all) {
            // A summoning item keeps only even positions of the list's own group, and a healing
            // one only units at half their hit points or less, so an item is not spent on a light
            // wound.
            if (ChoiceIs(attack, LAttackClass::L_SUMMON) && !(t.code >= 0 && t.code % 2 == 0)) continue;
            if (ChoiceIs(attack, LAttackClass::L_HEAL) &&
                (t.unit.IsEmpty() || !ChoiceHalfOrLess(c.map, t.unit)))
                continue;
            kept.push_back(t);
        }
        return ChoiceByClass(c, attack, kept, true);
    }
    const IItem* type = ChoiceItemType(c.map, item);
    if (!type) return CNorvastID();
    if (type->GetCategory() == LItemCategory::L_POTION_REVIVE) {
        // Odd positions, as the rule has always read.
        for (const ChoiceTarget& t : all)
            if (t.code >= 0 && t.code % 2 == 1) kept.push_back(t);
        return ChoiceReviveTarget(c, kept);
    }
    if (type->GetCategory() == LItemCategory::L_POTION_HEAL) {
        for (const ChoiceTarget& t : all)
            if (!t.unit.IsEmpty() && ChoiceHalfOrLess(c.map, t.unit)) kept.push_back(t);
        // After the filter above only units at half or less remain, so the start of 1.0 lets each
        // of them compete.
        ChoiceBest best(1.0, true);
        return ChoicePreferSettled(
            c, kept, [&](const CNorvastID& id, bool) { return best.Offer(id, ChoiceHpRatio(c.map, id)); });
    }
    return CNorvastID();
}

// The item use for a stack leader: its better battle item first.
bool ChoiceItemUse(const BattleChoiceContext& c, CNorvastID& target, CNorvastID& item) {
    const CNorStack* stack = ChoiceStackOfGroup(c.map, c.ownGroup);
    if (!stack) return false;
    const CNorvastID items[2] = {stack->GetEquippedItem(CNorStack::kSlotBattle1),
                                 stack->GetEquippedItem(CNorStack::kSlotBattle2)};
    const int ranks[2] = {ChoiceItemRank(ChoiceItemType(c.map, items[0])),
                          ChoiceItemRank(ChoiceItemType(c.map, items[1]))};
    // The second slot goes first only when its rank is strictly higher; a tie leaves the first
    // slot in front.
    const int first = ranks[1] > ranks[0] ? 1 : 0;
    const int order[2] = {first, 1 - first};
    for (int i = 0; i < 2; ++i) {
        const int which = order[i];
        // The item in front is tried whatever its rank, since it may have an attack of its own.
        // The other one is tried only with a rank of at least 1.
        if (i == 1 && ranks[which] < 1) break;
        // Choice sets 1 and 2 belong to the two battle slots, hence the shift by one from the
        // array index.
        const CNorvastID chosen = ChoiceTryItem(c, which + 1, items[which]);
        if (!chosen.IsEmpty()) {
            target = chosen;
            item = items[which];
            return true;
        }
    }
    return false;
}

// The side plan's verdict for the unit: retreat or not.
bool ChoiceFollowPlan(const BattleChoiceContext& c, double ratio, bool& defend) {
    S& state = c.state;
    defend = false;
    if (state.GetRound() == 0) return false;
    // A plan is made only while the side has none; once stored, it holds for the units that act
    // later.
    if (state.GetAiPlan(c.attackerSide) == kChoicePlanNone) {
        // The defender's covered retreat is weighed once and then marked as checked, whatever the
        // outcome. It needs less than 0.3 of the attacker's strength and an attacker with no move
        // left.
        if (!c.attackerSide && !state.IsAiPlanChecked()) {
            if (ratio < 0.3 && c.AttackerMove() == 0 && c.RetreatAllowed(false, true))
                state.SetAiPlan(false, kChoicePlanCovered);
            state.SetAiPlanChecked(true);
        }
        // The full retreat is weighed again on each turn while there is no plan. It asks for the
        // looser permission, without the test for human and neutral players, and for an own side
        // on which no unit can harm the enemy.
        if (state.GetAiPlan(c.attackerSide) == kChoicePlanNone && c.RetreatAllowed(c.attackerSide, false) &&
            !c.HasAbleAttacker(c.ownGroup, c.otherGroup))
            state.SetAiPlan(c.attackerSide, kChoicePlanFull);
    }
    const int plan = state.GetAiPlan(c.attackerSide);
    if (plan == kChoicePlanFull) return true;
    if (plan != kChoicePlanCovered) return false;
    const CBattleUnitEntry* self = state.FindUnit(c.unit);
    const CNorStack* stack = ChoiceStackOfGroup(c.map, c.ownGroup);
    // In a covered retreat, units on odd positions and the leader leave at once.
    if ((self && self->GetPosition() % 2 == 1) || (stack && stack->GetLeader() == c.unit)) return true;
    const CNorUnitGroup* group = GetUnitGroupOf(c.map, c.ownGroup);
    // One defending unit on an even position is enough. With units on 0, 2 and 3, the one on 3
    // leaves and the one on 0 defends; once that one has the defending status, the unit on 2
    // leaves as well.
    for (int position : {0, 2, 4}) {
        const CNorvastID other = group ? group->GetUnitIdByPosition(position) : CNorvastID();
        if (other.IsEmpty() || other == c.unit || ChoiceDead(c.map, state, other)) continue;
        if (state.HasStatus(other, S::kStatusDefending)) return true;
    }
    // The last able unit has nobody left to cover and goes too.
    if (ChoiceAbleUnits(c.map, state, c.attackerSide).size() <= 1) return true;
    defend = true;
    return false;
}

} // namespace

// The comparison comes first, so the random generator is only drawn on when the values are equal.
bool EqualWithCoinFlip(double a, double b) {
    return a == b && BattleRandomUniform(2) == 1;
}

int GetEffectiveHitPoints(const INorvastObjectMap* map, const CNorvastID& unit, const CBattleState& state) {
    const CNorUnit* object = GetUnit(map, unit);
    if (!object || !object->IsAlive() || state.HasStatus(unit, S::kStatusDead)) return 0;
    const int hp = object->GetHitPoints();
    // Armor counts as a percentage on top of the hit points, in integers: 75 hit points with armor
    // 30 give 75 + 2250 / 100 = 97. Dead or missing units give 0, which the callers take as no
    // target.
    return hp + hp * GetBattleArmor(map, state, unit).Get() / 100;
}

int ScoreAttackTarget(const INorvastObjectMap* map, const CNorvastID& target, const CBattleState& state,
                      int damage) {
    using L = LAttackClass;
    const IUsUnit* type = ChoiceType(map, target);
    const IUsSoldier* soldier = QueryIUsSoldier(type);
    if (!soldier) return 0;
    const IAttack* first = soldier->GetAttack();
    const IAttack* second = soldier->GetAttack2();
    // Small units that strike from a distance or do other harm than by an adjacent attack are
    // scored by worth, whatever the damage. Those that only boost damage are scored by hit points
    // like the rest.
    if (soldier->IsSizeSmall() && first && first->GetAttackReach() != LAttackReach::L_ADJACENT &&
        !ChoiceIs(first, L::L_BOOST_DAMAGE)) {
        int s = soldier->GetXpKilled();
        const BattleClassWeights* a = ChoiceTargetWeights(first);
        const BattleClassWeights* b = ChoiceTargetWeights(second);
        // When both attacks carry weights, the one with the lower rank counts, and the first on a
        // tie. With none, the worth is not multiplied.
        if (const BattleClassWeights* w = a && b ? (b->targetRank < a->targetRank ? b : a) : a ? a : b)
            s *= w->targetFactor;
        return s + 10000;
    }
    const int e = GetEffectiveHitPoints(map, target, state);
    // Targets the damage would fell score above 10000 and the others below. With a damage of 40,
    // effective hit points of 35 give 10035, 25 give 10025 and 60 give 9940: the biggest kill
    // first, otherwise the weakest target.
    return damage < e ? 10000 - e : e + 10000;
}

void ChooseBattleAction(INorvastObjectMap* map, CBattleState& state, const CNorvastID& unit,
                        const CNorvastID& player, const CBatActionChoices& choices, BattleChoicesFn choicesFn,
                        int& kind, CNorvastID& target, CNorvastID& item) {
    using L = LAttackClass;
    // Set before anything else, so each return that finds nothing better leaves the unit defending
    // itself.
    kind = kBatActionDefend;
    target = unit;
    item = CNorvastID();
    if (!state.HasUnit(unit)) return;
    const BattleChoiceContext c(map, state, unit, player, choices, choicesFn);
    const double ratio = ChoiceStrengthRatio(c);
    const bool canRetreat = choices.IsAllowed(kBatActionRetreat);
    auto retreat = [&] {
        kind = kBatActionRetreat;
        target = unit;
    };

    // In the condition below ChoiceFollowPlan has to stand before canRetreat. It also stores the
    // plan and sets `defend`, which would be skipped if the other test came first.
    bool defend = false;
    // A plan's retreat waits for a turn on which the engine offers it.
    if (ChoiceFollowPlan(c, ratio, defend) && canRetreat) return retreat();
    if (defend) return;

    const CNorUnit* object = GetUnit(map, unit);
    const CNorStack* stack = ChoiceStackOfGroup(map, c.ownGroup);
    // A leader's own retreat, apart from any plan: at 0.3 of the enemy's strength or less, with
    // another able unit still there. A defending leader goes only when the attacker has no move
    // left.
    if (object && QueryIUsStackLeader(object->GetOriginalType()) && ratio <= 0.3 &&
        c.RetreatAllowed(c.attackerSide, true) && ChoiceAbleUnits(map, state, c.attackerSide).size() > 1 &&
        (c.attackerSide || c.AttackerMove() == 0))
        return retreat();

    const ChoiceTargets targets = c.Resolve(choices.Attack());
    const IUsSoldier* soldier = GetUnitSoldier(map, unit);
    const IAttack* first = soldier ? soldier->GetAttack() : nullptr;
    const IAttack* second = soldier ? soldier->GetAttack2() : nullptr;
    const int potential = GetUnitDamagePotential(soldier, &state, unit);
    CNorvastID kill;
    if (!targets.empty() && potential > 0) {
        // The attack that would do the killing: the first that deals damage among the unit's first
        // attack, its second, and the alternative of the first.
        const IAttack* source = ChoiceDamaging(first)                    ? first
                                : ChoiceDamaging(second)                 ? second
                                : ChoiceDamaging(ChoiceAltAttack(first)) ? ChoiceAltAttack(first)
                                                                         : nullptr;
        // Only a unit of the group the damaging attack aims at can be killed by it: the entries of
        // the list's own group are the non-negative ones, those of the group facing it negative.
        const CNorvastID& listed = choices.Attack().groupId;
        const CNorvastID facingListed =
            listed == state.GetAttackerGroupId() ? state.GetDefenderGroupId() : state.GetAttackerGroupId();
        const CNorvastID aimedGroup = !source ? listed : ChoiceHostile(source) ? c.otherGroup : c.ownGroup;
        ChoiceBest best(0, false, true);
        for (const ChoiceTarget& t : targets) {
            if ((t.code >= 0 ? listed : facingListed) != aimedGroup) continue;
            // A summoned unit is not counted as a kill worth going for.
            if (t.unit.IsEmpty() || ChoiceSummoned(state, t.unit)) continue;
            const CNorUnit* victim = GetUnit(map, t.unit);
            // Hit points are tested bare and then again with armor. With a potential of 50, a unit
            // with 45 hit points and armor 20 passes here, but its effective 54 rules it out on
            // the next line.
            if (!victim || victim->GetHitPoints() == 0 || victim->GetHitPoints() > potential) continue;
            if (GetEffectiveHitPoints(map, t.unit, state) > potential) continue;
            // Only immunity to the attack's source is asked about here, not immunity to its class.
            if (ChoiceImmuneTo(GetUnitSoldier(map, t.unit), source, false, true)) continue;
            best.Offer(t.unit, ScoreAttackTarget(map, t.unit, state, potential));
        }
        kill = best.pick;
    }

    // Only the leader uses items, at 0.7 of the enemy's strength or less, and not when a kill is
    // at hand. If no item finds a target, the search goes on to the attack.
    if (stack && stack->GetLeader() == unit && ratio <= 0.7 && kill.IsEmpty() &&
        choices.IsAllowed(kBatActionUseItem) &&
        (!choices.GetTargets(1).codes.empty() || !choices.GetTargets(2).codes.empty())) {
        CNorvastID itemTarget;
        CNorvastID used;
        if (ChoiceItemUse(c, itemTarget, used)) {
            kind = kBatActionUseItem;
            target = itemTarget;
            item = used;
            return;
        }
    }

    if (targets.empty() || !choices.IsAllowed(kBatActionAttack) || !first) return;
    // Returns false on an empty id and leaves the result untouched, so calls can be tried one
    // after another until one finds a target.
    auto attack = [&](const CNorvastID& id) {
        if (id.IsEmpty()) return false;
        kind = kBatActionAttack;
        target = id;
        return true;
    };
    const CNorvastID facing = c.targetGroup == c.ownGroup ? c.otherGroup : c.ownGroup;
    if (first->GetAttackReach() == LAttackReach::L_ALL) {
        // A class that waits for an able attacker to aim at does so over all targets as well.
        const bool disabler = ChoiceRuleOf(first) == &ChoiceRuleDisable;
        if (!ChoiceAllImmune(c, targets, first) && (!disabler || c.HasAbleAttacker(facing, c.targetGroup)))
            attack(ChoiceFirstPosition(targets));
        // Ends here even without an attack: an attack on all targets that would achieve nothing
        // leaves the unit defending.
        return;
    }
    // A kill goes before any class rule, but after attacks on all targets, which cannot single out
    // a unit.
    if (attack(kill)) return;
    // A second attack without a target of its own goes where the first one's damage goes.
    const bool secondFits = !second || ChoiceDamageLike(second) || ChoiceRuleOf(second) == &ChoiceRuleNone;
    if (ChoiceDamageLike(first) && secondFits) {
        attack(ChoiceDamageTarget(c, targets, first, first->GetAttackReach(), potential));
        return;
    }
    // With the enemy group as target there is nothing to copy by the class's rule; the alternative
    // attack's damage decides, or the first attack itself when it has no alternative.
    if (ChoiceIs(first, L::L_DOPPELGANGER) && c.targetGroup == c.otherGroup) {
        const IAttack* alt = ChoiceAltAttack(first);
        attack(ChoiceDamageTarget(c, targets, alt ? alt : first, (alt ? alt : first)->GetAttackReach(),
                                  potential));
        return;
    }
    // When the first attack deals direct damage, the second one leads the aim. It cannot be null
    // here, because without a second attack the branch for plain damage above has already
    // returned.
    const IAttack* aimed = ChoiceDamageLike(first) ? second : first;
    if (attack(ChoiceByClass(c, aimed, targets, false))) return;
    // When the leading attack finds no target, the other one gets its chance. Changing one's own
    // shape is replaced by its alternative attack, and with nothing left the unit defends.
    const IAttack* other = aimed == first ? second : first;
    if (ChoiceIs(other, L::L_TRANSFORM_SELF)) other = ChoiceAltAttack(other);
    if (!other) return;
    if (!ChoiceDamageLike(other)) {
        attack(ChoiceByClass(c, other, targets, false));
    } else if (other->GetAttackReach() != LAttackReach::L_ALL) {
        attack(ChoiceDamageTarget(c, targets, other, other->GetAttackReach(), potential));
    } else if (!ChoiceAllImmune(c, targets, other)) {
        // Reached when the other attack strikes all targets and at least one place or unit is not
        // immune to it.
        attack(ChoiceFirstPosition(targets));
    }
}
