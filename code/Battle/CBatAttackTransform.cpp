/*
 * Resolves battle actions that swap a unit's type, and the effect that swaps it back. An action
 * first lists target cells and judges them; its hit then picks a type, has a visitor change the
 * unit in the object map, and mirrors the outcome into the battle state and the action result. The
 * statuses written there are shared state: they tell later calls that a unit is transformed, and
 * they decide whether the copying action still copies or hands over to its inner action. Target
 * lists hold cell numbers of one group, with cells of the opposite group stored as their bitwise
 * complement. Hits read the old type before the visitor runs, because the result reports it.
 */
#include "Battle/CBatAttackTransform.h"

#include "Battle/BatAttackMaker.h"
#include "BattleRecord/BatAttackLists.h"
#include "BattleRecord/BattleRandom.h"
#include "BattleRecord/CBatActionResult.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/AttackClassTraits.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/CUnitTransformation.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitVisitors.h"

#include <algorithm>

namespace {

// An empty id gives null without a lookup. ChooseTransformTypeFrom treats null like a type that
// has no attack.
const IUsSoldier* BatTransformSoldierOfType(const CNorvastID& type) {
    return type.IsEmpty() ? nullptr : QueryIUsSoldier(FindGlobalUnitType(type));
}

// A null attack belongs to no class, so a soldier without an attack can still be copied by the
// doppelganger.
bool BatTransformIsClass(const IAttack* attack, const LAttackClass& attackClass) {
    return attack && attack->GetAttackClass() == attackClass;
}

// Illusions and guardians keep their shape.
bool BatTransformKeepsShape(const INorvastObjectMap* map, const CNorvastID& unit) {
    // A unit that cannot be found, or has no type, counts as keeping its shape, so target checks
    // refuse it instead of reading a category from nothing.
    const CNorUnit* object = GetUnit(map, unit);
    if (!object || !object->GetType()) return true;
    const LUnitCategory& category = object->GetType()->GetCategory();
    return category == LUnitCategory::L_ILLUSION || category == LUnitCategory::L_GUARDIAN;
}

// Gives -1 when the unit's group is not found. Callers that build target lists must test for this,
// since ~(-1) is 0 and would read as a real cell.
int BatTransformPosition(const INorvastObjectMap* map, const CBattleState& battle, const CNorvastID& unit) {
    const CNorUnitGroup* group = GetUnitGroupOf(map, GetUnitGroupId(battle, unit, true));
    return group ? group->GetUnitPosition(unit) : -1;
}

bool BatTransformInGroup(const CBattleState& battle, const CNorvastID& unit, const CNorvastID& group) {
    // A unit the battle lacks (a battle position id among them) would count as a defender.
    return battle.HasUnit(unit) && GetUnitGroupId(battle, unit, true) == group;
}

// The inner action of a shape-changing attack: the row of its alternative attack's class. An
// alternative that changes shape itself (or a missing one, which leaves the attack standing) would
// wrap itself without end: no inner action then.
std::unique_ptr<IBatAttack> BatTransformInner(const INorvastObjectMap* map, const CBattleState& battle,
                                              const CNorvastID& actor, const CNorvastID& owner, int number,
                                              const IAttack* alternative) {
    // Callers must accept a null result: it means there is no alternative to fall back on, and
    // their forwarding methods then answer false or do nothing.
    if (!alternative || AttackClassChangesShape(alternative->GetAttackClass())) return nullptr;
    return CreateBatAttackOfClass(map, alternative->GetAttackClass(), battle, actor, owner, number, false);
}

// Records a unit's new shape after the transform visitor changed it.
void BatTransformRecord(const INorvastObjectMap* map, CBattleState& battle, const CNorvastID& unit,
                        const CNorvastID& before, int status, CBatActionResult& result) {
    // The order matters. The clearing step wipes the whole range of transformation statuses, so
    // the new status has to be set after it. A unit changed twice therefore keeps only the latest
    // reason, and a lasting flag or a transform round must be written after this function returns.
    // Hit points are copied last from the map object, which the visitor has already changed, so
    // that the battle state and the map agree.
    result.AddUnitResult(unit, before, 0);
    ClearTransformStatuses(unit, battle);
    battle.SetStatus(unit, status, true);
    const CNorUnit* object = GetUnit(map, unit);
    battle.SetUnitHp(unit, object ? object->GetHitPoints() : 0);
}

} // namespace

