/*
 * Turns a stack's free places into two kinds of errand, a walk to a camp that sells units and an
 * entry into an own fortification with a garrison. Each goal's Generate sifts the map and adds an
 * evaluation for each target that passes; the evaluation's Evaluate scores the target and puts an
 * action among the candidates. The buying does not sit in Execute: it starts when StackVisit
 * receives the message that the stack has reached the camp, and its result shows in GetStatus.
 * Budget, claimed targets and past outcomes come from the shared tactic object, and each purchase
 * attempt lowers that budget for whoever reads it next.
 */
#include "ai/Tactic/AiHireMercs.h"

#include "ai/AiSavedRecords.h"
#include "ai/AiTacticalMemory.h"
#include "ai/IAiServerActions.h"
#include "ai/Tactic/AiEnterCity.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiTactic.h"
#include "BattleRecord/BattleRandom.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "Protocol/CmdStackMsgs.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/UnitGroupVisitors.h"

#include <utility>
#include <vector>

namespace {

// The enroll cost of a mercenary's type; null when global data lacks the type.
const CCurrency* HireEnrollCost(const CNorvastID& unitType) {
    // The pointer leads into the type's own data, so nothing is copied and the caller owns
    // nothing.
    const IUsSoldier* soldier = QueryIUsSoldier(FindGlobalUnitType(unitType));
    return soldier ? &soldier->GetEnrollCost() : nullptr;
}

// Some offered type the budget can pay.
bool HireCampAffordable(const CNorSiteMercs& camp, const CCurrency& budget) {
    // A type of unknown cost is passed over. One payable type is enough, since BuyUnits picks
    // again by price for each place.
    for (auto it = camp.SiteGoodsBegin(); it != camp.SiteGoodsEnd(); ++it) {
        const CCurrency* cost = HireEnrollCost(it->unitType);
        if (cost && !budget.IsLess(*cost)) return true;
    }
    return false;
}

class CAiHireMercsGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return 11; }
    // The stack is tested before the map scan, so a full stack or one with a captured owner costs
    // no scan. The cast lets only mercenary camps through among all sites, and the camp's last
    // cell serves as the entrance to walk to.
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal& tactic) override {
        const CNorvastID& stack = role.GetStackId();
        if (AiFreePlaces(map, stack) <= 0 || role.IsOwnerCaptured()) return;
        for (iterator_omap it(map, CNorSite::kType); !it.IsEnd(); it.Next()) {
            const auto* camp = dynamic_cast<const CNorSiteMercs*>(GetSite(map, *it.GetId()));
            if (!camp || camp->SiteGoodsCount() == 0 || !HireCampAffordable(*camp, tactic.GetBudget()))
                continue;
            role.AddEvaluation(
                evals, std::make_unique<CAiHireMercsActionEval>(stack, camp->GetId(), camp->GetLastCell()));
        }
    }
};

class CAiHireUnitTacticGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return 10; }
    // Unlike the camp goal this leaves out a stack that is already inside something. The garrison
    // is not looked at here: a fortification with nothing to take still gets an evaluation, and
    // Evaluate drops it.
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal&) override {
        const CNorvastID& stack = role.GetStackId();
        const CNorStack* object = GetStack(map, stack);
        if (!object || role.IsOwnerCaptured() || AiFreePlaces(map, stack) <= 0 || object->IsInside()) return;
        for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next()) {
            const CFortification* city = GetFortification(map, *it.GetId());
            if (!city || city->GetOwner() != object->GetOwner() || !AiFortificationMayTakeStack(map, *city))
                continue;
            CKyPoint entrance;
            if (!GetFortificationEntrance(city->GetId(), map, entrance)) continue;
            role.AddEvaluation(evals,
                               std::make_unique<CAiHireUnitTacticActionEval>(stack, city->GetId(), entrance));
        }
    }
};

// The garrison units a stack may take: a capital's guardian stays unless the scenario lets it go.
int32_t HireGarrisonCount(const INorvastObjectMap* map, const CFortification& city) {
    // The guardian is subtracted once, at the first one found. A capital holding the guardian and
    // two other units gives 2; with the guardian alone it gives 0, which Evaluate rejects.
    int32_t count = city.GetGroup().GetUnitCount();
    if (city.GetCategory() != LFortCategory::L_CAPITAL) return count;
    const CScenarioInfo* info = GetScenarioInfo(map);
    if (info && info->GetFlagO()) return count;
    for (const CNorvastID& id : city.GetGroup().GetUnits()) {
        const CNorUnit* unit = GetUnit(map, id);
        if (unit && CastToIUsGuardian(unit->GetType())) return count - 1;
    }
    return count;
}

