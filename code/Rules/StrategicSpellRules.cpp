/*
 * Decides whether a strategic spell, wand or scroll may be cast and whether a spell may be
 * researched, then pays for it and records it. A check runs its tests in a fixed order and answers
 * the code of the first that refuses, so the order decides which reason the caller sees.
 * CheckCastSpell and CheckCastWandScroll chain the fog, payer and target tests. The Apply
 * functions repeat the matching check, ask the visitors in check mode, and only then change the
 * scenario inside RunAsOneChange. They handle payment, records and used-up items; the spell's
 * effect on its target is not applied here.
 */
#include "Rules/StrategicSpellRules.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUmModifier.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "GlobalData/TStrategicSpell.h"
#include "GlobalData/TUnitModifier.h"
#include "Rules/ItemRules.h"
#include "Rules/SpellQueries.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSpellCast.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/SpellVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"

#include <algorithm>

namespace {

// A missing player counts as no mage, so callers may pass the result of a failed look-up and get
// the stricter limits.
bool SpellRulesIsMage(const CNorPlayer* player) {
    return player && player->GetLordCategory() == LLordCategory::L_MAGE;
}

// The spell's casting cost for the player's lord; null without a player or when the lord is not in
// the lords table.
const CCurrency* SpellRulesCastingCost(const TStrategicSpell* spell, const CNorPlayer* player) {
    return spell && player ? spell->GetCastingCost(player->GetLordId()) : nullptr;
}

// The categories that act on stacks. CheckSpellOnStack refuses all others, while CheckSpellTargets
// lets the others through without looking for a stack, so a new stack-targeting category has to be
// added here and given its branch in CheckSpellOnStack.
bool SpellRulesIsTargetCategory(const LSpellCategory& category) {
    return category == LSpellCategory::L_ATTACK || category == LSpellCategory::L_LOWER ||
           category == LSpellCategory::L_BOOST || category == LSpellCategory::L_HEAL ||
           category == LSpellCategory::L_RESTORE_MOVE || category == LSpellCategory::L_INVISIBILITY;
}

// Used to exempt fog spells with an area from the rule that an area spell may not be centred on a
// fortification.
bool SpellRulesIsFogCategory(const LSpellCategory& category) {
    return category == LSpellCategory::L_FOG || category == LSpellCategory::L_UNFOG;
}

// Whether the modifier record changes armour.
bool SpellRulesModifierChangesArmor(const CNorvastID& modifier) {
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* table = globals ? globals->GetModifiers() : nullptr;
    const auto* record = table ? dynamic_cast<const TUnitModifier*>(table->Find(modifier)) : nullptr;
    const CUmModifier* prototype = record ? record->GetPrototype() : nullptr;
    return prototype && prototype->HasElement(kUmArmor);
}

// One living unit that is not immune is enough. Dead units and units without a soldier view are
// passed over, so a stack with no living soldier answers false even for a spell without a damage
// source.
bool SpellRulesAnyNotImmune(const INorvastObjectMap* map, const CNorStack& stack,
                            const LAttackSource* source) {
    for (const CNorvastID& id : stack.GetGroup().GetUnits()) {
        const CNorUnit* unit = GetUnit(map, id);
        const IUsSoldier* soldier = unit && unit->IsAlive() ? QueryIUsSoldier(unit->GetType()) : nullptr;
        if (!soldier) continue;
        // A spell without a damage source meets no immunity.
        if (!source || soldier->GetImmunityBySource(*source) == LImmuneCat::L_NOTIMMUNE) return true;
    }
    return false;
}

// The item type's spell view of a scenario item; null for a missing item or one without a spell.
const IItemExSpell* SpellRulesItemSpell(const INorvastObjectMap* map, const CNorvastID& item) {
    const CNorItem* object = GetItem(map, item);
    return object ? QueryItemSpell(object->GetItemType()) : nullptr;
}

// True also proves that the map has a plan, which CheckSpellTargets relies on when it uses the
// plan pointer without a test of its own.
bool SpellRulesOnMap(const INorvastObjectMap* map, const CKyPoint& cell) {
    const CNorvastPlan* plan = GetNorvastPlan(map);
    return plan && plan->IsInside(cell);
}

} // namespace