bool IsTransformed(const CBattleState& battle, const CNorvastID& unit) {
    // The loop relies on the transformation statuses having consecutive values between these two
    // bounds. A new status of this kind has to lie inside the range, and an unrelated one must
    // not, or this test and the clearing below go wrong together.
    for (int status = CBattleState::kStatusTransformedByOther; status <= CBattleState::kStatusLevelDrained;
         ++status)
        if (battle.HasStatus(unit, status)) return true;
    return false;
}

void ClearTransformStatuses(const CNorvastID& unit, CBattleState& battle) {
    for (int status = CBattleState::kStatusTransformedByOther; status <= CBattleState::kStatusLevelDrained;
         ++status)
        battle.SetStatus(unit, status, false);
    // Zero stands for no transform round, so a caller that wants to keep a round must set it after
    // this call.
    battle.SetTransformRound(unit, 0);
}

CNorvastID ChooseTransformTypeFrom(const std::vector<CNorvastID>& candidates, int position) {
    if (candidates.empty()) return CNorvastID();
    // A lone candidate returns before the draw, so it takes nothing from the battle's random
    // source. With two or more, one draw is made for either line, which keeps the sequence of
    // random numbers independent of the position.
    if (candidates.size() == 1) return candidates.front();
    const size_t count = candidates.size();
    // The second reduction keeps the index below count whatever the draw returns.
    const size_t start = BattleRandomModulo(static_cast<uint32_t>(count)) % count;
    // An unknown position of -1 takes the back-line path, because -1 % 2 is -1 in C++ and not 0.
    if (position % 2 == 0) return candidates[start];
    // Takes each candidate once, wrapping at the end. With three candidates, start 2 and position
    // 3, the order is 2, 0, 1; if candidate 2 needs an adjacent enemy and candidate 0 does not,
    // candidate 0 is returned. A candidate whose soldier or attack is not found is passed over as
    // well.
    for (size_t k = 0; k < count; ++k) {
        const IUsSoldier* soldier = BatTransformSoldierOfType(candidates[(start + k) % count]);
        const IAttack* attack = soldier ? soldier->GetAttack() : nullptr;
        if (attack && !(attack->GetAttackReach() == LAttackReach::L_ADJACENT))
            return candidates[(start + k) % count];
    }
    return candidates[start];
}

// Without global data, a table or an attack id the candidate list stays empty, and the empty id
// that comes back tells the caller to leave the unit as it is.
CNorvastID ChooseTransformType(const CNorvastID& attack, int position, bool small) {
    std::vector<CNorvastID> candidates;
    const CGlobalData* globals = GlobalDataGet();
    const CUnitTransformTable* table = globals ? globals->GetTransformations() : nullptr;
    if (table && !attack.IsEmpty()) table->GetTransformations(attack, small, candidates);
    return ChooseTransformTypeFrom(candidates, position);
}

// One call goes back a single step. An empty result also means that the chain has ended, which is
// how the level drain recognises a unit it cannot lower.
CNorvastID GetPreviousLevelType(const CNorvastID& unitType) {
    const IUsUnit* type = unitType.IsEmpty() ? nullptr : FindGlobalUnitType(unitType);
    if (!type) return CNorvastID();
    if (const IUsRacialSoldier* soldier = CastToIUsRacialSoldier(type)) return soldier->GetPrevId();
    if (const IUsLeader* leader = CastToIUsLeader(type)) return leader->GetPrevId();
    return CNorvastID();
}

// Transform other.

