// The direct site and stack actions on the sample scenario, reached through their action: each
// answers whether its rule did what was asked, and a stack action sends exactly one update whatever
// the rule answered.
#include "Server/ServerDirectActions.h"
#include "Server/StackActions.h"
#include "Server/tests/TradeWorldFixture.h"

#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CmdStackMsgs.h"
#include "Rules/HiringLists.h"
#include "Rules/ItemRules.h"
#include "Rules/StackRules.h"
#include "GlobalData/CCurrency.h"
#include "GlobalData/IUsUnit.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitVisitors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using namespace tradeworld;
using ::testing::ElementsAre;

namespace {

// The host the operations act through: the suite's map and sender.
class DirectHost : public IServerActionHost {
public:
    // Keeps references only, so the map and the sender must outlive the host; the tests build a
    // host on the stack for a short use.
    DirectHost(INorvastObjectMap& map, INorMsgSender& sender) : m_map(map), m_sender(sender) {}
    INorvastObjectMap& GetActionMap() override { return m_map; }
    INorMsgSender& GetActionSender() override { return m_sender; }
    // Nothing here adds to the list, so the actions see no pending events.
    const ServerEventList& GetActionEvents() override { return m_events; }
    // No player has the turn here; the player an action works for comes from its arguments.
    const CNorvastID* GetCurrentPlayerId() const override { return nullptr; }
    bool EndTurn() override { return false; }

private:
    INorvastObjectMap& m_map;
    INorMsgSender& m_sender;
    ServerEventList m_events;
};

// Fixture that runs an action by its id and finds legal places for the cases. The helpers are
// public because the case lambdas reach them through a DirectActionsTest reference, which
// protected access from a derived test class does not permit.
class DirectActionsTest : public TradeWorldSuite {
public:
    // A new host is made for each call and binds to the map m_map points at then, so Run can be
    // used straight after Reload. The sender is the suite's own, which lets the tests read what
    // was sent.
    bool Run(ServerActionId action, const ServerActionArgs& args) {
        DirectHost host(*m_map, m_sender);
        ServerDirectActions actions(host);
        return actions.Run(action, args);
    }
    // The first pair of places of the holder's group the swap check allows, from place `from`.
    bool SwappablePlaces(const CNorvastID& holder, int32_t& a, int32_t& b) {
        // Pairs are tried as (0,1), (0,2) and so on, and a check result of 0 means allowed. The
        // loops count in the caller's variables, so the pair found is left in them; when there is
        // none both end at kPlaceCount, which is no place.
        for (a = 0; a < CNorUnitGroup::kPlaceCount; ++a)
            for (b = 0; b < CNorUnitGroup::kPlaceCount; ++b)
                if (a != b && CheckSwapUnits(Map(), holder, a, holder, b) == 0) return true;
        return false;
    }
    // A place of the holder the unit type may be hired into, -1 when none.
    int32_t HirePlace(const CNorvastID& holder, const CNorvastID& type) {
        // Asks the hiring rule for the human player, with 0 meaning allowed, and takes the lowest
        // place that passes. Cases that hire for another player cannot use it.
        for (int32_t place = 0; place < CNorUnitGroup::kPlaceCount; ++place)
            if (CheckEnrollUnit(Map(), m_human, type, holder, place) == 0) return place;
        return -1;
    }
};

// Each case builds its arguments on a fresh sample, answers the action's arguments and the answer the
// rule must give.
struct DirectCase {
    const char* what;
    ServerActionId action;
    // Serves twice: it is the answer Run must give, and whether the map must have changed, as a
    // refused action may change nothing.
    bool answer;
    // Runs after Reload and before the reset of changes, so it may give items, wound units or take
    // gold without that being counted as the action's doing.
    std::function<ServerActionArgs(DirectActionsTest&)> build;
};

TEST_F(DirectActionsTest, EveryStackActionSendsOneUpdateAndAnswersItsRule) {
    const DirectCase cases[] = {
        {"a swap the check allows", ServerActionId::StackSwapUnit, true,
         [](DirectActionsTest& t) {
             ServerActionArgs a;
             // The two places are written straight into the arguments through the reference
             // parameters.
             t.SwappablePlaces(t.m_hereticStack, a.value, a.value2);
             a.stack = a.target = t.m_hereticStack;
             return a;
         }},
        {"a swap from an empty place", ServerActionId::StackSwapUnit, false,
         [](DirectActionsTest& t) {
             ServerActionArgs a;
             a.stack = a.target = t.m_hereticStack;
             const CNorUnitGroup* group = GetUnitGroupOf(t.Map(), t.m_hereticStack);
             // Looks for the first empty place, so the case needs a group that is not full. The
             // other place is then any different one: 1 when the empty place is 0, otherwise 0.
             for (a.value = 0; a.value < CNorUnitGroup::kPlaceCount; ++a.value)
                 if (group->GetUnitIdByPosition(a.value).IsEmpty()) break;
             a.value2 = a.value == 0 ? 1 : 0;
             return a;
         }},
        {"taking worn armour off", ServerActionId::StackEquipItem, true,
         [](DirectActionsTest& t) {
             ServerActionArgs a;
             a.holder = a.stack = t.m_hereticStack;
             a.value = CNorStack::kSlotArtifact2;
             // The item is taken from the slot itself, so the case relies on the sample stack
             // wearing something there. The flag tells the two directions apart: false takes off,
             // true puts on.
             a.object = GetStack(t.Map(), t.m_hereticStack)->GetEquippedItem(a.value);
             a.flag = false;
             return a;
         }},
        {"equipping an item the holder lacks", ServerActionId::StackEquipItem, false,
         [](DirectActionsTest& t) {
             ServerActionArgs a;
             a.holder = a.stack = t.m_hereticStack;
             // The banner exists but lies in the capital, while the arguments name the stack as
             // its holder. The refusal is thus about who holds the item and not about an unknown
             // id.
             a.object = t.Give(t.m_capital, kTradeBanner);
             a.value = CNorStack::kSlotArtifact2;
             a.flag = true;
             return a;
         }},
        {"a wounded leader drinks a healing potion", ServerActionId::StackUsePotion, true,
         [](DirectActionsTest& t) {
             ServerActionArgs a;
             a.player = t.m_heretic;
             a.target = GetStack(t.Map(), t.m_hereticStack)->GetLeader();
             a.holder = t.m_hereticStack;
             a.object = t.Give(t.m_hereticStack, kTradeHealPotion);
             // Wounded first so that the potion has something to restore; the change happens in
             // the build step and so does not count as the potion's effect.
             EXPECT_TRUE(VisitorChangeUnitHP(a.target, 10, t.Map(), kVisitorApply));
             return a;
         }},
        {"a potion the holder lacks", ServerActionId::StackUsePotion, false,
         [](DirectActionsTest& t) {
             ServerActionArgs a;
             a.player = t.m_heretic;
             a.target = GetStack(t.Map(), t.m_hereticStack)->GetLeader();
             a.holder = t.m_hereticStack;
             a.object = t.Give(t.m_capital, kTradeHealPotion);
             // Wounded here as well, so that the refusal comes from the missing potion and not
             // from a leader in full health.
             EXPECT_TRUE(VisitorChangeUnitHP(a.target, 10, t.Map(), kVisitorApply));
             return a;
         }},
        {"a unit hired into the capital", ServerActionId::StackEnrollUnit, true,
         [](DirectActionsTest& t) {
             ServerActionArgs a;
             a.player = t.m_human;
             a.stack = t.m_capital;
             KyVector<CNorvastID> types;
             CollectHireableUnits(t.Map(), t.m_human, t.m_capital, types);
             // A type can be on the hire list and still have no place in this garrison, so the
             // first type that also gets a place is taken.
             for (const CNorvastID& type : types)
                 if (t.HirePlace(t.m_capital, type) >= 0) {
                     a.object = type;
                     break;
                 }
             EXPECT_FALSE(a.object.IsEmpty());
             a.value = t.HirePlace(t.m_capital, a.object);
             a.text = "Hired";
             return a;
         }},
        {"a unit hired without gold", ServerActionId::StackEnrollUnit, false,
         [](DirectActionsTest& t) {
             ServerActionArgs a;
             a.player = t.m_human;
             a.stack = t.m_capital;
             KyVector<CNorvastID> types;
             CollectHireableUnits(t.Map(), t.m_human, t.m_capital, types);
             for (const CNorvastID& type : types)
                 if (t.HirePlace(t.m_capital, type) >= 0) {
                     a.object = type;
                     break;
                 }
             a.value = t.HirePlace(t.m_capital, a.object);
             // The gold goes last: the type and its place are chosen while the player can still
             // pay, and the refusal then comes from the empty bank.
             t.SetGold(t.m_human, 0);
             return a;
         }},
        {"emptying the moves", ServerActionId::StackEmptyMoveAllowance, true,
         [](DirectActionsTest& t) {
             ServerActionArgs a;
             a.stack = t.m_planter;
             return a;
         }},
    };
    for (const DirectCase& c : cases) {
        SCOPED_TRACE(c.what);
        Reload();
        // The order matters: the build step may change the map and needs the fresh one, and the
        // reset and clear after it leave only the action's own changes and messages to be checked.
        const ServerActionArgs args = c.build(*this);
        m_map->ResetChanges();
        m_sender.Clear();
        EXPECT_EQ(Run(c.action, args), c.answer);
        // Compares the whole log, so a second update or a separate refresh would fail it. The same
        // single entry is expected of refused actions.
        EXPECT_THAT(m_sender.log, ElementsAre("command " + std::to_string(CCmdUpdateObjMsg::kType)));
        EXPECT_TRUE(m_sender.commands[0].refreshAfter);
        EXPECT_EQ(Untouched(), !c.answer);
    }
}

TEST_F(DirectActionsTest, AReorderSendsItsUpdateOnlyWhenTheRuleArranged) {
    // The garrison of the capital is arranged; a holder without a group, and a stack that does not
    // stand in the fortification it would take units from, are refused with nothing sent.
    struct ReorderCase {
        const char* what;
        // Members are named by pointer and read through this after Reload, so each case uses the
        // id the fixture holds at that time. A null stackInside leaves the stack argument at its
        // default.
        CNorvastID DirectActionsTest::*holder;
        CNorvastID DirectActionsTest::*stackInside;
        bool answer;
    };
    const ReorderCase cases[] = {
        {"the capital's garrison", &DirectActionsTest::m_capital, nullptr, true},
        {"a player has no group", &DirectActionsTest::m_human, nullptr, false},
        {"a stack outside the fortification", &DirectActionsTest::m_capital,
         &DirectActionsTest::m_hereticStack, false},
    };
    for (const ReorderCase& c : cases) {
        SCOPED_TRACE(c.what);
        Reload();
        ServerActionArgs args;
        args.target = this->*c.holder;
        if (c.stackInside) args.stack = this->*c.stackInside;
        m_map->ResetChanges();
        m_sender.Clear();
        EXPECT_EQ(Run(ServerActionId::StackReorder, args), c.answer);
        if (c.answer) {
            EXPECT_THAT(m_sender.log, ElementsAre("command " + std::to_string(CCmdUpdateObjMsg::kType)));
        } else {
            // Unlike the actions in the table above, a refused reorder is silent.
            EXPECT_TRUE(m_sender.log.empty());
            EXPECT_TRUE(Untouched());
        }
    }
}

TEST_F(DirectActionsTest, TheRulesChangeWhatTheyName) {
    // Emptied moves are none at all.
    ServerActionArgs empty;
    empty.stack = m_planter;
    // Without moves to begin with, the zero checked below would prove nothing.
    ASSERT_GT(GetStack(Map(), m_planter)->GetMove(), 0);
    EXPECT_TRUE(Run(ServerActionId::StackEmptyMoveAllowance, empty));
    EXPECT_EQ(GetStack(Map(), m_planter)->GetMove(), 0);

    // Taken off, the armour stays in the inventory.
    ServerActionArgs off;
    off.holder = off.stack = m_hereticStack;
    off.value = CNorStack::kSlotArtifact2;
    // Read before the action runs, since the slot no longer gives the item once it is taken off.
    // The id is needed again for the two checks and for the exchange.
    off.object = GetStack(Map(), m_hereticStack)->GetEquippedItem(off.value);
    EXPECT_TRUE(Run(ServerActionId::StackEquipItem, off));
    EXPECT_FALSE(GetStack(Map(), m_hereticStack)->IsItemEquipped(off.object));
    EXPECT_FALSE(IsItemNotInHolder(Map(), m_hereticStack, off.object));

    // An item exchanged moves; one the source lacks does not, and the answer says so.
    ServerActionArgs exchange;
    exchange.stack = m_hereticStack;
    exchange.target = m_capital;
    // Goes on from the step above: the armour is in the stack's inventory and no longer worn when
    // it is handed to the capital.
    exchange.object = off.object;
    m_sender.Clear();
    EXPECT_TRUE(Run(ServerActionId::StackExchangeItem, exchange));
    EXPECT_FALSE(IsItemNotInHolder(Map(), m_capital, off.object));
    // The very same arguments are refused the second time, because the first exchange took the
    // item out of the stack.
    EXPECT_FALSE(Run(ServerActionId::StackExchangeItem, exchange));
    // One update for each of the two exchanges, the refused one included.
    EXPECT_EQ(m_sender.OfType(CCmdUpdateObjMsg::kType).size(), 2u);
}

TEST_F(DirectActionsTest, ExchangingThreeItemsSendsOneUpdateAfterTheThird) {
    const KyVector<CNorvastID> items = {Give(m_hereticStack, kTradeBanner),
                                        Give(m_hereticStack, kTradeBanner),
                                        Give(m_hereticStack, kTradeHealPotion)};
    DirectHost host(*m_map, m_sender);
    // The list form is called on StackActions directly, because here the number of updates for
    // several items in one call is what matters.
    StackActions actions(host);
    m_sender.Clear();
    EXPECT_TRUE(actions.ExchangeItems(m_hereticStack, m_capital, items));
    for (const CNorvastID& item : items)
        EXPECT_FALSE(IsItemNotInHolder(Map(), m_capital, item));
    EXPECT_THAT(m_sender.log, ElementsAre("command " + std::to_string(CCmdUpdateObjMsg::kType)));

    // The first item is gone from the stack now: the others still move, the answer tells of the one.
    const KyVector<CNorvastID> back = {items[0], Give(m_hereticStack, kTradeBanner)};
    m_sender.Clear();
    // False means that at least one item did not move, not that nothing happened: the banner still
    // reaches the capital and the update still goes out. A caller must not treat it as undone.
    EXPECT_FALSE(actions.ExchangeItems(m_hereticStack, m_capital, back));
    EXPECT_FALSE(IsItemNotInHolder(Map(), m_capital, back[1]));
    EXPECT_EQ(m_sender.log.size(), 1u);
}

TEST_F(DirectActionsTest, AChangedOrderIsAnnouncedInPlaceOfTheUpdate) {
    ServerActionArgs order;
    order.stack = m_planter;
    // The arguments carry the order as a plain number, which the action has to turn back into a
    // category; that is where the -7 below is turned down.
    order.value = LOrderCategory::L_STAND.GetValue();
    EXPECT_TRUE(Run(ServerActionId::StackChangeOrder, order));
    EXPECT_EQ(GetStack(Map(), m_planter)->GetOrder(), LOrderCategory::L_STAND);
    // Exactly one command, and it is the order message, so no object update is sent beside it.
    ASSERT_EQ(m_sender.commands.size(), 1u);
    ASSERT_NE(m_sender.commands[0].As<CCmdChangeOrderMsg>(), nullptr);
    EXPECT_TRUE(m_sender.commands[0].refreshAfter);
    EXPECT_EQ(m_sender.commands[0].As<CCmdChangeOrderMsg>()->stack, m_planter);
    EXPECT_EQ(m_sender.commands[0].As<CCmdChangeOrderMsg>()->order, LOrderCategory::L_STAND);

    // A value the order table lacks changes and sends nothing.
    m_map->ResetChanges();
    m_sender.Clear();
    order.value = -7;
    EXPECT_FALSE(Run(ServerActionId::StackChangeOrder, order));
    EXPECT_TRUE(Untouched());
    EXPECT_TRUE(m_sender.log.empty());
}

TEST_F(DirectActionsTest, ClosingABagClosesThePlayersInteraction) {
    // Emptied first: only an empty bag goes.
    KyVector<CNorvastID> items = GetBag(Map(), m_hereticBag)->GetInventory().GetItems();
    for (const CNorvastID& item : items)
        ASSERT_TRUE(MoveItem(Map(), m_hereticBag, m_hereticStack, item));
    ServerActionArgs close;
    close.player = m_heretic;
    close.target = m_hereticBag;
    EXPECT_TRUE(Run(ServerActionId::CloseBag, close));
    EXPECT_EQ(GetBag(Map(), m_hereticBag), nullptr);
    ASSERT_EQ(m_sender.commands.size(), 1u);
    EXPECT_EQ(m_sender.commands[0].type, CCmdCloseBagMsg::kType);
    EXPECT_TRUE(m_sender.commands[0].refreshAfter);
    // Only the player who closed the bag is named, so the other players are not parties to this
    // message.
    EXPECT_THAT(m_sender.commands[0].parties, ElementsAre(m_heretic));
}

TEST_F(DirectActionsTest, BonusExperienceSkipsEmptyRecordsAndRefreshesOnce) {
    const CNorvastID leader = GetStack(Map(), m_hereticStack)->GetLeader();
    const int32_t before = GetUnit(Map(), leader)->GetExperience();
    // Makes sure that 3 more points stay below the next level, so the expected experience is a
    // plain sum with no level gained.
    ASSERT_LT(before + 3, QueryIUsSoldier(GetUnit(Map(), leader)->GetType())->GetXpNext());
    ServerActionArgs bonus;
    // The records are taken one by one: 0 and -5 are skipped and only 3 counts. If the negative
    // one were added the result would be before - 2.
    bonus.xpBonuses = {
        {m_hereticStack, leader, 0}, {m_hereticStack, leader, -5}, {m_hereticStack, leader, 3}};
    EXPECT_TRUE(Run(ServerActionId::AiCheatUnitXP, bonus));
    EXPECT_EQ(GetUnit(Map(), leader)->GetExperience(), before + 3);
    // One refresh for the whole list and not one for each record.
    EXPECT_THAT(m_sender.log, ElementsAre("refresh"));

    m_sender.Clear();
    ServerActionArgs treasury;
    treasury.player = m_heretic;
    treasury.resources = CCurrency("G0123:R0004:Y0000:E0000:W0000");
    EXPECT_TRUE(Run(ServerActionId::AiCheatResource, treasury));
    // The amounts in the text are read back by currency: G0123 gives 123 gold and R0004 gives 4 at
    // index 1. They are compared as the bank's full amounts, not as gains.
    EXPECT_EQ(GetPlayer(Map(), m_heretic)->GetBank().Get(CCurrency::kGold), 123);
    EXPECT_EQ(GetPlayer(Map(), m_heretic)->GetBank().Get(1), 4);
    EXPECT_THAT(m_sender.log, ElementsAre("refresh"));
}

TEST_F(DirectActionsTest, SitePurchasesRefreshAndAnswerTheirRule) {
    // The merchant's one wand, bought into the human stack's inventory.
    CNorvastID merchant;
    // Walks the sites until the first merchant; the empty id in the loop condition ends the search
    // as soon as one is found.
    for (iterator_omap it(Map(), kIdTypeSite); !it.IsEnd() && merchant.IsEmpty(); it.Next())
        if (dynamic_cast<const CNorSiteMerchant*>(it.GetObject())) merchant = *it.GetId();
    ASSERT_FALSE(merchant.IsEmpty());
    SetGold(m_human, 2000);
    m_map->ResetChanges();
    ServerActionArgs wand;
    wand.player = m_human;
    wand.target = merchant;
    wand.stack = m_humanStack;
    wand.object = CNorvastID::FromString("G000IG000a");
    wand.value = -1;
    // Read before the purchase, because the bought wand is a new object that takes the next free
    // item id. This is how the check below finds it without searching the inventory.
    const CNorvastID next = m_map->GetNextId(kIdTypeItem);
    EXPECT_TRUE(Run(ServerActionId::SiteBuyItem, wand));
    EXPECT_FALSE(IsItemNotInHolder(Map(), m_humanStack, next));
    EXPECT_THAT(m_sender.log, ElementsAre("refresh"));
    m_map->ResetChanges();
    m_sender.Clear();

    // A purchase at a site that is not there: the rule refuses, the refresh still goes out.
    ServerActionArgs buy;
    buy.player = m_heretic;
    buy.stack = m_hereticStack;
    // The target is a stack's id, so it cannot name a site, while the player, buyer and item are
    // ordinary ones.
    buy.target = m_hereticStack;
    buy.object = CNorvastID::FromString(kTradeBanner);
    buy.value = -1;
    EXPECT_FALSE(Run(ServerActionId::SiteBuyItem, buy));
    EXPECT_TRUE(Untouched());
    EXPECT_THAT(m_sender.log, ElementsAre("refresh"));
}

} // namespace