const TStrategicSpell* FindSpell(const CNorvastID& spell) {
    return FindStrategicSpell(spell);
}

int32_t CheckSpellFog(const INorvastObjectMap* map, const CNorvastID& spell, const CNorvastID& player,
                      const CKyPoint& cell, bool apply) {
    const TStrategicSpell* record = FindSpell(spell);
    if (!record) return kSpellMissing;
    // A whole-map spell ignores the cell, so neither the player's fog nor the cell's bounds are
    // read for it.
    if (record->IsWholeMap()) return kSpellOk;
    const CNorvastMapFog* fog = GetPlayerFog(map, player);
    if (!fog) return kSpellMissing;
    if (!fog->IsInside(cell)) return kSpellOutsideFog;
    bool hidden = true;
    if (!fog->GetFog(hidden, cell)) return kSpellMissing;
    const LSpellCategory& category = record->GetCategory();
    // The answer depends on category and `apply`. Before the cast, L_UNFOG needs a hidden cell and
    // L_FOG a visible one. With `apply` set, L_FOG passes whatever the fog state, and L_UNFOG
    // falls through to the last line, where it needs a visible cell like the remaining categories.
    if (category == LSpellCategory::L_UNFOG && !apply) return hidden ? kSpellOk : kSpellFogState;
    if (category == LSpellCategory::L_FOG && apply) return kSpellOk;
    return hidden ? kSpellFogState : kSpellOk;
}

int32_t CheckSpellCost(const INorvastObjectMap* map, const CNorvastID& spell, const CNorvastID& player,
                       bool useSpellBank, bool free) {
    const TStrategicSpell* record = FindSpell(spell);
    const CNorPlayer* caster = GetPlayer(map, player);
    const CPlayerKnownSpells* known = GetKnownSpells(caster, map);
    if (!record || !caster || !known) return kSpellMissing;
    // A free cast still needs an existing spell, player and known-spells object, but skips
    // everything below: the lord's cost entry, whether the spell is known, the cast limits and the
    // money.
    if (free) return kSpellOk;
    const CCurrency* cost = SpellRulesCastingCost(record, caster);
    if (!cost) return kSpellLordCannot;
    if (!known->IsKnown(spell)) return kSpellUnknown;
    const CNorSpellCast* casts = GetSpellCast(map);
    const int count = casts ? casts->CountSpellCasts(player, spell) : 0;
    // With no cast counted anyone may go on; with one, only a mage; with two or more, nobody. The
    // count is kept per player and spell, so casting one spell does not use up the limit of
    // another.
    if (count > 0 && !SpellRulesIsMage(caster)) return kSpellCastOnce;
    if (count > 1) return kSpellCastTwice;
    CCurrency money = caster->GetBank();
    // The two banks are added before the comparison, so a cost that neither covers alone can pass.
    // PaySpellCost makes the matching split, and the two must be given the same `useSpellBank`.
    if (useSpellBank) money += caster->GetSpellBank();
    return money.IsLess(*cost) ? kSpellCannotPay : kSpellOk;
}

