/*
 * Builds an example of each request message in the protocol's class table, filled with objects
 * that really exist on a given map. The map is searched first, and the ids found for the player,
 * the other player, a site and a bag are gathered in one SampleScene. Each request row then
 * creates its message, and a filler picked by the row's slot writes the scene's ids into it. The
 * filler table is made at compile time from PlayerRequestClasses, so its order follows that list.
 */
#include "TestSupport/KyProtocolSamples/PlayerRequestSamples.h"

#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/CBattleState.h"
#include "Network2/CNetMsg.h"
#include "Protocol/ProtocolMessages.h"
#include "Protocol/RequestMsgs.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CellAdjacency.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"

#include <array>
#include <cstddef>

namespace {

// The objects of one player that the samples name.
struct SampleActor {
    // The stack picked by PlayerRequestActingStack. When the player has none, the fields from here
    // to the item keep their defaults, and the samples carry empty ids.
    CNorvastID stack;
    CKyPoint cell;
    CNorvastID leader;
    CNorvastID leaderType;
    // A unit of the stack other than its leader; the leader when it leads alone.
    CNorvastID soldier;
    // An item the stack carries; empty when none of the player's stacks carries one.
    CNorvastID item;
    // The first fortification in map order that the player owns; it may be the village below.
    CNorvastID fortification;
    // The first owned fortification that is a CNorVillage, which can come later in the map than
    // the one above.
    CNorvastID village;
};

// Collects the ids in two independent passes, so a player without a usable stack can still get a
// fortification and a village.
SampleActor FindSampleActor(const INorvastObjectMap* map, const CNorvastID& player) {
    SampleActor actor;
    const CNorStack* chosen = GetStack(map, PlayerRequestActingStack(map, player));
    if (chosen) {
        actor.stack = chosen->GetId();
        actor.cell = GetStackPosition(map, actor.stack);
        actor.leader = chosen->GetLeader();
        // Starting from the leader gives the fallback: units L, A, B yield A, while L alone leaves
        // L.
        actor.soldier = actor.leader;
        for (const CNorvastID& unit : chosen->GetGroup().GetUnits())
            if (unit != actor.leader) {
                actor.soldier = unit;
                break;
            }
        if (const CNorUnit* leader = GetUnit(map, actor.leader)) actor.leaderType = leader->GetTypeId();
        if (chosen->GetInventory().GetItemCount() > 0) actor.item = *chosen->GetInventory().GetItem(0);
    }
    // The loop runs to the end rather than stopping at the first hit, because the village may
    // follow a fortification of another kind. The IsEmpty tests keep the first find of each.
    for (iterator_omap it(map, kIdTypeFortification); !it.IsEnd(); it.Next()) {
        const CFortification* fortification = GetFortification(map, *it.GetId());
        if (!fortification || fortification->GetOwner() != player) continue;
        if (actor.fortification.IsEmpty()) actor.fortification = *it.GetId();
        if (actor.village.IsEmpty() && dynamic_cast<const CNorVillage*>(fortification))
            actor.village = *it.GetId();
    }
    return actor;
}

// A bag on or next to one of the player's stacks, else the map's first bag.
CNorvastID FindSampleBag(const INorvastObjectMap* map, const CNorvastID& player) {
    // Remembered as the fallback for when no bag lies near a stack of the player.
    CNorvastID first;
    for (iterator_omap bags(map, kIdTypeBag); !bags.IsEnd(); bags.Next()) {
        const CNorBag* bag = GetBag(map, *bags.GetId());
        if (!bag) continue;
        if (first.IsEmpty()) first = *bags.GetId();
        const CKyPoint& cell = bag->GetPosition();
        for (iterator_omap stacks(map, kIdTypeStack); !stacks.IsEnd(); stacks.Next()) {
            const CNorStack* stack = GetStack(map, *stacks.GetId());
            if (!stack || stack->GetOwner() != player) continue;
            // The first bag in map order with a stack close by wins, not the nearest one.
            if (IsAdjacentCell(GetStackPosition(map, *stacks.GetId()), cell)) return *bags.GetId();
        }
    }
    return first;
}

// Gives an empty id when the map holds no object of the type.
CNorvastID FirstObjectOf(const INorvastObjectMap* map, int type) {
    iterator_omap it(map, type);
    return it.IsEnd() ? CNorvastID() : *it.GetId();
}

// All that the fillers may draw on. It is built once per call and passed to them as const, so the
// order in which they run does not matter.
struct SampleScene {
    SampleActor own;
    SampleActor other;
    CNorvastID otherPlayer;
    CNorvastID site;
    CNorvastID bag;
    // Borrowed from the caller, and null when there is no battle record. Only the battle action
    // sample reads it.
    const CBattleState* battle;
};

// Fills the sample of one request class. Every class of PlayerRequestClasses has its own; there is
// no default, so a class without its sample does not compile.
template <class Request>
void FillRequestSample(const SampleScene& s, Request& r) = delete;

// An empty body is a deliberate entry: the message goes out as it was created, and the class still
// counts as having a sample.
template <>
void FillRequestSample(const SampleScene&, CReqEndTurnMsg&) {}

template <>
void FillRequestSample(const SampleScene& s, CStackMoveMsg& r) {
    r.stack = s.own.stack;
    r.start = s.own.cell;
    // The route starts with the stack's own cell at 0 and goes on to the next cell in x at 1: from
    // 5, 7 it holds 5, 7 and then 6, 7.
    r.route.push_back(CRoutePoint{s.own.cell, 0});
    r.route.push_back(CRoutePoint{CKyPoint(s.own.cell.x + 1, s.own.cell.y), 1});
}

// The battle action of the trusted record's current unit against the first unit of the other side;
// without a record, the acting stack's leader with no target.
template <>
void FillRequestSample(const SampleScene& s, CStackBattleActionMsg& r) {
    r.kind = kBatActionAttack;
    if (!s.battle) {
        r.attackOwner = s.own.leader;
        return;
    }
    r.battle = *s.battle;
    r.attackOwner = s.battle->GetFirstQueuedUnit();
    const bool attacker = s.battle->IsAttackerUnit(r.attackOwner);
    // Searches places 0 to 5 of the side opposite the acting unit and stops at the first one
    // taken. If all six are empty, the target stays empty.
    for (int place = 0; place < 6 && r.target.IsEmpty(); ++place)
        r.target = s.battle->GetPositionUnitId(!attacker, place);
}

template <>
void FillRequestSample(const SampleScene& s, CSiteBuyItemMsg& r) {
    r.site = s.site, r.stack = s.own.stack, r.slot = -1;
}

template <>
void FillRequestSample(const SampleScene& s, CSiteSellItemMsg& r) {
    r.site = s.site, r.stack = s.own.stack, r.item = s.own.item, r.unused = -1;
}

template <>
void FillRequestSample(const SampleScene& s, CSiteBuySpellMsg& r) {
    r.site = s.site;
}

template <>
void FillRequestSample(const SampleScene& s, CSiteBuyUnitMsg& r) {
    r.site = s.site, r.stack = s.own.stack, r.unused = -1, r.position = 1;
}

template <>
void FillRequestSample(const SampleScene& s, CSiteTrainUnitMsg& r) {
    r.site = s.site, r.unit = s.own.soldier;
}

template <>
void FillRequestSample(const SampleScene& s, CNobleActionMsg& r) {
    r.stack = s.own.stack, r.target = s.other.stack, r.action = 0;
}

template <>
void FillRequestSample(const SampleScene& s, CNobleActionCancelMsg& r) {
    r.stack = s.own.stack;
}

template <>
void FillRequestSample(const SampleScene& s, CSpellCastMsg& r) {
    r.cell = s.own.cell;
}

template <>
void FillRequestSample(const SampleScene& s, CCastWandScrollMsg& r) {
    r.stack = s.own.stack, r.holder = s.own.stack, r.item = s.own.item, r.cell = s.own.cell;
}

template <>
void FillRequestSample(const SampleScene&, CSpellResearchMsg&) {}

template <>
void FillRequestSample(const SampleScene& s, CCityGrowMsg& r) {
    r.village = s.own.village;
}

template <>
void FillRequestSample(const SampleScene&, CCityBuildMsg&) {}

template <>
void FillRequestSample(const SampleScene& s, CGiveResourceMsg& r) {
    r.player = s.otherPlayer, r.gold = 100;
}

template <>
void FillRequestSample(const SampleScene& s, CProposeTradeMsg& r) {
    r.player = s.otherPlayer, r.object = s.own.item, r.holder = s.own.stack, r.price = 100;
}

template <>
void FillRequestSample(const SampleScene& s, CAcceptTradeMsg& r) {
    // Mirrors the proposal sample: here the item and its holder belong to the other player, as if
    // that player had made the offer.
    r.player = s.otherPlayer, r.object = s.other.item, r.holder = s.other.stack, r.price = 100;
    r.accept = true;
}

template <>
void FillRequestSample(const SampleScene& s, CProposeAllianceMsg& r) {
    r.player = s.otherPlayer;
}

template <>
void FillRequestSample(const SampleScene& s, CAcceptAllianceMsg& r) {
    r.player = s.otherPlayer, r.accept = true;
}

template <>
void FillRequestSample(const SampleScene& s, CBreakAllianceMsg& r) {
    r.player = s.otherPlayer;
}

template <>
void FillRequestSample(const SampleScene& s, CStackSwapUnitMsg& r) {
    // A player without a fortification swaps within the stack itself, so the second id is not left
    // empty while there is a stack.
    r = CStackSwapUnitMsg(0, s.own.stack, 1,
                          s.own.fortification.IsEmpty() ? s.own.stack : s.own.fortification);
}

template <>
void FillRequestSample(const SampleScene& s, CStackEnrollLeaderMsg& r) {
    // The current leader's type is reused, which gives a type id already in use on this map.
    r = CStackEnrollLeaderMsg(s.own.leaderType, "Aldric", s.own.fortification);
}

template <>
void FillRequestSample(const SampleScene& s, CStackChangeLeaderNameMsg& r) {
    r.stack = s.own.stack, r.name = "Aldric the Bold";
}

template <>
void FillRequestSample(const SampleScene& s, CStackDismissLeaderMsg& r) {
    r.stack = s.own.stack;
}

template <>
void FillRequestSample(const SampleScene& s, CStackEnrollUnitMsg& r) {
    r = CStackEnrollUnitMsg(s.own.leaderType, "Fennick", s.own.stack, 1);
}

template <>
void FillRequestSample(const SampleScene& s, CStackDismissUnitMsg& r) {
    // For a leader who leads alone the soldier is the leader, so this sample then names the
    // leader.
    r.unit = s.own.soldier, r.groupOwner = s.own.stack;
}

template <>
void FillRequestSample(const SampleScene& s, CForceDynLevelUnitMsg& r) {
    r.unit = s.own.soldier;
}

template <>
void FillRequestSample(const SampleScene& s, CStackExchangeItemMsg& r) {
    // Falls back to the stack as its own destination when the player owns no fortification, as in
    // the swap sample.
    r.source = s.own.stack, r.destination = s.own.fortification.IsEmpty() ? s.own.stack : s.own.fortification;
    r.item = s.own.item;
}

template <>
void FillRequestSample(const SampleScene& s, CStackEquipItemMsg& r) {
    // Source and stack are the same, so the item goes from the stack's own inventory into its
    // slot.
    r.source = s.own.stack, r.stack = s.own.stack, r.item = s.own.item, r.slot = CNorStack::kSlotArtifact1;
    r.equip = true;
}

template <>
void FillRequestSample(const SampleScene& s, CStackUpgLeadersMsg& r) {
    r.upgrades.push_back(CLeaderUpgradeChoice{s.own.stack, kRequestNoId});
}

template <>
void FillRequestSample(const SampleScene& s, CStackUsePotionMsg& r) {
    r.unit = s.own.leader, r.holder = s.own.stack, r.potion = s.own.item;
}

template <>
void FillRequestSample(const SampleScene& s, CStackHealUnitMsg& r) {
    r.unit = s.own.leader;
}

template <>
void FillRequestSample(const SampleScene& s, CStackReviveUnitMsg& r) {
    r.unit = s.own.soldier;
}

template <>
void FillRequestSample(const SampleScene& s, CDropBagMsg& r) {
    r.stack = s.own.stack, r.cell = s.own.cell;
}

template <>
void FillRequestSample(const SampleScene& s, CCloseBagMsg& r) {
    r.bag = s.bag;
}

template <>
void FillRequestSample(const SampleScene& s, CDropRodMsg& r) {
    r.stack = s.own.stack, r.cell = s.own.cell;
}

template <>
void FillRequestSample(const SampleScene& s, CRequestPaperdollMsg& r) {
    r.stack = s.own.stack;
}

template <>
void FillRequestSample(const SampleScene& s, CNextScenarioMsg& r) {
    r.leader = s.own.leader;
    // Without an item the set stays empty instead of holding an empty id.
    if (!s.own.item.IsEmpty()) r.objects.insert(s.own.item);
}

template <>
void FillRequestSample(const SampleScene&, CStartQueueCommandsMsg&) {}

template <>
void FillRequestSample(const SampleScene&, CUnpauseAIMsg&) {}

template <>
void FillRequestSample(const SampleScene&, CDoneExportLeaderMsg&) {}

template <>
void FillRequestSample(const SampleScene&, CSaveGameMsg& r) {
    r.saveName = "Kelse Fords, turn 3";
}

using SampleFillFn = void (*)(const SampleScene& s, CNetMsg& msg);

// Gives the fillers one common signature so that they fit in one array. The cast is unchecked: the
// message must really be of class Request. Specialisations of FillRequestSample have to be
// declared above the table that instantiates this.
template <class Request>
void FillRequestSampleAs(const SampleScene& s, CNetMsg& msg) {
    FillRequestSample<Request>(s, static_cast<Request&>(msg));
}

// The pack expands in list order: for a list of A, B, C the array has three entries, and slot 1
// fills a B. Reordering the list therefore moves the fillers along with it.
template <class... Requests>
constexpr std::array<SampleFillFn, sizeof...(Requests)> MakeSampleFillers(PlayerRequestList<Requests...>) {
    return {&FillRequestSampleAs<Requests>...};
}

// The fillers of the list's classes, by slot.
constexpr auto kRequestSampleFillers = MakeSampleFillers(PlayerRequestClasses{});

} // namespace