CBatAttackTransformOther::CBatAttackTransformOther(const INorvastObjectMap* map, const CNorvastID& actor,
                                                   const CNorvastID& attackOwner, int attackNumber)
    : CBatAttackWithAttack(map, actor, attackOwner, attackNumber) {
    const CGlobalData* globals = GlobalDataGet();
    const CUnitTransformTable* table = globals ? globals->GetTransformations() : nullptr;
    // Both lists stay empty on this exit, so IsValidTarget refuses every unit and the action has
    // nothing to offer.
    if (!table || !m_attack) return;
    table->GetTransformations(m_attack->GetId(), true, m_small);
    table->GetTransformations(m_attack->GetId(), false, m_large);
}

bool CBatAttackTransformOther::IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                             const CNorvastID& target) {
    // Only backs the reference that GetTargetGroupId returns; it has to outlive the comparison in
    // the next line.
    CNorvastID group;
    if (!BatTransformInGroup(battle, target, GetTargetGroupId(battle, group))) return false;
    const IUsSoldier* soldier = GetUnitSoldier(map, target);
    if (!soldier || BatTransformKeepsShape(map, target)) return false;
    // The list depends on the target's own size, so a unit is compared only with the forms it
    // could actually take. A unit that already has one of them is refused even if the draw might
    // have picked another.
    const std::vector<CNorvastID>& candidates = Candidates(soldier->IsSizeSmall());
    // Without a candidate for its size the hit could change nothing.
    return !candidates.empty() &&
           std::find(candidates.begin(), candidates.end(), GetUnitTypeId(map, target)) == candidates.end();
}

CNorvastID& CBatAttackTransformOther::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    out = GetUnitGroupId(battle, m_actor, false);
    return out;
}

void CBatAttackTransformOther::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                           CBatTargetList& targets) {
    FillTargetsByReach(map, battle, *this, m_actor, m_attackOwner, false, targets, true);
}

bool CBatAttackTransformOther::UsesHitRoll(const CBattleState&, const CNorvastID&) {
    return true;
}

bool CBatAttackTransformOther::IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                                        const CNorvastID& target) {
    // With no attack to test against, the target counts as immune, in line with OnHit, which does
    // nothing in that case.
    return !m_attack || IsImmuneToAttack(map, battle, target, m_attack, false);
}

bool CBatAttackTransformOther::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_TRANSFORM_OTHER;
    return true;
}

void CBatAttackTransformOther::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                                     CBatActionResult& result) {
    const IUsSoldier* soldier = GetUnitSoldier(map, target);
    if (!soldier || !m_attack) return;
    // Read before the visitor runs, because afterwards the lookup would give the new type.
    const CNorvastID before = GetUnitTypeId(map, target);
    // The actor's position, not the target's, picks the form.
    const CNorvastID type = ChooseTransformTypeFrom(Candidates(soldier->IsSizeSmall()),
                                                    BatTransformPosition(map, battle, m_actor));
    // An empty type or a refused transformation leaves before anything is recorded, so statuses,
    // hit points and the result stay untouched.
    if (type.IsEmpty() || !VisitorTransformUnit(target, type, true, map, kVisitorApply)) return;
    BatTransformRecord(map, battle, target, before, CBattleState::kStatusTransformedByOther, result);
    // This flag and the round below come after BatTransformRecord, which clears both. The flag is
    // added to the ordinary status and does not replace it, so a lasting transformation carries
    // two statuses.
    if (m_attack->IsInfinite()) battle.SetStatus(target, CBattleState::kStatusTransformOtherLasting, true);
    battle.SetTransformRound(target, battle.GetRound());
}

// Transform self.

CBatAttackTransformSelf::CBatAttackTransformSelf(const INorvastObjectMap* map, const CBattleState& battle,
                                                 const CNorvastID& actor, const CNorvastID& attackOwner,
                                                 int attackNumber)
    : CBatAttackWithAttack(map, actor, attackOwner, attackNumber) {
    // Only a unit as attack owner gets an inner action. For an item m_inner stays null, and OnHit
    // uses exactly that to tell the two cases apart.
    if (attackOwner.GetType() == kIdTypeUnit)
        m_inner = BatTransformInner(map, battle, actor, attackOwner, attackNumber, m_attack);
}

