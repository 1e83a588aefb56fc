/*
 * Applies the spell effects: giving, researching, casting on the map and using a wand or scroll.
 * The rules layer does the paying and the changes, while the code here picks the cell, the
 * summary's readers and the message. Casts and wands share one helper that sends the command and
 * another that picks the cell to show. A refused wand or paid cast answers false before anything
 * is sent.
 */
#include "Server/CEffectSpell.h"

#include "GlobalData/TStrategicSpell.h"
#include "Protocol/CmdMapMsgs.h"
#include "Rules/StrategicSpellRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/PlayerVisitors.h"
#include "Server/INorMsgSender.h"

bool CEffectGiveSpell::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const CNorPlayer* player = ::GetPlayer(&map, m_player);
    if (!player) return true;
    // The spell is stamped with the player's present research turn, passed on unchanged.
    VisitorPlayerAddKnownSpell(m_player, m_spell, player->GetResearchTurn().Get(), &map, kVisitorApply);
    CCmdGiveSpellMsg given;
    given.spells.insert(m_spell);
    given.fromCapital = false;
    sender.SendTo(given, m_player, true);
    return true;
}

namespace {

// A whole-map spell of a player is shown at the entrance of that player's capital.
CKyPoint SpellShownCell(const INorvastObjectMap& map, const TStrategicSpell& spell, const CNorvastID& caster,
                        const CKyPoint& cell) {
    // The cast's own cell stays for a spell that is not whole-map, for an empty or neutral caster,
    // and for a player without a capital.
    CKyPoint shown = cell;
    if (!spell.IsWholeMap() || caster.IsEmpty() || IsNeutralPlayer(caster, &map)) return shown;
    if (const CFortification* capital = GetPlayerCapital(caster, &map))
        GetFortificationEntrance(capital->GetId(), &map, shown);
    return shown;
}

bool SendCastSpell(INorMsgSender& sender, const CNorvastID& caster, const CNorvastID& spell,
                   const CKyPoint& cell, bool refreshAfter) {
    CCmdCastSpellMsg cast;
    cast.caster = caster;
    cast.spell = spell;
    cast.target = cell;
    cast.flag = 1;
    return sender.SendCommand(cast, refreshAfter);
}

// A spell on one stack goes into the summary of that stack's owner; any other into every human's.
void AddSpellSummaryEntries(INorvastObjectMap& map, const CNorvastID& caster, const CNorvastID& spell,
                            const CKyPoint& cell, const CNorvastID& targetStack) {
    // An empty id, or a stack that no longer exists after the cast, finds nothing here, so the
    // entry goes to every human player instead.
    if (const CNorStack* stack = GetStack(&map, targetStack)) {
        AddSpellEntry(&map, stack->GetOwner(), caster, spell, cell, targetStack);
        return;
    }
    for (iterator_omap walk(&map, kIdTypePlayer); !walk.IsEnd(); walk.Next()) {
        const auto* player = dynamic_cast<const CNorPlayer*>(walk.GetObject());
        if (player && player->IsHuman())
            AddSpellEntry(&map, *walk.GetId(), caster, spell, cell, CNorvastID());
    }
}

} // namespace

bool CEffectSpell::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const TStrategicSpell* spell = FindSpell(m_spell);
    if (!spell) return true;
    CKyPoint cell = m_cell;
    const CNorvastPlan* plan = GetNorvastPlan(&map);
    const bool stackThere = plan && !plan->GetObjectAt(cell, kIdTypeStack).IsEmpty();
    const LSpellCategory& category = spell->GetCategory();
    // A summon onto an occupied cell moves to one found for the new stack, unless the effect was
    // built with m_stackStood set. The target lookup, the cast and the message below all use the
    // moved cell.
    if (category == LSpellCategory::L_SUMMON && stackThere && !m_stackStood)
        cell = FindCellForNewStack(&map, m_summonedType, cell);
    const bool singleTarget = !spell->IsWholeMap() && spell->GetArea() == 1;
    // A spell of area 1 needs a stack to act on, so without one the cast is dropped unpaid and the
    // chain goes on. Summoning and the two fog categories work on the cell itself and are exempt.
    if (singleTarget && category != LSpellCategory::L_SUMMON && category != LSpellCategory::L_FOG &&
        category != LSpellCategory::L_UNFOG && !stackThere)
        return true;
    // Looked up before the cast, which may change what stands on the cell.
    const CNorvastID target = singleTarget && plan ? plan->GetObjectAt(cell, kIdTypeStack) : CNorvastID();
    // Only a paid cast stops the chain when refused; a free one goes on to the summary and the
    // message.
    if (!ApplyCastSpell(&map, m_caster, m_spell, cell, m_useSpellBank, m_free) && !m_free) return false;
    const CKyPoint shown = SpellShownCell(map, *spell, m_caster, cell);
    if (sender.IsTurnSummaryOn()) AddSpellSummaryEntries(map, m_caster, m_spell, shown, target);
    SendCastSpell(sender, m_caster, m_spell, shown, true);
    return true;
}

bool CEffectWand::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    if (!::GetPlayer(&map, m_owner)) return true;
    const TStrategicSpell* spell = FindSpell(m_spell);
    if (!ApplyCastWandScroll(&map, m_owner, m_user, m_holder, m_item, m_cell)) return false;
    const bool summon = spell && spell->GetCategory() == LSpellCategory::L_SUMMON;
    // A spell that is not found is shown at the cell aimed at. A summon's command goes out without
    // the refresh after it, unlike the other categories.
    SendCastSpell(sender, m_owner, m_spell, spell ? SpellShownCell(map, *spell, m_owner, m_cell) : m_cell,
                  !summon);
    return true;
}

bool CEffectSpellResearch::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    // The rule's answer is not passed on: the refresh follows and the chain continues either way.
    ApplySpellResearch(&map, m_player, m_spell, m_free);
    sender.SendRefresh();
    return true;
}