int32_t CheckSpellOnStack(const INorvastObjectMap* map, const CNorvastID& spell, const CNorvastID& player,
                          const CNorvastID& stack) {
    const TStrategicSpell* record = FindSpell(spell);
    if (!record) return kSpellMissing;
    if (record->IsWholeMap()) return kSpellOk;
    const CNorStack* target = GetStack(map, stack);
    if (!target) return kSpellMissing;
    // This stands before the ownership and category tests. A foreign invisible stack gives the
    // same code as a cell without a stack, so the answer does not tell the caster that something
    // stands there; the owner gets a code of its own.
    if (target->IsInvisible()) return target->GetOwner() == player ? kSpellOwnInvisible : kSpellNoTarget;
    const CNorUnit* leader = GetUnit(map, target->GetLeader());
    const LSpellCategory& category = record->GetCategory();
    if (!leader || !SpellRulesIsTargetCategory(category)) return kSpellMissing;
    // An empty player id skips the ownership tests. Otherwise attack and lower need a stack that
    // is neither the caster's own nor an ally's, while the helpful categories need the caster's
    // own stack, so an ally's stack cannot be healed or boosted.
    if (!player.IsEmpty()) {
        const bool hostile = category == LSpellCategory::L_ATTACK || category == LSpellCategory::L_LOWER;
        if (hostile) {
            if (target->GetOwner() == player) return kSpellBadTarget;
            if (ArePlayersAllied(map, player, target->GetOwner())) return kSpellAlliedTarget;
        } else if (target->GetOwner() != player) {
            return kSpellBadTarget;
        }
    }
    if (target->IsInside()) return kSpellBadTarget;
    if (category == LSpellCategory::L_ATTACK)
        return SpellRulesAnyNotImmune(map, *target, record->GetDamageSource()) ? kSpellOk : kSpellAllImmune;
    if (category == LSpellCategory::L_RESTORE_MOVE) {
        // The movement comes from the leader's type view. Without that view it counts as 0, so a
        // stack with 0 or more move points left is answered with kSpellNoEffect.
        const IUsStackLeader* view = leader->GetType() ? QueryIUsStackLeader(leader->GetType()) : nullptr;
        const int movement = view ? view->GetMovement() : 0;
        return target->GetMove() >= movement ? kSpellNoEffect : kSpellOk;
    }
    if (category == LSpellCategory::L_HEAL)
        return SumMissingHitPoints(map, stack) == 0 ? kSpellNoEffect : kSpellOk;
    if (category == LSpellCategory::L_INVISIBILITY) {
        if (target->IsInvisible()) return kSpellNoEffect;
        return target->IsLeaderIllusion(map) ? kSpellBadTarget : kSpellOk;
    }
    // Boost and lower.
    const CNorSpellEffects* effects = GetSpellEffects(map);
    // An active effect is looked up by the leader's id and the spell, so the leader stands for the
    // whole stack. The same spell cannot be laid twice, but a different one passes this test.
    if (effects && effects->FindSpellEffect(target->GetLeader(), spell) != effects->End())
        return kSpellAlreadyActive;
    // Lowering armour is pointless when the living units have none in total. Other lowering
    // modifiers, and boosts that raise armour, skip this test.
    if (category == LSpellCategory::L_LOWER && SpellRulesModifierChangesArmor(record->GetModifierId()))
        return SumArmor(map, stack) == 0 ? kSpellNoEffect : kSpellOk;
    return kSpellOk;
}

// Dead units do not count, as healing does not revive. One unit id that cannot be resolved makes
// the whole sum 0, which CheckSpellOnStack then reports as kSpellNoEffect.
int32_t SumMissingHitPoints(const INorvastObjectMap* map, const CNorvastID& stack) {
    const CNorStack* object = GetStack(map, stack);
    if (!object) return 0;
    int32_t missing = 0;
    for (const CNorvastID& id : object->GetGroup().GetUnits()) {
        const CNorUnit* unit = GetUnit(map, id);
        if (!unit) return 0;
        // The floor at 0 keeps a unit above its maximum from hiding another's wounds: units at 100
        // of 150 and 160 of 150 give 50 + 0 = 50, not 40.
        if (unit->IsAlive()) missing += std::max(0, unit->GetHitPointMax() - unit->GetHitPoints());
    }
    return missing;
}

