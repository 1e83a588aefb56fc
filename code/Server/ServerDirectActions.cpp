/*
 * Turns an action id and its shared argument record into one call on the site, stack or bonus
 * helper, and hands back that helper's answer. The three helpers are built over the same host and
 * hold the actual rules; what happens here is only the choice of operation and the mapping of
 * arguments. The same field serves different purposes from case to case, so `value` may be an
 * amount in one and an order's number in another, and each case must be read with its callee's
 * parameter list. A few cases first resolve an order from the global tables or read the request
 * message itself.
 */
#include "Server/ServerDirectActions.h"

#include "GlobalData/CGlobalData.h"
#include "Protocol/RequestMsgs.h"

ServerDirectActions::ServerDirectActions(IServerActionHost& host)
    : m_siteActions(host), m_stackActions(host), m_bonusActions(host) {}

bool ServerDirectActions::Run(ServerActionId action, const ServerActionArgs& a) {
    SiteActions& site = m_siteActions;
    StackActions& stack = m_stackActions;
    switch (action) {
    case ServerActionId::SiteBuyItem:
        return site.BuyItem(a.target, a.stack, a.object, a.value);
    case ServerActionId::SiteSellItem:
        return site.SellItem(a.target, a.stack, a.object);
    case ServerActionId::SiteBuySpell:
        return site.BuySpell(a.target, a.player, a.object);
    case ServerActionId::SiteBuyUnit:
        return site.BuyUnit(a.target, a.stack, a.object, a.value);
    case ServerActionId::SiteTrainUnit:
        return site.TrainUnit(a.target, a.object);
    case ServerActionId::StackSwapUnit:
        return stack.SwapUnit(a.stack, a.value, a.target, a.value2);
    case ServerActionId::StackReorder:
        // The group of `target`; with `stack` too, that stack inside the fortification `target`.
        return stack.Reorder(a.target, a.stack);
    case ServerActionId::StackEnrollLeader: {
        // A computer player's hire carries the new stack's AI order; a player's request has none.
        const CGlobalData* globals = GlobalDataGet();
        // The table is consulted only when `flag` is set, so a number left in `value` without the
        // flag has no effect. A missing table or an unknown number leaves the order unresolved,
        // and the hire then goes ahead with L_NORMAL.
        const auto* orders = a.flag && globals ? globals->GetOrderCategoryTable() : nullptr;
        const LOrderCategory order = orders ? orders->Find(a.value) : LOrderCategory();
        return stack.EnrollLeader(a.player, a.target, a.object, a.text.c_str(),
                                  order.IsResolved() ? order : LOrderCategory::L_NORMAL);
    }
    case ServerActionId::StackChangeLeaderName:
        return stack.ChangeLeaderName(a.stack, a.text.c_str());
    case ServerActionId::StackDismissLeader:
        return stack.DismissLeader(a.stack);
    case ServerActionId::StackEnrollUnit:
        return stack.EnrollUnit(a.player, a.object, a.stack, a.value, a.text.c_str());
    case ServerActionId::StackDismissUnit:
        return stack.DismissUnit(a.target, a.stack);
    case ServerActionId::ForceDynLevelUnit:
        return stack.ForceDynLevelUnit(a.target);
    case ServerActionId::StackExchangeItem:
        // The operation takes a list of items; this action moves a single one, so the list is
        // built with just `object`.
        return stack.ExchangeItems(a.stack, a.target, KyVector<CNorvastID>{a.object});
    case ServerActionId::StackEquipItem:
        return stack.EquipItem(a.holder, a.stack, a.object, a.value, a.flag);
    case ServerActionId::StackUpgLeaders: {
        // The upgrades travel only in the message, not in the argument record. A null request or
        // one of another type casts to null, and the action answers false without calling the
        // operation.
        const auto* request = dynamic_cast<const CStackUpgLeadersMsg*>(a.request);
        return request && stack.UpgLeaders(request->upgrades);
    }
    case ServerActionId::StackUsePotion:
        return stack.UsePotion(a.player, a.target, a.holder, a.object);
    case ServerActionId::StackHealUnit:
        return stack.HealUnit(a.target, a.player);
    case ServerActionId::StackReviveUnit:
        return stack.ReviveUnit(a.target, a.player);
    case ServerActionId::StackChangeOrder: {
        // The order arrives as its value; one the order table lacks changes nothing.
        const CGlobalData* globals = GlobalDataGet();
        const auto* orders = globals ? globals->GetOrderCategoryTable() : nullptr;
        const LOrderCategory order = orders ? orders->Find(a.value) : LOrderCategory();
        // Unlike the hire above, there is no fallback order: the check comes first, so ChangeOrder
        // is not called with an unresolved one.
        return order.IsResolved() && stack.ChangeOrder(a.stack, order, a.target, a.flag);
    }
    case ServerActionId::StackEmptyMoveAllowance:
        return stack.EmptyMoveAllowance(a.stack);
    case ServerActionId::CloseBag:
        return stack.CloseBag(a.player, a.target);
    case ServerActionId::AiCheatUnitXP:
        return m_bonusActions.UnitExperience(a.xpBonuses);
    case ServerActionId::AiCheatResource:
        return m_bonusActions.Resources(a.player, a.resources);
    // Ids without a case here answer false and change nothing.
    default:
        return false;
    }
}
