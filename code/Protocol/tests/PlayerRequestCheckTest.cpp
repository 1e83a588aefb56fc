// The server's check of a request against its sender: every request class passes for the player whose
// objects it names and is refused for another; holders, bags and items; a battle action against the
// trusted record; lobby changes from the host only.
#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/LEnumerations.h"
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/PlayerRequestCheck.h"
#include "Protocol/ProtocolMessages.h"
#include "Protocol/RequestMsgs.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "Rules/ItemRules.h"
#include "ScenLib/BagVisitors.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/CNorInventory.h"
#include "ScenLib/CellAdjacency.h"
#include "TestSupport/KyProtocolSamples/PlayerRequestSamples.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A battle between the two stacks with the first stack's leader to act.
CBattleState CheckBattle(const INorvastObjectMap& map, const CNorvastID& attacker,
                         const CNorvastID& defender) {
    // The attacker's leader is the one entry in the queue, so it is the unit to act. Swapping the
    // two arguments yields the same battle with the other side's leader to act, which the battle
    // action test uses for its forged record.
    CBattleState battle;
    battle.Init(&map, attacker, defender, nullptr);
    battle.QueueAppend(GetStack(&map, attacker)->GetLeader(), 1);
    return battle;
}

// The tests share one scenario map, built once for the suite, and look up the two players' ids
// afresh before each test. Checks leave the map's contents to the tests, so a test that moves
// something has to move it back, as the holders test does with its item.
class PlayerRequestCheckTest : public kytest::WorldSuite {
protected:
    static void SetUpTestSuite() {
        WorldSuite::SetUpTestSuite();
        // release() hands the map over to the raw static pointer, so the suite owns it until
        // TearDownTestSuite deletes it. When the world did not load, s_map stays null and SetUp
        // fails every test instead of letting it dereference null.
        if (WorldLoaded()) s_map = s_world->SampleScenario().release();
        const CNorPlayer* human = s_map ? FindPlayerByRace(LRaceCategory::L_HUMAN, s_map) : nullptr;
        // The bag is added to the shared map before the first test runs. When no bag could be
        // placed the id stays empty, and SetUp reports that.
        if (human) s_humanBag = DropBagNextTo(PlayerRequestActingStack(s_map, human->GetId()));
    }
    // An empty bag on a free cell next to the stack (the sample has none beside the human's stacks).
    static CNorvastID DropBagNextTo(const CNorvastID& stack) {
        const CKyPoint at = GetStackPosition(s_map, stack);
        // Tries the neighbouring cells row by row and stops at the first one that takes a bag, so
        // at most one bag is made. For a stack at (10,10) the order is (9,9), (10,9), (11,9),
        // (9,10) and so on.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const CKyPoint cell(at.x + dx, at.y + dy);
                // The test of dx and dy comes first so that creation is never attempted on the
                // stack's own cell. The create call is used as a yes or no answer here, so the new
                // bag's id is read back from the plan.
                if ((dx || dy) && VisitorCreateBag(cell, 0, s_map, kVisitorApply))
                    return GetNorvastPlan(s_map)->GetObjectAt(cell, kIdTypeBag);
            }
        // No neighbouring cell took a bag; the empty id makes the assertion at the end of SetUp
        // fail.
        return CNorvastID();
    }
    static void TearDownTestSuite() {
        // The map was made from s_world, so it is deleted before the base class's teardown runs.
        // Clearing the pointer keeps a repeated run of the suite from seeing a deleted map.
        delete s_map;
        s_map = nullptr;
        WorldSuite::TearDownTestSuite();
    }
    void SetUp() override {
        // A fatal failure inside the base SetUp returns from that function alone; the wrapper
        // makes this one return too, before it uses a world that is not there.
        ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
        ASSERT_NE(s_map, nullptr);
        const CNorPlayer* humanPlayer = FindPlayerByRace(LRaceCategory::L_HUMAN, s_map);
        const CNorPlayer* hereticPlayer = FindPlayerByRace(LRaceCategory::L_HERETIC, s_map);
        ASSERT_NE(humanPlayer, nullptr);
        ASSERT_NE(hereticPlayer, nullptr);
        // The pointers are asserted first because they are dereferenced here. The tests keep ids
        // rather than object pointers and look objects up in the map when they need them.
        human = humanPlayer->GetId();
        heretic = hereticPlayer->GetId();
        ASSERT_FALSE(s_humanBag.IsEmpty());
    }

    // Asks as a player who is not the host: the third argument is the host flag, which the lobby
    // test varies by calling CheckPlayerRequest directly. Without a battle argument there is no
    // trusted record, and a battle action is then answered with kRequestNoBattle.
    int Check(const CNorvastID& player, const CNetMsg& request, const CBattleState* battle = nullptr) const {
        return CheckPlayerRequest(s_map, player, false, request, battle);
    }
    // The first fortification of the player in the map's order; empty when none.
    static CNorvastID FirstFortificationOf(const CNorvastID& player) {
        for (iterator_omap it(s_map, kIdTypeFortification); !it.IsEnd(); it.Next())
            if (GetFortification(s_map, *it.GetId())->GetOwner() == player) return *it.GetId();
        return CNorvastID();
    }
    // The first item the holder's inventory lists; empty when none.
    static CNorvastID FirstItemOf(const CNorvastID& holder) {
        const CNorInventory* inventory = GetInventoryOf(holder, s_map);
        // The item count is tested before GetItem(0) is dereferenced, so a holder with no
        // inventory and one with an empty inventory both give the empty id.
        return inventory && inventory->GetItemCount() > 0 ? *inventory->GetItem(0) : CNorvastID();
    }

    // Owned by the suite through SetUpTestSuite and TearDownTestSuite, and shared by its tests.
    static inline CNorvastScenarioMap* s_map = nullptr;
    static inline CNorvastID s_humanBag;
    CNorvastID human;
    CNorvastID heretic;
};

} // namespace