// Compares the group that positive entries count from with the actor's own. Without an inner
// action both are the same and the answer is false; with an inner action aimed at the enemy they
// differ and own cells must be complemented.
bool CBatAttackTransformSelf::OwnGroupIsOther(const CBattleState& battle) {
    CNorvastID group;
    return GetTargetGroupId(battle, group) != GetUnitGroupId(battle, m_actor, true);
}

bool CBatAttackTransformSelf::IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                            const CNorvastID& target) {
    // The actor is accepted before the inner action is asked, since an attack aimed at enemies
    // would refuse it. With no inner action the actor is the only valid target here; other units
    // of the group go through IsValidItemTarget.
    if (target == m_actor) return true;
    return m_inner && m_inner->IsValidTarget(map, battle, target);
}

// The inner action's group takes precedence because its FillTargets supplies the plain entries of
// the list. Reporting the actor's group instead would make those cells point at the wrong side.
CNorvastID& CBatAttackTransformSelf::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    if (m_inner) return m_inner->GetTargetGroupId(battle, out);
    out = GetUnitGroupId(battle, m_actor, true);
    return out;
}

void CBatAttackTransformSelf::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                          CBatTargetList& targets) {
    if (m_inner)
        m_inner->FillTargets(map, battle, targets);
    else
        targets.clear();
    const int position = BatTransformPosition(map, battle, m_actor);
    // Also stops the -1 of an unknown position from being turned into cell 0.
    if (position < 0 || position >= CBattleState::kPositionCount) return;
    // The actor's own cell counts from the list's group: negative when the inner action aims at the
    // enemy, as written, positive when it aims at the actor's own group.
    targets.insert(OwnGroupIsOther(battle) ? ~position : position);
}

void CBatAttackTransformSelf::AddExtraTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                              CBatTargetList& targets) {
    const CNorUnitGroup* group = GetUnitGroupOf(map, GetUnitGroupId(battle, m_actor, true));
    if (!group) return;
    // The same sign rule as in FillTargets has to hold here, since both write into lists read
    // against GetTargetGroupId.
    const bool other = OwnGroupIsOther(battle);
    static const int kExcluded[] = {CBattleState::kStatusDead,      CBattleState::kStatusDeathCounted,
                                    CBattleState::kStatusRetreated, CBattleState::kStatusRetreating,
                                    CBattleState::kStatusKeptOut,   CBattleState::kStatusUnsummoned};
    // A large unit is listed once, at its front cell.
    for (const CNorvastID& unit : group->GetUnits()) {
        const int position = group->GetUnitPosition(unit);
        if (position < 0 || position >= CBattleState::kPositionCount) continue;
        // One of these statuses is enough to leave the unit's cell out.
        if (std::any_of(std::begin(kExcluded), std::end(kExcluded),
                        [&](int status) { return battle.HasStatus(unit, status); }))
            continue;
        targets.insert(other ? ~position : position);
    }
}

bool CBatAttackTransformSelf::IsValidItemTarget(const INorvastObjectMap*, const CBattleState& battle,
                                                const CNorvastID& target) {
    // Tests membership of the actor's group alone; size and category play no part at this point.
    return BatTransformInGroup(battle, target, GetUnitGroupId(battle, m_actor, true));
}

bool CBatAttackTransformSelf::UsesHitRoll(const CBattleState& battle, const CNorvastID& target) {
    // Changing oneself needs no roll. The same split runs through the methods below: the actor as
    // target is answered here, any other unit by the inner action, and without an inner action the
    // answer is false.
    return target != m_actor && m_inner && m_inner->UsesHitRoll(battle, target);
}

