/*
 * Changes villages and capitals: size, owner, sub-race, previous owners and riots. A wrapper
 * passes its arguments and the mode to RunScenarioVisitor; CanApply tests the state read-only and
 * Apply fetches the objects for change. A change of owner spreads furthest: from the fortification
 * to its visiting stack, the land below it, its riot and the stacks or templates ordered to secure
 * it. Those steps run in a fixed order, because later ones read the owner and sub-race that the
 * first one set. Riots are limited to fortifications of the village category, which FindTownOf
 * picks out.
 */
#include "ScenLib/VillageVisitors.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/MapCellSet.h"
#include "ScenLib/StackTemplateVisitors.h"
#include "ScenLib/StackVisitors.h"

#include <algorithm>

namespace {

CNorVillage* FindVillageOf(const INorvastObjectMap* map, const CNorvastID& id) {
    // The cast answers null for a fortification of another class as well as for an id that finds
    // none, so callers test one result for both cases.
    return dynamic_cast<CNorVillage*>(GetFortification(map, id));
}

CNorVillage* FindVillageForChangeOf(INorvastObjectMap* map, const CNorvastID& id) {
    // The read-only lookup comes first for two reasons: nothing but a village is requested for
    // change, and the static_cast below relies on the class having been proved here.
    if (!FindVillageOf(map, id)) return nullptr;
    return static_cast<CNorVillage*>(GetFortificationForChange(map, id));
}

// A village of the village category (not a capital).
const CNorVillage* FindTownOf(const INorvastObjectMap* map, const CNorvastID& id) {
    const CNorVillage* village = FindVillageOf(map, id);
    // An unresolved category is never compared: IsResolved is asked first, and a missing village
    // gets a default category just to keep the expression valid.
    const LFortCategory category = village ? village->GetCategory() : LFortCategory();
    return village && category.IsResolved() && category == LFortCategory::L_VILLAGE ? village : nullptr;
}

bool IsSecureCityOrder(const LOrderCategory& order) {
    return order.IsResolved() && order == LOrderCategory::L_SECURE_CITY;
}

// Standing for a neutral owner, else normal.
LOrderCategory CityGuardFallbackOrder(const INorvastObjectMap* map, const CNorvastID& owner) {
    return IsNeutralPlayer(owner, map) ? LOrderCategory::L_STAND : LOrderCategory::L_NORMAL;
}

// Stacks, then stack templates, that secure the fortification and are of another sub-race than
// `subRace` fall back to their neutral or normal order: checked on a const map, applied on a
// changeable one; the first refusal answers false.
template <class Map>
bool ResetCityGuards(Map* map, const CNorvastID& fortification, const CNorvastID& subRace) {
    // Ids are gathered first and the orders changed afterwards, so no object is altered while the
    // iterator walks the map. Both lists are complete before the first order changes.
    KyVector<CNorvastID> stacks;
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (stack && IsSecureCityOrder(stack->GetOrder()) && stack->GetOrderTarget() == fortification &&
            stack->GetSubRace() != subRace)
            stacks.push_back(stack->GetId());
    }
    KyVector<CNorvastID> templates;
    for (iterator_omap it(map, CNorStackTemplate::kType); !it.IsEnd(); it.Next()) {
        const CNorStackTemplate* stackTemplate = GetStackTemplate(map, *it.GetId());
        if (stackTemplate && IsSecureCityOrder(stackTemplate->GetOrder()) &&
            stackTemplate->GetOrderTarget() == fortification && stackTemplate->GetSubRace() != subRace)
            templates.push_back(stackTemplate->GetId());
    }
    for (const CNorvastID& id : stacks) {
        // Looked up again by id, since the list keeps no pointers. The owner read here picks the
        // fallback order, so two guards of one city can end with different orders.
        const CNorStack* stack = GetStack(map, id);
        if (!stack || !CheckOrApplyScenarioVisitor<CVisitorChangeStackOrder>(
                          map, id, CityGuardFallbackOrder(map, stack->GetOwner()), CNorvastID(), false))
            return false;
    }
    // Templates come after the stacks, so on a changeable map a refusal here leaves the stacks
    // already switched to their fallback order.
    for (const CNorvastID& id : templates) {
        const CNorStackTemplate* stackTemplate = GetStackTemplate(map, id);
        if (!stackTemplate ||
            !CheckOrApplyScenarioVisitor<CVisitorChangeStackTemplateOrder>(
                map, id, CityGuardFallbackOrder(map, stackTemplate->GetOwner()), CNorvastID()))
            return false;
    }
    return true;
}