TEST_F(PlayerRequestCheckTest, EveryRequestPassesForItsOwnerAndIsRefusedForAnotherPlayer) {
    // The answer to the other player for a request that names the owner's objects; 0 for requests
    // whose fields name nothing of a player.
    const std::map<std::string, int> refusal = {
        {CReqEndTurnMsg::kWireName, kRequestOk},
        {CStackMoveMsg::kWireName, kRequestNotOwnStack},
        {CStackBattleActionMsg::kWireName, kRequestNotOwnSide},
        {CSiteBuyItemMsg::kWireName, kRequestNotOwnStack},
        {CSiteSellItemMsg::kWireName, kRequestNotOwnStack},
        {CSiteBuySpellMsg::kWireName, kRequestOk},
        {CSiteBuyUnitMsg::kWireName, kRequestNotOwnStack},
        {CSiteTrainUnitMsg::kWireName, kRequestNotOwnUnit},
        {CNobleActionMsg::kWireName, kRequestNotOwnStack},
        {CNobleActionCancelMsg::kWireName, kRequestNotOwnStack},
        {CSpellCastMsg::kWireName, kRequestOk},
        {CCastWandScrollMsg::kWireName, kRequestNotOwnStack},
        {CSpellResearchMsg::kWireName, kRequestOk},
        {CCityGrowMsg::kWireName, kRequestNotOwnVillage},
        {CCityBuildMsg::kWireName, kRequestOk},
        {CGiveResourceMsg::kWireName, kRequestBadPlayer},
        {CProposeTradeMsg::kWireName, kRequestBadPlayer},
        {CAcceptTradeMsg::kWireName, kRequestBadPlayer},
        {CProposeAllianceMsg::kWireName, kRequestBadPlayer},
        {CAcceptAllianceMsg::kWireName, kRequestBadPlayer},
        {CBreakAllianceMsg::kWireName, kRequestBadPlayer},
        {CStackSwapUnitMsg::kWireName, kRequestNotOwnGroup},
        {CStackEnrollLeaderMsg::kWireName, kRequestNotOwnGroup},
        {CStackChangeLeaderNameMsg::kWireName, kRequestNotOwnStack},
        {CStackDismissLeaderMsg::kWireName, kRequestNotOwnStack},
        {CStackEnrollUnitMsg::kWireName, kRequestNotOwnGroup},
        {CStackDismissUnitMsg::kWireName, kRequestNotOwnGroup},
        {CForceDynLevelUnitMsg::kWireName, kRequestNotOwnUnit},
        {CStackExchangeItemMsg::kWireName, kRequestNotOwnHolder},
        {CStackEquipItemMsg::kWireName, kRequestNotOwnStack},
        {CStackUpgLeadersMsg::kWireName, kRequestNotOwnStack},
        {CStackUsePotionMsg::kWireName, kRequestNotOwnUnit},
        {CStackHealUnitMsg::kWireName, kRequestNotOwnUnit},
        {CStackReviveUnitMsg::kWireName, kRequestNotOwnUnit},
        {CDropBagMsg::kWireName, kRequestNotOwnStack},
        {CCloseBagMsg::kWireName, kRequestNotOwnHolder},
        {CDropRodMsg::kWireName, kRequestNotOwnStack},
        {CRequestPaperdollMsg::kWireName, kRequestNotOwnStack},
        {CNextScenarioMsg::kWireName, kRequestNotOwnObject},
        {CStartQueueCommandsMsg::kWireName, kRequestOk},
        {CUnpauseAIMsg::kWireName, kRequestOk},
        {CDoneExportLeaderMsg::kWireName, kRequestOk},
        {CSaveGameMsg::kWireName, kRequestOk},
    };
    // Runs the whole table in both directions, so each of the two players is once the owner of the
    // named objects and once the stranger.
    for (const auto& [owner, other] : {std::make_pair(human, heretic), std::make_pair(heretic, human)}) {
        // The owner's stack attacks and its leader is to act. The battle action sample built on
        // this record therefore passes for the owner and gets kRequestNotOwnSide for the other
        // player.
        const CBattleState battle = CheckBattle(*s_map, PlayerRequestActingStack(s_map, owner),
                                                PlayerRequestActingStack(s_map, other));
        std::vector<std::unique_ptr<CNetMsg>> requests;
        MakePlayerRequestSamples(s_map, owner, other, &battle, requests);
        // Together with the lookup of each name below, this makes a request class that gains a
        // sample but no row in the table fail the test rather than go unnoticed.
        ASSERT_EQ(requests.size(), refusal.size());
        for (const auto& request : requests) {
            const std::string name = request->GetTypeName();
            char id[CNorvastID::kTextSize];
            SCOPED_TRACE(name + " for " + owner.ToString(id));
            // Must be a fatal assertion: refusal.at(name) below throws when the name is missing
            // from the table.
            ASSERT_EQ(refusal.count(name), 1u);
            // The two calls differ in the sender alone; map, host flag, request and battle are the
            // same, so a different answer can only come from who is asking.
            EXPECT_EQ(CheckPlayerRequest(s_map, owner, false, *request, &battle), kRequestOk);
            EXPECT_EQ(CheckPlayerRequest(s_map, other, false, *request, &battle), refusal.at(name));
        }
    }
}

