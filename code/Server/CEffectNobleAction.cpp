/*
 * Applies the results of a thief's actions: announcing the outcome, cancelling, moving an item,
 * taking a spell or ware from a site, and setting a riot. Success is not decided here;
 * CEffectNobleAction copies the outcome from its fields into the message. The two thefts answer
 * false when the goods are not there, and the riot passes on its visitor's answer.
 */
#include "Server/CEffectNobleAction.h"

#include "Protocol/CmdStackMsgs.h"
#include "Rules/DiplomacyRules.h"
#include "Rules/ItemRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/SiteVisitors.h"
#include "ScenLib/VillageVisitors.h"
#include "Server/INorMsgSender.h"

bool CEffectNobleAction::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const CNorStack* thief = GetStack(&map, m_thief);
    if (!thief) return true;
    const CNorvastID owner = thief->GetOwner();
    CCmdNobleResultMsg result;
    result.stack = m_thief;
    result.owner = owner;
    result.target = m_target;
    result.outcome = m_resultId;
    result.action = m_category.GetValue();
    result.success = m_success;
    result.amount = m_resultValue;
    result.SetPlayer(owner);
    // Only a successful action against a stack or fortification touches the relation; any other
    // kind of target leaves it alone.
    if (m_success && (GetStack(&map, m_target) || GetFortification(&map, m_target)))
        NobleActionRelation(&map, owner, m_target);
    sender.SendCommand(result, true);
    return true;
}

bool CEffectNobleActionCancel::Apply(INorvastObjectMap&, INorMsgSender& sender, EffectTriggerList&) {
    CCmdNobleActionCancelMsg cancel;
    cancel.stack = m_thief;
    sender.SendCommand(cancel, true);
    return true;
}

bool CEffectExchange::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    // Both ends must still be on the map; otherwise nothing moves and no refresh is sent.
    if (!map.FindObject(m_from) || !map.FindObject(m_to)) return true;
    MoveItem(&map, m_from, m_to, m_item);
    sender.SendRefresh();
    return true;
}

bool CEffectStealMage::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    if (!GetStack(&map, m_thief)) return true;
    const auto* tower = dynamic_cast<const CNorSiteMage*>(map.FindObject(m_site));
    // A missing thief counts as done, but a spell that the tower does not hold answers false, with
    // nothing removed and no refresh.
    if (!tower || tower->FindSpell(m_spell) == tower->SiteGoodsEnd()) return false;
    VisitorMageDelSpell(m_site, m_spell, &map, kVisitorApply);
    sender.SendRefresh();
    return true;
}

bool CEffectStealMerchant::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    if (!GetStack(&map, m_thief)) return true;
    const auto* merchant = dynamic_cast<const CNorSiteMerchant*>(map.FindObject(m_site));
    if (!merchant || merchant->FindGoods(m_itemType) == merchant->SiteGoodsEnd()) return false;
    VisitorMerchantDelItem(m_site, m_itemType, &map, kVisitorApply);
    sender.SendRefresh();
    return true;
}

bool CEffectRiot::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    // The answer is kept so that the refresh goes out whether or not the riot was set.
    const bool set = VisitorSetCityRiot(m_town, m_lastTurn, &map, kVisitorApply);
    sender.SendRefresh();
    return set;
}
