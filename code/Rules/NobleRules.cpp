/*
 * Works out which actions a player's noble has against a target, their chance of success and the
 * price of a bribe, reading scenario and global data afresh on each call. CollectNobleActions
 * tests the current state: it branches on the type in the target's identifier and passes stacks
 * and fortifications to their own helpers. CollectTargetNobleActions lists by target type, looking
 * only at the lord category and whether the owner is neutral. Riot state ties the parts together,
 * since it closes a city to nobles, blocks a second incitement and takes control away from the
 * owner.
 */
#include "Rules/NobleRules.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CNobleAction.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IUsUnit.h"
#include "Rules/SpellQueries.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/VillageVisitors.h"

#include <algorithm>
#include <limits>

namespace {

// An unresolved category counts as no diplomat; it is tested first so that the comparison only
// sees a resolved value.
bool NobleIsDiplomat(const CNorPlayer& player) {
    const LLordCategory category = player.GetLordCategory();
    return category.IsResolved() && category == LLordCategory::L_DIPLOMAT;
}

// The target's owner is a player the acting player has a spy with.
bool NobleIsSpied(const INorvastObjectMap* map, const CNorPlayer& player, const CNorvastID& owner) {
    // The neutral test comes first, so HasSpy is asked only about an owner that is not neutral.
    return !IsNeutralPlayer(owner, map) && player.HasSpy(owner);
}

// A unit at exactly 1 hit point does not count: a group with 1 and 0 gives false, one with 1 and 2
// gives true. Identifiers without a unit are skipped.
bool NobleGroupHasUnitAboveOneHp(const INorvastObjectMap* map, const CNorUnitGroup& group) {
    for (const CNorvastID& id : group.GetUnits()) {
        const CNorUnit* unit = GetUnit(map, id);
        if (unit && unit->GetHitPoints() > 1) return true;
    }
    return false;
}

// Dead units count too, as hit points are not looked at. A missing unit, or one whose type offers
// no soldier view, adds nothing.
int64_t NobleXpKilledOf(const INorvastObjectMap* map, const CNorUnitGroup& group) {
    int64_t sum = 0;
    for (const CNorvastID& id : group.GetUnits()) {
        const CNorUnit* unit = GetUnit(map, id);
        const IUsSoldier* soldier = unit ? QueryIUsSoldier(unit->GetType()) : nullptr;
        if (soldier) sum += soldier->GetXpKilled();
    }
    return sum;
}

// The cast turns a capital into null just like a missing fortification, so callers need a single
// test for both.
const CNorVillage* NobleVillage(const INorvastObjectMap* map, const CNorvastID& fortification) {
    return dynamic_cast<const CNorVillage*>(GetFortification(map, fortification));
}

// Null without global data; GetBribeCost then answers 0, while GetNobleActionChance leaves the
// base chance unreduced.
const GlobalVariables* NobleVariables() {
    const CGlobalData* globals = GlobalDataGet();
    return globals ? globals->GetGlobalVariables() : nullptr;
}

// Poisoning, spying and the duel are open to every lord category; what follows the diplomat test
// is for diplomats alone. The caller has already ruled out an allied owner.
void NobleStackActions(const INorvastObjectMap* map, const CNorPlayer& player, const CNorStack& stack,
                       NobleActionSet& actions) {
    if (NobleGroupHasUnitAboveOneHp(map, stack.GetGroup())) actions.insert(LNobleActionCat::L_POISON_STACK);
    if (!IsNeutralPlayer(stack.GetOwner(), map) && !NobleIsSpied(map, player, stack.GetOwner()))
        actions.insert(LNobleActionCat::L_SPY);
    if (!stack.GetLeader().IsEmpty() && stack.IsLeaderAlive()) actions.insert(LNobleActionCat::L_DUEL);
    if (!NobleIsDiplomat(player)) return;
    actions.insert(LNobleActionCat::L_ASSASSINATE);
    // One living unit must remain besides another: two alive offer this, one does not.
    if (CountLivingUnits(map, &stack.GetGroup()) > 1) actions.insert(LNobleActionCat::L_MISFIT);
    if (!stack.GetInventory().GetItems().empty()) actions.insert(LNobleActionCat::L_STEAL_ITEM);
    // A stack standing in a city also opens that city to incitement. CanIncite refuses a capital
    // and a village already rioting.
    if (stack.IsInside() && CanIncite(map, stack.GetInside())) actions.insert(LNobleActionCat::L_RIOT_CITY);
}

// The order of the early returns carries the rules: a riot closes everything, a visiting stack
// leaves only incitement, a neutral owner leaves poison and bribery, and only then come the
// actions that need an owning player.
void NobleFortificationActions(const INorvastObjectMap* map, const CNorPlayer& player,
                               const CFortification& fortification, NobleActionSet& actions) {
    const CNorvastID& id = fortification.GetId();
    if (IsRioting(map, id)) return;
    const bool diplomat = NobleIsDiplomat(player);
    if (diplomat && CanIncite(map, id)) actions.insert(LNobleActionCat::L_RIOT_CITY);
    // A stack inside shields the city from everything but inciting it.
    if (!fortification.GetVisitingStack().IsEmpty()) return;
    const CNorUnitGroup& garrison = fortification.GetGroup();
    const bool garrisonLives = CountLivingUnits(map, &garrison) > 0;
    // A garrison whose living units all stand at 1 hit point still lives for the later tests but
    // cannot be poisoned.
    if (garrisonLives && NobleGroupHasUnitAboveOneHp(map, garrison))
        actions.insert(LNobleActionCat::L_POISON_CITY);
    const CNorvastID& owner = fortification.GetOwner();
    if (IsNeutralPlayer(owner, map)) {
        const int32_t cost = GetBribeCost(map, id);
        // A cost of 0 means no bribe is possible, as for a capital, and must not be read as a free
        // one. Gold equal to the cost is enough: with a cost of 300, a bank of 300 passes and 299
        // does not.
        if (diplomat && cost > 0 && player.GetBank().Get(CCurrency::kGold) >= cost)
            actions.insert(LNobleActionCat::L_BRIBE);
        return;
    }
    if (!NobleIsSpied(map, player, owner)) actions.insert(LNobleActionCat::L_SPY);
    if (!diplomat) return;
    actions.insert(LNobleActionCat::L_STEAL_GOLD);
    // Only the answer of the call matters here; the collected spells are dropped.
    KySet<CNorvastID> spells;
    if (CollectTradableSpells(map, owner, player.GetId(), spells))
        actions.insert(LNobleActionCat::L_STEAL_SPELL);
    if (garrisonLives) {
        // A capital's garrison is open to L_MISFIT but not to assassination.
        if (dynamic_cast<const CNorVillage*>(&fortification)) actions.insert(LNobleActionCat::L_ASSASSINATE);
        actions.insert(LNobleActionCat::L_MISFIT);
    }
}

} // namespace

