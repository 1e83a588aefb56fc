/*
 * Supplies the neutral answers a battle action gives until its class overrides them, and works out
 * whom an attack reaches, who resists it and what a death clears. FillTargetsByReach is the
 * centre: it looks up the owner's attack 1 and the groups of both sides, lets the reach choose
 * between taking the whole target group and taking the nearest units on the grid, then drops
 * targets with a permanent immunity unless a human is choosing. Validity is asked back from the
 * action itself, so its IsValidTarget must be ready before targets are filled. Group lookups
 * depend on the battle's attacker bit, and MarkDeadIfKilled belongs after the loss of hit points,
 * since it reads whether the unit is still alive.
 */
#include "Battle/CBatAttackBase.h"

#include "BattleRecord/BatAttackLists.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IUsUnit.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/UnitGroupHolders.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

bool CBatAttackBase::IsValidTarget(const INorvastObjectMap*, const CBattleState&, const CNorvastID&) {
    return false;
}

void CBatAttackBase::FillTargets(const INorvastObjectMap*, const CBattleState&, CBatTargetList& targets) {
    // The list belongs to the caller and may still hold earlier targets, so having no targets
    // means emptying it; AddExtraTargets by contrast leaves the list as it finds it.
    targets.clear();
}

void CBatAttackBase::AddExtraTargets(const INorvastObjectMap*, const CBattleState&, CBatTargetList&) {}

bool CBatAttackBase::IsValidItemTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                       const CNorvastID& target) {
    // The call is virtual, so a class that overrides only IsValidTarget gives the same answer for
    // items. GetItemAttackClass follows GetAttackClass in the same way.
    return IsValidTarget(map, battle, target);
}

bool CBatAttackBase::UsesHitRoll(const CBattleState&, const CNorvastID&) {
    return false;
}

bool CBatAttackBase::DisablesTarget(const INorvastObjectMap*, const CBattleState&, const CNorvastID&) {
    return false;
}

bool CBatAttackBase::IsImmune(const INorvastObjectMap*, const CBattleState&, const CNorvastID&) {
    return false;
}

void CBatAttackBase::OnMiss(INorvastObjectMap*, CBattleState&, const CNorvastID&, CBatActionResult&) {}

bool CBatAttackBase::GetItemAttackClass(const CNorvastID& target, const CBattleState& battle,
                                        LAttackClass& out) {
    return GetAttackClass(target, battle, out);
}

bool CBatAttackBase::IsReviveItem(const CBattleState&, const INorvastObjectMap*) {
    return false;
}
bool CBatAttackBase::IsRevive(const CBattleState&) {
    return false;
}
bool CBatAttackBase::IsHeal(const CBattleState&) {
    return false;
}
bool CBatAttackBase::IsDoppelganger(const CBattleState&) {
    return false;
}
bool CBatAttackBase::IsSummon(const CBattleState&) {
    return false;
}

