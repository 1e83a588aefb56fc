/*
 * Chooses which of the offered actions a thief carries out against a target, and with what item or
 * spell where the action needs one. Targets of the thief's own side are ruled out first. A thief
 * stack whose effective order is to assist then follows a fixed ranking that weakens the target,
 * with the helpers judging whether a misfit or a duel is worthwhile. Any other thief prefers
 * spying, riot and item theft, and after those goes through the offers in random order, each with
 * its own condition. The random draws come from the battle random generator, so the same situation
 * can give different choices.
 */
#include "ai/Tactic/AiNobleChoice.h"

#include "ai/AiEffectiveOrder.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "BattleRecord/BattleRandom.h"
#include "KyBase/KySet.h"
#include "Rules/NobleRules.h"
#include "Rules/SpellQueries.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"

#include <algorithm>
#include <vector>

namespace {

// The choice is confined to what the rules offered; the ranking below asks here before it settles
// on an action.
bool NobleOffered(const KyVector<LNobleActionCat>& offered, const LNobleActionCat& action) {
    return std::find(offered.begin(), offered.end(), action) != offered.end();
}

const IUsUnit* NobleUnitType(const INorvastObjectMap* map, const CNorvastID& unit) {
    const CNorUnit* object = GetUnit(map, unit);
    return object ? object->GetType() : nullptr;
}

// At least 2 units, one of them small with a first attack that reaches all or any.
bool NobleMisfitWorthy(const INorvastObjectMap* map, const CNorUnitGroup* group) {
    // The size test counts all units, while the loop needs just one that fits, so a lone small
    // archer-like unit does not qualify but the same unit with any companion does.
    if (!group || group->GetUnits().size() < 2) return false;
    for (const CNorvastID& unit : group->GetUnits()) {
        const IUsUnit* type = NobleUnitType(map, unit);
        const IUsSoldier* soldier = QueryIUsSoldier(type);
        const IAttack* attack = soldier ? soldier->GetAttack() : nullptr;
        if (type && soldier && soldier->IsSizeSmall() && attack &&
            (attack->GetAttackReach() == LAttackReach::L_ALL || attack->GetAttackReach() == LAttackReach::L_ANY))
            return true;
    }
    return false;
}

// The target's leader plants no rods and the thief's leader is a weak fighter.
bool NobleDuelWorthy(const INorvastObjectMap* map, const CNorvastID& thief, const CNorvastID& target) {
    // A target whose leader cannot be found does not prevent the duel; only a leader known to have
    // the rod ability does.
    const CNorStack* targetStack = GetStack(map, target);
    const IUsStackLeader* targetLeader =
        targetStack ? QueryIUsStackLeader(NobleUnitType(map, targetStack->GetLeader())) : nullptr;
    if (targetLeader && targetLeader->HasAbility(LLeaderAbility::L_ROD)) return false;
    const CNorStack* thiefStack = GetStack(map, thief);
    const CNorUnit* leader = thiefStack ? GetUnit(map, thiefStack->GetLeader()) : nullptr;
    const IUsSoldier* soldier = leader ? QueryIUsSoldier(leader->GetType()) : nullptr;
    const IAttack* attack = soldier ? soldier->GetAttack() : nullptr;
    // The soldier needs no null test of its own, as an attack can only have come from one. 100 hit
    // points already rule the duel out, 99 do not.
    if (!leader || !attack || soldier->GetHitPoints() >= 100) return false;
    const LAttackClass& cls = attack->GetAttackClass();
    // Damage counts as weak only when it reaches all and stays below 40: a leader with 90 hit
    // points qualifies with 30 damage, but not with 45, since plain damage is absent from the
    // classes listed below.
    if (attack->GetAttackReach() == LAttackReach::L_ALL && cls == LAttackClass::L_DAMAGE &&
        attack->GetQtyDamage() < 40)
        return true;
    return cls == LAttackClass::L_HEAL || cls == LAttackClass::L_BOOST_DAMAGE ||
           cls == LAttackClass::L_LOWER_DAMAGE || cls == LAttackClass::L_LOWER_INITIATIVE ||
           cls == LAttackClass::L_REVIVE || cls == LAttackClass::L_CURE || cls == LAttackClass::L_GIVE_ATTACK;
}

// A random item the target stack carries; empty when it carries none.
CNorvastID NobleStolenItem(const INorvastObjectMap* map, const CNorvastID& target) {
    const CNorStack* stack = GetStack(map, target);
    if (!stack) return CNorvastID();
    const KyVector<CNorvastID>& items = stack->GetInventory().GetItems();
    // Keeps the draw below from being asked for an index out of zero items.
    if (items.empty()) return CNorvastID();
    return items[BattleRandomUniform(uint32_t(items.size()))];
}

// The owner of the target and its sub-race, for a stack or a fortification.
bool NobleOwnTarget(const INorvastObjectMap* map, const CNorvastID& thief, const CNorvastID& owner,
                    const CNorvastID& target) {
    const CNorStack* thiefStack = GetStack(map, thief);
    // Stays empty when the thief's stack is not found, and an empty sub-race matches nothing, so
    // then the owner alone decides.
    const CNorvastID subRace = thiefStack ? thiefStack->GetSubRace() : CNorvastID();
    if (const CNorStack* stack = GetStack(map, target))
        return stack->GetOwner() == owner || (!subRace.IsEmpty() && stack->GetSubRace() == subRace);
    if (const CFortification* city = GetFortification(map, target))
        return city->GetOwner() == owner || (!subRace.IsEmpty() && city->GetSubRace() == subRace);
    // A target that is neither stack nor fortification, such as a merchant's site, does not count
    // as own.
    return false;
}

} // namespace

