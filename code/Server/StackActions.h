#pragma once
// The direct actions on a stack's units, leaders and items, on bags, orders and movement: each calls
// one rule or visitor on the action map, then tells every client through a command sent with the
// refresh after it (an update of the changed objects, unless the action has a command of its own),
// and answers whether the rule did what was asked. A rule that refuses changes nothing; the update
// still goes out, releasing the client that waits for it.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"

#include <cstdint>

class IServerActionHost;
struct CLeaderUpgradeChoice;

class StackActions {
public:
    explicit StackActions(IServerActionHost& host) : m_host(host) {}

    bool SwapUnit(const CNorvastID& holderA, int32_t placeA, const CNorvastID& holderB, int32_t placeB);
    // `order` becomes the new stack's AI order.
    bool EnrollLeader(const CNorvastID& player, const CNorvastID& fortification, const CNorvastID& leaderType,
                      const char* name, const LOrderCategory& order = LOrderCategory::L_NORMAL);
    bool ChangeLeaderName(const CNorvastID& stack, const char* name);
    bool DismissLeader(const CNorvastID& stack);
    // The unit check, then the cost check, then the hire.
    bool EnrollUnit(const CNorvastID& player, const CNorvastID& unitType, const CNorvastID& holder,
                    int32_t position, const char* name);
    bool DismissUnit(const CNorvastID& unit, const CNorvastID& holder);
    bool ForceDynLevelUnit(const CNorvastID& unit);
    // Every item in order; one update after the last. True when every item moved.
    bool ExchangeItems(const CNorvastID& from, const CNorvastID& to, const KyVector<CNorvastID>& items);
    bool EquipItem(const CNorvastID& source, const CNorvastID& stack, const CNorvastID& item, int32_t slot,
                   bool equip);
    // Every choice in order; one update after the last. True when every upgrade was given.
    bool UpgLeaders(const KyVector<CLeaderUpgradeChoice>& upgrades);
    bool UsePotion(const CNorvastID& player, const CNorvastID& unit, const CNorvastID& holder,
                   const CNorvastID& potion);
    bool HealUnit(const CNorvastID& unit, const CNorvastID& player);
    bool ReviveUnit(const CNorvastID& unit, const CNorvastID& player);
    // Sends the new order in place of the update.
    bool ChangeOrder(const CNorvastID& stack, const LOrderCategory& order, const CNorvastID& target,
                     bool aiOrder);
    // Rearranges the holder's group (rows centred); with a stack inside the fortification, lets the
    // stack take the garrison's best units first. A refused arrangement answers false and sends nothing.
    bool Reorder(const CNorvastID& holder, const CNorvastID& stackInside);
    // The stack has no movement left.
    bool EmptyMoveAllowance(const CNorvastID& stack);
    // Erases the bag when empty; closes the bag interaction of the player.
    bool CloseBag(const CNorvastID& player, const CNorvastID& bag);

private:
    bool Update(bool result);

    IServerActionHost& m_host;
};