// Holders hold the item they are named with; a bag counts only on or next to the player's named
// stack; trades, gifts and the next scenario name the right players' objects.
TEST_F(PlayerRequestCheckTest, HoldersBagsItemsAndOtherPlayers) {
    const CNorvastID stack = PlayerRequestActingStack(s_map, human);
    const CNorvastID enemyStack = PlayerRequestActingStack(s_map, heretic);
    const CNorvastID item = FirstItemOf(stack);
    const CNorvastID enemyItem = FirstItemOf(enemyStack);
    ASSERT_FALSE(item.IsEmpty());
    ASSERT_FALSE(enemyItem.IsEmpty());
    const CNorvastID enemyFortification = FirstFortificationOf(heretic);
    ASSERT_FALSE(enemyFortification.IsEmpty());

    // The destination is always the human's own stack and the slot is fixed, so the answers vary
    // with the source and the item. The request is checked but not carried out, so the item stays
    // where it is.
    auto equip = [&](const CNorvastID& source, const CNorvastID& what) {
        CStackEquipItemMsg r;
        r.source = source, r.stack = stack, r.item = what, r.slot = 4, r.equip = true;
        return Check(human, r);
    };
    // The human proposes to the heretic, so the holder has to be one of the sender's own.
    auto trade = [&](const CNorvastID& object, const CNorvastID& holder) {
        CProposeTradeMsg r;
        r.player = heretic, r.object = object, r.holder = holder, r.price = 10;
        return Check(human, r);
    };
    // The reverse of a proposal: the object and holder belong to the proposer, not to the sender
    // who answers. With the heretic as proposer, the enemy stack passes as holder and the human's
    // own stack is refused.
    auto accept = [&](const CNorvastID& proposer, const CNorvastID& object, const CNorvastID& holder) {
        CAcceptTradeMsg r;
        r.player = proposer, r.object = object, r.holder = holder, r.accept = true;
        return Check(human, r);
    };
    // Both the leader and the object set may be empty. One foreign entry spoils the set: {item}
    // passes, while {item, enemyItem} is refused.
    auto next = [&](const CNorvastID& leader, std::initializer_list<CNorvastID> objects) {
        CNextScenarioMsg r;
        r.leader = leader;
        for (const CNorvastID& o : objects)
            r.objects.insert(o);
        return Check(human, r);
    };
    const CNorvastID leader = GetStack(s_map, stack)->GetLeader();
    const CNorvastID enemyLeader = GetStack(s_map, enemyStack)->GetLeader();
    const CNorvastID spell = kytest::Id("G000SS0001");
    // A player id that the checks are expected not to find in the sample map; the lobby test uses
    // the same one as a sender.
    const CNorvastID unknownPlayer = kytest::Id("S001PL00ff");
    // The answers are computed while this array is initialised, before the item is moved below.
    // That is why the bag next to the stack is expected to give kRequestItemNotHeld here: it is
    // still empty.
    const struct {
        const char* what;
        int answer;
        int expected;
    } cases[] = {
        {"own stack holding the item", equip(stack, item), kRequestOk},
        {"own stack not holding the item", equip(stack, enemyItem), kRequestItemNotHeld},
        {"another player's stack as the source", equip(enemyStack, enemyItem), kRequestNotOwnHolder},
        {"another player's fortification as the source", equip(enemyFortification, item),
         kRequestNotOwnHolder},
        {"an empty bag next to the stack", equip(s_humanBag, item), kRequestItemNotHeld},
        {"no holder", equip(CNorvastID(), item), kRequestNotOwnHolder},
        {"trade of an own item", trade(item, stack), kRequestOk},
        {"trade of another player's item", trade(enemyItem, enemyStack), kRequestNotOwnHolder},
        {"trade of a spell, whose knowledge the rules check", trade(spell, CNorvastID()), kRequestOk},
        {"answer naming the proposer's holder", accept(heretic, enemyItem, enemyStack), kRequestOk},
        {"answer naming the answerer's own holder", accept(heretic, item, stack), kRequestNotOwnHolder},
        {"answer to oneself", accept(human, item, stack), kRequestBadPlayer},
        {"answer to an unknown player", accept(unknownPlayer, item, stack), kRequestBadPlayer},
        {"next scenario with nothing", next(CNorvastID(), {}), kRequestOk},
        {"next scenario with the own leader and item", next(leader, {item}), kRequestOk},
        {"next scenario with another player's leader", next(enemyLeader, {}), kRequestNotOwnObject},
        {"next scenario with another player's item", next(leader, {item, enemyItem}), kRequestNotOwnObject},
        {"next scenario with an id of no item", next(CNorvastID(), {spell}), kRequestNotOwnObject},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, c.expected) << c.what;

    // The item moves into the bag: the bag holds it for the stack beside it, not for a stack far away.
    ASSERT_TRUE(MoveItem(s_map, stack, s_humanBag, item));
    // The same request gave kRequestItemNotHeld in the table; the item's move into the bag is all
    // that has changed.
    EXPECT_EQ(equip(s_humanBag, item), kRequestOk);
    CCastWandScrollMsg wand;
    wand.stack = stack, wand.holder = s_humanBag, wand.item = item;
    EXPECT_EQ(Check(human, wand), kRequestOk);
    CNorvastID farStack;
    // Looks for another stack of the human that is not adjacent to the bag, and stops at the
    // first. The acting stack cannot be chosen, since the bag was dropped on a cell beside it.
    for (iterator_omap it(s_map, kIdTypeStack); !it.IsEnd() && farStack.IsEmpty(); it.Next()) {
        const CKyPoint at = GetStackPosition(s_map, *it.GetId());
        if (GetStack(s_map, *it.GetId())->GetOwner() == human &&
            !IsAdjacentCell(at, GetBag(s_map, s_humanBag)->GetPosition()))
            farStack = *it.GetId();
    }
    ASSERT_FALSE(farStack.IsEmpty());
    // Bag and item stay as in the request that just passed, so the refusal comes from the distance
    // between the named stack and the bag.
    wand.stack = farStack;
    EXPECT_EQ(Check(human, wand), kRequestNotOwnHolder);
    CStackExchangeItemMsg fromBag;
    fromBag.source = s_humanBag, fromBag.destination = stack, fromBag.item = item;
    EXPECT_EQ(Check(human, fromBag), kRequestOk);
    // In an exchange out of a bag the destination is the stack that must be near, so changing the
    // destination alone turns the answer from accepted to refused.
    fromBag.destination = farStack;
    EXPECT_EQ(Check(human, fromBag), kRequestNotOwnHolder);
    CCloseBagMsg close;
    // This request names a bag and no stack. The human, with a stack beside the bag, may close it;
    // the heretic may not.
    close.bag = s_humanBag;
    EXPECT_EQ(Check(human, close), kRequestOk);
    EXPECT_EQ(Check(heretic, close), kRequestNotOwnHolder);
    // Puts the item back, because the map is shared and other tests expect the stacks as the
    // sample has them.
    ASSERT_TRUE(MoveItem(s_map, s_humanBag, stack, item));

    // Every pair of a leader upgrade names one of the player's stacks.
    CStackUpgLeadersMsg upgrade;
    upgrade.upgrades.push_back(CLeaderUpgradeChoice{stack, kRequestNoId});
    EXPECT_EQ(Check(human, upgrade), kRequestOk);
    // The first pair is still valid, so the refusal shows that the check reads on past it to the
    // second.
    upgrade.upgrades.push_back(CLeaderUpgradeChoice{enemyStack, kRequestNoId});
    EXPECT_EQ(Check(human, upgrade), kRequestNotOwnStack);
}

