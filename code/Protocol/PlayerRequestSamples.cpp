/*
 * Builds one message for each request row of the protocol's table, naming objects found on a given
 * map. MakePlayerRequestSamples gathers the objects of the acting player and of another player
 * once into a SampleScene, then creates each message through its row and passes it to FillSample,
 * which chooses the fields by the message's dynamic type. What the map cannot supply stays an
 * empty id, so a sample may name nothing in some field. Without a map the messages go out as they
 * were created.
 */
#include "Protocol/PlayerRequestSamples.h"

#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/CBattleState.h"
#include "Network2/CNetMsg.h"
#include "Protocol/ProtocolMessages.h"
#include "Protocol/RequestMsgs.h"
#include "Rules/CStackMovePath.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"

namespace {

// The objects of one player that the samples name.
struct SampleActor {
    // Chosen by PlayerRequestActingStack; the cell, leader, soldier and item are all read from
    // this one stack, so they agree with each other.
    CNorvastID stack;
    CKyPoint cell;
    CNorvastID leader;
    CNorvastID leaderType;
    // A unit of the stack other than its leader; the leader when it leads alone.
    CNorvastID soldier;
    // An item the stack carries; empty when none of the player's stacks carries one.
    CNorvastID item;
    // The player's first fortification in map order, villages included; the village below is the
    // first that is also a CNorVillage, so both may be the same object.
    CNorvastID fortification;
    CNorvastID village;
};

// Works in two independent passes: the acting stack with what it holds, then the player's
// fortifications. A player with no led stack still gets a fortification and a village.
SampleActor FindSampleActor(const INorvastObjectMap* map, const CNorvastID& player) {
    SampleActor actor;
    const CNorStack* chosen = GetStack(map, PlayerRequestActingStack(map, player));
    if (chosen) {
        actor.stack = chosen->GetId();
        actor.cell = GetStackPosition(map, actor.stack);
        actor.leader = chosen->GetLeader();
        actor.soldier = actor.leader;
        // Takes the first unit in group order that is not the leader: a group listed as leader 5,
        // then 7 and 9, gives 7. A group of the leader alone leaves the value set just above.
        for (const CNorvastID& unit : chosen->GetGroup().GetUnits())
            if (unit != actor.leader) {
                actor.soldier = unit;
                break;
            }
        // The type is known only when the leader's unit is found on the map; otherwise it stays
        // empty, and the enrolment samples carry an empty type.
        if (const CNorUnit* leader = GetUnit(map, actor.leader)) actor.leaderType = leader->GetTypeId();
        // The count is tested first because the item pointer is dereferenced at once.
        if (chosen->GetInventory().GetItemCount() > 0) actor.item = *chosen->GetInventory().GetItem(0);
    }
    for (iterator_omap it(map, kIdTypeFortification); !it.IsEnd(); it.Next()) {
        const CFortification* fortification = GetFortification(map, *it.GetId());
        if (!fortification || fortification->GetOwner() != player) continue;
        if (actor.fortification.IsEmpty()) actor.fortification = *it.GetId();
        // The loop does not stop at the first fortification, since the first village may come
        // later in map order. The emptiness tests keep the earliest match of each.
        if (actor.village.IsEmpty() && dynamic_cast<const CNorVillage*>(fortification))
            actor.village = *it.GetId();
    }
    return actor;
}

// A bag on or next to one of the player's stacks, else the map's first bag.
CNorvastID FindSampleBag(const INorvastObjectMap* map, const CNorvastID& player) {
    // The fallback when no bag lies within reach; it stays empty when the map has no bag.
    CNorvastID first;
    for (iterator_omap bags(map, kIdTypeBag); !bags.IsEnd(); bags.Next()) {
        const CNorBag* bag = GetBag(map, *bags.GetId());
        if (!bag) continue;
        if (first.IsEmpty()) first = *bags.GetId();
        const CKyPoint& cell = bag->GetPosition();
        // Each bag is tried against the player's stacks, so the earliest bag in map order wins,
        // not the nearest. Any stack of the player counts here, not just the acting one.
        for (iterator_omap stacks(map, kIdTypeStack); !stacks.IsEnd(); stacks.Next()) {
            const CNorStack* stack = GetStack(map, *stacks.GetId());
            if (!stack || stack->GetOwner() != player) continue;
            if (CStackMovePath::IsAdjacentPoint(GetStackPosition(map, *stacks.GetId()), cell))
                return *bags.GetId();
        }
    }
    return first;
}

// The end test comes before the id is read, so a map without an object of the type gives an empty
// id.
CNorvastID FirstObjectOf(const INorvastObjectMap* map, int type) {
    iterator_omap it(map, type);
    return it.IsEnd() ? CNorvastID() : *it.GetId();
}

// What the samples draw on, gathered once per call. The battle record is borrowed from the caller
// and is null when there is none.
struct SampleScene {
    SampleActor own;
    SampleActor other;
    CNorvastID otherPlayer;
    CNorvastID site;
    CNorvastID bag;
    const CBattleState* battle;
};

// The battle action of the trusted record's current unit against the first unit of the other side;
// without a record, the acting stack's leader with no target.
void FillBattleAction(const SampleScene& s, CStackBattleActionMsg& r) {
    r.kind = kBatActionAttack;
    if (!s.battle) {
        r.attackOwner = s.own.leader;
        return;
    }
    r.battle = *s.battle;
    // The attack owner comes from the same record that was just copied into the message, so the
    // two agree on whose action it is.
    r.attackOwner = s.battle->GetFirstQueuedUnit();
    const bool attacker = s.battle->IsAttackerUnit(r.attackOwner);
    // Stops at the first occupied place: with places 0 and 1 empty and unit 9 on place 2, the
    // target is 9. If all six are empty, the target stays empty.
    for (int place = 0; place < 6 && r.target.IsEmpty(); ++place)
        r.target = s.battle->GetPositionUnitId(!attacker, place);
}

// The first cast that succeeds decides, so a class derived from another one listed here must stand
// before its base. A request without a branch keeps the values it was created with.
void FillSample(const SampleScene& s, CNetMsg& msg) {
    const SampleActor& a = s.own;
    if (auto* r = dynamic_cast<CStackMoveMsg*>(&msg)) {
        r->stack = a.stack;
        r->start = a.cell;
        // The route begins at the stack's own cell and goes one cell along x: from (4, 7) it is
        // (4, 7) with 0, then (5, 7) with 1. The second cell is computed, not looked up on the
        // map.
        r->route.push_back(CRoutePoint{a.cell, 0});
        r->route.push_back(CRoutePoint{CKyPoint(a.cell.x + 1, a.cell.y), 1});
    } else if (auto* r = dynamic_cast<CStackBattleActionMsg*>(&msg)) {
        FillBattleAction(s, *r);
    } else if (auto* r = dynamic_cast<CSiteBuyItemMsg*>(&msg)) {
        r->site = s.site, r->stack = a.stack, r->slot = -1;
    } else if (auto* r = dynamic_cast<CSiteSellItemMsg*>(&msg)) {
        r->site = s.site, r->stack = a.stack, r->item = a.item, r->unused = -1;
    } else if (auto* r = dynamic_cast<CSiteBuySpellMsg*>(&msg)) {
        r->site = s.site;
    } else if (auto* r = dynamic_cast<CSiteBuyUnitMsg*>(&msg)) {
        r->site = s.site, r->stack = a.stack, r->unused = -1, r->position = 1;
    } else if (auto* r = dynamic_cast<CSiteTrainUnitMsg*>(&msg)) {
        r->site = s.site, r->unit = a.soldier;
    } else if (auto* r = dynamic_cast<CNobleActionMsg*>(&msg)) {
        r->stack = a.stack, r->target = s.other.stack, r->action = 0;
    } else if (auto* r = dynamic_cast<CNobleActionCancelMsg*>(&msg)) {
        r->stack = a.stack;
    } else if (auto* r = dynamic_cast<CSpellCastMsg*>(&msg)) {
        r->cell = a.cell;
    } else if (auto* r = dynamic_cast<CCastWandScrollMsg*>(&msg)) {
        // The acting stack is also the holder, which fits the item, as that was taken from the
        // same stack's inventory.
        r->stack = a.stack, r->holder = a.stack, r->item = a.item, r->cell = a.cell;
    } else if (auto* r = dynamic_cast<CCityGrowMsg*>(&msg)) {
        r->village = a.village;
    } else if (auto* r = dynamic_cast<CGiveResourceMsg*>(&msg)) {
        r->player = s.otherPlayer, r->gold = 100;
    } else if (auto* r = dynamic_cast<CProposeTradeMsg*>(&msg)) {
        r->player = s.otherPlayer, r->object = a.item, r->holder = a.stack, r->price = 100;
    } else if (auto* r = dynamic_cast<CAcceptTradeMsg*>(&msg)) {
        // An acceptance is the mirror of the proposal above: the object and its holder are the
        // other player's, while the price is the same 100.
        r->player = s.otherPlayer, r->object = s.other.item, r->holder = s.other.stack, r->price = 100;
        r->accept = true;
    } else if (auto* r = dynamic_cast<CProposeAllianceMsg*>(&msg)) {
        r->player = s.otherPlayer;
    } else if (auto* r = dynamic_cast<CAcceptAllianceMsg*>(&msg)) {
        r->player = s.otherPlayer, r->accept = true;
    } else if (auto* r = dynamic_cast<CBreakAllianceMsg*>(&msg)) {
        r->player = s.otherPlayer;
    } else if (auto* r = dynamic_cast<CStackSwapUnitMsg*>(&msg)) {
        *r = CStackSwapUnitMsg(0, a.stack, 1, a.fortification.IsEmpty() ? a.stack : a.fortification);
    } else if (auto* r = dynamic_cast<CStackEnrollLeaderMsg*>(&msg)) {
        *r = CStackEnrollLeaderMsg(a.leaderType, "Aldric", a.fortification);
    } else if (auto* r = dynamic_cast<CStackChangeLeaderNameMsg*>(&msg)) {
        r->stack = a.stack, r->name = "Aldric the Bold";
    } else if (auto* r = dynamic_cast<CStackDismissLeaderMsg*>(&msg)) {
        r->stack = a.stack;
    } else if (auto* r = dynamic_cast<CStackEnrollUnitMsg*>(&msg)) {
        *r = CStackEnrollUnitMsg(a.leaderType, "Fennick", a.stack, 1);
    } else if (auto* r = dynamic_cast<CStackDismissUnitMsg*>(&msg)) {
        // The unit was picked from this stack's group, so the unit and the group owner match.
        r->unit = a.soldier, r->groupOwner = a.stack;
    } else if (auto* r = dynamic_cast<CForceDynLevelUnitMsg*>(&msg)) {
        r->unit = a.soldier;
    } else if (auto* r = dynamic_cast<CStackExchangeItemMsg*>(&msg)) {
        // A player without a fortification gets the stack as both source and destination.
        r->source = a.stack, r->destination = a.fortification.IsEmpty() ? a.stack : a.fortification;
        r->item = a.item;
    } else if (auto* r = dynamic_cast<CStackEquipItemMsg*>(&msg)) {
        r->source = a.stack, r->stack = a.stack, r->item = a.item, r->slot = CNorStack::kSlotArtifact1;
        r->equip = true;
    } else if (auto* r = dynamic_cast<CStackUpgLeadersMsg*>(&msg)) {
        r->upgrades.push_back(CLeaderUpgradeChoice{a.stack, kRequestNoId});
    } else if (auto* r = dynamic_cast<CStackUsePotionMsg*>(&msg)) {
        // The potion is simply the first item the stack carries, whatever its kind.
        r->unit = a.leader, r->holder = a.stack, r->potion = a.item;
    } else if (auto* r = dynamic_cast<CStackHealUnitMsg*>(&msg)) {
        r->unit = a.leader;
    } else if (auto* r = dynamic_cast<CStackReviveUnitMsg*>(&msg)) {
        r->unit = a.soldier;
    } else if (auto* r = dynamic_cast<CDropBagMsg*>(&msg)) {
        r->stack = a.stack, r->cell = a.cell;
    } else if (auto* r = dynamic_cast<CCloseBagMsg*>(&msg)) {
        r->bag = s.bag;
    } else if (auto* r = dynamic_cast<CDropRodMsg*>(&msg)) {
        r->stack = a.stack, r->cell = a.cell;
    } else if (auto* r = dynamic_cast<CRequestPaperdollMsg*>(&msg)) {
        r->stack = a.stack;
    } else if (auto* r = dynamic_cast<CNextScenarioMsg*>(&msg)) {
        r->leader = a.leader;
        // An empty id is kept out of the set, so a stack without items sends an empty set.
        if (!a.item.IsEmpty()) r->objects.insert(a.item);
    } else if (auto* r = dynamic_cast<CSaveGameMsg*>(&msg)) {
        r->saveName = "Kelse Fords, turn 3";
    }
}

} // namespace

