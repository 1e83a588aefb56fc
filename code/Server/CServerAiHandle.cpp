/*
 * Translates the computer player's typed calls into the server's single form of action, an
 * identifier with a ServerActionArgs. The methods of ServerAiActions fill the slots and pass them
 * to Run, which calls the runner, tells the action listener and hands back the answer. The slots
 * are shared by all actions and their meaning changes from one to the next, so a value moved to
 * another slot still compiles but reaches the action as something else. CServerAiHandle owns both
 * the actions and the AiPlayerHandle that calls them, and forwards the server's calls to that
 * handle.
 */
#include "Server/CServerAiHandle.h"

#include "Protocol/RequestMsgs.h"

namespace {

// The arguments of an action of the player on one object, `field` chosen as the action reads it.
ServerActionArgs AiActionArgs(const CNorvastID& player, CNorvastID ServerActionArgs::*field,
                              const CNorvastID& id) {
    // The member pointer picks the slot: with &ServerActionArgs::target the id lands in
    // args.target. Slots not named keep their defaults, and callers add the rest to the returned
    // copy.
    ServerActionArgs args;
    args.player = player;
    args.*field = id;
    return args;
}

} // namespace

// Shares its action with StackReorderGarrison; here the stack slot stays unset, and that alone
// sets the two requests apart.
bool ServerAiActions::StackReorder(const CNorvastID& player, const CNorvastID& fortification) {
    return Run(ServerActionId::StackReorder, AiActionArgs(player, &ServerActionArgs::target, fortification));
}

bool ServerAiActions::StackReviveUnit(const CNorvastID& player, const CNorvastID& holder,
                                      const CNorvastID& unit) {
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::target, unit);
    // The holder travels in the stack slot, as it does for healing and dismissing a unit; the
    // target slot is taken by the unit.
    args.stack = holder;
    return Run(ServerActionId::StackReviveUnit, args);
}

bool ServerAiActions::StackHealUnit(const CNorvastID& player, const CNorvastID& holder,
                                    const CNorvastID& unit) {
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::target, unit);
    args.stack = holder;
    return Run(ServerActionId::StackHealUnit, args);
}

bool ServerAiActions::StackUpgLeaders(const CNorvastID& player,
                                      const KyVector<CLeaderUpgradeChoice>& upgrades) {
    // The action reads the upgrades from the request whole.
    CStackUpgLeadersMsg request;
    request.upgrades = upgrades;
    ServerActionArgs args;
    args.player = player;
    // Points at the local request, which lives only until this method returns. Run calls the
    // runner and the listener before that, and neither may keep the pointer for later.
    args.request = &request;
    return Run(ServerActionId::StackUpgLeaders, args);
}

bool ServerAiActions::StackEnrollUnit(const CNorvastID& player, const CNorvastID& unitType,
                                      const CNorvastID& stack, const CNorvastID& fortification,
                                      int32_t place) {
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::object, unitType);
    // One slot serves both places. With an empty stack the fortification's id goes in; when both
    // are given the stack wins and the fortification is not passed on.
    args.stack = stack.IsEmpty() ? fortification : stack;
    args.value = place;
    return Run(ServerActionId::StackEnrollUnit, args);
}

bool ServerAiActions::CapitalBuildStruct(const CNorvastID& player, const CNorvastID& building, bool free) {
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::object, building);
    args.flag = free;
    return Run(ServerActionId::CapitalBuildStruct, args);
}

bool ServerAiActions::SpellResearch(const CNorvastID& player, const CNorvastID& spell) {
    return Run(ServerActionId::SpellResearch, AiActionArgs(player, &ServerActionArgs::object, spell));
}

bool ServerAiActions::StackEnrollLeader(const CNorvastID& player, const CNorvastID& leaderType,
                                        const char* name, const CNorvastID& fortification,
                                        const LOrderCategory& order) {
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::object, leaderType);
    args.target = fortification;
    // A null name becomes empty text, so the slot is not filled from a null pointer.
    args.text = name ? name : "";
    // The order travels as its value, marked by the flag; a player's request leaves it unset.
    args.value = order.GetValue();
    args.flag = true;
    return Run(ServerActionId::StackEnrollLeader, args);
}