// A swap of units names two groups, and both must be the player's: a unit is neither taken out of
// nor put into another player's stack or fortification.
TEST_F(PlayerRequestCheckTest, BothGroupsOfASwapAreThePlayers) {
    const CNorvastID stack = PlayerRequestActingStack(s_map, human);
    const CNorvastID fortification = FirstFortificationOf(human);
    const CNorvastID enemyStack = PlayerRequestActingStack(s_map, heretic);
    const CNorvastID enemyFortification = FirstFortificationOf(heretic);
    ASSERT_FALSE(fortification.IsEmpty());
    // An empty group is refused with kRequestNotOwnGroup too, as the last row shows. Without this
    // assertion the row with the enemy fortification could pass without testing ownership at all.
    ASSERT_FALSE(enemyFortification.IsEmpty());
    const struct {
        const char* what;
        CNorvastID first, second;
        int expected;
    } cases[] = {
        {"stack to own fortification", stack, fortification, kRequestOk},
        {"within the own stack", stack, stack, kRequestOk},
        {"own stack into another player's stack", stack, enemyStack, kRequestNotOwnGroup},
        {"own fortification into another player's fortification", fortification, enemyFortification,
         kRequestNotOwnGroup},
        {"another player's stack into the own one", enemyStack, stack, kRequestNotOwnGroup},
        {"own stack to no group", stack, CNorvastID(), kRequestNotOwnGroup},
    };
    for (const auto& c : cases) {
        // The two numbers are the same for all rows, so the answers depend on the groups alone.
        const CStackSwapUnitMsg swap(0, c.first, 1, c.second);
        EXPECT_EQ(Check(human, swap), c.expected) << c.what;
    }
}

