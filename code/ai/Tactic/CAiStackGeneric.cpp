/*
 * Decides what a stack may do in the tactical layer and prepares it beforehand. MakeRole picks the
 * role class from the owner and the leader and gives it the action filter. CollectGoals then reads
 * the current flags, turns them into an ordered list of goal kinds, builds each goal through the
 * goal source and keeps those the filter allows. Plan runs the upkeep steps, which share one
 * budget passed by reference. Some facts are fixed when the role is built and others are looked up
 * on every call, so a role can outlive part of what it knows.
 */
#include "ai/Tactic/CAiStackGeneric.h"

#include "ai/AiEffectiveOrder.h"
#include "ai/Tactic/AiGoalKinds.h"
#include "ai/Tactic/AiStackUpkeep.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/Common/INorvastObjectMap.h"

#include <algorithm>
#include <cstdlib>

namespace {

const IUsUnit* RoleLeaderType(const INorvastObjectMap* map, const CNorStack& stack) {
    const CNorUnit* leader = GetUnit(map, stack.GetLeader());
    return leader ? leader->GetType() : nullptr;
}

// The lists of the fighter, neutral, rod planter and thief; the summoned role has its own.
std::vector<int> RoleLandKinds(AiRoleKind role, const AiRoleFlags& f) {
    std::vector<int> k;
    // A rioting town leaves these roles without a single goal, so ProposesGoals answers false. The
    // summoned role's list does not look at this flag.
    if (f.riot) return k;
    k.reserve(kAiGoalKindEnd);
    const bool fighter = role == AiRoleKind::kFighter;
    const bool neutral = role == AiRoleKind::kNeutral;
    const bool rod = role == AiRoleKind::kRod;
    const bool thief = role == AiRoleKind::kThief;
    const auto add = [&k](std::initializer_list<int> kinds) {
        for (int kind : kinds)
            k.push_back(kind);
    };

    // The goals of free choice, retreat included, are dropped as a whole when the stack must heal
    // or its owner is captured. What follows is added under its own conditions.
    if (!f.heal && !f.captured) {
        if (neutral) {
            if (f.alive) {
                if (!f.water) add({kAiGoalAttackCity});
                add({kAiGoalAttackStack, kAiGoalMoveToStack});
            }
        } else {
            add({kAiGoalRetreat});
            if (fighter && f.alive) {
                add({kAiGoalAttackStack, kAiGoalMoveToStack});
                if (!f.water)
                    add({kAiGoalAttackCity, kAiGoalVisitRuin, kAiGoalHireUnitTactic, kAiGoalHireMercs,
                         kAiGoalVisitMage, kAiGoalVisitMerchant, kAiGoalVisitTemple, kAiGoalVisitTrainer});
            }
            if (rod && f.alive && !f.water)
                add({kAiGoalPlantRod, kAiGoalAttackRod, kAiGoalHireUnitTactic, kAiGoalVisitMage,
                     kAiGoalVisitTemple});
            if (thief && f.alive && !f.water) {
                add({kAiGoalNobleStack, kAiGoalNobleCity});
                if (f.steal) add({kAiGoalNobleMerchant});
                add({kAiGoalVisitTemple});
            }
        }
    }

    // Added for healing and captured stacks as well; only a riot keeps it out.
    add({kAiGoalAttackStackBezerk});

    if (!f.captured) {
        if (!rod) add({kAiGoalAttackParty});
        add({kAiGoalAttackStackRoam, kAiGoalMoveToLocation, kAiGoalGuard, kAiGoalDefendParty,
             kAiGoalDefendLocation});
        if (neutral) add({kAiGoalEnterCityRoam});
    }

    if (!f.water) {
        if (!neutral) add({kAiGoalAssistMove, kAiGoalGiveItems});
        if (f.alive) {
            add({kAiGoalAttackCityBezerk});
            // The early return cuts the list for a captured owner. A living land fighter then has
            // just kAiGoalAttackStackBezerk, kAiGoalAssistMove, kAiGoalGiveItems and
            // kAiGoalAttackCityBezerk.
            if (f.captured) return k;
            add({kAiGoalAttackCityRoam, kAiGoalSecureCity});
        }
    }

    // Catches the captured stacks that did not return above: those on water and those whose leader
    // is dead.
    if (f.captured) return k;
    if (!f.heal) {
        if (fighter || thief) {
            if (!f.water) add({kAiGoalHealReviveTactic, kAiGoalDefendCity});
            // Not tied to land, so a water fighter gets it too; a thief needs the L_STEAL order.
            if (fighter || f.steal) add({kAiGoalTakeBag});
        } else if (neutral) {
            if (!f.water) add({kAiGoalDefendCity});
            add({kAiGoalTakeBag, kAiGoalTakeBagRoam});
        } else if (rod && !f.water) {
            add({kAiGoalHealReviveTactic});
        }
    }

    // Healing stacks reach this line, captured ones do not, so a captured stack inside a town is
    // never offered this goal.
    if (f.inside) add({kAiGoalStayInside});
    return k;
}

// Of all the flags only water matters here: a dead leader, healing, capture or riot does not
// shorten the list.
std::vector<int> RoleSummonKinds(const AiRoleFlags& f) {
    std::vector<int> k;
    k.reserve(kAiGoalKindEnd);
    const auto add = [&k](std::initializer_list<int> kinds) {
        for (int kind : kinds)
            k.push_back(kind);
    };
    add({kAiGoalAttackParty, kAiGoalAttackStackBezerk, kAiGoalAttackStackRoam});
    if (!f.water) add({kAiGoalAttackCityBezerk, kAiGoalAttackCityRoam, kAiGoalSecureCity, kAiGoalDefendCity});
    add({kAiGoalMoveToLocation, kAiGoalGuard, kAiGoalDefendParty, kAiGoalDefendLocation, kAiGoalSummonAttack});
    if (!f.water) add({kAiGoalAttackCity});
    add({kAiGoalMoveToStack});
    return k;
}

} // namespace