bool ServerAiActions::BreakAlliance(const CNorvastID& player, const CNorvastID& other) {
    return Run(ServerActionId::BreakAlliance, AiActionArgs(player, &ServerActionArgs::target, other));
}

bool ServerAiActions::ProposeAlliance(const CNorvastID& player, const CNorvastID& other) {
    return Run(ServerActionId::ProposeAlliance, AiActionArgs(player, &ServerActionArgs::target, other));
}

// Player and other party, object, holder and price take the same slots as in AcceptTrade, so a
// proposal and its answer line up; keep the two in step.
bool ServerAiActions::ProposeTrade(const CNorvastID& player, const CNorvastID& other,
                                   const CNorvastID& offered, const CNorvastID& holder, int32_t price) {
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::target, other);
    args.object = offered;
    args.holder = holder;
    args.value = price;
    return Run(ServerActionId::ProposeTrade, args);
}

bool ServerAiActions::GiveResource(const CNorvastID& player, const CNorvastID& other, int32_t gold) {
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::target, other);
    args.value = gold;
    return Run(ServerActionId::GiveResource, args);
}

bool ServerAiActions::VillageGrow(const CNorvastID& player, const CNorvastID& village) {
    return Run(ServerActionId::VillageGrow, AiActionArgs(player, &ServerActionArgs::target, village));
}

bool ServerAiActions::StackMove(const CNorvastID& player, const KyVector<CRoutePoint>& route,
                                const CNorvastID& stack, const CKyPoint& start, const CKyPoint& stop) {
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::stack, stack);
    args.path = route;
    args.cell = start;
    // The start has taken the cell slot, so the stop goes as two numbers: a stop at (12, 7) gives
    // value 12 and value2 7.
    args.value = stop.x;
    args.value2 = stop.y;
    // The move's action answers nothing; a stack that did not get its move shows it to the caller.
    Run(ServerActionId::StackMove, args);
    // True even when the runner refused. The action listener still hears the real answer, but a
    // caller has to look at the stack itself.
    return true;
}

// No player is given, so args.player keeps its default and the action has only the stack to go by;
// StackChangeOrder does the same.
bool ServerAiActions::StackEmptyMoveAllowance(const CNorvastID& stack) {
    ServerActionArgs args;
    args.stack = stack;
    return Run(ServerActionId::StackEmptyMoveAllowance, args);
}

bool ServerAiActions::StackChangeOrder(const CNorvastID& stack, bool aiOrder, const LOrderCategory& order,
                                       const CNorvastID& target) {
    ServerActionArgs args;
    args.stack = stack;
    args.target = target;
    args.value = order.GetValue();
    // Here the flag carries aiOrder, whereas in StackEnrollLeader it marks that an order is
    // present.
    args.flag = aiOrder;
    return Run(ServerActionId::StackChangeOrder, args);
}

bool ServerAiActions::NobleAction(const CNorvastID& player, const LNobleActionCat& action,
                                  const CNorvastID& stack, const CNorvastID& target, const CNorvastID& object) {
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::stack, stack);
    args.target = target;
    args.object = object;
    // The category is flattened to its number, since the arguments have no slot of its type in use
    // here.
    args.value = action.GetValue();
    return Run(ServerActionId::NobleAction, args);
}

bool ServerAiActions::NobleActionCancel(const CNorvastID& player, const CNorvastID& stack) {
    return Run(ServerActionId::NobleActionCancel, AiActionArgs(player, &ServerActionArgs::stack, stack));
}

