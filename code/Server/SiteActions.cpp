/*
 * Carries out trades at sites by passing each request to its rule together with the action map.
 * The rule's answer then goes through Refresh, which sends the changes and returns that answer to
 * the caller.
 */
#include "Server/SiteActions.h"

#include "Rules/ExperienceRules.h"
#include "Rules/SiteTradeRules.h"
#include "Server/INorMsgSender.h"
#include "Server/ServerActionSeams.h"

// The rule runs while the argument is evaluated, so its changes are already on the map when the
// refresh is sent. A refusal sends one too.
bool SiteActions::Refresh(bool result) {
    m_host.GetActionSender().SendRefresh();
    return result;
}

bool SiteActions::BuyItem(const CNorvastID& site, const CNorvastID& stack, const CNorvastID& itemType,
                          int32_t slot) {
    return Refresh(ApplySiteBuyItem(&m_host.GetActionMap(), site, stack, itemType, slot));
}

bool SiteActions::SellItem(const CNorvastID& site, const CNorvastID& stack, const CNorvastID& item) {
    return Refresh(ApplySiteSellItem(&m_host.GetActionMap(), site, stack, item));
}

// Takes the player where the item and unit purchases take a stack.
bool SiteActions::BuySpell(const CNorvastID& site, const CNorvastID& player, const CNorvastID& spell) {
    return Refresh(ApplySiteBuySpell(&m_host.GetActionMap(), site, player, spell));
}

bool SiteActions::BuyUnit(const CNorvastID& site, const CNorvastID& stack, const CNorvastID& unitType,
                          int32_t position) {
    return Refresh(ApplySiteBuyUnit(&m_host.GetActionMap(), site, stack, unitType, position));
}

bool SiteActions::TrainUnit(const CNorvastID& site, const CNorvastID& unit) {
    return Refresh(ApplySiteTrainUnit(&m_host.GetActionMap(), site, unit));
}