// Matters for a stack with a single free place, for which Evaluate demands a small unit in the
// garrison.
bool HireGarrisonHasSmallUnit(const INorvastObjectMap* map, const CFortification& city) {
    for (const CNorvastID& id : city.GetGroup().GetUnits()) {
        const CNorUnit* unit = GetUnit(map, id);
        const IUsSoldier* soldier = unit ? QueryIUsSoldier(unit->GetType()) : nullptr;
        if (soldier && soldier->IsSizeSmall()) return true;
    }
    return false;
}

} // namespace

std::unique_ptr<IAiTacticActionComposed> MakeAiHireMercsGoal() {
    return std::make_unique<CAiHireMercsGoal>();
}

std::unique_ptr<IAiTacticActionComposed> MakeAiHireUnitTacticGoal() {
    return std::make_unique<CAiHireUnitTacticGoal>();
}

// A stack that is not on the map counts as full, so the goals' test for free places drops it as
// well.
int32_t AiFreePlaces(const INorvastObjectMap* map, const CNorvastID& stack) {
    const CNorStack* object = GetStack(map, stack);
    return object ? object->GetGroup().FreeCapacity(map) : 0;
}

// Ownership is not tested here; the caller compares owners itself. A capital whose owner cannot be
// found is let through.
bool AiFortificationMayTakeStack(const INorvastObjectMap* map, const CFortification& city) {
    if (IsVillageInRiot(&city)) return false;
    if (city.GetCategory() == LFortCategory::L_CAPITAL) {
        const CNorPlayer* owner = GetPlayer(map, city.GetOwner());
        if (owner && owner->IsCaptured()) return false;
    }
    return true;
}

// The stack itself standing inside does not count as occupation. The flag for stopping short
// affects only the walk: from the neighbouring cell an occupied fortification leads to the
// kick-out action whatever the flag says.
std::unique_ptr<IAiTacticAction> AiMakeCityEntryAction(const INorvastObjectMap* map, int kind,
                                                       const CNorvastID& stack, const CNorvastID& city,
                                                       const CKyPoint& entrance, bool stopShortWhenOccupied) {
    const CFortification* object = GetFortification(map, city);
    if (!object) return nullptr;
    const CNorvastID& inside = object->GetVisitingStack();
    const bool occupied = !inside.IsEmpty() && inside != stack;
    // Exactly 1 is required, so a stack at any other distance, 0 included, gets the move action.
    if (AiStackDistance(map, stack, entrance) == 1) {
        if (!occupied) return std::make_unique<CAiEnterCityAction>(kind, stack, 1, city, entrance);
        return std::make_unique<CAiKickOutStackAction>(kind, map, inside, city);
    }
    return std::make_unique<CAiMoveStackAction>(kind, stack, city, entrance, 1,
                                                stopShortWhenOccupied && occupied ? 1 : 0);
}

// The free places multiply the whole sum, distance included. Interest 30, influence 5, distance 4
// and 2 free places give (30 + 5 - 12) * 2 = 46, or 4.6 when another stack has claimed the camp.
// Beyond distance 20 no candidate is made.
void CAiHireMercsActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                      IAiTacticInternal& tactic) {
    const CAiAttitudes* attitudes = AiStackAttitudes(map, m_stack);
    if (!attitudes) return;
    double score = attitudes->GetInterestHireMercenaries();
    score += tactic.GetInfluenceGrid().ValueAt(m_cell);
    const int32_t d = AiStackDistance(map, m_stack, m_cell);
    if (d > 20) return;
    score -= 3.0 * d;
    score *= AiFreePlaces(map, m_stack);
    if (tactic.GetClaimedTargets().IsClaimedByOther(m_stack, m_target)) score *= 0.1;
    // A camp whose recorded outcome for this stack and cell is refused or interrupted gets no
    // candidate, so the stack does not repeat a fruitless walk.
    const int32_t code = tactic.GetOutcomeHistory().Lookup(m_stack, m_target, m_cell, tactic.GetTurn());
    if (code == kAiStatusRefused || code == kAiStatusInterrupted) return;
    candidates.AddCandidate(std::make_unique<CAiHireMercsAction>(m_stack, m_target, m_cell), score);
}

void CAiHireMercsAction::Execute(INorvastObjectMap* map, IAiServerActions& actions,
                                 IAiTacticInternal& tactic) {
    // Has to come before the base Execute, which makes the move with the end set here.
    StopOnTargetWhenBeside();
    CAiMoveStackAction::Execute(map, actions, tactic);
}