// The land of the fortification's owner: neutral land for a neutral owner.
LTerrainCategory OwnerLandOf(const INorvastObjectMap* map, const CFortification& fortification) {
    // Neutrality is tested before the race, so a neutral owner gets neutral land whatever race its
    // player has. An owner without a player object passes a default race category on to the
    // conversion.
    if (IsNeutralPlayer(fortification.GetOwner(), map)) return LTerrainCategory::L_NE;
    const CNorPlayer* player = GetPlayer(map, fortification.GetOwner());
    return RaceToTerrainCategory(player ? player->GetRaceCategory() : LRaceCategory());
}

// The fortification's rectangle, clipped to the map.
KyVector<CKyPoint> FortificationCells(const CNorvastMap& grid, const CFortification& fortification) {
    KyVector<CKyPoint> cells;
    const CKyPoint& position = fortification.GetPosition();
    const CKyPoint& size = fortification.GetSize();
    // The far edges are excluded. A fortification of size 3 by 3 at 46,46 on a map of 48 by 48
    // spans 46 to 48 both ways, and the four cells with coordinates 46 and 47 remain.
    for (int32_t y = position.y; y < position.y + size.y; ++y)
        for (int32_t x = position.x; x < position.x + size.x; ++x)
            if (grid.IsInside(CKyPoint(x, y))) cells.push_back(CKyPoint(x, y));
    return cells;
}

} // namespace

bool CVisitorChangeVillageSize::CanApply() const {
    const CNorVillage* village = FindVillageOf(m_map, m_village);
    // Both size limits are allowed values. The turn is tested here because Apply builds a
    // TurnValue from it without asking again.
    return village && village->GetRiotTurn().Get() < 1 && m_size >= CNorVillage::kMinSize &&
           m_size <= CNorVillage::kMaxSize && TurnValue::IsValidTurnValue(m_turn);
}

bool CVisitorChangeVillageSize::Apply() {
    CNorVillage* village = FindVillageForChangeOf(m_map, m_village);
    // The growth turn is set only after the size change succeeded, so a refused size leaves the
    // old growth turn.
    if (!village || !village->ChangeVillageSize(*this, m_size)) return false;
    village->SetGrowthTurn(TurnValue(m_turn));
    return true;
}

bool CVisitorChangeVillageOwner::CanApply() const {
    const CFortification* fortification = GetFortification(m_map, m_fortification);
    if (!fortification) return false;
    const CNorvastID& visitor = fortification->GetVisitingStack();
    // A visiting stack must share both owner and sub-race with the fortification as they are now,
    // before the change, because Apply hands it over together with the fortification.
    if (!visitor.IsEmpty()) {
        const CNorStack* stack = GetStack(m_map, visitor);
        if (!stack || stack->GetOwner() != fortification->GetOwner() ||
            stack->GetSubRace() != fortification->GetSubRace())
            return false;
    }
    if (m_owner.IsEmpty() || !GetPlayer(m_map, m_owner)) return false;
    // An empty sub-race is accepted and skips the lookup; any other id must name a sub-race
    // object, not just an existing object. The owner above has no such exception and must be a
    // known player.
    if (!m_subRace.IsEmpty() && !dynamic_cast<const CNorSubRace*>(m_map->FindObject(m_subRace))) return false;
    // The guards that will lose their order are those of another sub-race than the one given.
    return fortification->GetSubRace().IsEmpty() || ResetCityGuards(m_map.Get(), m_fortification, m_subRace);
}

bool CVisitorChangeVillageOwner::Apply() {
    CFortification* fortification = GetFortificationForChange(m_map, m_fortification);
    if (!fortification) return false;
    // Kept now, because the branches below overwrite the sub-race and the last step still needs to
    // know whether there was one. It matches the test in CanApply, which skips the guards of a
    // fortification without a sub-race.
    const bool hadSubRace = !fortification->GetSubRace().IsEmpty();
    if (auto* village = dynamic_cast<CNorVillage*>(fortification);
        village && village->GetCategory().IsResolved() && village->GetCategory() == LFortCategory::L_VILLAGE)
        village->ChangeVillageOwner(*this, m_owner, m_subRace);
    else
        fortification->SetSubRace(*this, m_subRace);

    const CNorvastID visitor = fortification->GetVisitingStack();
    if (!visitor.IsEmpty() && !VisitorChangeStackOwner(visitor, m_owner, m_subRace, m_map, kVisitorApply))
        return false;

    CNorvastMap* grid = GetNorvastMapForChange(m_map);
    if (!grid) return false;
    MapPointSet changed;
    // Runs after the owner change, since OwnerLandOf reads the owner from the fortification: a
    // village paints the land of its new owner, a capital that of the owner it kept.
    if (!grid->SetTerrain(*this, OwnerLandOf(m_map, *fortification),
                          FortificationCells(*grid, *fortification), changed, m_map))
        return false;

    if (auto* village = dynamic_cast<CNorVillage*>(fortification);
        village && village->GetRiotTurn().Get() != 0)
        village->SetRiotTurn(TurnValue(0));

    // The guards are compared with the sub-race the fortification holds now. One that already has
    // this sub-race keeps its order to secure the city.
    return !hadSubRace || ResetCityGuards(m_map.Get(), m_fortification, fortification->GetSubRace());
}