// Only a stack that is the player's and has a leader qualifies. The first one carrying an item is
// returned at once; failing that, the first qualifying one, else an empty id. With led stacks 1
// (no items) and 3 (one item) the answer is 3; were 3 bare too, it would be 1.
CNorvastID PlayerRequestActingStack(const INorvastObjectMap* map, const CNorvastID& player) {
    CNorvastID first;
    for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (!stack || stack->GetOwner() != player || stack->GetLeader().IsEmpty()) continue;
        if (stack->GetInventory().GetItemCount() > 0) return *it.GetId();
        if (first.IsEmpty()) first = *it.GetId();
    }
    return first;
}

// Appends to the list without clearing it, so entries already there stay. The caller owns the
// messages.
void MakePlayerRequestSamples(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& other,
                              const CBattleState* battle, std::vector<std::unique_ptr<CNetMsg>>& out) {
    SampleScene scene{};
    if (map) {
        scene.own = FindSampleActor(map, player);
        scene.other = FindSampleActor(map, other);
        scene.site = FirstObjectOf(map, kIdTypeSite);
        scene.bag = FindSampleBag(map, player);
    }
    scene.otherPlayer = other;
    scene.battle = battle;
    size_t count = 0;
    const ProtocolMsgClass* rows = GetProtocolMsgClasses(count);
    for (size_t i = 0; i < count; ++i) {
        // Commands, session messages and the refresh are passed over; the samples therefore follow
        // the order of the request rows.
        if (rows[i].kind != EProtocolMsgKind::Request) continue;
        std::unique_ptr<CNetMsg> msg = rows[i].create();
        // Only the filling needs a map; the message is added either way, so the number of samples
        // does not depend on it.
        if (map) FillSample(scene, *msg);
        out.push_back(std::move(msg));
    }
}