namespace {

// A position of a group that the battlefield knows; a unit listed elsewhere (a broken group) is left out.
bool BatAttackBaseIsPosition(int position) {
    return position >= 0 && position < CBattleState::kPositionCount;
}

// The battlefield: 4 columns of 3 rows. Columns 0 and 1 hold one group's back (odd positions) and
// front line, columns 2 and 3 the other group's front and back line.
int BatAttackBaseDistance(int from, int to, bool same) {
    // Odd positions are the back line: position 3 gives column 0 and position 2 column 1, both in
    // row 1, since position / 2 is the row.
    const int fromColumn = from % 2 == 1 ? 0 : 1;
    const int toColumn = same ? (to % 2 == 1 ? 0 : 1) : (to % 2 == 1 ? 3 : 2);
    const int dc = std::abs(fromColumn - toColumn);
    const int dr = std::abs(from / 2 - to / 2);
    // Integer halving makes one row of difference free. From front position 2 to the opposing 0, 2
    // or 4, dc is 1 and dr at most 1, so each is at distance 1; from position 0 to the opposing 4,
    // dr is 2 and the distance 2.
    const int distance = (dr + 2 * dc) / 2;
    // Multiplying by the column gap keeps the opposing lines apart: from the front line the enemy
    // front costs 1 or 2 and the enemy back 4 or 6. Within one group dc can be 0, which would wipe
    // out the row difference, so the plain distance is kept.
    return same ? distance : distance * dc;
}

void BatAttackBaseAllTargets(const INorvastObjectMap* map, const CBattleState& battle, IBatAttack& action,
                             const CNorUnitGroup& group, CBatTargetList& targets) {
    targets.clear();
    const bool summon = action.IsSummon(battle);
    const KyVector<CNorvastID>& units = group.GetUnits();
    for (size_t i = units.size(); i-- > 0;) {
        const CNorvastID& unit = units[i];
        const int position = group.GetUnitPosition(unit);
        if (!BatAttackBaseIsPosition(position) || !CanTargetUnit(map, battle, action, unit)) continue;
        targets.insert(position);
        // A big unit is listed under its even position only, so a summon adds the cell behind it
        // as well: a big unit at 2 gives targets 2 and 3.
        if (summon && position % 2 == 0 && IsBigUnitType(GetUnitTypeIdOf(map, unit)))
            targets.insert(position + 1);
    }
}

// Whether a unit of the group's front line still fights: it has none of dead, left and kept out.
bool BatAttackBaseFrontFights(const CBattleState& battle, const CNorUnitGroup& group) {
    // Even positions are the front line. A paralysed or petrified unit there still counts as
    // fighting and keeps its back line blocked.
    for (int position : {0, 2, 4}) {
        const CNorvastID unit = group.GetUnitIdByPosition(position);
        if (unit.IsEmpty()) continue;
        if (!battle.HasStatus(unit, CBattleState::kStatusDead) &&
            !battle.HasStatus(unit, CBattleState::kStatusRetreated) &&
            !battle.HasStatus(unit, CBattleState::kStatusKeptOut))
            return true;
    }
    return false;
}

void BatAttackBaseAdjacentTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                  IBatAttack& action, const CNorvastID& actor, const CNorUnitGroup& ownGroup,
                                  const CNorUnitGroup& targetGroup, bool same, CBatTargetList& targets) {
    targets.clear();
    const int p = ownGroup.GetUnitPosition(actor);
    if (!BatAttackBaseIsPosition(p)) return;
    // A back-line actor reaches the other side only once its own front no longer fights; until
    // then the list stays empty. Targets in its own group are not blocked this way.
    if (same || p % 2 == 0 || !BatAttackBaseFrontFights(battle, ownGroup)) {
        struct Candidate {
            int position;
            int distance;
        };
        std::vector<Candidate> candidates;
        // Above the largest distance the grid can give, which is 12: three columns and two rows
        // apart, (2 + 6) / 2 * 3.
        int nearest = 99;
        const KyVector<CNorvastID>& units = targetGroup.GetUnits();
        for (size_t i = units.size(); i-- > 0;) {
            const CNorvastID& unit = units[i];
            if (!CanTargetUnit(map, battle, action, unit)) continue;
            const int q = targetGroup.GetUnitPosition(unit);
            // The actor is at distance 0 from itself and would shut out allies at distance 1, so
            // it is left out here and added separately at the end.
            if (!BatAttackBaseIsPosition(q) || (same && q == p)) continue;
            const int distance = BatAttackBaseDistance(p, q, same);
            candidates.push_back({q, distance});
            nearest = std::min(nearest, distance);
        }
        // The nearest distance is known only after the whole group has been seen, hence the second
        // pass. Ties all stay: with enemies at 0, 2 and 3, an actor at 2 gets 0 and 2, both at
        // distance 1.
        for (const Candidate& candidate : candidates)
            if (candidate.distance == nearest) targets.insert(candidate.position);
    }
    // The actor joins whatever the nearest distance was, provided the action accepts it.
    if (same && action.IsValidTarget(map, battle, actor)) targets.insert(p);
}

} // namespace

CBatAttackWithAttack::CBatAttackWithAttack(const INorvastObjectMap* map, const CNorvastID& actor,
                                           const CNorvastID& attackOwner, int attackNumber)
    : CBatAttackWithAttack(actor, attackOwner, attackNumber, GetOwnerAttack(map, attackOwner, attackNumber)) {
}

CNorvastID GetUnitGroupId(const CBattleState& battle, const CNorvastID& unit, bool own) {
    const bool attacker = battle.IsAttackerUnit(unit);
    // Comparing the two flags covers all four cases: a defender asking for its own side gives
    // false == true, hence the defender group; asking for the opposite side gives false == false,
    // hence the attacker group.
    return attacker == own ? battle.GetAttackerGroupId() : battle.GetDefenderGroupId();
}