bool CBatAttackTransformSelf::DisablesTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                             const CNorvastID& target) {
    return target != m_actor && m_inner && m_inner->DisablesTarget(map, battle, target);
}

bool CBatAttackTransformSelf::IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                                       const CNorvastID& target) {
    return target != m_actor && m_inner && m_inner->IsImmune(map, battle, target);
}

void CBatAttackTransformSelf::OnMiss(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                                     CBatActionResult& result) {
    if (target != m_actor && m_inner) m_inner->OnMiss(map, battle, target, result);
}

bool CBatAttackTransformSelf::GetAttackClass(const CNorvastID& target, const CBattleState& battle,
                                             LAttackClass& out) {
    // For any other target the class is the inner action's, so the same action can report
    // different classes within one target list. When the result is false and there is no inner
    // action, out is left unwritten.
    if (target == m_actor) {
        out = LAttackClass::L_TRANSFORM_SELF;
        return true;
    }
    return m_inner && m_inner->GetAttackClass(target, battle, out);
}

bool CBatAttackTransformSelf::GetItemAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    // An item reports this class for every target, because its hit transforms other units of the
    // group and not only the actor.
    out = LAttackClass::L_TRANSFORM_SELF;
    return true;
}

void CBatAttackTransformSelf::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                                    CBatActionResult& result) {
    // Any other unit a unit's own action reaches is the inner action's target, an ally it heals
    // among them; only an item's action, which has no inner action, transforms others.
    if (target != m_actor && m_inner) {
        // This comes before the group check, since the inner action may well aim at the enemy
        // group.
        m_inner->OnHit(map, battle, target, result);
        return;
    }
    if (target != m_actor && !BatTransformInGroup(battle, target, GetUnitGroupId(battle, m_actor, true)))
        return;
    // The table is looked up by the owner's attack as fetched here, not by m_attack, which the
    // constructor uses as the alternative for the inner action.
    const IAttack* own = GetOwnerAttackRaw(map, m_attackOwner, m_attackNumber);
    const IUsSoldier* soldier = GetUnitSoldier(map, target);
    if (!own || !soldier) return;
    const CNorvastID before = GetUnitTypeId(map, target);
    const CNorvastID type =
        ChooseTransformType(own->GetId(), BatTransformPosition(map, battle, target), soldier->IsSizeSmall());
    if (type.IsEmpty() || !VisitorTransformUnit(target, type, false, map, kVisitorApply)) return;
    BatTransformRecord(map, battle, target, before, CBattleState::kStatusTransformedSelf, result);
}

// This and the four queries below describe the inner action alone; the self-transformation is none
// of these kinds, so without an inner action they answer false.
bool CBatAttackTransformSelf::IsReviveItem(const CBattleState& battle, const INorvastObjectMap* map) {
    return m_inner && m_inner->IsReviveItem(battle, map);
}
bool CBatAttackTransformSelf::IsRevive(const CBattleState& battle) {
    return m_inner && m_inner->IsRevive(battle);
}
bool CBatAttackTransformSelf::IsHeal(const CBattleState& battle) {
    return m_inner && m_inner->IsHeal(battle);
}
bool CBatAttackTransformSelf::IsDoppelganger(const CBattleState& battle) {
    return m_inner && m_inner->IsDoppelganger(battle);
}
bool CBatAttackTransformSelf::IsSummon(const CBattleState& battle) {
    return m_inner && m_inner->IsSummon(battle);
}

// Doppelganger.