// Unlike SumMissingHitPoints, a unit that cannot be resolved is skipped here and the others still
// count.
int32_t SumArmor(const INorvastObjectMap* map, const CNorvastID& stack) {
    const CNorStack* object = GetStack(map, stack);
    if (!object) return 0;
    int32_t armor = 0;
    for (const CNorvastID& id : object->GetGroup().GetUnits()) {
        const CNorUnit* unit = GetUnit(map, id);
        const IUsSoldier* soldier = unit && unit->IsAlive() ? QueryIUsSoldier(unit->GetType()) : nullptr;
        if (!soldier) continue;
        CPercent value;
        armor += soldier->GetArmor(value).Get();
    }
    return armor;
}

int32_t CheckSpellTargets(const INorvastObjectMap* map, const CNorvastID& spell, const CNorvastID& player,
                          const CKyPoint& cell) {
    const TStrategicSpell* record = FindSpell(spell);
    if (!record || !SpellRulesOnMap(map, cell)) return kSpellMissing;
    const LSpellCategory& category = record->GetCategory();
    const CNorvastPlan* plan = GetNorvastPlan(map);
    // Area spells other than the fog ones may not be centred on a fortification. Only the centre
    // cell is tested, so a fortification elsewhere in the area does not refuse the cast.
    if (record->HasAreaRadius() && !SpellRulesIsFogCategory(category) &&
        !plan->GetObjectAt(cell, kIdTypeFortification).IsEmpty())
        return kSpellBadTarget;
    if (category == LSpellCategory::L_SUMMON) {
        // A summon needs room rather than a target: the visitor that creates stacks is asked,
        // without changing the map, whether it would accept the unit at this cell.
        return CheckScenarioVisitor<CVisitorCreateStack>(map, record->GetUnitId(), cell, 0) ? kSpellOk
                                                                                            : kSpellBadTarget;
    }
    if (!SpellRulesIsTargetCategory(category)) return kSpellOk;
    KyVector<CNorvastID> targets;
    if (record->GetArea() == TStrategicSpell::kAreaSingle) {
        const CNorvastID stack = plan->GetObjectAt(cell, kIdTypeStack);
        if (!stack.IsEmpty()) targets.push_back(stack);
    } else {
        CollectStacksInSquare(map, cell, record->GetArea(), false, targets);
    }
    if (targets.empty()) return kSpellNoTarget;
    // One valid stack allows the whole cast; the others may still be refused singly by
    // CheckSpellOnStack. When none is valid the first refusal is reported: codes kSpellAllImmune,
    // then kSpellAlliedTarget, answer kSpellAllImmune. kSpellOk serves as the "nothing stored yet"
    // mark, which works because an allowed stack has already returned.
    int32_t first = kSpellOk;
    for (const CNorvastID& stack : targets) {
        const int32_t code = CheckSpellOnStack(map, spell, player, stack);
        if (code == kSpellOk) return kSpellOk;
        if (first == kSpellOk) first = code;
    }
    return first;
}

int32_t CheckCastSpell(const INorvastObjectMap* map, const CNorvastID& spell, const CNorvastID& player,
                       const CKyPoint& cell, bool useSpellBank, bool free, bool apply) {
    // An id that names no player is no neutral caster.
    if (!player.IsEmpty() && !GetPlayer(map, player)) return kSpellMissing;
    // A neutral caster passes without any fog, cost or target test, so the cell is not validated
    // for it either.
    if (IsNeutralPlayer(player, map)) return kSpellOk;
    // The short form of these tests treats any non-zero code as a refusal, so kSpellOk has to stay
    // 0.
    if (const int32_t code = CheckSpellFog(map, spell, player, cell, apply)) return code;
    if (const int32_t code = CheckSpellCost(map, spell, player, useSpellBank, free)) return code;
    return CheckSpellTargets(map, spell, player, cell);
}

const IItemExSpell* QueryItemSpell(const CNorvastID& itemType) {
    return QueryIItemExSpell(FindItemType(itemType));
}