bool ServerAiActions::SpellCast(const CNorvastID& player, const CNorvastID& spell, const CKyPoint& cell,
                                bool useBank, bool summonOrder, const LOrderCategory& order,
                                const CNorvastID& orderTarget) {
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::object, spell);
    args.cell = cell;
    args.flag = useBank;
    // The summoned stack's order travels as its value, marked by the second value; a player's
    // request leaves both unset.
    if (summonOrder) {
        // The flag already carries useBank, so unlike StackEnrollLeader the mark has to go in
        // value2. Without summonOrder, both the order and its target are dropped.
        args.value = order.GetValue();
        args.value2 = 1;
        args.target = orderTarget;
    }
    return Run(ServerActionId::SpellCast, args);
}

// The same action as StackReorder, with the stack slot filled as well.
bool ServerAiActions::StackReorderGarrison(const CNorvastID& player, const CNorvastID& stack,
                                           const CNorvastID& fortification) {
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::target, fortification);
    args.stack = stack;
    return Run(ServerActionId::StackReorder, args);
}

bool ServerAiActions::StackExchangeItem(const CNorvastID& player, const CNorvastID& from,
                                        const CNorvastID& to, const KyVector<CNorvastID>& items) {
    // The action moves one item per call; the list goes in its order.
    bool all = true;
    for (const CNorvastID& item : items) {
        ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::stack, from);
        args.target = to;
        args.object = item;
        // Run stands before `&& all` so that it is called for every item even after a refusal.
        // With three items and the second refused, the first and third still go and the answer is
        // false; nothing is moved back. An empty list runs nothing and answers true.
        all = Run(ServerActionId::StackExchangeItem, args) && all;
    }
    return all;
}

bool ServerAiActions::StackEquipItem(const CNorvastID& player, const CNorvastID& source,
                                     const CNorvastID& stack, const CNorvastID& item, int32_t slot,
                                     bool equip) {
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::stack, stack);
    // The source of the item goes in the holder slot and the stack it is meant for in the stack
    // slot; the two ids are easy to swap unnoticed, being of one type.
    args.holder = source;
    args.object = item;
    args.value = slot;
    args.flag = equip;
    return Run(ServerActionId::StackEquipItem, args);
}

bool ServerAiActions::StackUsePotion(const CNorvastID& player, const CNorvastID& unit,
                                     const CNorvastID& holder, const CNorvastID& potion) {
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::target, unit);
    // The holder has its own slot here, unlike in StackHealUnit and StackDismissUnit, where it
    // goes in the stack slot.
    args.holder = holder;
    args.object = potion;
    return Run(ServerActionId::StackUsePotion, args);
}

bool ServerAiActions::StackDismissUnit(const CNorvastID& player, const CNorvastID& unit,
                                       const CNorvastID& holder) {
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::target, unit);
    args.stack = holder;
    return Run(ServerActionId::StackDismissUnit, args);
}

bool ServerAiActions::SiteBuyUnit(const CNorvastID& player, const CNorvastID& site, const CNorvastID& stack,
                                  const CNorvastID& unitType, int32_t place) {
    // In the site actions the target is the site, and what is bought goes in the object slot.
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::target, site);
    args.stack = stack;
    args.object = unitType;
    args.value = place;
    return Run(ServerActionId::SiteBuyUnit, args);
}

bool ServerAiActions::SiteBuySpell(const CNorvastID& player, const CNorvastID& site, const CNorvastID& spell) {
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::target, site);
    args.object = spell;
    return Run(ServerActionId::SiteBuySpell, args);
}

bool ServerAiActions::SiteBuyItem(const CNorvastID& player, const CNorvastID& site, const CNorvastID& stack,
                                  const CNorvastID& itemType, int32_t slot) {
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::target, site);
    args.stack = stack;
    args.object = itemType;
    args.value = slot;
    return Run(ServerActionId::SiteBuyItem, args);
}

bool ServerAiActions::SiteTrainUnit(const CNorvastID& player, const CNorvastID& site, const CNorvastID& unit) {
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::target, site);
    // The unit goes in the object slot, because the site holds the target slot that units take in
    // healing or dismissing.
    args.object = unit;
    return Run(ServerActionId::SiteTrainUnit, args);
}

