/*
 * Connects player requests to server actions. For each row of the action table that names a
 * request class, a handler is registered that fills a ServerActionArgs with the asking player, the
 * request itself and the fields copied by the matching RequestFields overload, then calls the
 * runner. The argument places are shared by all actions, so what target, object or value means
 * depends on the action. An overload and the code that reads its arguments must therefore change
 * together.
 */
#include "Server/ServerRequestActions.h"

namespace {

// Each request's fields in the places its action reads them; the action also gets the request.
void RequestFields(const CReqEndTurnMsg&, ServerActionArgs&) {}
// The cell is where the move starts; the way itself travels in path.
void RequestFields(const CStackMoveMsg& r, ServerActionArgs& a) {
    a.stack = r.stack;
    a.cell = r.start;
    a.value = r.moveValue1;
    a.value2 = r.moveValue2;
    a.path = r.route;
}
void RequestFields(const CStackBattleActionMsg& r, ServerActionArgs& a) {
    a.value = r.kind;
    a.target = r.target;
    a.object = r.attackOwner;
}
// Object is the type of item wanted, while in the sale below it is the item itself.
void RequestFields(const CSiteBuyItemMsg& r, ServerActionArgs& a) {
    a.target = r.site;
    a.stack = r.stack;
    a.object = r.itemType;
    a.value = r.slot;
}
void RequestFields(const CSiteSellItemMsg& r, ServerActionArgs& a) {
    a.target = r.site;
    a.stack = r.stack;
    a.object = r.item;
}
// No stack is named; the buyer can only come from args.player, which the handler sets.
void RequestFields(const CSiteBuySpellMsg& r, ServerActionArgs& a) {
    a.target = r.site;
    a.object = r.spell;
}
void RequestFields(const CSiteBuyUnitMsg& r, ServerActionArgs& a) {
    a.target = r.site;
    a.stack = r.stack;
    a.object = r.unitType;
    a.value = r.position;
}
void RequestFields(const CSiteTrainUnitMsg& r, ServerActionArgs& a) {
    a.target = r.site;
    a.object = r.unit;
}
// The value is the number of the chosen action, which ServerNobleChoices checks against the
// actions offered to this stack.
void RequestFields(const CNobleActionMsg& r, ServerActionArgs& a) {
    a.stack = r.stack;
    a.target = r.target;
    a.object = r.object;
    a.value = r.action;
}
// The stack alone is enough, since open choices are kept per stack.
void RequestFields(const CNobleActionCancelMsg& r, ServerActionArgs& a) {
    a.stack = r.stack;
}
void RequestFields(const CSpellCastMsg& r, ServerActionArgs& a) {
    a.object = r.spell;
    a.cell = r.cell;
}
// Stack and holder are separate places because the request names both, and the item goes in
// object.
void RequestFields(const CCastWandScrollMsg& r, ServerActionArgs& a) {
    a.stack = r.stack;
    a.holder = r.holder;
    a.object = r.item;
    a.cell = r.cell;
}
void RequestFields(const CSpellResearchMsg& r, ServerActionArgs& a) {
    a.object = r.spell;
}
void RequestFields(const CCityGrowMsg& r, ServerActionArgs& a) {
    a.target = r.village;
}
void RequestFields(const CCityBuildMsg& r, ServerActionArgs& a) {
    a.object = r.buildingType;
}
void RequestFields(const CGiveResourceMsg& r, ServerActionArgs& a) {
    a.target = r.player;
    a.value = r.gold;
}
// Here target is the player the offer is made to; in the answer below it is the player who made
// it.
void RequestFields(const CProposeTradeMsg& r, ServerActionArgs& a) {
    a.target = r.player;
    a.object = r.object;
    a.holder = r.holder;
    a.value = r.price;
}
// ServerProposals::CloseAnswered compares target, object, holder and value with the open offer, so
// these four must stay in the places that the proposal's terms are matched from. The flag tells
// acceptance from refusal.
void RequestFields(const CAcceptTradeMsg& r, ServerActionArgs& a) {
    a.target = r.player;
    a.object = r.object;
    a.holder = r.holder;
    a.value = r.price;
    a.flag = r.accept;
}
// Target is the player being asked, and in the answer below the player who asked, as with trades.
void RequestFields(const CProposeAllianceMsg& r, ServerActionArgs& a) {
    a.target = r.player;
}
void RequestFields(const CAcceptAllianceMsg& r, ServerActionArgs& a) {
    a.target = r.player;
    a.flag = r.accept;
}
void RequestFields(const CBreakAllianceMsg& r, ServerActionArgs& a) {
    a.target = r.player;
}
// The first side uses stack and value, the second target and value2; mixing the pairs would apply
// a position to the wrong group.
void RequestFields(const CStackSwapUnitMsg& r, ServerActionArgs& a) {
    a.stack = r.firstOwner;
    a.target = r.secondOwner;
    a.value = r.firstPosition;
    a.value2 = r.secondPosition;
}
// The leader's type goes in object and the fortification in target; no position is given.
void RequestFields(const CStackEnrollLeaderMsg& r, ServerActionArgs& a) {
    a.object = r.unitType;
    a.target = r.fortification;
    a.text = r.name;
}
void RequestFields(const CStackChangeLeaderNameMsg& r, ServerActionArgs& a) {
    a.stack = r.stack;
    a.text = r.name;
}
void RequestFields(const CStackDismissLeaderMsg& r, ServerActionArgs& a) {
    a.stack = r.stack;
}
// The owner of the group goes in the stack place, as it does when a unit is dismissed.
void RequestFields(const CStackEnrollUnitMsg& r, ServerActionArgs& a) {
    a.object = r.unitType;
    a.stack = r.groupOwner;
    a.value = r.position;
    a.text = r.name;
}
void RequestFields(const CStackDismissUnitMsg& r, ServerActionArgs& a) {
    a.target = r.unit;
    a.stack = r.groupOwner;
}
void RequestFields(const CForceDynLevelUnitMsg& r, ServerActionArgs& a) {
    a.target = r.unit;
}
// Stack is the giver and target the receiver.
void RequestFields(const CStackExchangeItemMsg& r, ServerActionArgs& a) {
    a.stack = r.source;
    a.target = r.destination;
    a.object = r.item;
}
// The stack place is taken by the stack that equips, so the item's source goes in holder. The flag
// tells putting on from taking off.
void RequestFields(const CStackEquipItemMsg& r, ServerActionArgs& a) {
    a.holder = r.source;
    a.stack = r.stack;
    a.object = r.item;
    a.value = r.slot;
    a.flag = r.equip;
}
// The leader upgrades are read from the request whole.
void RequestFields(const CStackUpgLeadersMsg&, ServerActionArgs&) {}
// Target is the unit the potion is used on, holder the one it is taken from.
void RequestFields(const CStackUsePotionMsg& r, ServerActionArgs& a) {
    a.target = r.unit;
    a.holder = r.holder;
    a.object = r.potion;
}
void RequestFields(const CStackHealUnitMsg& r, ServerActionArgs& a) {
    a.target = r.unit;
}
void RequestFields(const CStackReviveUnitMsg& r, ServerActionArgs& a) {
    a.target = r.unit;
}
void RequestFields(const CDropBagMsg& r, ServerActionArgs& a) {
    a.stack = r.stack;
    a.cell = r.cell;
}
void RequestFields(const CCloseBagMsg& r, ServerActionArgs& a) {
    a.target = r.bag;
}
void RequestFields(const CDropRodMsg& r, ServerActionArgs& a) {
    a.stack = r.stack;
    a.cell = r.cell;
}
void RequestFields(const CRequestPaperdollMsg& r, ServerActionArgs& a) {
    a.stack = r.stack;
}

// The test is made at compile time, so rows without a request need no RequestFields overload. A
// row naming a new request class does not compile until it has one.
template <class Request>
void SetRequestAction(CPlayerRequestHandlers& handlers, ServerActionId action,
                      const ServerActionRunner& run) {
    if constexpr (kServerRowHasRequest<Request>) {
        // Action and runner are captured by value because the handler outlives this call. The
        // arguments only point to the request, so a runner must not keep that pointer after it
        // returns.
        handlers.Set<Request>([action, run](const Request& request, const CNorvastID& player) {
            ServerActionArgs args;
            args.player = player;
            args.request = &request;
            RequestFields(request, args);
            return run(action, args);
        });
    }
}

} // namespace

// The macro must take as many columns as a row of KY_SERVER_ACTIONS has, though only the name and
// the request class are used.
void SetServerRequestActions(CPlayerRequestHandlers& handlers, const ServerActionRunner& run) {
#define KY_SERVER_REQUEST_HANDLER(name, ret, current, form, trigger, playing, forCurrent, Request)           \
    SetRequestAction<Request>(handlers, ServerActionId::name, run);
    KY_SERVER_ACTIONS(KY_SERVER_REQUEST_HANDLER)
#undef KY_SERVER_REQUEST_HANDLER
}
