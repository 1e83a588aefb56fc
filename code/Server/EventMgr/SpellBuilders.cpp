/*
 * Turns a cast, an item use or a research order into effects appended to a list, while the map is
 * only read. Casts and item uses share one order: the spell's map-wide effects, then the effect of
 * the cast or the item, then the effects on stacks. That last step gives the builder its return
 * value, at a point where the cast itself is already queued.
 */
#include "Server/EventMgr/SpellBuilders.h"

#include "GlobalData/IItem.h"
#include "GlobalData/TStrategicSpell.h"
#include "Rules/ItemRules.h"
#include "Rules/StrategicSpellRules.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/ScenIdTypes.h"
#include "Server/CEffectSpell.h"
#include "Server/EventMgr/EffectList.h"

namespace {

bool StackStandsAt(const INorvastObjectMap& map, const CKyPoint& cell) {
    const CNorvastPlan* plan = GetNorvastPlan(&map);
    return plan && !plan->GetObjectAt(cell, kIdTypeStack).IsEmpty();
}

} // namespace

bool CanCastSpellAt(const INorvastObjectMap& map, const TStrategicSpell& spell, const CNorvastID& caster,
                    const CKyPoint& cell) {
    const LSpellCategory& category = spell.GetCategory();
    // These three do not act on stacks already standing at the cell, so the search for targets is
    // not consulted for them.
    if (category == LSpellCategory::L_SUMMON || category == LSpellCategory::L_FOG ||
        category == LSpellCategory::L_UNFOG)
        return true;
    return CheckSpellTargets(&map, spell.GetId(), caster, cell) == kSpellOk;
}

bool BuildSpellCastEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& caster,
                           const CNorvastID& spellId, const CKyPoint& cell, bool useSpellBank,
                           const SpellSummonOrder& summonOrder, bool free, bool netService) {
    const TStrategicSpell* spell = FindSpell(spellId);
    if (!spell) return false;
    // The outcome is built before the rules are asked, because a summon picks its free cell while
    // being constructed and that cell is the one checked below.
    const std::unique_ptr<ISpellResult> result =
        CreateSpellResult(map, *spell, caster, cell, summonOrder, netService);
    if (!result) return false;
    // The rules judge the cell the spell is cast on: a summon aimed at a stack is cast on the free
    // cell beside it, where the new stack goes.
    const CKyPoint castCell = result->GetCastPoint(cell);
    if (!free && CheckCastSpell(&map, spellId, caster, castCell, useSpellBank, false, false) != kSpellOk)
        return false;
    if (!CanCastSpellAt(map, *spell, caster, castCell)) return true;
    if (!result->ApplyToMap(map, effects)) return false;
    const bool summon = spell->GetCategory() == LSpellCategory::L_SUMMON;
    // The unit id is given for a summon alone. The last argument records whether a stack stood on
    // the cast cell when the effects were built.
    effects.Push(new CEffectSpell(caster, spellId, castCell, useSpellBank, free,
                                  summon ? spell->GetUnitId() : CNorvastID(), StackStandsAt(map, castCell)));
    return result->ApplyToTargets(map, effects);
}

bool BuildCastWandScrollEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& player,
                                const CNorvastID& user, const CNorvastID& holder, const CNorvastID& item,
                                const CKyPoint& cell, bool netService) {
    const CNorItem* held = GetItem(&map, item);
    const IItemExSpell* use = held ? QueryItemSpell(held->GetItemType()) : nullptr;
    const TStrategicSpell* spell = use ? FindSpell(use->GetSpellId()) : nullptr;
    if (!spell) return false;
    // The holder may be another object than the user, so carrying the item and being allowed to
    // use it are two separate checks.
    if (IsItemNotInHolder(&map, holder, item) ||
        CheckCastWandScroll(&map, item, user, cell, false) != kSpellOk)
        return false;
    // The caster is the player, not the stack using the item. The default SpellSummonOrder has
    // `given` false, so a summoned stack gets the order the outcome chooses itself.
    const std::unique_ptr<ISpellResult> result =
        CreateSpellResult(map, *spell, player, cell, SpellSummonOrder(), netService);
    if (!result || !result->ApplyToMap(map, effects)) return false;
    effects.Push(new CEffectWand(player, user, holder, item, spell->GetId(), result->GetCastPoint(cell)));
    return result->ApplyToTargets(map, effects);
}

bool BuildSpellResearchEffects(const INorvastObjectMap&, EffectList& effects, const CNorvastID& player,
                               const CNorvastID& spell, bool free) {
    effects.Push(new CEffectSpellResearch(player, spell, free));
    return true;
}
