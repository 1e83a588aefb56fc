/*
 * Applies changes to stacks, units and items on the action map and tells the clients about them.
 * Most methods run their rule inside the argument of Update, which then sends the general update
 * command and passes the answer back. ChangeOrder and CloseBag send a command of their own
 * instead, and Reorder sends nothing when refused. Where a check exists apart from the change, it
 * runs first and must return 0.
 */
#include "Server/StackActions.h"

#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CmdStackMsgs.h"
#include "Protocol/RequestMsgs.h"
#include "Rules/GroupArrangement.h"
#include "Rules/ItemRules.h"
#include "Rules/StackRules.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "Server/INorMsgSender.h"
#include "Server/ServerActionSeams.h"

// The argument is evaluated before the body, so the map is already changed when the command goes
// out. The result does not affect sending; it is only handed back.
bool StackActions::Update(bool result) {
    CCmdUpdateObjMsg update;
    m_host.GetActionSender().SendCommand(update, true);
    return result;
}

// The swap runs only when the check returns 0; after a refusal the && skips it, yet the update is
// still sent.
bool StackActions::SwapUnit(const CNorvastID& holderA, int32_t placeA, const CNorvastID& holderB,
                            int32_t placeB) {
    INorvastObjectMap* map = &m_host.GetActionMap();
    return Update(CheckSwapUnits(map, holderA, placeA, holderB, placeB) == 0 &&
                  SwapUnitPositions(map, holderA, placeA, holderB, placeB));
}

// An empty stackInside selects plain arranging; otherwise that stack is reinforced from the
// holder's garrison. The && leaves out the update on failure, unlike the other methods here.
bool StackActions::Reorder(const CNorvastID& holder, const CNorvastID& stackInside) {
    INorvastObjectMap* map = &m_host.GetActionMap();
    const bool done = stackInside.IsEmpty() ? ArrangeGroup(map, holder, true)
                                            : ReinforceStackFromGarrison(map, stackInside, holder);
    return done && Update(true);
}

bool StackActions::EnrollLeader(const CNorvastID& player, const CNorvastID& fortification,
                                const CNorvastID& leaderType, const char* name, const LOrderCategory& order) {
    return Update(ApplyStackEnrollLeader(&m_host.GetActionMap(), player, fortification, leaderType, name,
                                         order, CNorvastID()));
}

// The name belongs to the leader unit, so the stack is looked up first to get the leader's id. An
// unknown stack gives false without calling the rule.
bool StackActions::ChangeLeaderName(const CNorvastID& stack, const char* name) {
    INorvastObjectMap* map = &m_host.GetActionMap();
    const CNorStack* object = GetStack(map, stack);
    return Update(object && ApplyStackChangeLeaderName(map, object->GetLeader(), name));
}

bool StackActions::DismissLeader(const CNorvastID& stack) {
    return Update(ApplyStackDismissLeader(&m_host.GetActionMap(), stack));
}

// The hire is reached only when both checks return 0, so a unit that fails the placement check is
// never tested for cost.
bool StackActions::EnrollUnit(const CNorvastID& player, const CNorvastID& unitType, const CNorvastID& holder,
                              int32_t position, const char* name) {
    INorvastObjectMap* map = &m_host.GetActionMap();
    return Update(CheckEnrollUnit(map, player, unitType, holder, position) == 0 &&
                  CheckEnrollCost(map, player, unitType) == 0 &&
                  HireUnit(map, player, unitType, name, holder, position));
}

bool StackActions::DismissUnit(const CNorvastID& unit, const CNorvastID& holder) {
    // The leading :: is needed: inside the class the member of the same name hides the free
    // function that does the work.
    return Update(::DismissUnit(&m_host.GetActionMap(), unit, holder));
}

// The visitor is run in apply mode only after the check has returned 0.
bool StackActions::ForceDynLevelUnit(const CNorvastID& unit) {
    INorvastObjectMap* map = &m_host.GetActionMap();
    return Update(CheckForceDynLevel(map, unit) == 0 && VisitorForceDynLevel(unit, map, kVisitorApply));
}

bool StackActions::ExchangeItems(const CNorvastID& from, const CNorvastID& to,
                                 const KyVector<CNorvastID>& items) {
    INorvastObjectMap* map = &m_host.GetActionMap();
    bool all = true;
    // MoveItem stands left of the &&, so one failure does not stop the rest. If the second of
    // three items fails, the first and third are still moved and the answer is false. An empty
    // list answers true.
    for (const CNorvastID& item : items)
        all = MoveItem(map, from, to, item) && all;
    return Update(all);
}

bool StackActions::EquipItem(const CNorvastID& source, const CNorvastID& stack, const CNorvastID& item,
                             int32_t slot, bool equip) {
    return Update(ApplyStackEquipItem(&m_host.GetActionMap(), source, stack, item, slot, equip));
}

bool StackActions::UpgLeaders(const KyVector<CLeaderUpgradeChoice>& upgrades) {
    INorvastObjectMap* map = &m_host.GetActionMap();
    bool all = true;
    // As with the items, each choice is tried even after one has failed, and upgrades already
    // given stay.
    for (const CLeaderUpgradeChoice& choice : upgrades)
        all = ApplyStackUpgLeaders(map, choice.stack, choice.modifier) && all;
    return Update(all);
}

bool StackActions::UsePotion(const CNorvastID& player, const CNorvastID& unit, const CNorvastID& holder,
                             const CNorvastID& potion) {
    return Update(ApplyStackUsePotion(&m_host.GetActionMap(), player, unit, holder, potion, true));
}

bool StackActions::HealUnit(const CNorvastID& unit, const CNorvastID& player) {
    return Update(ApplyStackHealUnit(&m_host.GetActionMap(), unit, player));
}

bool StackActions::ReviveUnit(const CNorvastID& unit, const CNorvastID& player) {
    return Update(ApplyStackReviveUnit(&m_host.GetActionMap(), unit, player));
}

// The message is filled from the arguments, not read back from the stack, and is sent whatever the
// visitor answered. aiOrder reaches only the visitor and is not part of the message.
bool StackActions::ChangeOrder(const CNorvastID& stack, const LOrderCategory& order, const CNorvastID& target,
                               bool aiOrder) {
    const bool changed =
        VisitorChangeStackOrder(stack, order, target, aiOrder, &m_host.GetActionMap(), kVisitorApply);
    CCmdChangeOrderMsg message;
    message.stack = stack;
    message.order = order;
    message.orderTarget = target;
    m_host.GetActionSender().SendCommand(message, true);
    return changed;
}

bool StackActions::EmptyMoveAllowance(const CNorvastID& stack) {
    return Update(VisitorChangeStackMoveAllowance(stack, 9999, &m_host.GetActionMap(), kVisitorApply));
}

// The player is added as the party of the close command. It is sent whatever ApplyCloseBag
// answered, so the result tells about the rule and not about the sending.
bool StackActions::CloseBag(const CNorvastID& player, const CNorvastID& bag) {
    const bool closed = ApplyCloseBag(&m_host.GetActionMap(), bag);
    CCmdCloseBagMsg message;
    message.AddParty(player);
    m_host.GetActionSender().SendCommand(message, true);
    return closed;
}