// A battle action is checked against the record the server trusts: the message's own record is
// never read, the actor must be the trusted record's unit to act, on the sender's side, and an item
// use names an item that unit's stack has equipped.
TEST_F(PlayerRequestCheckTest, BattleActionAgainstTheTrustedRecord) {
    // A stack with an equipped item, against a stack of another player.
    CNorvastID stack, equipped;
    // Takes the first stack of either player that has something in a slot. Stack and item are set
    // together, and both loops end once the item is set: with slot 2 filled, the inner loop stops
    // before slot 3 and the outer one before the next stack.
    for (iterator_omap it(s_map, kIdTypeStack); !it.IsEnd() && equipped.IsEmpty(); it.Next()) {
        const CNorStack* candidate = GetStack(s_map, *it.GetId());
        if (candidate->GetOwner() != human && candidate->GetOwner() != heretic) continue;
        for (int32_t slot = 0; slot < CNorStack::kSlotCount && equipped.IsEmpty(); ++slot)
            if (!candidate->GetSlot(slot).IsEmpty()) stack = *it.GetId(), equipped = candidate->GetSlot(slot);
    }
    ASSERT_FALSE(equipped.IsEmpty());
    // Which player acts depends on the stack the search found, so the roles are derived here and
    // not fixed to the human.
    const CNorvastID actor = GetStack(s_map, stack)->GetOwner();
    const CNorvastID other = actor == human ? heretic : human;
    const CNorvastID enemyStack = PlayerRequestActingStack(s_map, other);
    const CNorvastID leader = GetStack(s_map, stack)->GetLeader();
    const CNorvastID enemyLeader = GetStack(s_map, enemyStack)->GetLeader();
    // Queues the leader of the stack with the equipped item, so that leader is the unit whose
    // actions should pass.
    const CBattleState trusted = CheckBattle(*s_map, stack, enemyStack);
    // The record a forger sends: the other side's leader to act.
    const CBattleState forged = CheckBattle(*s_map, enemyStack, stack);
    const CNorvastID unequipped = FirstItemOf(enemyStack);
    ASSERT_FALSE(unequipped.IsEmpty());

    // Keeps the two records apart: `carried` travels inside the message, while `record` is what
    // the server trusts and goes to the check. `owner` fills attackOwner, which holds the acting
    // unit for an attack or defence and the item for an item use.
    auto action = [&](const CNorvastID& sender, int kind, const CNorvastID& owner, const CBattleState* record,
                      const CBattleState& carried) {
        CStackBattleActionMsg r;
        r.battle = carried, r.kind = kind, r.target = enemyLeader, r.attackOwner = owner;
        return Check(sender, r, record);
    };
    // A copy, so clearing its queue leaves `trusted` as it is for the other rows. A record with
    // nobody to act is expected to get the same answer as no record.
    CBattleState empty = trusted;
    empty.QueueClear();
    // The two refusals are told apart by who is named. If the other player names its own leader,
    // as the forged record would allow, that is not the trusted unit to act:
    // kRequestNotCurrentUnit. If it names the right unit or that unit's equipped item, the sender
    // is on the wrong side: kRequestNotOwnSide.
    const struct {
        const char* what;
        int answer;
        int expected;
    } cases[] = {
        {"attack by the unit to act", action(actor, kBatActionAttack, leader, &trusted, trusted), kRequestOk},
        {"defend, carrying a forged record", action(actor, kBatActionDefend, leader, &trusted, forged),
         kRequestOk},
        {"item use of an equipped item", action(actor, kBatActionUseItem, equipped, &trusted, trusted),
         kRequestOk},
        {"item use of an item the stack has not equipped",
         action(actor, kBatActionUseItem, unequipped, &trusted, trusted), kRequestNotCurrentUnit},
        {"item use naming the unit", action(actor, kBatActionUseItem, leader, &trusted, trusted),
         kRequestNotCurrentUnit},
        {"forged record's unit to act", action(other, kBatActionAttack, enemyLeader, &trusted, forged),
         kRequestNotCurrentUnit},
        {"another player's unit to act", action(other, kBatActionAttack, leader, &trusted, trusted),
         kRequestNotOwnSide},
        {"another player's equipped item", action(other, kBatActionUseItem, equipped, &trusted, trusted),
         kRequestNotOwnSide},
        {"no trusted record", action(actor, kBatActionAttack, leader, nullptr, trusted), kRequestNoBattle},
        {"a trusted record without a unit to act", action(actor, kBatActionAttack, leader, &empty, trusted),
         kRequestNoBattle},
        {"resolve, as the battle screen sends it",
         action(actor, kBatActionResolve, leader, &trusted, trusted), kRequestOk},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, c.expected) << c.what;
}