// Answers null for a neutral owner as well as for a missing stack, which is why
// CheckCastWandScroll refuses neutral stacks with kSpellMissing.
const CNorPlayer* GetStackOwnerPlayer(const INorvastObjectMap* map, const CNorvastID& stack) {
    const CNorStack* object = GetStack(map, stack);
    if (!object || IsNeutralPlayer(object->GetOwner(), map)) return nullptr;
    return GetPlayer(map, object->GetOwner());
}

// The tests that depend on the stack and the item but not on the cell. The owner need not know the
// spell; what counts is a living leader with L_WAND_SCROLL_USE and a bank that covers the item's
// own casting cost. The spell bank is not considered.
int32_t CheckWandScrollCaster(const INorvastObjectMap* map, const CNorvastID& item, const CNorvastID& stack) {
    const IItemExSpell* use = SpellRulesItemSpell(map, item);
    const CNorStack* object = GetStack(map, stack);
    if (!use || !object || IsNeutralPlayer(object->GetOwner(), map)) return kSpellMissing;
    const CNorUnit* leader = GetUnit(map, object->GetLeader());
    const CNorPlayer* owner = GetPlayer(map, object->GetOwner());
    if (!leader || !owner) return kSpellMissing;
    if (!leader->IsAlive()) return kSpellLeaderCannot;
    const IUsStackLeader* view = leader->GetType() ? QueryIUsStackLeader(leader->GetType()) : nullptr;
    if (!view) return kSpellMissing;
    if (!view->HasAbility(LLeaderAbility::L_WAND_SCROLL_USE)) return kSpellLeaderCannot;
    if (owner->GetBank().IsLess(use->GetCastingCost())) return kSpellCannotPay;
    const CNorSpellCast* casts = GetSpellCast(map);
    // The same limits as in CheckSpellCost, one cast or two for a mage, but counted by item id.
    // Two scrolls of the same spell therefore have separate counts.
    const int count = casts ? casts->CountWandCasts(owner->GetId(), item) : 0;
    if (count > 0 && !SpellRulesIsMage(owner)) return kSpellCastOnce;
    if (count > 1) return kSpellCastTwice;
    return kSpellOk;
}

int32_t CheckCastWandScroll(const INorvastObjectMap* map, const CNorvastID& item, const CNorvastID& stack,
                            const CKyPoint& cell, bool apply) {
    const IItemExSpell* use = SpellRulesItemSpell(map, item);
    const CNorPlayer* owner = GetStackOwnerPlayer(map, stack);
    if (!use || !owner) return kSpellMissing;
    if (const int32_t code = CheckSpellFog(map, use->GetSpellId(), owner->GetId(), cell, apply)) return code;
    if (const int32_t code = CheckWandScrollCaster(map, item, stack)) return code;
    return CheckSpellTargets(map, use->GetSpellId(), owner->GetId(), cell);
}

// A player or known-spells object that is missing also gives kSpellUnknown, so this code alone
// does not prove that the player exists.
int32_t GetKnownSpellCode(const INorvastObjectMap* map, const CNorvastID& spell, const CNorvastID& player) {
    const CPlayerKnownSpells* known = GetKnownSpells(GetPlayer(map, player), map);
    return known && known->IsKnown(spell) ? kSpellKnown : kSpellUnknown;
}

int32_t CheckSpellLevel(const INorvastObjectMap* map, const CNorvastID& player, int32_t level) {
    // Levels above 4 are for mages only, and this is tested before the scenario's limit. With a
    // maximum of 3, a level 5 spell answers kSpellLordCannot for another lord and
    // kSpellAboveMaxLevel for a mage.
    if (level > 4 && !SpellRulesIsMage(GetPlayer(map, player))) return kSpellLordCannot;
    const CScenarioInfo* info = GetScenarioInfo(map);
    if (!info) return kSpellMissing;
    return level > info->GetMaxSpell() ? kSpellAboveMaxLevel : kSpellOk;
}

