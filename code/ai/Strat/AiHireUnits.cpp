/*
 * Picks unit types for the free places of the player's garrisons and scores them as hiring
 * actions. CAiHireUnitList asks AiUnitsToHire for a list per fortification and drops what the
 * budget can't bear; each remaining type becomes a CAiHireUnitEval. The eval looks for a place
 * again and asks the hiring rules before it scores its action, and CAiHireUnit finds the place
 * once more when it runs. The picks reserve nothing, because the garrison on the map stays as it
 * is until a hire is carried out.
 */
#include "ai/Strat/AiHireUnits.h"

#include "ai/AiEffectiveOrder.h"
#include "ai/AiSharedEvaluations.h"
#include "ai/IAiServerActions.h"
#include "ai/Strat/AiStratBudget.h"
#include "ai/Strat/IAiStratInternal.h"
#include "BattleRecord/BattleRandom.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IUsUnit.h"
#include "Rules/HiringLists.h"
#include "Rules/StackRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/UnitGroupVisitors.h"

#include <algorithm>

namespace {

const IUsUnit* AiHireTypeOf(const CNorvastID& unitType) {
    return FindGlobalUnitType(unitType);
}

// Whether a unit type qualifies for a pick.
class selectEnroll {
public:
    virtual ~selectEnroll() = default;
    virtual bool Accepts(const IUsUnit* type) const = 0;
};

// A small melee damage dealer.
class selectEnrollFighter : public selectEnroll {
public:
    bool Accepts(const IUsUnit* type) const override {
        const IUsSoldier* soldier = QueryIUsSoldier(type);
        const IAttack* attack = soldier ? soldier->GetAttack() : nullptr;
        return attack && attack->GetAttackReach() == LAttackReach::L_ADJACENT &&
               attack->GetAttackClass() == LAttackClass::L_DAMAGE && soldier->IsSizeSmall();
    }
};

// Takes a soldier of any size but small; unlike the fighter selector it does not look at the
// attack.
class selectEnrollGiant : public selectEnroll {
public:
    bool Accepts(const IUsUnit* type) const override {
        const IUsSoldier* soldier = QueryIUsSoldier(type);
        return soldier && !soldier->IsSizeSmall();
    }
};

// Lets every candidate through, which leaves the free place as the only condition in AiHirePick.
class selectEnrollAny : public selectEnroll {
public:
    bool Accepts(const IUsUnit*) const override { return true; }
};

// Looks at the garrison only; the units of a visiting stack don't count.
bool AiHireGarrisonHas(const INorvastObjectMap* map, const CFortification& fortification,
                       const selectEnroll& selector) {
    for (const CNorvastID& unit : fortification.GetGroup().GetUnits()) {
        const CNorUnit* object = GetUnit(map, unit);
        if (object && selector.Accepts(object->GetType())) return true;
    }
    return false;
}

// Wider than selectEnrollFighter: an adjacent reach is enough, whatever the attack class or the
// unit's size.
bool AiHireHasMelee(const IUsUnit* type) {
    const IUsSoldier* soldier = QueryIUsSoldier(type);
    const IAttack* attack = soldier ? soldier->GetAttack() : nullptr;
    return attack && attack->GetAttackReach() == LAttackReach::L_ADJACENT;
}

bool AiHireGarrisonHasMelee(const INorvastObjectMap* map, const CFortification& fortification) {
    for (const CNorvastID& unit : fortification.GetGroup().GetUnits()) {
        const CNorUnit* object = GetUnit(map, unit);
        if (object && AiHireHasMelee(object->GetType())) return true;
    }
    return false;
}

// The selector's candidates that have a free place, one of them drawn; empty when none.
CNorvastID AiHirePick(const INorvastObjectMap* map, const KyVector<CNorvastID>& candidates,
                      const CNorvastID& fortification, const selectEnroll& selector) {
    std::vector<CNorvastID> fitting;
    // Place 6 is the answer for no place at all. Testing it before the draw keeps a type that
    // can't fit from being drawn while another could.
    for (const CNorvastID& type : candidates)
        if (selector.Accepts(AiHireTypeOf(type)) && AiFirstFreePosition(map, type, fortification) != 6)
            fitting.push_back(type);
    if (fitting.empty()) return CNorvastID();
    return fitting[BattleRandomModulo(static_cast<uint32_t>(fitting.size()))];
}

// Gives 0 without scenario info, which GetShare does not take for the first turn.
int32_t AiHireTurn(const INorvastObjectMap* map) {
    const CScenarioInfo* info = GetScenarioInfo(map);
    return info ? info->GetCurrentTurn().Get() : 0;
}

} // namespace

int32_t AiFirstFreePosition(const INorvastObjectMap* map, const CNorvastID& unitType,
                            const CNorvastID& fortification) {
    const int32_t turn = AiHireTurn(map);
    // Lower places are tried first. The check works on a const map, so asking about a place does
    // not fill it.
    for (int32_t place = 0; place < 6; ++place)
        if (CheckScenarioVisitor<CVisitorAddUnitToGroup>(map, unitType, fortification, place, turn, false))
            return place;
    return 6;
}