bool ServerAiActions::LeaderDropRod(const CNorvastID& player, const CNorvastID& stack, const CKyPoint& cell) {
    ServerActionArgs args = AiActionArgs(player, &ServerActionArgs::stack, stack);
    args.cell = cell;
    return Run(ServerActionId::LeaderDropRod, args);
}

bool ServerAiActions::EndTurn(const CNorvastID& player) {
    ServerActionArgs args;
    args.player = player;
    // Counted before the action runs and the accepted one after it, so the first count is ahead
    // while an end of turn is running, and stays ahead by one for each refusal: three asked with
    // one refused gives 3 and 2.
    ++m_asked;
    const bool ended = Run(ServerActionId::EndTurn, args);
    if (ended) ++m_accepted;
    return ended;
}

bool ServerAiActions::AiCheatResource(const CNorvastID& player, const CCurrency& bank) {
    ServerActionArgs args;
    args.player = player;
    args.resources = bank;
    const bool granted = Run(ServerActionId::AiCheatResource, args);
    // Only a granted bonus counts; a refused one leaves no trace in the counter.
    if (granted) ++m_bonuses;
    return granted;
}

bool ServerAiActions::AiCheatUnitXP(const KyVector<AiXpRecord>& records) {
    ServerActionArgs args;
    // All records go in one action, in their order, unlike the items of StackExchangeItem. An
    // empty list still runs the action, with no bonuses in it.
    for (const AiXpRecord& record : records)
        args.xpBonuses.push_back(ServerXpBonus{record.holder, record.unit, record.amount});
    return Run(ServerActionId::AiCheatUnitXP, args);
}

bool ServerAiActions::AcceptTrade(const CNorvastID& player, const CNorvastID& proposer,
                                  const CNorvastID& offered, const CNorvastID& holder, int32_t gold,
                                  bool accept) {
    ServerActionArgs args;
    args.player = player;
    // The target is the other party, here the one who proposed; a false flag carries the refusal,
    // which is sent as an action too.
    args.target = proposer;
    args.object = offered;
    args.holder = holder;
    args.value = gold;
    args.flag = accept;
    return Run(ServerActionId::AcceptTrade, args);
}

bool ServerAiActions::AcceptAlliance(const CNorvastID& player, const CNorvastID& proposer, bool accept) {
    ServerActionArgs args;
    args.player = player;
    args.target = proposer;
    args.flag = accept;
    return Run(ServerActionId::AcceptAlliance, args);
}

bool ServerAiActions::Chat(const CNorvastID& player, const CNorvastID& to, const char* text) {
    ServerActionArgs args;
    args.player = player;
    args.target = to;
    // Null text is sent as an empty message.
    args.text = text ? text : "";
    return Run(ServerActionId::Chat, args);
}

// The handle is given m_actions, so that member has to be declared before m_handle: members are
// built in the order of declaration and destroyed in reverse, which keeps the actions alive for as
// long as the handle that uses them. The new handle counts as off until SetOn is called.
CServerAiHandle::CServerAiHandle(INorvastObjectMap* map, ServerAiActions::Runner run,
                                 const CNorvastID& player, const std::vector<CNorvastID>* humans,
                                 int32_t poolBlocks)
    : m_player(player), m_actions(std::move(run)),
      m_handle(std::make_unique<AiPlayerHandle>(map, m_actions, player, humans, poolBlocks)) {}

// The state is kept twice: m_on is atomic and answers IsOn from other threads, while the handle
// gets its own copy. Switching the handle alone would let the two disagree.
void CServerAiHandle::SetOn(bool on) {
    m_on = on;
    m_handle->SetActive(on);
}

void CServerAiHandle::TakeOverTurn(int32_t turn) {
    // The reset comes first, so that the turn is prepared on fresh layers; the other way round it
    // would fall on layers already prepared.
    m_handle->ResetLayers();
    m_handle->Prepare(turn, false, false);
}