// Lobby settings and kick-out from the host only; other session messages from anyone; server
// commands, missing maps and unknown players refused.
TEST_F(PlayerRequestCheckTest, LobbyChangesFromTheHostAndWhatIsNoRequest) {
    size_t count = 0;
    const ProtocolMsgClass* rows = GetProtocolMsgClasses(count);
    int hostOnly = 0;
    for (size_t i = 0; i < count; ++i) {
        if (rows[i].kind != EProtocolMsgKind::Session) continue;
        const std::unique_ptr<CNetMsg> msg = rows[i].create();
        const bool restricted = IsHostOnlyLobbyMsg(rows[i].wireName);
        // Adds one for a restricted class and nothing otherwise; the total is compared after the
        // loop.
        hostOnly += restricted;
        SCOPED_TRACE(rows[i].wireName);
        // The map is null on purpose: session messages are to be answered without a scenario,
        // unlike the end of turn below, which gets kRequestNoPlayer without one.
        EXPECT_EQ(CheckPlayerRequest(nullptr, human, true, *msg), kRequestOk);
        EXPECT_EQ(CheckPlayerRequest(nullptr, human, false, *msg),
                  restricted ? kRequestHostOnly : kRequestOk);
    }
    // The loop takes its expectation from IsHostOnlyLobbyMsg itself and would agree with whatever
    // that returns. This fixed count is what notices a class being added to or dropped from the
    // restricted ones.
    EXPECT_EQ(hostOnly, 4);

    const CReqEndTurnMsg endTurn;
    EXPECT_EQ(CheckPlayerRequest(s_map, human, true, endTurn), kRequestOk);
    // The sender is resolved before the request can pass: a missing map, an id of no known player
    // and the id of a stack all give kRequestNoPlayer, even with the host flag set.
    EXPECT_EQ(CheckPlayerRequest(nullptr, human, true, endTurn), kRequestNoPlayer);
    EXPECT_EQ(CheckPlayerRequest(s_map, kytest::Id("S001PL00ff"), true, endTurn), kRequestNoPlayer);
    EXPECT_EQ(CheckPlayerRequest(s_map, PlayerRequestActingStack(s_map, human), true, endTurn),
              kRequestNoPlayer);
    // Here the sender is valid and the host, so the refusal is due to the message class: a command
    // that the server sends, then the bare base class.
    EXPECT_EQ(CheckPlayerRequest(s_map, human, true, CCmdUpdateObjMsg()), kRequestUnknown);
    EXPECT_EQ(CheckPlayerRequest(s_map, human, true, CNetMsg()), kRequestUnknown);
    // Walks the codes as consecutive integers, so kRequestUnknown has to remain the last one. Each
    // needs a description of its own kind, and the first value past the end gets the fallback
    // text.
    for (int code = kRequestOk; code <= kRequestUnknown; ++code)
        EXPECT_STRNE(DescribePlayerRequestCode(code), "unknown code") << code;
    EXPECT_STREQ(DescribePlayerRequestCode(kRequestUnknown + 1), "unknown code");
}