CBatAttackDoppelganger::CBatAttackDoppelganger(const INorvastObjectMap* map, const CBattleState& battle,
                                               const CNorvastID& actor, const CNorvastID& attackOwner,
                                               int attackNumber, bool opening)
    : CBatAttackWithAttack(map, actor, attackOwner, attackNumber),
      m_inner(BatTransformInner(map, battle, actor, attackOwner, attackNumber, m_attack)),
      m_opening(opening) {
    // Without its attack (a number naming none) it has nothing to copy with.
    if (!m_attack) m_copyEnabled = false;
    // A transformed actor and the opening phase both skip the search and leave the copy enabled.
    // For the transformed actor this matters, because InnerAnswers needs the flag to be true
    // before the inner action may report what kind it is.
    if (!m_copyEnabled || IsTransformed(battle, actor) || m_opening) return;
    CBatTargetList targets;
    // The flag must still be true during the search, since IsValidTarget judges copy targets only
    // while IsActive holds. An empty list then disables the copy for the life of this object.
    FillCopyTargets(map, battle, targets);
    m_copyEnabled = !targets.empty();
}

// The switch between copying and fighting, worked out again on each call. After a successful copy
// the new status makes it false, so the same object goes over to its inner action. Any
// transformation counts, including one by an enemy or a drained level, and clearing the statuses
// opens the copy again if it is enabled.
bool CBatAttackDoppelganger::IsActive(const CBattleState& battle) const {
    return m_copyEnabled && !IsTransformed(battle, m_actor);
}

void CBatAttackDoppelganger::FillCopyTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                             CBatTargetList& targets) {
    FillTargetsByReach(map, battle, *this, m_actor, m_attackOwner, true, targets, false);
    // The other group needs a list of its own, because both groups use the same cell numbers. Own
    // cell 1 stays 1 while the other group's cell 1 is entered as -2, so the two do not collide.
    CBatTargetList others;
    FillTargetsByReach(map, battle, *this, m_actor, m_attackOwner, false, others, false);
    for (int position : others)
        targets.insert(~position);
}

bool CBatAttackDoppelganger::IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                           const CNorvastID& target) {
    if (!IsActive(battle)) return m_inner && m_inner->IsValidTarget(map, battle, target);
    // No group is compared, as units of both sides may be copied. Large units, other
    // doppelgangers, illusions, guardians and the dead are refused; the attack test also rules out
    // the actor itself while its type has the copying attack.
    if (!battle.HasUnit(target)) return false;
    const IUsSoldier* soldier = GetUnitSoldier(map, target);
    return soldier && soldier->IsSizeSmall() &&
           !BatTransformIsClass(soldier->GetAttack(), LAttackClass::L_DOPPELGANGER) &&
           !BatTransformKeepsShape(map, target) && !battle.HasStatus(target, CBattleState::kStatusDead);
}

CNorvastID& CBatAttackDoppelganger::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    if (IsActive(battle)) {
        // Own cells are the plain entries of FillCopyTargets, so the list has to count from the
        // actor's group while the copy is open.
        out = GetUnitGroupId(battle, m_actor, true);
        return out;
    }
    // The inner action's targets count from its own group (an alternative that heals aims at allies).
    if (m_inner) return m_inner->GetTargetGroupId(battle, out);
    out = GetUnitGroupId(battle, m_actor, false);
    return out;
}

void CBatAttackDoppelganger::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                         CBatTargetList& targets) {
    if (IsActive(battle)) {
        FillCopyTargets(map, battle, targets);
        return;
    }
    targets.clear();
    // An actor that can no longer copy gets an empty list in the opening phase, which keeps its
    // alternative attack out of that phase.
    if (!battle.IsOpeningPhase() && m_inner) m_inner->FillTargets(map, battle, targets);
}

// Adds nothing: FillCopyTargets already covers both groups, and the inner action is not asked for
// extra cells.
void CBatAttackDoppelganger::AddExtraTargets(const INorvastObjectMap*, const CBattleState&, CBatTargetList&) {
}

bool CBatAttackDoppelganger::IsValidItemTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                               const CNorvastID& target) {
    return IsValidTarget(map, battle, target);
}

bool CBatAttackDoppelganger::UsesHitRoll(const CBattleState& battle, const CNorvastID& target) {
    // A copy needs no roll and meets no immunity, so these answers are false while it is open.
    // Afterwards the inner action decides.
    return !IsActive(battle) && m_inner && m_inner->UsesHitRoll(battle, target);
}