bool CollectNobleActions(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& target,
                         NobleActionSet& actions) {
    // Cleared before any test, so a caller never sees actions left from an earlier target, even
    // when the answer is false.
    actions.clear();
    const CNorPlayer* actor = GetPlayer(map, player);
    if (!actor) return false;
    switch (target.GetType()) {
    case kIdTypeSite: {
        const CNorSite* site = GetSite(map, target);
        if (const auto* merchant = dynamic_cast<const CNorSiteMerchant*>(site)) {
            if (merchant->SiteGoodsCount() > 0) actions.insert(LNobleActionCat::L_STEAL_MERCHANT);
        } else if (dynamic_cast<const CNorSiteMage*>(site)) {
            KySet<CNorvastID> spells;
            if (CollectUnknownMageSpells(map, target, player, spells))
                actions.insert(LNobleActionCat::L_STEAL_MAGE);
        }
        break;
    }
    case kIdTypeRuin: {
        const CNorRuin* ruin = GetRuin(map, target);
        // A ruin the player has visited already is not offered for spying.
        if (ruin && !ruin->HasVisiter(player)) actions.insert(LNobleActionCat::L_SPY_RUIN);
        break;
    }
    case kIdTypeStack:
    case kIdTypeFortification: {
        const CNorStack* stack = GetStack(map, target);
        const CFortification* fortification = GetFortification(map, target);
        if (!stack && !fortification) break;
        // An ally's stack or city gives no actions at all, so the answer becomes false.
        if (ArePlayersAllied(map, player, GetOwnerIdOf(map, target))) break;
        if (stack)
            NobleStackActions(map, *actor, *stack, actions);
        else
            NobleFortificationActions(map, *actor, *fortification, actions);
        break;
    }
    default:
        break;
    }
    return !actions.empty();
}