bool CVisitorChangePreviousOwner::CanApply() const {
    const CNorPlayer* player = GetPlayer(m_map, m_player);
    const CNorVillage* village = FindVillageOf(m_map, m_village);
    if (!player || !village) return false;
    const LRaceCategory race = player->GetRaceCategory();
    // The race must be absent to be added and present to be removed. Adding an absent one compares
    // false with true and passes; adding a present one compares true with true and is refused;
    // removing a present one compares true with false and passes.
    return race.IsResolved() && village->HasPreviousOwner(race) != m_add;
}

bool CVisitorChangePreviousOwner::Apply() {
    const CNorPlayer* player = GetPlayer(m_map, m_player);
    CNorVillage* village = FindVillageForChangeOf(m_map, m_village);
    return player && village && village->ChangePreviousOwner(*this, player->GetRaceCategory(), m_add);
}

bool CVisitorSetCityRiot::CanApply() const {
    const CNorVillage* village = FindTownOf(m_map, m_village);
    const CScenarioInfo* info = GetScenarioInfo(m_map);
    // The end must lie strictly ahead: on turn 5 an end turn of 6 is accepted and 5 is refused. A
    // village already in riot is refused, so a running riot cannot be extended this way.
    return village && info && village->GetRiotTurn().Get() == 0 && TurnValue::IsValidTurnValue(m_endTurn) &&
           info->GetCurrentTurn().Get() < m_endTurn;
}

bool CVisitorSetCityRiot::Apply() {
    // Asked again because FindVillageForChangeOf tests the class but not the category, and would
    // hand out a village object of another category too.
    if (!FindTownOf(m_map, m_village)) return false;
    CNorVillage* village = FindVillageForChangeOf(m_map, m_village);
    if (!village) return false;
    village->SetRiotTurn(TurnValue(m_endTurn));
    // A change of 0 movement points holds the stack to its leader's movement.
    const CNorvastID visitor = village->GetVisitingStack();
    return visitor.IsEmpty() || VisitorChangeStackMoveAllowance(visitor, 0, m_map, kVisitorApply);
}

bool CVisitorRemoveCityRiot::CanApply() const {
    const CNorVillage* village = FindTownOf(m_map, m_village);
    // A riot turn of 0 stands for no riot, so a village at peace is refused rather than accepted
    // without effect.
    return village && village->GetRiotTurn().Get() != 0;
}

bool CVisitorRemoveCityRiot::Apply() {
    if (!FindTownOf(m_map, m_village)) return false;
    CNorVillage* village = FindVillageForChangeOf(m_map, m_village);
    if (!village) return false;
    village->SetRiotTurn(TurnValue(0));
    return true;
}

bool VisitorChangeVillageSize(const CNorvastID& village, int32_t size, int32_t turn, INorvastObjectMap* map,
                              int mode) {
    return RunScenarioVisitor<CVisitorChangeVillageSize>(map, mode, village, size, turn);
}

bool VisitorChangeVillageOwner(const CNorvastID& fortification, const CNorvastID& owner,
                               const CNorvastID& subRace, INorvastObjectMap* map, int mode) {
    // The first id may be a capital's as well as a village's; Apply decides which of the two
    // treatments it gets.
    return RunScenarioVisitor<CVisitorChangeVillageOwner>(map, mode, fortification, owner, subRace);
}

bool VisitorChangePreviousOwner(const CNorvastID& village, const CNorvastID& player, bool add,
                                INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorChangePreviousOwner>(map, mode, village, player, add);
}

bool VisitorSetCityRiot(const CNorvastID& village, int32_t endTurn, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorSetCityRiot>(map, mode, village, endTurn);
}

bool VisitorRemoveCityRiot(const CNorvastID& village, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorRemoveCityRiot>(map, mode, village);
}