bool CBatAttackDoppelganger::DisablesTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                            const CNorvastID& target) {
    return !IsActive(battle) && m_inner && m_inner->DisablesTarget(map, battle, target);
}

bool CBatAttackDoppelganger::IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                                      const CNorvastID& target) {
    return !IsActive(battle) && m_inner && m_inner->IsImmune(map, battle, target);
}

void CBatAttackDoppelganger::OnMiss(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                                    CBatActionResult& result) {
    if (!IsActive(battle) && m_inner) m_inner->OnMiss(map, battle, target, result);
}

bool CBatAttackDoppelganger::GetAttackClass(const CNorvastID& target, const CBattleState& battle,
                                            LAttackClass& out) {
    // The class follows the current state and not the target, so the answer changes once a copy
    // has succeeded.
    if (IsActive(battle)) {
        out = LAttackClass::L_DOPPELGANGER;
        return true;
    }
    return m_inner && m_inner->GetAttackClass(target, battle, out);
}

bool CBatAttackDoppelganger::GetItemAttackClass(const CNorvastID& target, const CBattleState& battle,
                                                LAttackClass& out) {
    return GetAttackClass(target, battle, out);
}

void CBatAttackDoppelganger::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                                   CBatActionResult& result) {
    // Must be tested before the transformation below, which sets the status that ends the copy.
    if (!IsActive(battle)) {
        if (m_inner) m_inner->OnHit(map, battle, target, result);
        return;
    }
    // The target is only read. The actor is the unit that changes, so the lookup of the old type,
    // the visitor and the record all name m_actor.
    const CNorvastID targetType = GetUnitTypeId(map, target);
    if (targetType.IsEmpty() || !GetUnit(map, m_actor)) return;
    // A generated type is copied as the type it was generated from.
    const CGlobalData* globals = GlobalDataGet();
    const IUnitGenerator* generator = globals ? globals->GetUnitGenerator() : nullptr;
    CNorvastID copied = generator ? generator->GetBaseUnitType(targetType) : targetType;
    // Falls back to the target's own type when the generator names no base type for it.
    if (copied.IsEmpty()) copied = targetType;
    const CNorvastID before = GetUnitTypeId(map, m_actor);
    // After a failed transformation no status is set, so IsActive stays true and the copy remains
    // open.
    if (!VisitorTransformUnit(m_actor, copied, false, map, kVisitorApply)) return;
    BatTransformRecord(map, battle, m_actor, before, CBattleState::kStatusDoppelganger, result);
}

bool CBatAttackDoppelganger::IsReviveItem(const CBattleState& battle, const INorvastObjectMap* map) {
    // InnerAnswers also requires the copy to be enabled. An actor that found nobody to copy
    // therefore answers false here and in the revive, heal and summon queries, although its
    // targets and hits already go to the inner action.
    return !IsActive(battle) && InnerAnswers() && m_inner->IsReviveItem(battle, map);
}
bool CBatAttackDoppelganger::IsRevive(const CBattleState& battle) {
    return !IsActive(battle) && InnerAnswers() && m_inner->IsRevive(battle);
}
bool CBatAttackDoppelganger::IsHeal(const CBattleState& battle) {
    return !IsActive(battle) && InnerAnswers() && m_inner->IsHeal(battle);
}
bool CBatAttackDoppelganger::IsDoppelganger(const CBattleState& battle) {
    // With the copy disabled the action still reports itself as a doppelganger, the counterpart of
    // the other kind queries staying silent in that state.
    if (IsActive(battle) || !m_copyEnabled) return true;
    return m_inner && m_inner->IsDoppelganger(battle);
}
bool CBatAttackDoppelganger::IsSummon(const CBattleState& battle) {
    return !IsActive(battle) && InnerAnswers() && m_inner->IsSummon(battle);
}

// Drain level.