// True here means that the target exists and has a known type, not that the set holds something.
// Alliances, spies, riots and gold are not looked at.
bool CollectTargetNobleActions(const INorvastObjectMap* map, const CNorvastID& player,
                               const CNorvastID& target, NobleActionSet& actions) {
    actions.clear();
    const CNorPlayer* actor = GetPlayer(map, player);
    if (!actor) return false;
    const bool diplomat = NobleIsDiplomat(*actor);
    switch (target.GetType()) {
    case kIdTypeStack: {
        const CNorStack* stack = GetStack(map, target);
        if (!stack) return false;
        if (diplomat)
            for (const LNobleActionCat* action : {&LNobleActionCat::L_MISFIT, &LNobleActionCat::L_STEAL_ITEM,
                                                  &LNobleActionCat::L_ASSASSINATE})
                actions.insert(*action);
        if (!IsNeutralPlayer(stack->GetOwner(), map)) actions.insert(LNobleActionCat::L_SPY);
        actions.insert(LNobleActionCat::L_POISON_STACK);
        actions.insert(LNobleActionCat::L_DUEL);
        return true;
    }
    case kIdTypeFortification: {
        const CFortification* fortification = GetFortification(map, target);
        if (!fortification) return false;
        if (diplomat)
            for (const LNobleActionCat* action :
                 {&LNobleActionCat::L_MISFIT, &LNobleActionCat::L_ASSASSINATE,
                  &LNobleActionCat::L_STEAL_SPELL, &LNobleActionCat::L_STEAL_GOLD, &LNobleActionCat::L_BRIBE,
                  &LNobleActionCat::L_RIOT_CITY})
                actions.insert(*action);
        if (!IsNeutralPlayer(fortification->GetOwner(), map)) actions.insert(LNobleActionCat::L_SPY);
        actions.insert(LNobleActionCat::L_POISON_CITY);
        return true;
    }
    case kIdTypeRuin:
        if (!GetRuin(map, target)) return false;
        actions.insert(LNobleActionCat::L_SPY_RUIN);
        return true;
    case kIdTypeSite: {
        const CNorSite* site = GetSite(map, target);
        if (!site) return false;
        if (dynamic_cast<const CNorSiteMerchant*>(site)) actions.insert(LNobleActionCat::L_STEAL_MERCHANT);
        if (dynamic_cast<const CNorSiteMage*>(site)) actions.insert(LNobleActionCat::L_STEAL_MAGE);
        return true;
    }
    default:
        return false;
    }
}

int32_t GetNobleActionChance(int32_t& chance, const INorvastObjectMap* map, const LNobleActionCat& action,
                             const CNorvastID& target) {
    // Set first, so each early return reports 0 both ways.
    chance = 0;
    const CGlobalData* globals = GlobalDataGet();
    const CNobleActionTable* table = globals ? globals->GetNobleActions() : nullptr;
    const CNobleAction* record = table ? table->FindByCategory(action) : nullptr;
    if (!record) return chance;
    const CNorStack* stack = GetStack(map, target);
    const CFortification* fortification = GetFortification(map, target);
    // Ruins and sites pass this test but have no reduction below, so they keep the base chance.
    if (!stack && !fortification && !GetRuin(map, target) && !GetSite(map, target)) return chance;
    int32_t value = record->GetChance();
    // A base of 100 or more is never lowered. With a negotiation of 25, a base of 60 becomes 35, a
    // base of 20 stops at 0 and a base of 100 stays 100.
    if (value < 100) {
        if (stack) {
            const CNorUnit* leader = GetUnit(map, stack->GetLeader());
            const IUsStackLeader* view = leader ? QueryIUsStackLeader(leader->GetType()) : nullptr;
            if (view) value -= view->GetNegotiate();
        } else if (fortification) {
            const GlobalVariables* variables = NobleVariables();
            const CNorVillage* village = dynamic_cast<const CNorVillage*>(fortification);
            if (variables) value -= variables->Morale(village ? village->GetSize() : 6);
        }
        if (value < 0) value = 0;
    }
    chance = value;
    return chance;
}

// With a garrison worth 150, a stack inside worth 150, SIZE 3 and BRIBE 2, the price is 300 * 3 *
// 2 = 1800. The 64-bit sum makes the whole product 64-bit before it is clamped.
int32_t GetBribeCost(const INorvastObjectMap* map, const CNorvastID& fortification) {
    const CNorVillage* village = NobleVillage(map, fortification);
    const GlobalVariables* variables = NobleVariables();
    if (!village || !variables) return 0;
    int64_t sum = NobleXpKilledOf(map, village->GetGroup());
    if (const CNorStack* inside = GetStack(map, village->GetVisitingStack()))
        sum += NobleXpKilledOf(map, inside->GetGroup());
    // Table values are bounded, but their product need not fit: held within 0 and the int range.
    return static_cast<int32_t>(std::clamp<int64_t>(sum * village->GetSize() * variables->Bribe(), 0,
                                                    std::numeric_limits<int32_t>::max()));
}

bool IsRioting(const INorvastObjectMap* map, const CNorvastID& fortification) {
    const CNorVillage* village = NobleVillage(map, fortification);
    return village && village->GetRiotTurn().Get() > 0;
}

// On turn 10 the visitor is asked about a riot until turn 11. Without scenario info there is no
// current turn, so the answer is false.
bool CanIncite(const INorvastObjectMap* map, const CNorvastID& fortification) {
    const CScenarioInfo* info = GetScenarioInfo(map);
    if (!info || !NobleVillage(map, fortification) || IsRioting(map, fortification)) return false;
    return CheckScenarioVisitor<CVisitorSetCityRiot>(map, fortification, info->GetCurrentTurn().Get() + 1);
}

bool IsControlledByPlayer(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& object) {
    if (const CFortification* fortification = GetFortification(map, object))
        return fortification->GetOwner() == player && !IsRioting(map, object);
    // A stack inside is judged by its host city: its owner loses control of it during the riot and
    // has it again once the stack is outside or the riot is over.
    if (const CNorStack* stack = GetStack(map, object))
        return stack->GetOwner() == player && !(stack->IsInside() && IsRioting(map, stack->GetInside()));
    return false;
}