// Prefers the player's first led stack that carries an item, since many samples need one, and
// otherwise takes the first led stack. If stack A is bare and B carries something, B is returned;
// with A alone, A. The id is empty when the player leads no stack.
CNorvastID PlayerRequestActingStack(const INorvastObjectMap* map, const CNorvastID& player) {
    CNorvastID first;
    for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        // Stacks without a leader are passed over because several samples name the leader or its
        // type.
        if (!stack || stack->GetOwner() != player || stack->GetLeader().IsEmpty()) continue;
        if (stack->GetInventory().GetItemCount() > 0) return *it.GetId();
        if (first.IsEmpty()) first = *it.GetId();
    }
    return first;
}

// Appends to `out` without clearing it, in the order of the class table. Without a map the
// requests are still created but stay unfilled, and `battle` then has no effect.
void MakePlayerRequestSamples(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& other,
                              const CBattleState* battle, std::vector<std::unique_ptr<CNetMsg>>& out) {
    // Value initialisation leaves the battle pointer null and the ids empty until they are found.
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
        // The slot is read only for rows of the request kind, which are the ones the filler table
        // covers.
        if (rows[i].kind != EProtocolMsgKind::Request) continue;
        std::unique_ptr<CNetMsg> msg = rows[i].create();
        // The slot must be the class's position in PlayerRequestClasses, as neither the index nor
        // the filler's cast is checked.
        if (map) kRequestSampleFillers[size_t(rows[i].requestSlot)](scene, *msg);
        out.push_back(std::move(msg));
    }
}