bool CBatAttackDrainLevel::IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                         const CNorvastID& target) {
    CNorvastID group;
    // The previous type is taken from the unit's current type, so a unit at the bottom of its
    // chain is no target, even if earlier drains brought it there.
    return BatTransformInGroup(battle, target, GetTargetGroupId(battle, group)) &&
           !GetPreviousLevelType(GetUnitTypeId(map, target)).IsEmpty() &&
           !battle.HasStatus(target, CBattleState::kStatusRetreating);
}

CNorvastID& CBatAttackDrainLevel::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    out = GetUnitGroupId(battle, m_actor, false);
    return out;
}

void CBatAttackDrainLevel::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                       CBatTargetList& targets) {
    FillTargetsByReach(map, battle, *this, m_actor, m_attackOwner, false, targets, true);
}

bool CBatAttackDrainLevel::UsesHitRoll(const CBattleState&, const CNorvastID&) {
    return true;
}

bool CBatAttackDrainLevel::IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                                    const CNorvastID& target) {
    // A missing attack counts as immunity, matching the early exit in OnHit.
    return !m_attack || IsImmuneToAttack(map, battle, target, m_attack, false);
}

bool CBatAttackDrainLevel::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_DRAIN_LEVEL;
    return true;
}

void CBatAttackDrainLevel::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                                 CBatActionResult& result) {
    const CNorvastID before = GetUnitTypeId(map, target);
    // Immunity is tested again at the moment of the hit, so a call that skipped IsImmune still
    // changes nothing.
    if (before.IsEmpty() || !m_attack || IsImmuneToAttack(map, battle, target, m_attack, false)) return;
    // Each hit lowers the present type by one step. In a chain A, B, C a unit of type C becomes B,
    // a second hit makes it A, and a third finds no previous type and leaves it alone.
    const CNorvastID previous = GetPreviousLevelType(before);
    if (previous.IsEmpty()) return;
    const CGlobalData* globals = GlobalDataGet();
    const IUnitGenerator* generator = globals ? globals->GetUnitGenerator() : nullptr;
    // A previous type that is itself a generated one is produced before the visitor is asked to
    // use it, so this step cannot move below the transformation.
    if (generator && generator->IsGeneratedType(previous)) generator->GenerateUnitType(previous);
    if (!VisitorTransformUnit(target, previous, false, map, kVisitorApply)) return;
    BatTransformRecord(map, battle, target, before, CBattleState::kStatusLevelDrained, result);
}

// The end of a transformation.

bool CBatAttackUntransformEffect::IsValidTarget(const INorvastObjectMap*, const CBattleState&,
                                                const CNorvastID&) {
    // The unit is fixed at construction, so the target passed in is not examined, neither here nor
    // in OnHit.
    return true;
}

CNorvastID& CBatAttackUntransformEffect::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    out = GetUnitGroupId(battle, m_unit, true);
    return out;
}

void CBatAttackUntransformEffect::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                              CBatTargetList& targets) {
    const int position = BatTransformPosition(map, battle, m_unit);
    // An unknown position adds no entry. A negative number in the list would be read as a cell of
    // the opposite group.
    if (position >= 0) targets.insert(position);
}

bool CBatAttackUntransformEffect::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass&) {
    // Undoing a transformation belongs to no attack class; out stays unwritten and callers must
    // check the result first.
    return false;
}

void CBatAttackUntransformEffect::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID&,
                                        CBatActionResult& result) {
    if (!GetUnit(map, m_unit)) return;
    // The transformed type has to be read before the undo, since the result reports what the unit
    // was up to now.
    const CNorvastID before = GetUnitTypeId(map, m_unit);
    VisitorUndoTransformUnit(m_unit, map, kVisitorApply);
    result.AddUnitResult(m_unit, before, 0);
    ClearTransformStatuses(m_unit, battle);
    // Looked up again after the undo, so the hit points come from the unit in its restored form; a
    // unit no longer found gets 0.
    const CNorUnit* object = GetUnit(map, m_unit);
    battle.SetUnitHp(m_unit, object ? object->GetHitPoints() : 0);
}