void FillTargetsByReach(const INorvastObjectMap* map, const CBattleState& battle, IBatAttack& action,
                        const CNorvastID& actor, const CNorvastID& attackOwner, bool own,
                        CBatTargetList& targets, bool useReplacedAttack) {
    targets.clear();
    const IAttack* attack =
        useReplacedAttack ? GetOwnerAttack(map, attackOwner, 1) : GetOwnerAttackRaw(map, attackOwner, 1);
    const CNorvastID ownGroupId = GetUnitGroupId(battle, actor, true);
    const CNorvastID targetGroupId = own ? ownGroupId : GetUnitGroupId(battle, actor, false);
    const CNorUnitGroup* ownGroup = GetUnitGroupOf(map, ownGroupId);
    const CNorUnitGroup* targetGroup = GetUnitGroupOf(map, targetGroupId);
    // The list was emptied above, so a failed lookup leaves no targets rather than stale ones.
    if (!attack || !ownGroup || !targetGroup) return;

    const LAttackReach& reach = attack->GetAttackReach();
    if (reach == LAttackReach::L_ALL || reach == LAttackReach::L_ANY)
        BatAttackBaseAllTargets(map, battle, action, *targetGroup, targets);
    else
        BatAttackBaseAdjacentTargets(map, battle, action, actor, *ownGroup, *targetGroup, own, targets);

    // A human side choosing for itself sees every target, even one that cannot be harmed; the
    // computer and automatic mode leave those out.
    const bool attackerSide = battle.IsAttackerUnit(actor);
    const CNorvastID& player = attackerSide ? battle.GetAttackerPlayerId() : battle.GetDefenderPlayerId();
    // An empty player id does not count as human, so the immune targets are removed for such a
    // side too.
    if (!battle.IsAutoBattle() && !player.IsEmpty() && IsHumanPlayer(player, map)) return;
    const CNorUnitGroup* otherGroup =
        own ? GetUnitGroupOf(map, GetUnitGroupId(battle, actor, false)) : ownGroup;
    for (auto it = targets.begin(); it != targets.end();) {
        const CNorUnitGroup* group = *it >= 0 ? targetGroup : otherGroup;
        // A negative entry stands for a position in the other group, stored as its complement: -1
        // is position 0 and -3 is position 2.
        const CNorvastID unit = group ? group->GetUnitIdByPosition(*it >= 0 ? *it : ~*it) : CNorvastID();
        // Only permanent immunity removes a target here; a unit with an unspent one-time ward
        // stays in the list.
        if (!unit.IsEmpty() && IsImmuneToAttack(map, battle, unit, attack, true))
            it = targets.erase(it);
        else
            ++it;
    }
}

bool IsImmuneToAttack(const INorvastObjectMap* map, const CBattleState& battle, const CNorvastID& unit,
                      const IAttack* attack, bool alwaysOnly) {
    const CNorUnit* object = attack ? GetUnit(map, unit) : nullptr;
    const IUsSoldier* soldier = object ? QueryIUsSoldier(object->GetType()) : nullptr;
    // This one test covers a null attack too: it leaves object and then soldier null, so the lines
    // below may use attack freely.
    if (!soldier) return false;
    const LAttackSource& source = attack->GetAttackSource();
    const LAttackClass& attackClass = attack->GetAttackClass();
    const LImmuneCat& bySource = soldier->GetImmunityBySource(source);
    const LImmuneCat& byClass = soldier->GetImmunityByClass(attackClass);
    if (bySource == LImmuneCat::L_ALWAYS || byClass == LImmuneCat::L_ALWAYS) return true;
    if (alwaysOnly) return false;
    // Source and class have separate wards, and either one unspent is enough to resist. The battle
    // is only read; spending the ward is left to the caller.
    if (bySource == LImmuneCat::L_ONCE && !battle.IsSourceWardUsed(unit, source)) return true;
    if (byClass == LImmuneCat::L_ONCE && !battle.IsClassWardUsed(unit, attackClass)) return true;
    return false;
}

CNorvastID GetUnitTypeId(const INorvastObjectMap* map, const CNorvastID& unit) {
    return GetUnitTypeIdOf(map, unit);
}

void MarkDeadIfKilled(const INorvastObjectMap* map, CBattleState& battle, const CNorvastID& unit) {
    const CNorUnit* object = GetUnit(map, unit);
    if (!object || object->IsAlive()) return;
    battle.SetStatus(unit, CBattleState::kStatusDead, true);
    // The loop relies on the order of the status enumeration: a status inserted between these two
    // ends would be cleared by death as well.
    for (int status = CBattleState::kStatusBoostDamage1; status <= CBattleState::kStatusFrostbiteLasting;
         ++status)
        battle.SetStatus(unit, status, false);
    battle.SetStatus(unit, CBattleState::kStatusRetreating, false);
    battle.SetStatus(unit, CBattleState::kStatusDefending, false);
    // A unit may hold several queued turns, so the call repeats until it reports nothing more to
    // take.
    while (battle.QueueConsume(unit)) {
    }
}