// Visits of other stacks or to other sites are ignored, so m_second changes only through this
// stack's arrival at its own camp.
void CAiHireMercsAction::StackVisit(const CCmdStackVisitMsg& msg) {
    if (msg.stack != m_stack || msg.site != m_target) return;
    m_second = BuyUnits() > 0 ? kAiStatusFinished : kAiStatusInterrupted;
}

// Goes through the group's places in order and tries at most one purchase for each empty one. With
// 250 gold and types at 100 and 200, picking the cheaper first leaves 150 and allows it again for
// the next place; picking the dearer first leaves 50, and later places stay empty.
int32_t CAiHireMercsAction::BuyUnits() {
    INorvastObjectMap* map = m_map;
    const CNorSiteMercs* camp = map ? dynamic_cast<const CNorSiteMercs*>(GetSite(map, m_target)) : nullptr;
    if (!camp || !m_actions || !m_tactic) return 0;
    // Copied because the shuffle below reorders it, and so that the loop does not walk the camp's
    // goods while units are being bought.
    std::vector<CNorvastID> offer;
    for (auto it = camp->SiteGoodsBegin(); it != camp->SiteGoodsEnd(); ++it)
        offer.push_back(it->unitType);
    const CNorvastID owner = AiStackOwner(map, m_stack);
    const int32_t turn = AiCurrentTurn(map);
    CCurrency& budget = m_tactic->GetBudget();
    int32_t bought = 0;
    for (int32_t place = 0; place < CNorUnitGroup::kPlaceCount; ++place) {
        // Looked up again for each place, so no stack pointer is kept across a purchase; a stack
        // that has vanished ends the buying.
        const CNorStack* stack = GetStack(map, m_stack);
        if (!stack) break;
        if (!stack->GetGroup().GetUnitIdByPosition(place).IsEmpty()) continue;
        // Shuffled anew for each empty place, because the search below takes the first payable
        // type and would otherwise keep favouring the same one.
        for (size_t i = 1; i < offer.size(); ++i)
            std::swap(offer[i], offer[BattleRandomUniform(uint32_t(i))]);
        // Types global data lacks stay in the shuffle but are never bought.
        CNorvastID type;
        const CCurrency* cost = nullptr;
        for (const CNorvastID& candidate : offer) {
            cost = HireEnrollCost(candidate);
            if (cost && !budget.IsLess(*cost)) {
                type = candidate;
                break;
            }
        }
        // Must come before cost is dereferenced: without a pick, cost is null or a price the
        // budget cannot pay.
        if (type.IsEmpty()) continue;
        // Tries the rules in check mode before the server is asked. When they refuse, the place
        // stays empty and no other type is tried for it.
        if (!VisitorAddUnitToGroup(type, m_stack, place, turn, false, map, kVisitorCheck)) continue;
        const CCurrency price = *cost;
        if (m_actions->SiteBuyUnit(owner, m_target, m_stack, type, place)) ++bought;
        // The budget pays whatever the server answered.
        budget -= price;
    }
    return bought;
}

// m_second starts as interrupted, so a move that is still running without a visit reports that; a
// different move status passes through unchanged.
int32_t CAiHireMercsAction::GetStatus(const INorvastObjectMap*) {
    const int32_t status = MoveStatus();
    return status == kAiStatusRunning ? m_second : status;
}

// Here the distance is subtracted after the multiplication, so free places do not magnify it.
// Interest 20 with a stack inside, 2 free places and distance 5 give 20 * 0.5 * 3 - 15 = 15.
void CAiHireUnitTacticActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                           IAiTacticInternal& tactic) {
    const CAiAttitudes* attitudes = AiStackAttitudes(map, m_stack);
    const CFortification* city = GetFortification(map, m_target);
    if (!attitudes || !city) return;
    const int32_t free = AiFreePlaces(map, m_stack);
    const bool occupied = !city->GetVisitingStack().IsEmpty() && city->GetVisitingStack() != m_stack;
    double score = attitudes->GetInterestHireUnits();
    if (occupied) score *= 0.5;
    score *= free + 1;
    score -= 3.0 * AiStackDistance(map, m_stack, m_cell);
    // At least one unit must be there to take, and with fewer than 2 free places one of the
    // garrison must be small.
    if (HireGarrisonCount(map, *city) < 1 || !(free > 1 || HireGarrisonHasSmallUnit(map, *city))) return;
    if (tactic.GetClaimedTargets().IsClaimedByOther(m_stack, m_target)) score *= 0.1;
    candidates.AddCandidate(AiMakeCityEntryAction(map, 10, m_stack, m_target, m_cell, true), score);
}
