#pragma once
// The purchases at sites: each calls its rule on the action map, then sends the refresh of what
// changed, and answers whether the rule did what was asked.
#include "GlobalData/CNorvastID.h"

#include <cstdint>

class IServerActionHost;

class SiteActions {
public:
    explicit SiteActions(IServerActionHost& host) : m_host(host) {}

    // `slot` -1 leaves the item in the inventory.
    bool BuyItem(const CNorvastID& site, const CNorvastID& stack, const CNorvastID& itemType, int32_t slot);
    bool SellItem(const CNorvastID& site, const CNorvastID& stack, const CNorvastID& item);
    bool BuySpell(const CNorvastID& site, const CNorvastID& player, const CNorvastID& spell);
    bool BuyUnit(const CNorvastID& site, const CNorvastID& stack, const CNorvastID& unitType,
                 int32_t position);
    bool TrainUnit(const CNorvastID& site, const CNorvastID& unit);

private:
    bool Refresh(bool result);

    IServerActionHost& m_host;
};