std::vector<int> AiRoleGoalKinds(AiRoleKind role, const AiRoleFlags& flags) {
    return role == AiRoleKind::kSummon ? RoleSummonKinds(flags) : RoleLandKinds(role, flags);
}

// The water, riot and attitude facts are read once here and never refreshed, so a change in them
// needs a new role. Position, owner, healing and capture are looked up on each call. For a stack
// that is not on the map the defaults stay: both flags false and no attitudes.
CAiStackGeneric::CAiStackGeneric(const INorvastObjectMap* map, const CNorvastID& stack,
                                 std::unique_ptr<IAiActionFilter> filter)
    : m_map(map), m_stack(stack), m_filter(std::move(filter)), m_source(AiMakeGoal) {
    // The leading :: is needed because the member GetStack hides the free function of that name.
    const CNorStack* object = map ? ::GetStack(map, stack) : nullptr;
    if (!object) return;
    const IUsSoldier* soldier = QueryIUsSoldier(RoleLeaderType(map, *object));
    m_waterOnly = soldier && soldier->IsWaterOnly();
    if (!object->GetInside().IsEmpty()) {
        // Only a CNorVillage can riot; for another kind of fortification the cast gives null and
        // the flag stays false.
        const auto* town = dynamic_cast<const CNorVillage*>(GetFortification(map, object->GetInside()));
        m_riotingTown = town && town->GetRiotTurn().Get() != 0;
    }
    const CNorPlayer* owner = GetPlayer(map, object->GetOwner());
    const CGlobalData* globals = GlobalDataGet();
    const CAiAttitudesTable* table = globals ? globals->GetAiAttitudes() : nullptr;
    // A plain pointer into the global table, not owned by the role. It is null when the owner, the
    // globals or the table is missing, so users must test it.
    m_attitudes = owner && table ? table->Find(owner->GetAttitude()) : nullptr;
}

const CNorStack* CAiStackGeneric::GetStack() const {
    return m_map ? ::GetStack(m_map, m_stack) : nullptr;
}

CKyPoint CAiStackGeneric::GetPosition() const {
    return m_map ? GetStackPosition(m_map, m_stack) : CKyPoint(-1, -1);
}

bool CAiStackGeneric::IsInside() const {
    const CNorStack* stack = GetStack();
    return stack && !stack->GetInside().IsEmpty();
}