bool IsMapTargetSpell(const CNorvastID& spell) {
    const TStrategicSpell* record = FindSpell(spell);
    if (!record) return false;
    const LSpellCategory& category = record->GetCategory();
    return record->IsWholeMap() || category == LSpellCategory::L_SUMMON ||
           category == LSpellCategory::L_UNFOG;
}

int32_t CheckSpellResearch(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& spell,
                           bool checkCost) {
    const TStrategicSpell* record = FindSpell(spell);
    if (!record) return kSpellMissing;
    if (const int32_t code = CheckSpellLevel(map, player, record->GetLevel())) return code;
    if (!HasMagicBuilding(map, player)) return kSpellNoMagicBuilding;
    if (GetKnownSpellCode(map, spell, player) == kSpellKnown) return kSpellKnown;
    const CNorPlayer* researcher = GetPlayer(map, player);
    const CScenarioInfo* info = GetScenarioInfo(map);
    if (!researcher || !info) return kSpellMissing;
    // Allows one research per turn: with the last research on turn 7, turn 7 refuses and turn 8
    // allows it.
    if (researcher->GetResearchTurn().Get() >= info->GetCurrentTurn().Get()) return kSpellResearchedThisTurn;
    // Without `checkCost` the level, building, known-spell and turn rules have all been applied
    // already; only the price is left out.
    if (!checkCost) return kSpellOk;
    CCurrency cost;
    if (!GetSpellResearchCost(cost, map, player, spell)) return kSpellMissing;
    return researcher->GetBank().IsLess(cost) ? kSpellCannotPay : kSpellOk;
}

bool ApplyCastSpell(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& spell,
                    const CKyPoint& cell, bool useSpellBank, bool free) {
    return RunAsOneChange(map, [&] {
        if (CheckCastSpell(map, spell, player, cell, useSpellBank, free, true) != kSpellOk) return false;
        // A neutral or free cast ends here: it succeeds without payment and leaves no cast record,
        // so it does not count towards the limits in CheckSpellCost.
        if (IsNeutralPlayer(player, map) || free) return true;
        // The record is asked first so that a refused record does not leave the cost paid.
        const CScenarioInfo* info = GetScenarioInfo(map);
        // The record is given the turn after the current one as its end: a cast on turn 5 carries
        // 6. RecordSpellCast computes the same value, and the two must agree or this question
        // would be about a different record.
        if (!info ||
            !VisitorAddSpellCast(player, spell, info->GetCurrentTurn().Get() + 1, map, kVisitorCheck))
            return false;
        return PaySpellCost(map, player, spell, useSpellBank) && RecordSpellCast(map, player, spell);
    });
}

bool PaySpellCost(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& spell,
                  bool useSpellBank) {
    return RunAsOneChange(map, [&] {
        const CNorPlayer* payer = GetPlayer(map, player);
        const CCurrency* cost = SpellRulesCastingCost(FindSpell(spell), payer);
        if (!cost) return false;
        CCurrency bank = payer->GetBank();
        // SPELL_BANK is touched only when it is allowed and BANK alone falls short; a BANK that
        // covers the whole cost pays everything.
        if (!useSpellBank || !bank.IsLess(*cost)) {
            if (bank.IsLess(*cost)) return false;
            bank -= *cost;
            return VisitorChangePlayerBank(player, bank, map, kVisitorApply);
        }
        // What BANK lacks, part by part, comes from SPELL_BANK; BANK keeps every part the cost leaves.
        CCurrency shortfall = *cost;
        // With a cost of 50 and 30 in two parts and a BANK of 20 and 100, the shortfall is 30 and
        // 0: SPELL_BANK gives 30 and BANK keeps 0 and 70. This needs a subtraction that stops at 0
        // in each part, and the shortfall must be taken before `bank` is reduced.
        shortfall -= bank;
        CCurrency spellBank = payer->GetSpellBank();
        if (spellBank.IsLess(shortfall)) return false;
        spellBank -= shortfall;
        bank -= *cost;
        // Both new balances are computed before either is written, and a refused SPELL_BANK change
        // leaves BANK unwritten.
        return VisitorChangePlayerSpellBank(player, spellBank, map, kVisitorApply) &&
               VisitorChangePlayerBank(player, bank, map, kVisitorApply);
    });
}