std::vector<CNorvastID> AiUnitsToHire(const INorvastObjectMap* map, const CNorvastID& player,
                                      const CNorvastID& fortification) {
    std::vector<CNorvastID> picks;
    const CFortification* object = GetFortification(map, fortification);
    if (!object) return picks;
    // Serves as the number of picks still to make. It drops by one per pick whatever the unit's
    // size, so the result is an upper bound, and MakeActions tests the real fit.
    int32_t free = object->GetGroup().FreeCapacity(map);
    if (free <= 0) return picks;
    KyVector<CNorvastID> candidates;
    if (!CollectHireableUnits(map, player, fortification, candidates)) return picks;
    const selectEnrollFighter fighter;
    const selectEnrollGiant giant;
    const selectEnrollAny any;
    // An empty garrison with three free places and fitting candidates gets a fighter, a large unit
    // and one random type. With a single free place the fighter takes it and the large unit is not
    // tried. If no fighter can be found, free is unchanged and the place goes to the next steps.
    if (!AiHireGarrisonHas(map, *object, fighter)) {
        const CNorvastID pick = AiHirePick(map, candidates, fortification, fighter);
        if (!pick.IsEmpty()) {
            picks.push_back(pick);
            --free;
        }
    }
    if (free > 0 && !AiHireGarrisonHas(map, *object, giant)) {
        const CNorvastID pick = AiHirePick(map, candidates, fortification, giant);
        if (!pick.IsEmpty()) {
            picks.push_back(pick);
            --free;
        }
    }
    // A round is used up even when the draw comes back empty, so the loop ends when nothing fits.
    for (; free > 0; --free) {
        const CNorvastID pick = AiHirePick(map, candidates, fortification, any);
        if (!pick.IsEmpty()) picks.push_back(pick);
    }
    return picks;
}

AiStratShare CAiHireUnitList::GetShare(const INorvastObjectMap* map) const {
    if (AiHireTurn(map) == 1) return {CPercent(100), false};
    return {m_attitudes ? m_attitudes->GetBudgetUnits() : CPercent(0), false};
}

void CAiHireUnitList::Generate(AiStratEvals& evals, INorvastObjectMap* map, IAiStratInternal& services) {
    const CNorPlayer* player = GetPlayer(map, m_player);
    if (!player || player->IsCaptured()) return;
    // The loop below goes through all fortifications on the map and only looks the id up here, so
    // an own fortification missing from this list counts as near.
    std::vector<CNorvastID> far;
    for (const auto& [fortification, isFar] : OwnCitiesByCapitalDistance(map, m_player))
        if (isFar) far.push_back(fortification);
    for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next()) {
        const CFortification* fortification = GetFortification(map, *it.GetId());
        if (!fortification || fortification->GetOwner() != m_player || IsVillageInRiot(fortification))
            continue;
        const bool isFar = std::find(far.begin(), far.end(), *it.GetId()) != far.end();
        // Read once per fortification, before any hire, and handed to each of its evals.
        const bool hasMelee = AiHireGarrisonHasMelee(map, *fortification);
        for (const CNorvastID& type : AiUnitsToHire(map, m_player, *it.GetId())) {
            const IUsSoldier* soldier = QueryIUsSoldier(AiHireTypeOf(type));
            // Each type is tested against the budget by itself; types already accepted in this
            // pass are not added up.
            if (soldier && !services.GetBudget().IsOverBudget(Kind(), soldier->GetEnrollCost()))
                evals.push_back(std::make_unique<CAiHireUnitEval>(*it.GetId(), type, isFar, hasMelee));
        }
    }
}

void CAiHireUnitEval::MakeActions(AiScoredActions& actions, INorvastObjectMap* map,
                                  IAiStratInternal& services) {
    const CFortification* fortification = GetFortification(map, m_fortification);
    const IUsUnit* type = AiHireTypeOf(m_unitType);
    const IUsSoldier* soldier = QueryIUsSoldier(type);
    if (!fortification || !soldier) return;
    // A hire carried out since Generate may have taken the place, so it is searched anew, and the
    // action is dropped when there is none or the rules refuse.
    const int32_t place = AiFirstFreePosition(map, m_unitType, m_fortification);
    if (place == 6 || CheckEnrollUnit(map, *services.GetPlayerId(), m_unitType, m_fortification, place) != 0)
        return;
    // A small melee fighter for a far fortification without a visitor, with an empty garrison that
    // has no melee unit, scores 7000 + 400 + 200 + 50 + 100 = 7750. An archer for a near
    // fortification whose visitor has the assist order scores 7000 + 500 + 150 = 7650.
    double score = 7000.0 + (m_far ? 400.0 : 0.0);
    const CNorStack* visitor = GetStack(map, fortification->GetVisitingStack());
    if (visitor)
        score += 500.0;
    else if (fortification->GetGroup().GetUnits().empty() || fortification->GetGroup().FreeCapacity(map) > 0)
        score += 200.0;
    // For an assisting visitor the branch of the unit decides and the fighter and size bonuses are
    // left out. The visitor test must come first, as the order is read through the pointer.
    if (visitor && AiEffectiveOrder(*visitor).order == LOrderCategory::L_ASSIST) {
        if (soldier->GetBranch() == LUnitBranch::L_SIDESHOW) score += 100.0;
        if (soldier->GetBranch() == LUnitBranch::L_ARCHER) score += 150.0;
    } else if (selectEnrollFighter().Accepts(type)) {
        score += 50.0;
    } else if (!soldier->IsSizeSmall()) {
        score += 25.0;
    }
    // Given on top of the bonuses above, so a large melee unit can earn it too.
    if (m_far && AiHireHasMelee(type) && !m_hasMelee) score += 100.0;
    actions.push_back({std::make_unique<CAiHireUnit>(m_fortification, m_unitType), score});
}

bool CAiHireUnit::Execute(INorvastObjectMap* map, IAiStratInternal& services) {
    // The place is worked out at this moment, since another hire for the same garrison may have
    // filled the one found while scoring.
    services.GetServerActions().StackEnrollUnit(*services.GetPlayerId(), m_unitType, CNorvastID(), m_target,
                                                AiFirstFreePosition(map, m_unitType, m_target));
    return true;
}