bool CAiStackGeneric::IsOwnerCaptured() const {
    const CNorPlayer* owner = GetOwner();
    return owner && owner->IsCaptured();
}

bool CAiStackGeneric::MustStayToHeal() const {
    const CNorStack* stack = GetStack();
    // Outside a fortification the answer is false, even with dead or wounded units.
    if (!stack || stack->GetInside().IsEmpty()) return false;
    // Without an attitudes record only a dead unit keeps the stack in.
    const int32_t stayMin = m_attitudes ? m_attitudes->GetHpStayMin().Get() : 0;
    for (const CNorvastID& id : stack->GetGroup().GetUnits()) {
        const CNorUnit* unit = GetUnit(m_map, id);
        if (!unit) continue;
        if (!unit->IsAlive()) return true;
        const int32_t most = unit->GetHitPointMax();
        // The percentage is rounded down before the comparison: 39 of 80 points give 3900 / 80 =
        // 48, which keeps the stack in at a minimum of 49 but not at 48. The 64-bit product cannot
        // overflow, and the test of the maximum prevents a division by zero.
        if (most > 0 && int64_t(unit->GetHitPoints()) * 100 / most < stayMin) return true;
    }
    return false;
}

int32_t CAiStackGeneric::Distance(const CKyPoint& cell) const {
    const CKyPoint at = GetPosition();
    // The larger of the two axis differences: from (2,3) to (5,4) it is max(3, 1) = 3. Diagonal
    // neighbours are therefore at distance 1 and count as adjacent.
    return std::max(std::abs(at.x - cell.x), std::abs(at.y - cell.y));
}

const CNorPlayer* CAiStackGeneric::GetOwner() const {
    const CNorStack* stack = GetStack();
    return stack ? GetPlayer(m_map, stack->GetOwner()) : nullptr;
}

const CNorSubRace* CAiStackGeneric::GetSubRace() const {
    const CNorStack* stack = GetStack();
    const CNorvastID id = stack ? stack->GetSubRace() : CNorvastID();
    return id.IsEmpty() ? nullptr : dynamic_cast<const CNorSubRace*>(m_map->FindObject(id));
}

const IAiActionFilter& CAiStackGeneric::GetFilter() const {
    // A role built without a filter falls back to the shared free one, so callers always get a
    // usable reference.
    if (m_filter) return *m_filter;
    return CAiActionFilterFree::Shared();
}

AiRoleFlags CAiStackGeneric::ReadFlags() const {
    AiRoleFlags flags;
    const CNorStack* stack = GetStack();
    const CNorUnit* leader = stack ? GetUnit(m_map, stack->GetLeader()) : nullptr;
    // A leader missing from the map counts as dead, which removes the goals that need a living
    // one.
    flags.alive = leader && leader->IsAlive();
    flags.water = IsWaterOnly();
    flags.heal = MustStayToHeal();
    flags.captured = IsOwnerCaptured();
    flags.riot = IsInRiotingTown();
    flags.inside = IsInside();
    flags.steal = stack && AiEffectiveOrder(*stack).order == LOrderCategory::L_STEAL;
    return flags;
}

void CAiStackGeneric::CollectGoals(const INorvastObjectMap*, AiTacticGoals& goals) {
    // The map argument is ignored; the role reads the map it was built with. An empty goal source
    // yields no goals.
    if (!GetStack() || !m_source) return;
    for (int kind : AiRoleGoalKinds(Kind(), ReadFlags()))
        if (auto goal = m_source(kind)) AddGoal(goals, std::move(goal));
}

bool CAiStackGeneric::ProposesGoals(const INorvastObjectMap* map) {
    // Builds the full list and throws it away, so the answer includes the filter's verdict but
    // costs as much as CollectGoals.
    AiTacticGoals goals;
    CollectGoals(map, goals);
    return !goals.empty();
}

void CAiStackGeneric::AddEvaluation(AiTacticEvals& evals, std::unique_ptr<IAiTacticActionEval> eval) {
    // A null or refused evaluation is simply destroyed with the parameter, and the caller is not
    // told. AddGoal treats goals the same way.
    if (eval && GetFilter().AllowsEvaluation(*eval)) evals.push_back(std::move(eval));
}

