/*
 * Looks up a thief's target on the map to tell whose it is and whether it holds a given good.
 * Nothing is changed, and a target that resolves to no suitable object gives false instead of
 * failing.
 */
#include "Server/EventMgr/NobleTargets.h"

#include "ScenLib/CFortification.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/UnitGroupHolders.h"

bool IsThiefOwnTarget(const INorvastObjectMap& map, const CNorvastID& thief, const CNorvastID& target) {
    const CNorStack* stack = GetStack(&map, thief);
    // An unknown thief, or a target that is neither stack nor fortification, counts as not the
    // thief's own.
    if (!stack || (!GetStack(&map, target) && !GetFortification(&map, target))) return false;
    return GetOwnerIdOf(&map, target) == stack->GetOwner();
}

bool NobleTargetHoldsGood(const INorvastObjectMap& map, const LNobleActionCat& category,
                          const CNorvastID& target, const CNorvastID& extra) {
    if (category == LNobleActionCat::L_STEAL_ITEM) {
        if (const CNorStack* stack = GetStack(&map, target))
            return stack->GetInventory().FindItem(extra) >= 0;
        // A target that is no stack is tried as a fortification; FindItem answers with a negative
        // index for an item that is absent.
        const CFortification* fortification = GetFortification(&map, target);
        return fortification && fortification->GetInventory().FindItem(extra) >= 0;
    }
    if (category == LNobleActionCat::L_STEAL_MERCHANT) {
        const auto* merchant = dynamic_cast<const CNorSiteMerchant*>(map.FindObject(target));
        return merchant && merchant->FindGoods(extra) != merchant->SiteGoodsEnd();
    }
    if (category == LNobleActionCat::L_STEAL_MAGE) {
        const auto* tower = dynamic_cast<const CNorSiteMage*>(map.FindObject(target));
        return tower && tower->FindSpell(extra) != tower->SiteGoodsEnd();
    }
    return true;
}