// Returns true with the action, and where needed the extra id, filled in. On false the choice is
// left in its default state, because it is reset first and written only on paths that return true.
bool ChooseNobleAction(AiNobleChoice& choice, const INorvastObjectMap* map, const CNorvastID& thief,
                       const CNorvastID& owner, const CNorvastID& target,
                       const KyVector<LNobleActionCat>& offered) {
    choice = AiNobleChoice();
    if (offered.empty() || !map) return false;
    // The rules offer actions against the thief's own side too; none of them is wanted.
    if (NobleOwnTarget(map, thief, owner, target)) return false;
    const CNorStack* thiefStack = GetStack(map, thief);
    const CNorPlayer* player = GetPlayer(map, owner);
    // Writes the choice as soon as the action is offered, so in the conditions below the test of
    // worth has to stand to the left of the call.
    auto pick = [&](const LNobleActionCat& action) {
        if (!NobleOffered(offered, action)) return false;
        choice.action = action;
        return true;
    };

    // This branch returns in every case: an assisting thief that finds nothing here does not fall
    // back to the general choice below. A thief without a stack skips it.
    if (thiefStack && AiEffectiveOrder(*thiefStack).order == LOrderCategory::L_ASSIST) {
        const CNorUnitGroup* group = GetUnitGroupOf(map, target);
        if (target.GetType() == kIdTypeStack) {
            const bool diplomat = player && player->GetLordCategory() == LLordCategory::L_DIPLOMAT;
            // A diplomat lord's ranking depends on the target's size. With 3 units or more poison
            // comes ahead of assassination; with 2 it is only the last resort, taken when
            // assassination is not offered.
            if (diplomat) {
                if (NobleMisfitWorthy(map, group) && pick(LNobleActionCat::L_MISFIT)) return true;
                if (NobleDuelWorthy(map, thief, target) && pick(LNobleActionCat::L_DUEL)) return true;
                if (group && group->GetUnits().size() >= 3 && pick(LNobleActionCat::L_POISON_STACK)) return true;
                if (pick(LNobleActionCat::L_ASSASSINATE)) return true;
                return pick(LNobleActionCat::L_POISON_STACK);
            }
            if (NobleDuelWorthy(map, thief, target) && pick(LNobleActionCat::L_DUEL)) return true;
            return pick(LNobleActionCat::L_POISON_STACK);
        }
        if (target.GetType() == kIdTypeFortification) {
            const CFortification* city = GetFortification(map, target);
            // Against a neutral city poison is the only choice, so a garrison worth a misfit makes
            // no difference there.
            if (city && IsNeutralPlayer(city->GetOwner(), map)) return pick(LNobleActionCat::L_POISON_CITY);
            if (NobleMisfitWorthy(map, group) && pick(LNobleActionCat::L_MISFIT)) return true;
            return pick(LNobleActionCat::L_POISON_CITY);
        }
        return false;
    }

    // The order of the two calls is the preference: riot is considered only when spying is not
    // offered.
    if (pick(LNobleActionCat::L_SPY) || pick(LNobleActionCat::L_RIOT_CITY)) return true;
    // A stack that carries something is robbed before the random part is reached; one with an
    // empty inventory leaves the decision to the shuffled offers.
    if (NobleOffered(offered, LNobleActionCat::L_STEAL_ITEM)) {
        const CNorStack* stack = GetStack(map, target);
        if (stack && !stack->GetInventory().GetItems().empty()) {
            choice.action = LNobleActionCat::L_STEAL_ITEM;
            choice.extra = NobleStolenItem(map, target);
            return true;
        }
    }

    // The offers are const, so a copy is shuffled. The order decides the result, since the loop
    // stops at the first action whose condition holds.
    std::vector<LNobleActionCat> order(offered.begin(), offered.end());
    for (size_t i = 1; i < order.size(); ++i)
        std::swap(order[i], order[BattleRandomUniform(uint32_t(i))]);
    for (const LNobleActionCat& action : order) {
        if (action == LNobleActionCat::L_BRIBE) {
            // The cost must lie strictly below the owner's gold: with 500 gold a bribe of 499 is
            // taken and one of 500 is passed over in favour of the next action.
            if (player && GetBribeCost(map, target) < player->GetBank().Get(CCurrency::kGold)) {
                choice.action = action;
                return true;
            }
        } else if (action == LNobleActionCat::L_STEAL_ITEM) {
            const CNorvastID item = NobleStolenItem(map, target);
            if (!item.IsEmpty()) {
                choice.action = action;
                choice.extra = item;
                return true;
            }
        } else if (action == LNobleActionCat::L_STEAL_SPELL) {
            // Needs a fortification as target, whose owner's spells are compared with those of the
            // thief's owner. Of the spells collected, the first in the set's order is taken, not a
            // random one.
            const CFortification* city = GetFortification(map, target);
            KySet<CNorvastID> spells;
            if (city && CollectTradableSpells(map, city->GetOwner(), owner, spells) && !spells.empty()) {
                choice.action = action;
                choice.extra = *spells.begin();
                return true;
            }
        } else if (action == LNobleActionCat::L_DUEL) {
            // A duel is chosen only under the assist order, where the leaders have been compared;
            // here it is skipped and the next offer gets its turn.
            continue;
        } else if (action == LNobleActionCat::L_STEAL_MERCHANT) {
            const auto* merchant = dynamic_cast<const CNorSiteMerchant*>(GetSite(map, target));
            if (!merchant || merchant->SiteGoodsCount() == 0) continue;
            CNorvastID best;
            const IItem* bestType = nullptr;
            for (auto it = merchant->SiteGoodsBegin(); it != merchant->SiteGoodsEnd(); ++it) {
                const IItem* type = FindItemType(it->itemType);
                // The first good is taken as it comes and then replaced only by a dearer one, so
                // of values 100, 300 and 300 the second good wins. While the type held is unknown,
                // the next good replaces it whatever its value.
                if (!bestType || (type && bestType->GetValue().IsLess(type->GetValue()))) {
                    best = it->itemType;
                    bestType = type;
                }
            }
            choice.action = action;
            choice.extra = best;
            return true;
        } else if (action == LNobleActionCat::L_STEAL_MAGE) {
            return false;
        } else {
            // The remaining kinds carry no condition of their own: being offered is enough, and no
            // extra id is set.
            choice.action = action;
            return true;
        }
    }
    return false;
}