void CAiStackGeneric::AddGoal(AiTacticGoals& goals, std::unique_ptr<IAiTacticActionComposed> goal) {
    if (goal && GetFilter().AllowsGoal(*goal)) goals.push_back(std::move(goal));
}

void CAiStackGeneric::PlanItems(INorvastObjectMap* map, IAiServerActions& actions, bool takeItems) {
    if (takeItems)
        AiUpkeepTakeCityItems(map, actions, m_stack);
    else
        AiUpkeepLeaveItems(map, actions, m_stack);
}

void CAiStackGeneric::PlanGarrison(INorvastObjectMap* map, IAiServerActions& actions) {
    AiUpkeepReorder(map, actions, m_stack);
}

void CAiStackGeneric::PlanUnits(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) {
    AiUpkeepHealRevive(map, actions, m_stack, budget);
}

void CAiStackGeneric::PlanField(INorvastObjectMap* map, IAiServerActions& actions) {
    AiUpkeepReorder(map, actions, m_stack);
}

void CAiStackGeneric::PlanHealing(INorvastObjectMap* map, IAiServerActions& actions) {
    AiUpkeepPotions(map, actions, m_stack);
}

void CAiStackGeneric::PlanFinal(INorvastObjectMap* map, IAiServerActions& actions) {
    AiUpkeepEquipBest(map, actions, m_stack);
}

void CAiStackGeneric::PlanSteps(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget,
                                bool takeItems) {
    // Inside and outside share the same reordering; being inside adds the item step and, unless
    // the owner is captured, the unit step, the only one that receives the budget.
    if (IsInside()) {
        PlanItems(map, actions, takeItems);
        PlanGarrison(map, actions);
        if (!IsOwnerCaptured()) PlanUnits(map, actions, budget);
    } else {
        PlanField(map, actions);
    }
    PlanHealing(map, actions);
    // Equipping comes last so that it works on what the item and potion steps have left.
    PlanFinal(map, actions);
}

void CAiStackFighter::Plan(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) {
    PlanSteps(map, actions, budget, true);
}

void CAiStackNeutral::Plan(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) {
    PlanSteps(map, actions, budget, true);
}

void CAiStackRod::Plan(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) {
    // False makes the stack leave its items in the fortification, where the fighter and the
    // neutral role take items instead; the thief does the same.
    PlanSteps(map, actions, budget, false);
}

void CAiStackThief::Plan(INorvastObjectMap* map, IAiServerActions& actions, CCurrency& budget) {
    PlanSteps(map, actions, budget, false);
}

std::unique_ptr<CAiStackGeneric> MakeRole(const INorvastObjectMap* map, const CNorvastID& id) {
    const CNorStack* stack = map ? GetStack(map, id) : nullptr;
    if (!stack) return nullptr;
    std::unique_ptr<IAiActionFilter> filter = MakeActionFilter(map, id);
    // The order of these tests decides mixed cases. The owner comes first, so a neutral stack led
    // by a noble becomes CAiStackNeutral, and a summoned leader with the rod ability becomes
    // CAiStackSummon.
    if (IsNeutralPlayer(stack->GetOwner(), map)) return std::make_unique<CAiStackNeutral>(map, id, std::move(filter));
    const IUsUnit* type = RoleLeaderType(map, *stack);
    // Without a leader type the category stays null, and both category tests below are passed
    // over.
    const LUnitCategory* category = type ? &type->GetCategory() : nullptr;
    if (category && *category == LUnitCategory::L_NOBLE)
        return std::make_unique<CAiStackThief>(map, id, std::move(filter));
    if (category && (*category == LUnitCategory::L_SUMMON || *category == LUnitCategory::L_ILLUSION))
        return std::make_unique<CAiStackSummon>(map, id, std::move(filter));
    const IUsStackLeader* leader = QueryIUsStackLeader(type);
    if (leader && leader->HasAbility(LLeaderAbility::L_ROD))
        return std::make_unique<CAiStackRod>(map, id, std::move(filter));
    return std::make_unique<CAiStackFighter>(map, id, std::move(filter));
}