bool RecordSpellCast(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& spell) {
    return RunAsOneChange(map, [&] {
        const CScenarioInfo* info = GetScenarioInfo(map);
        return info &&
               VisitorAddSpellCast(player, spell, info->GetCurrentTurn().Get() + 1, map, kVisitorApply);
    });
}

bool ApplyCastWandScroll(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& stack,
                         const CNorvastID& holder, const CNorvastID& item, const CKyPoint& cell) {
    return RunAsOneChange(map, [&] {
        if (CheckCastWandScroll(map, item, stack, cell, true) != kSpellOk) return false;
        // Only an item its holder carries may be used.
        if (IsItemNotInHolder(map, holder, item)) return false;
        const IItemExSpell* use = SpellRulesItemSpell(map, item);
        const CNorPlayer* payer = GetPlayer(map, player);
        const CScenarioInfo* info = GetScenarioInfo(map);
        if (!use || !payer || !info) return false;
        // Cost, end turn and the consumed flag are read up front, because the item can no longer
        // be looked up once it is destroyed.
        const CCurrency cost = use->GetCastingCost();
        CCurrency bank = payer->GetBank();
        // The check above looked at the bank of the stack's owner, while the money is taken from
        // `player`, so that bank is tested here before the subtraction.
        if (bank.IsLess(cost)) return false;
        const int32_t turnStop = info->GetCurrentTurn().Get() + 1;
        const bool consumed = use->IsConsumedOnUse();
        // Everything that could refuse is asked before the bank changes.
        if (!VisitorAddWandCast(player, item, turnStop, map, kVisitorCheck)) return false;
        if (consumed && !VisitorDestroyItem(holder, item, map, kVisitorCheck)) return false;
        bank -= cost;
        if (!VisitorChangePlayerBank(player, bank, map, kVisitorApply)) return false;
        if (!VisitorAddWandCast(player, item, turnStop, map, kVisitorApply)) return false;
        // The item goes last, after its cast has been recorded under its id. An item that is not
        // consumed on use stays with the holder, and the record is what limits its next use.
        if (consumed && !VisitorDestroyItem(holder, item, map, kVisitorApply)) return false;
        return true;
    });
}

bool ApplySpellResearch(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& spell,
                        bool free) {
    return RunAsOneChange(map, [&] {
        // `free` waives only the price; a free research still needs the level, the magic building,
        // an unknown spell and a turn without earlier research.
        if (CheckSpellResearch(map, player, spell, !free) != kSpellOk) return false;
        const CScenarioInfo* info = GetScenarioInfo(map);
        if (!info) return false;
        const int32_t turn = info->GetCurrentTurn().Get();
        // Asked before the payment so that a spell the visitor will not add costs nothing. The
        // same turn is passed to the applying call at the end.
        if (!VisitorPlayerAddKnownSpell(player, spell, turn, map, kVisitorCheck)) return false;
        if (!free) {
            CCurrency cost;
            const CNorPlayer* payer = GetPlayer(map, player);
            if (!payer || !GetSpellResearchCost(cost, map, player, spell)) return false;
            CCurrency bank = payer->GetBank();
            if (bank.IsLess(cost)) return false;
            bank -= cost;
            if (!VisitorChangePlayerBank(player, bank, map, kVisitorApply)) return false;
        }
        return VisitorPlayerAddKnownSpell(player, spell, turn, map, kVisitorApply);
    });
}
