// The thief's actions on the sample scenario: the effects each category appends on success and on
// failure with the game generator fixed, what they change and send when the chain runs, the
// refusals (own objects, missing goods), the arrival's offer, and the server's open choices.
#include "Server/EventMgr/NobleActionBuilders.h"

#include "KyBase/KyRandom.h"
#include "Protocol/CmdStackMsgs.h"
#include "Rules/NobleRules.h"
#include "Rules/SpellQueries.h"
#include "Rules/UpkeepRules.h"
#include "SampleData/SampleGlobalRecords.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CScenarioInfo.h"
#include "GlobalData/IUsUnit.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/IMapElement.h"
#include "Rules/DiplomacyRules.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "Server/CEffectBattle.h"
#include "Server/CEffectCapture.h"
#include "Server/CEffectGiveGold.h"
#include "Server/CEffectItem.h"
#include "Server/CEffectKillStack.h"
#include "Server/CEffectMove.h"
#include "Server/CEffectNobleAction.h"
#include "Server/CEffectNobleChoose.h"
#include "Server/CEffectSpell.h"
#include "Server/CEffectSpy.h"
#include "Server/CEffectUnitChanges.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/EventMgr/NobleActionResults.h"
#include "Server/EventMgr/NobleTargets.h"
#include "Server/EventMgr/StackMoveBuilders.h"
#include "Server/ServerGameOperations.h"
#include "Server/ServerNobleChoices.h"
#include "Server/ServerProposals.h"
#include "Server/tests/ChainFixture.h"
#include "Server/tests/EffectTextFixture.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using namespace effecttest;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// The effect as a short text; the thief's own result step with its id, value and verdict.
std::string NobleEffectName(const IEventEffect& effect) {
    // The kinds tested singly carry values worth checking and put them in the text; the kinds that
    // need only a name are in the table below.
    if (auto* action = dynamic_cast<const CEffectNobleAction*>(&effect))
        return "NobleAction " + IdText(action->GetResultId()) + " " +
               std::to_string(action->GetResultValue()) + (action->IsSuccess() ? " ok" : " caught");
    if (auto* spy = dynamic_cast<const CEffectSpy*>(&effect))
        return "Spy " + IdText(spy->GetSpying()) + " " + IdText(spy->GetSpied()) +
               (spy->IsAdd() ? " add" : "");
    if (auto* riot = dynamic_cast<const CEffectRiot*>(&effect))
        return "Riot " + IdText(riot->GetTown()) + " " + std::to_string(riot->GetLastTurn());
    if (auto* give = dynamic_cast<const CEffectGiveSpell*>(&effect))
        return "GiveSpell " + IdText(give->GetPlayer()) + " " + IdText(give->GetSpell());
    if (auto* battle = dynamic_cast<const CEffectBattle*>(&effect))
        return "Battle " + IdText(battle->GetSecond());
    // Each entry pairs a cast test with a name, and the first that fits wins. KillStackVerified
    // therefore stands before KillStack and CaptureCapital before Capture: should an effect pass
    // both casts, it gets the narrower name. Keep that order when adding kinds.
    const std::pair<std::function<bool(const IEventEffect&)>, const char*> kinds[] = {
        {[](const IEventEffect& e) { return dynamic_cast<const CEffectVisitRuin*>(&e) != nullptr; },
         "VisitRuin"},
        {[](const IEventEffect& e) { return dynamic_cast<const CEffectChangeHP*>(&e) != nullptr; },
         "ChangeHP"},
        {[](const IEventEffect& e) { return dynamic_cast<const CEffectChangeAP*>(&e) != nullptr; },
         "ChangeAP"},
        {[](const IEventEffect& e) { return dynamic_cast<const CEffectExchange*>(&e) != nullptr; },
         "Exchange"},
        {[](const IEventEffect& e) { return dynamic_cast<const CEffectGiveGold*>(&e) != nullptr; },
         "GiveGold"},
        {[](const IEventEffect& e) { return dynamic_cast<const CEffectStealMerchant*>(&e) != nullptr; },
         "StealMerchant"},
        {[](const IEventEffect& e) { return dynamic_cast<const CEffectStealMage*>(&e) != nullptr; },
         "StealMage"},
        {[](const IEventEffect& e) { return dynamic_cast<const CEffectGiveItem*>(&e) != nullptr; },
         "GiveItem"},
        {[](const IEventEffect& e) { return dynamic_cast<const CEffectMisfit*>(&e) != nullptr; }, "Misfit"},
        {[](const IEventEffect& e) { return dynamic_cast<const CEffectKillStackVerified*>(&e) != nullptr; },
         "KillStackVerified"},
        {[](const IEventEffect& e) { return dynamic_cast<const CEffectKillStack*>(&e) != nullptr; },
         "KillStack"},
        {[](const IEventEffect& e) { return dynamic_cast<const CEffectCaptureCapital*>(&e) != nullptr; },
         "CaptureCapital"},
        {[](const IEventEffect& e) { return dynamic_cast<const CEffectCapture*>(&e) != nullptr; }, "Capture"},
        {[](const IEventEffect& e) { return dynamic_cast<const CEffectEnterCity*>(&e) != nullptr; },
         "EnterCity"},
    };
    for (const auto& [is, name] : kinds)
        if (is(effect)) return name;
    // An effect of a kind not listed shows up as a mismatch in the compared names and does not
    // pass unseen.
    return "?";
}

// One name per effect in chain order, so comparing the lists checks the number and the order of
// the effects as well as their kinds.
Lines NobleEffectNames(const EffectList& effects) {
    Lines names;
    for (size_t i = 0; i < effects.Size(); ++i)
        names.push_back(NobleEffectName(effects.At(i)));
    return names;
}

// A test that needs a certain verdict follows a fixed order: place the thief, fix the draws, build
// the effects, then run the chain. Building only appends effects; the map changes when RunChain
// applies them. FixDraws has to come directly before the build, since any draw in between would
// shift the verdict.
class NobleActionTest : public EffectWorldTest {
protected:
    void SetUp() override {
        // An ASSERT that fails inside a called function leaves only that function. The wrapper
        // makes SetUp stop as well, so that no thief is placed on a world that did not load.
        ASSERT_NO_FATAL_FAILURE(EffectWorldTest::SetUp());
        PlaceThief(CKyPoint(20, 4));
    }

    // The human thief on a free cell at or after `near`.
    void PlaceThief(const CKyPoint& near) {
        thief = kytest::CreateStackFrom(&Map(), kHumanNoble, near);
        ASSERT_FALSE(thief.IsEmpty());
        ASSERT_TRUE(VisitorChangeStackOwner(thief, Player(1), SubRaceOf(1), &Map(), kVisitorApply));
        // Making the thief changes the map. The reset leaves an empty record, so that a test can
        // tell whether an effect changed anything.
        ScenarioMap().ResetChanges();
    }
    // The cell of a map object.
    CKyPoint CellOf(const CNorvastID& id) {
        // Stacks answer with their own position and other map objects with their last cell. An id
        // that is neither falls back to (20, 4), the cell SetUp uses.
        if (GetStack(&Map(), id)) return GetStackPosition(&Map(), id);
        const auto* element = dynamic_cast<const IMapElement*>(Map().FindObject(id));
        return element ? MapElementLastCell(*element) : CKyPoint(20, 4);
    }

    // Fixes the game generator at the first start state whose next two draws of 100 give the wanted
    // verdict against the action's chance.
    void FixDraws(const LNobleActionCat& category, const CNorvastID& target, bool succeed) {
        int32_t chance = 0;
        // Fills `chance` for this target; the same number has to decide the verdict in the search
        // below and in the action itself.
        GetNobleActionChance(chance, &Map(), category, target);
        // Tries one start index after another over the same start words, so the state found is the
        // same in each run and no test depends on luck.
        for (uint32_t index = 0; index < kR250Words; ++index) {
            SetRandomState(index, R250StartWords());
            const int32_t a = int32_t(RandomUniform(100));
            const int32_t b = int32_t(RandomUniform(100));
            // The halving drops the remainder, and an average equal to the chance succeeds: draws
            // of 40 and 61 give 101 / 2 = 50, which succeeds at chance 50 and fails at 49.
            if (((a + b) / 2 <= chance) == succeed) {
                // The two trial draws have moved the generator on. Setting the state again lets
                // the action draw the same two numbers.
                SetRandomState(index, R250StartWords());
                return;
            }
        }
        // Leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        FAIL() << "no start state gives " << (succeed ? "success" : "failure") << " at chance " << chance;
    }

    // Applies the effects in order until one answers false; whether all answered true.
    bool RunChain(EffectList& effects) {
        // Collects what the effects trigger, as Apply requires; nothing here runs those triggers.
        EffectTriggerList triggers;
        for (size_t i = 0; i < effects.Size(); ++i)
            if (!effects.At(i).Apply(Map(), sender, triggers)) {
                // Names the effect that refused, since the caller only sees false. What the
                // effects before it changed stays on the map.
                ADD_FAILURE() << "refused by " << NobleEffectName(effects.At(i));
                return false;
            }
        return true;
    }

    int32_t Gold(int player) { return GetPlayer(&Map(), Player(player))->GetBank().Get(CCurrency::kGold); }
    int32_t Hp(const CNorvastID& unit) {
        const CNorUnit* u = GetUnit(&Map(), unit);
        // A missing unit gives -1, which keeps it apart from a dead one that is still in its group
        // with 0.
        return u ? u->GetHitPoints() : -1;
    }
    // The first merchant or, with false, the first mage tower in the order of the walk; an empty
    // id when the map has none. Repeated calls on the same map give the same site.
    CNorvastID Site(bool merchant) {
        for (iterator_omap walk(&Map(), kIdTypeSite); !walk.IsEnd(); walk.Next())
            if (merchant ? dynamic_cast<const CNorSiteMerchant*>(walk.GetObject()) != nullptr
                         : dynamic_cast<const CNorSiteMage*>(walk.GetObject()) != nullptr)
                return *walk.GetId();
        return CNorvastID();
    }
    CNorvastID FirstRuin() {
        iterator_omap walk(&Map(), kIdTypeRuin);
        return walk.IsEnd() ? CNorvastID() : *walk.GetId();
    }

    // Set by each PlaceThief. An earlier thief is not taken off the map, so after a second call
    // without a reload the first still stands where it was, unused.
    CNorvastID thief;
};

// Each category against a target of its kind, succeeding: the appended effects, then the chain run
// on the map with what it changed and sent.
TEST_F(NobleActionTest, EveryCategorySucceedingAppendsItsEffectsAndTheMovementCost) {
    // These ids are read once and used again after the map is loaded anew for each case. That
    // works because the sample gives the same ids on each load; pointers would not last, which is
    // why the checks look objects up by id.
    const CNorvastID hereticStack = StackAt(kHereticStack);
    const CNorvastID garrisoned = FortificationAt(CKyPoint(43, 16));
    const CNorvastID lonelyTown = FortificationAt(kGreyhaven);
    const CNorvastID neutralStack = StackAt(CKyPoint(19, 30));
    const CNorvastID loneLeader = StackAt(CKyPoint(38, 12));
    const CNorvastID stolenItem = GetStack(&Map(), hereticStack)->GetInventory().GetItems()[0];
    KySet<CNorvastID> tradable;
    ASSERT_TRUE(CollectTradableSpells(&Map(), Player(2), Player(1), tradable));
    const CNorvastID stolenSpell = *tradable.begin();
    const CNorvastID merchant = Site(true);
    const CNorvastID tower = Site(false);
    const CNorvastID ruin = FirstRuin();
    const int32_t turn = GetScenarioInfo(&Map())->GetCurrentTurn().Get();
    // Worked out from the thief that SetUp placed. The thieves placed later are made from the same
    // leader, so one value serves for all cases.
    const int32_t half = GetHalfLeaderMovement(&Map(), thief);
    ASSERT_GT(half, 0);

    struct Case {
        const char* what;
        const LNobleActionCat& category;
        CNorvastID target;
        // The good to steal: an item, a spell or, at a merchant, an item type. Empty for actions
        // that steal no particular good.
        CNorvastID extra;
        // The names, with "value" standing for the drawn amount of a gold theft.
        std::function<Lines()> names;
        // Runs after the chain has been applied and compares the map with the values kept before
        // it.
        std::function<void()> check;
    };
    std::map<CNorvastID, int32_t> hpBefore;
    // Adds the units of a stack or, when the id is no stack, of a town's garrison. It adds to
    // hpBefore without clearing it, so two calls can gather a garrison and the stack visiting it.
    auto keepHp = [&](const CNorvastID& holder) {
        for (const CNorvastID& id : GetStack(&Map(), holder)
                                        ? GetStack(&Map(), holder)->GetGroup().GetUnits()
                                        : GetFortification(&Map(), holder)->GetGroup().GetUnits())
            hpBefore[id] = Hp(id);
    };
    int32_t goldBefore1 = 0, goldBefore2 = 0, drawn = 0, price = 0;
    // The functions in the table capture by reference. They are called only inside the loop, after
    // drawn, price, hpBefore and the gold of both players have been set for the case at hand.
    const Case cases[] = {
        {"spy on a player's stack", LNobleActionCat::L_SPY, hereticStack, CNorvastID(),
         [&] {
             // The result carries the spied player's id and not the id of the stack the thief went
             // up to.
             return Lines{"NobleAction " + IdText(Player(2)) + " 0 ok",
                          "Spy " + IdText(Player(1)) + " " + IdText(Player(2)) + " add", "ChangeAP"};
         },
         [&] { EXPECT_TRUE(GetPlayer(&Map(), Player(1))->HasSpy(Player(2))); }},
        {"spy on a ruin", LNobleActionCat::L_SPY_RUIN, ruin, CNorvastID(),
         [&] {
             return Lines{"NobleAction " + IdText(ruin) + " 0 ok", "VisitRuin", "ChangeAP"};
         },
         [] {}},
        {"poison a stack", LNobleActionCat::L_POISON_STACK, hereticStack, CNorvastID(),
         [&] {
             Lines names{"NobleAction " + IdText(hereticStack) + " 45 ok"};
             // One ChangeHP for each unit that really loses something. A unit of 50 loses 50 * 45
             // / 100 = 22; a unit of 2 loses 90 / 100 = 0 and gets no effect, and neither does a
             // dead one.
             for (const auto& [unit, hp] : hpBefore)
                 if (std::max(hp - hp * 45 / 100, 1) < hp) names.push_back("ChangeHP");
             names.push_back("ChangeAP");
             return names;
         },
         [&] {
             // The inner max keeps a living unit at 1 or more. The outer min is for units already
             // at 0: the max alone would expect the poison to raise them to 1.
             for (const auto& [unit, hp] : hpBefore)
                 EXPECT_EQ(Hp(unit), std::min(hp, std::max(hp - hp * 45 / 100, 1)));
         }},
        {"poison a town and the stack inside", LNobleActionCat::L_POISON_CITY, garrisoned, CNorvastID(),
         [&] {
             Lines names{"NobleAction " + IdText(garrisoned) + " 35 ok"};
             // The same rule at 35 percent: a unit of 20 loses 7 and keeps 13. The map holds
             // garrison and visiting stack together, so both have to be hit.
             for (const auto& [unit, hp] : hpBefore)
                 if (std::max(hp - hp * 35 / 100, 1) < hp) names.push_back("ChangeHP");
             names.push_back("ChangeAP");
             return names;
         },
         [&] {
             for (const auto& [unit, hp] : hpBefore)
                 EXPECT_EQ(Hp(unit), std::min(hp, std::max(hp - hp * 35 / 100, 1)));
         }},
        {"steal an item", LNobleActionCat::L_STEAL_ITEM, hereticStack, stolenItem,
         [&] {
             return Lines{"NobleAction " + IdText(stolenItem) + " 0 ok", "Exchange", "ChangeAP"};
         },
         [&] {
             // FindItem gives a position, negative when the item is not held. The same item id
             // moves from one inventory to the other; no copy is made.
             EXPECT_GE(GetStack(&Map(), thief)->GetInventory().FindItem(stolenItem), 0);
             EXPECT_LT(GetStack(&Map(), hereticStack)->GetInventory().FindItem(stolenItem), 0);
         }},
        {"steal a spell", LNobleActionCat::L_STEAL_SPELL, hereticStack, stolenSpell,
         [&] {
             return Lines{"NobleAction " + IdText(stolenSpell) + " 0 ok",
                          "GiveSpell " + IdText(Player(1)) + " " + IdText(stolenSpell), "ChangeAP"};
         },
         [&] {
             EXPECT_TRUE(GetKnownSpells(GetPlayer(&Map(), Player(1)), &Map())->IsKnown(stolenSpell));
             EXPECT_THAT(sender.lines,
                         Contains("GiveSpell to " + IdText(Player(1)) + ": " + IdText(stolenSpell)));
         }},
        {"steal a player's gold", LNobleActionCat::L_STEAL_GOLD, hereticStack, CNorvastID(),
         [&] {
             // Two GiveGold steps, one for each purse: the thief's player gains what the victim
             // loses. The neutral case below has a single step, since no player is charged.
             return Lines{"NobleAction " + IdText(hereticStack) + " " + std::to_string(drawn) + " ok",
                          "GiveGold", "GiveGold", "ChangeAP"};
         },
         [&] {
             EXPECT_EQ(Gold(1), goldBefore1 + drawn);
             EXPECT_EQ(Gold(2), goldBefore2 - drawn);
         }},
        {"steal a neutral's gold", LNobleActionCat::L_STEAL_GOLD, neutralStack, CNorvastID(),
         [&] {
             return Lines{"NobleAction " + IdText(neutralStack) + " " + std::to_string(drawn) + " ok",
                          "GiveGold", "ChangeAP"};
         },
         [&] { EXPECT_EQ(Gold(1), goldBefore1 + drawn); }},
        {"rob a merchant", LNobleActionCat::L_STEAL_MERCHANT, merchant, IdOf(kSampleWand),
         [&] {
             return Lines{"NobleAction " + std::string(kSampleWand) + " 0 ok", "StealMerchant", "GiveItem",
                          "ChangeAP"};
         },
         [&] {
             const auto* site = dynamic_cast<const CNorSiteMerchant*>(Map().FindObject(merchant));
             // The end position means the wand is no longer among the goods.
             EXPECT_EQ(site->FindGoods(IdOf(kSampleWand)), site->SiteGoodsEnd());
             bool held = false;
             // The result names an item type and GiveItem makes a new item from it, so the thief's
             // inventory is searched by type; the new item's id is not known here.
             for (const CNorvastID& item : GetStack(&Map(), thief)->GetInventory().GetItems())
                 held = held || GetItem(&Map(), item)->GetItemType() == IdOf(kSampleWand);
             EXPECT_TRUE(held);
         }},
        {"rob a mage tower", LNobleActionCat::L_STEAL_MAGE, tower, IdOf("G000SS0002"),
         [&] {
             return Lines{"NobleAction G000SS0002 0 ok", "StealMage",
                          "GiveSpell " + IdText(Player(1)) + " G000SS0002", "ChangeAP"};
         },
         [&] {
             const auto* site = dynamic_cast<const CNorSiteMage*>(Map().FindObject(tower));
             EXPECT_EQ(site->FindSpell(IdOf("G000SS0002")), site->SiteGoodsEnd());
         }},
        {"misfit", LNobleActionCat::L_MISFIT, hereticStack, CNorvastID(),
         [&] {
             return Lines{"NobleAction " + IdText(hereticStack) + " 0 ok", "Misfit", "ChangeAP"};
         },
         [] {}},
        {"duel: its own movement cost, none from the builder", LNobleActionCat::L_DUEL, hereticStack,
         CNorvastID(),
         [&] {
             // The movement is charged before the battle, so this chain does not end with ChangeAP
             // and the loop's check of the last effect leaves the duel out.
             return Lines{"NobleAction " + IdText(hereticStack) + " 0 ok", "ChangeAP",
                          "Battle " + IdText(hereticStack)};
         },
         [] {}},
        {"assassinate the lone leader: the whole stack", LNobleActionCat::L_ASSASSINATE, loneLeader,
         CNorvastID(),
         [&] {
             // The result names the leader, a unit, while the effect takes the whole stack: with
             // its only unit gone nothing would remain.
             return Lines{"NobleAction " + IdText(GetStack(&Map(), loneLeader)->GetLeader()) + " 0 ok",
                          "KillStack", "ChangeAP"};
         },
         [&] { EXPECT_EQ(GetStack(&Map(), loneLeader), nullptr); }},
        {"bribe a town", LNobleActionCat::L_BRIBE, lonelyTown, CNorvastID(),
         [&] {
             // ChangeHP strikes down the garrison, and the test below that empties the garrison
             // beforehand gets none. Capture has to come before EnterCity, because a stack is not
             // let into a town of another sub-race.
             return Lines{"NobleAction " + IdText(lonelyTown) + " 0 ok",
                          "ChangeHP",
                          "GiveGold",
                          "Capture",
                          "EnterCity",
                          "ChangeAP"};
         },
         [&] {
             EXPECT_EQ(GetFortification(&Map(), lonelyTown)->GetOwner(), Player(1));
             EXPECT_EQ(Gold(1), goldBefore1 - price);
         }},
        {"incite a riot", LNobleActionCat::L_RIOT_CITY, lonelyTown, CNorvastID(),
         [&] {
             return Lines{"NobleAction none 0 ok", "Riot " + IdText(lonelyTown) + " ?", "ChangeAP"};
         },
         [&] {
             const auto* town = dynamic_cast<const CNorVillage*>(GetFortification(&Map(), lonelyTown));
             // RIOT_MIN 2, RIOT_MAX 4: the riot ends 3 to 4 turns on.
             EXPECT_GE(town->GetRiotTurn().Get(), turn + 3);
             // RIOT_MAX itself sets the last possible end: on turn 1 the riot ends on turn 4 or 5.
             EXPECT_LE(town->GetRiotTurn().Get(), turn + 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The base SetUp and not this fixture's own, because the thief belongs beside the target
        // of the case and not at (20, 4). The reload also undoes what the case before stole,
        // captured or killed.
        ASSERT_NO_FATAL_FAILURE(EffectWorldTest::SetUp());
        // The old id belongs to the map just replaced; clearing it keeps a failed placement from
        // going on with a stale thief.
        thief = CNorvastID();
        ASSERT_NO_FATAL_FAILURE(PlaceThief(CellOf(c.target)));
        // Has to come before the gold is noted below, since the check expects exactly that amount
        // less the price.
        if (c.category == LNobleActionCat::L_BRIBE) AddGold(&Map(), Player(1), 9000);
        price = GetBribeCost(&Map(), lonelyTown);
        hpBefore.clear();
        if (c.category == LNobleActionCat::L_POISON_STACK) keepHp(c.target);
        if (c.category == LNobleActionCat::L_POISON_CITY) {
            keepHp(c.target);
            keepHp(GetFortification(&Map(), c.target)->GetVisitingStack());
        }
        // Noted after all set-up gifts and before the chain, so the differences in the checks are
        // the action's own.
        goldBefore1 = Gold(1);
        goldBefore2 = Gold(2);
        ASSERT_NO_FATAL_FAILURE(FixDraws(c.category, c.target, true));
        EffectList effects;
        EXPECT_TRUE(BuildNobleActionEffects(Map(), effects, c.category, thief, c.target, c.extra, false));
        Lines names = NobleEffectNames(effects);
        if (c.category == LNobleActionCat::L_STEAL_GOLD) {
            auto* action = dynamic_cast<const CEffectNobleAction*>(&effects.At(0));
            // The amount is random within limits, so it is read from the built result and then
            // used for the expected text and both purses. It must be set before names() is called.
            drawn = action->GetResultValue();
            // A neutral gives up to 120, a player up to 15 percent of the gold held: with 1000
            // gold at most 150.
            const int32_t most = c.target == neutralStack ? 120 : goldBefore2 * 15 / 100;
            EXPECT_GE(drawn, 1);
            EXPECT_LE(drawn, most);
        }
        // The riot's last turn is drawn, so the last word of the text is cut off at the final
        // space and replaced: "Riot X 5" becomes "Riot X ?". The turn itself is checked on the
        // town afterwards.
        if (c.category == LNobleActionCat::L_RIOT_CITY && names.size() > 1)
            names[1] = names[1].substr(0, names[1].rfind(' ')) + " ?";
        EXPECT_EQ(names, c.names());
        if (c.category != LNobleActionCat::L_DUEL) {
            auto* cost = dynamic_cast<const CEffectChangeAP*>(&effects.At(effects.Size() - 1));
            ASSERT_NE(cost, nullptr);
            // The movement cost closes the chain and is half the leader's movement, whatever the
            // thief has left.
            EXPECT_EQ(cost->GetPoints(), half);
        }
        sender.lines.clear();
        EXPECT_TRUE(RunChain(effects));
        // The owner hears of the result first.
        ASSERT_FALSE(sender.lines.empty());
        EXPECT_EQ(
            sender.lines[0],
            "NobleResult to " + IdText(Player(1)) + ": " + IdText(thief) + " target " + IdText(c.target) +
                " outcome " + IdText(dynamic_cast<const CEffectNobleAction&>(effects.At(0)).GetResultId()) +
                " action " + std::to_string(c.category.GetValue()) + " amount " +
                std::to_string(dynamic_cast<const CEffectNobleAction&>(effects.At(0)).GetResultValue()) +
                " ok");
        c.check();
    }
}

// Bribing a town whose garrison fell but where a stack stands: the stack is removed and the town is
// taken once, by the bribe's own capture (the removal adds no capture of the emptied town).
TEST_F(NobleActionTest, BribingAnUngarrisonedTownWithAStackInsideCapturesItOnce) {
    const CNorvastID town = FortificationAt(kGreyhaven);
    const CFortification* fortification = GetFortification(&Map(), town);
    ASSERT_NE(fortification, nullptr);
    // Each unit loses exactly the hit points it has and ends at 0. The units stay in the group, so
    // the town has a garrison that is dead, not missing.
    for (const CNorvastID& id : fortification->GetGroup().GetUnits())
        ASSERT_TRUE(VisitorChangeUnitHP(id, -GetUnit(&Map(), id)->GetHitPoints(), &Map(), kVisitorApply));
    // Puts a stack into the town's visiting place, so the bribe meets living defenders only there.
    ASSERT_TRUE(VisitorCreateStackInside(IdOf("G000UU0040"), town, 0, &Map(), kVisitorApply));
    const CNorvastID inside = GetFortification(&Map(), town)->GetVisitingStack();
    ASSERT_FALSE(inside.IsEmpty());
    // Places another thief beside the town; the one from SetUp stays at its cell and takes no
    // part.
    ASSERT_NO_FATAL_FAILURE(PlaceThief(CellOf(town)));
    AddGold(&Map(), Player(1), 9000);
    ASSERT_NO_FATAL_FAILURE(FixDraws(LNobleActionCat::L_BRIBE, town, true));
    EffectList effects;
    EXPECT_TRUE(
        BuildNobleActionEffects(Map(), effects, LNobleActionCat::L_BRIBE, thief, town, CNorvastID(), false));
    EXPECT_THAT(NobleEffectNames(effects), ElementsAre("NobleAction " + IdText(town) + " 0 ok", "KillStack",
                                                       "GiveGold", "Capture", "EnterCity", "ChangeAP"));
    EXPECT_TRUE(RunChain(effects));
    EXPECT_EQ(GetStack(&Map(), inside), nullptr);
    EXPECT_EQ(GetFortification(&Map(), town)->GetOwner(), Player(1));
    // The town has one visiting place, and the thief can hold it only because the KillStack
    // earlier in the chain cleared it.
    EXPECT_EQ(GetFortification(&Map(), town)->GetVisitingStack(), thief);
}

// A caught thief: the result with success false, then the thief's removal, and no movement cost.
TEST_F(NobleActionTest, ACaughtThiefIsRemovedWithoutAMovementCost) {
    const CNorvastID target = StackAt(kHereticStack);
    ASSERT_NO_FATAL_FAILURE(PlaceThief(CellOf(target)));
    ASSERT_NO_FATAL_FAILURE(FixDraws(LNobleActionCat::L_SPY, target, false));
    EffectList effects;
    EXPECT_TRUE(
        BuildNobleActionEffects(Map(), effects, LNobleActionCat::L_SPY, thief, target, CNorvastID(), false));
    // Two effects and no ChangeAP: the stack that would pay the movement is removed by the chain
    // itself.
    EXPECT_THAT(NobleEffectNames(effects),
                ElementsAre("NobleAction " + IdText(Player(2)) + " 0 caught", "KillStack"));
    EXPECT_TRUE(RunChain(effects));
    EXPECT_EQ(GetStack(&Map(), thief), nullptr);
    EXPECT_THAT(NobleEffectNames(effects), ::testing::Not(Contains(::testing::StartsWith("Spy"))));
    ASSERT_FALSE(sender.lines.empty());
    // The message still names the spied player as the outcome, as on success; only the last word
    // tells that the thief was caught.
    EXPECT_EQ(sender.lines[0], "NobleResult to " + IdText(Player(1)) + ": " + IdText(thief) + " target " +
                                   IdText(target) + " outcome " + IdText(Player(2)) + " action " +
                                   std::to_string(LNobleActionCat::L_SPY.GetValue()) + " amount 0 caught");
}

// The average of the two draws decides: the generator at a known state, the verdict follows the chance.
TEST_F(NobleActionTest, SuccessWhenTheAverageOfTwoDrawsIsAtMostTheChance) {
    const CNorvastID target = StackAt(kHereticStack);
    int32_t chance = 0;
    GetNobleActionChance(chance, &Map(), LNobleActionCat::L_POISON_STACK, target);
    // Indexes at the start, in the middle and near the end of the generator's words, so the count
    // of draws is also checked where the index wraps.
    for (uint32_t index : {0u, 17u, 101u, 249u}) {
        SCOPED_TRACE(index);
        SetRandomState(index, R250StartWords());
        const int32_t a = int32_t(RandomUniform(100));
        const int32_t b = int32_t(RandomUniform(100));
        // The draws above were only to learn the numbers; the state is put back so that the
        // function under test meets the same two.
        SetRandomState(index, R250StartWords());
        EXPECT_EQ(NobleActionSucceeds(Map(), LNobleActionCat::L_POISON_STACK, target), (a + b) / 2 <= chance);
        // Exactly two draws were taken.
        uint32_t afterIndex = 0;
        GetRandomState(&afterIndex, nullptr);
        // Two draws of two steps each: from 17 the index goes to 21. The modulo is for starts near
        // the end, such as 249.
        EXPECT_EQ(afterIndex, (index + 4) % kR250Words) << "a draw of 100 takes two steps";
    }
}

// Refusals append nothing: the thief's own stack or town, a good the target does not hold, a dead
// leader; a missing thief answers true with nothing.
TEST_F(NobleActionTest, OwnObjectsMissingGoodsAndDeadLeadersAreRefused) {
    const CNorvastID hereticStack = StackAt(kHereticStack);
    // An item that does exist but lies with another stack, so the refusal comes from the target
    // not holding it and not from an unknown id.
    const CNorvastID otherItem = GetStack(&Map(), StackAt(CKyPoint(28, 16)))->GetInventory().GetItems()[0];
    struct Case {
        const char* what;
        const LNobleActionCat& category;
        CNorvastID target;
        CNorvastID extra;
    } cases[] = {
        {"poison its own stack", LNobleActionCat::L_POISON_STACK, StackAt(CKyPoint(14, 12)), CNorvastID()},
        {"riot in its own town", LNobleActionCat::L_RIOT_CITY, FortificationAt(kMillbrook), CNorvastID()},
        {"bribe its own town", LNobleActionCat::L_BRIBE, FortificationAt(kKelsewatch), CNorvastID()},
        {"an item the target does not hold", LNobleActionCat::L_STEAL_ITEM, hereticStack, otherItem},
        {"an item type the merchant does not sell", LNobleActionCat::L_STEAL_MERCHANT, Site(true),
         IdOf(kSampleRelic)},
        {"a spell the tower no longer offers", LNobleActionCat::L_STEAL_MAGE, Site(false),
         IdOf(kSampleBoostSpell)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t before = 0, after = 0;
        // Only the index is asked for. Had the build rolled before refusing, the index would have
        // moved by 4, so equal values show that the refusal comes before the roll.
        GetRandomState(&before, nullptr);
        EffectList effects;
        EXPECT_FALSE(BuildNobleActionEffects(Map(), effects, c.category, thief, c.target, c.extra, false));
        EXPECT_TRUE(effects.IsEmpty());
        GetRandomState(&after, nullptr);
        EXPECT_EQ(after, before) << "no draw for a refused action";
    }

    EffectList gone;
    // The thief's id with its last part changed to 999, a stack the map does not hold. It is well
    // formed, so only the lookup fails.
    const CNorvastID missing =
        CNorvastID::FromParts(thief.GetCategory(), thief.GetNumber(), kIdTypeStack, 999);
    EXPECT_TRUE(BuildNobleActionEffects(Map(), gone, LNobleActionCat::L_SPY, missing, hereticStack,
                                        CNorvastID(), false));
    EXPECT_TRUE(gone.IsEmpty());

    // Takes more than the leader has, which leaves it dead while the stack stays on the map. That
    // is why this case is refused with false, unlike the missing thief above, which answers true.
    ASSERT_TRUE(VisitorChangeUnitHP(GetStack(&Map(), thief)->GetLeader(), -1000, &Map(), kVisitorApply));
    EffectList dead;
    EXPECT_FALSE(BuildNobleActionEffects(Map(), dead, LNobleActionCat::L_SPY, thief, hereticStack,
                                         CNorvastID(), false));
    EXPECT_TRUE(dead.IsEmpty());
}

// The theft steps themselves refuse a good the site lacks: false, nothing changed or sent, so the
// gift after them never runs.
TEST_F(NobleActionTest, TheftStepsRefuseAGoodTheSiteLacks) {
    struct Case {
        const char* what;
        // A function and not a ready effect: it has to run after SetUp, so that it takes the new
        // thief and finds the site on the map just loaded.
        std::function<std::unique_ptr<IEventEffect>()> make;
        bool applies;
    } cases[] = {
        {"merchant, sold",
         [&] { return std::make_unique<CEffectStealMerchant>(thief, Site(true), IdOf(kSampleWand)); }, true},
        {"merchant, not sold",
         [&] { return std::make_unique<CEffectStealMerchant>(thief, Site(true), IdOf(kSampleRelic)); },
         false},
        {"merchant named by a tower",
         [&] { return std::make_unique<CEffectStealMerchant>(thief, Site(false), IdOf(kSampleWand)); },
         false},
        {"tower, offered",
         [&] { return std::make_unique<CEffectStealMage>(thief, Site(false), IdOf("G000SS0002")); }, true},
        {"tower, not offered",
         [&] { return std::make_unique<CEffectStealMage>(thief, Site(false), IdOf(kSampleBoostSpell)); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases that succeed take goods off a site, so each case starts from a new map. SetUp
        // also empties the record of changes, which the checks below read.
        ASSERT_NO_FATAL_FAILURE(SetUp());
        sender.lines.clear();
        EffectTriggerList triggers;
        EXPECT_EQ(c.make()->Apply(Map(), sender, triggers), c.applies);
        if (c.applies) {
            EXPECT_THAT(sender.lines, ElementsAre("refresh"));
            EXPECT_FALSE(ScenarioMap().GetChangedSet().empty());
        } else {
            EXPECT_THAT(sender.lines, IsEmpty());
            EXPECT_THAT(ScenarioMap().GetChangedSet(), IsEmpty());
        }
    }
}

// Gold from a player without gold is 1; from a neutral 1 to STEAL_NEUT.
TEST_F(NobleActionTest, StolenGoldIsDrawnFromTheTargetsOwner) {
    const CNorvastID neutralStack = StackAt(CKyPoint(19, 30));
    const CNorvastID hereticStack = StackAt(kHereticStack);
    // Far more than the player owns; the assertion below makes sure that the purse stops at 0 and
    // does not go negative.
    AddGold(&Map(), Player(2), -9999);
    ASSERT_EQ(Gold(2), 0);
    std::unique_ptr<INobleActionResult> empty =
        CreateNobleActionResult(Map(), LNobleActionCat::L_STEAL_GOLD, hereticStack, CNorvastID(), false);
    // 15 percent of 0 is 0, yet the result is 1: the amount has a floor of 1 even when the owner
    // has nothing to take.
    EXPECT_EQ(empty->GetValue(), 1);
    // Both start outside the possible range of 1 to 120 on the far side, so the first amount
    // replaces them.
    int32_t least = 1000, most = 0;
    for (uint32_t index = 0; index < kR250Words; ++index) {
        SetRandomState(index, R250StartWords());
        const int32_t amount =
            CreateNobleActionResult(Map(), LNobleActionCat::L_STEAL_GOLD, neutralStack, CNorvastID(), false)
                ->GetValue();
        least = std::min(least, amount);
        most = std::max(most, amount);
    }
    EXPECT_GE(least, 1);
    EXPECT_LE(most, 120);
    EXPECT_GT(most, 60) << "the draws spread over 1 to STEAL_NEUT";
}

// Poison keeps at least 1 hit point: a unit of 3 with 45 percent loses 1, a unit of 1 nothing.
TEST_F(NobleActionTest, PoisonNeverKills) {
    const CNorvastID target = StackAt(kHereticStack);
    const CNorStack* stack = GetStack(&Map(), target);
    const CNorvastID first = stack->GetGroup().GetUnits()[0];
    const CNorvastID second = stack->GetGroup().GetUnits()[1];
    // The visitor adds its argument, so 3 - Hp sets the unit to 3: a unit of 50 gets -47.
    ASSERT_TRUE(VisitorChangeUnitHP(first, 3 - Hp(first), &Map(), kVisitorApply));
    ASSERT_TRUE(VisitorChangeUnitHP(second, 1 - Hp(second), &Map(), kVisitorApply));
    ASSERT_EQ(Hp(first), 3);
    ASSERT_EQ(Hp(second), 1);
    // Makes the result directly, without the success roll and the movement cost that
    // BuildNobleActionEffects adds, so no draws have to be fixed here.
    std::unique_ptr<INobleActionResult> poison =
        CreateNobleActionResult(Map(), LNobleActionCat::L_POISON_STACK, target, CNorvastID(), false);
    EffectList effects;
    // Appends the effects and leaves the hit points alone; they change when the chain runs on the
    // next line.
    EXPECT_TRUE(poison->Apply(Map(), effects, thief, target));
    EXPECT_TRUE(RunChain(effects));
    // 3 * 45 / 100 is 1, so 2 remain; for the unit of 1 the loss is 45 / 100 = 0.
    EXPECT_EQ(Hp(first), 2);
    EXPECT_EQ(Hp(second), 1);
}

// The arrival offers nothing against the thief's own stacks and towns, and the choose step sends the
// offer to the owner, whoever plays it.
TEST_F(NobleActionTest, TheArrivalOffersNothingAgainstOwnObjectsAndTellsTheOwner) {
    for (const CNorvastID& own : {StackAt(CKyPoint(14, 12)), FortificationAt(kKelsewatch)}) {
        SCOPED_TRACE(IdText(own));
        EffectList effects;
        // Own objects are no error: the build answers true and still appends the choose step, only
        // with an empty list of actions.
        EXPECT_TRUE(BuildNobleChooseEffects(Map(), effects, thief, own));
        ASSERT_GE(effects.Size(), 1u);
        auto* choose = dynamic_cast<const CEffectNobleChoose*>(&effects.At(0));
        ASSERT_NE(choose, nullptr);
        EXPECT_TRUE(choose->GetActions().empty());
    }
    const CNorvastID target = StackAt(kHereticStack);
    EffectList effects;
    EXPECT_TRUE(BuildNobleChooseEffects(Map(), effects, thief, target));
    auto* choose = dynamic_cast<const CEffectNobleChoose*>(&effects.At(0));
    ASSERT_NE(choose, nullptr);
    ASSERT_FALSE(choose->GetActions().empty());
    sender.lines.clear();
    EffectTriggerList triggers;
    EXPECT_TRUE(effects.At(0).Apply(Map(), sender, triggers));
    // Puts a space before each action in the order of the list, so that the text can follow
    // straight after "actions" in the expected line.
    std::string offered;
    for (const LNobleActionCat& action : choose->GetActions())
        offered += std::string(" ") + action.GetText();
    EXPECT_THAT(sender.lines,
                ElementsAre("NobleChoose to " + IdText(Player(1)) + ": " + IdText(thief) + " owner " +
                            IdText(Player(1)) + " target " + IdText(target) + " actions" + offered));

    // A computer player's thief is told the same way.
    ASSERT_TRUE(VisitorChangeStackOwner(thief, Player(2), SubRaceOf(2), &Map(), kVisitorApply));
    sender.lines.clear();
    // Made directly with the actions offered before, as only the recipient matters here. That list
    // lives in `effects`, which has to stay in place until then.
    CEffectNobleChoose computer(thief, StackAt(CKyPoint(14, 12)), choose->GetActions());
    EXPECT_TRUE(computer.Apply(Map(), sender, triggers));
    ASSERT_EQ(sender.lines.size(), 1u);
    // rfind with position 0 looks only at the start of the line, so this tests the prefix; the
    // rest of the line is left open.
    EXPECT_EQ(sender.lines[0].rfind("NobleChoose to " + IdText(Player(2)), 0), 0u);
}

// Cancelling costs half the leader's movement while the thief exists.
TEST_F(NobleActionTest, ACancelClosesTheChoiceAndCostsHalfTheMovement) {
    EffectList effects;
    EXPECT_TRUE(BuildNobleActionCancelEffects(Map(), effects, thief));
    ASSERT_EQ(effects.Size(), 2u);
    EXPECT_NE(dynamic_cast<const CEffectNobleActionCancel*>(&effects.At(0)), nullptr);
    auto* cost = dynamic_cast<const CEffectChangeAP*>(&effects.At(1));
    ASSERT_NE(cost, nullptr);
    // The same price as an action carried out, so backing away does not save movement.
    EXPECT_EQ(cost->GetPoints(), GetHalfLeaderMovement(&Map(), thief));
    sender.lines.clear();
    EXPECT_TRUE(RunChain(effects));
    EXPECT_EQ(sender.lines[0], "NobleCancel: " + IdText(thief));

    const CNorvastID missing =
        CNorvastID::FromParts(thief.GetCategory(), thief.GetNumber(), kIdTypeStack, 999);
    EffectList gone;
    EXPECT_TRUE(BuildNobleActionCancelEffects(Map(), gone, missing));
    // With the thief gone there is no stack to charge, but the cancel step stays, so the open
    // choice can still be closed.
    ASSERT_EQ(gone.Size(), 1u);
    EXPECT_NE(dynamic_cast<const CEffectNobleActionCancel*>(&gone.At(0)), nullptr);
}

// The server builds a chosen action only for the open choice of its thief, its target and an offered
// category, and a cancel only while a choice is open; the result or cancel that a build sends closes
// the choice, so a second answer is refused.
TEST_F(NobleActionTest, TheServerBuildsOnlyTheOpenChoice) {
    const CNorvastID target = StackAt(kHereticStack);
    const CNorvastID other = StackAt(CKyPoint(46, 12));
    chaintest::Journal journal;
    chaintest::RecordingSender recording(journal);
    chaintest::RecordingHost host(journal, Map(), recording);
    ServerProposals proposals;
    ServerGameOperations operations(host, proposals);
    // Hands nobleChoices the offer as if it had just been sent to the player: spying or a duel
    // against `target`. Poison is left out on purpose, as the category that was not offered.
    auto open = [&] {
        CCmdNobleActionMsg choose;
        choose.stack = thief;
        choose.owner = Player(1);
        choose.target = target;
        choose.actions.push_back(LNobleActionCat::L_SPY);
        choose.actions.push_back(LNobleActionCat::L_DUEL);
        operations.nobleChoices.Keep(choose);
    };
    // Builds the request and applies what it built, telling the choices what was sent; whether
    // anything was built.
    auto request = [&](ServerActionId action, const CNorvastID& stack, const CNorvastID& at,
                       const LNobleActionCat& category) {
        ServerActionArgs args;
        args.player = Player(1);
        args.stack = stack;
        args.target = at;
        // The category travels as its number, and the server has to match it against the offered
        // actions.
        args.value = category.GetValue();
        EffectList effects;
        const bool built = operations.BuildEffects(action, args, Map(), effects) && !effects.IsEmpty();
        sender.lines.clear();
        EffectTriggerList triggers;
        // Only the result and cancel steps count here: each becomes the message it stands for and
        // goes to Keep, which closes the choice. The loop leaves the map alone, so later cases
        // meet the same thief and targets.
        for (size_t i = 0; i < effects.Size(); ++i) {
            if (auto* result = dynamic_cast<const CEffectNobleAction*>(&effects.At(i))) {
                CCmdNobleResultMsg sent;
                sent.stack = result->GetThief();
                operations.nobleChoices.Keep(sent);
            } else if (auto* cancel = dynamic_cast<const CEffectNobleActionCancel*>(&effects.At(i))) {
                CCmdNobleActionCancelMsg sent;
                sent.stack = cancel->GetThief();
                operations.nobleChoices.Keep(sent);
            }
        }
        return built;
    };
    struct Case {
        const char* what;
        // Whether an offer is made before the request; without one, both an action and a cancel
        // have to be refused.
        bool opened;
        ServerActionId action;
        CNorvastID stack;
        CNorvastID target;
        const LNobleActionCat& category;
        bool built;
    } cases[] = {
        {"no offer made", false, ServerActionId::NobleAction, thief, target, LNobleActionCat::L_SPY, false},
        {"another target", true, ServerActionId::NobleAction, thief, other, LNobleActionCat::L_SPY, false},
        {"a category not offered", true, ServerActionId::NobleAction, thief, target,
         LNobleActionCat::L_POISON_STACK, false},
        {"another stack", true, ServerActionId::NobleAction, StackAt(CKyPoint(14, 12)), target,
         LNobleActionCat::L_SPY, false},
        {"the offer", true, ServerActionId::NobleAction, thief, target, LNobleActionCat::L_DUEL, true},
        {"a cancel with nothing open", false, ServerActionId::NobleActionCancel, thief, target,
         LNobleActionCat::L_SPY, false},
        {"a cancel of the open choice", true, ServerActionId::NobleActionCancel, thief, target,
         LNobleActionCat::L_SPY, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused case leaves its choice open, so it is cleared here or the cases without an
        // offer would find one.
        operations.nobleChoices.Clear();
        if (c.opened) open();
        // No draws are fixed for the duel. A thief that succeeds and one that is caught both begin
        // the chain with the result step, and that step closes the choice either way.
        EXPECT_EQ(request(c.action, c.stack, c.target, c.category), c.built);
        // None is left open when the request was built, which closes it, or when none was opened.
        // An opened choice that was refused has to remain, so that the player can still answer it
        // properly.
        EXPECT_EQ(operations.nobleChoices.GetOpen().empty(), c.built || !c.opened)
            << "a refused answer leaves the choice open";
        if (c.built) {
            EXPECT_FALSE(request(c.action, c.stack, c.target, c.category)) << "accepted once";
        }
    }

    // The result and the cancel commands close the choice; a new offer replaces the old one.
    for (int closing = 0; closing < 2; ++closing) {
        // Opened again in each round, so that the result and the cancel each have a choice to
        // close.
        open();
        if (closing == 0) {
            CCmdNobleResultMsg result;
            result.stack = thief;
            operations.nobleChoices.Keep(result);
        } else {
            CCmdNobleActionCancelMsg cancel;
            cancel.stack = thief;
            operations.nobleChoices.Keep(cancel);
        }
        EXPECT_TRUE(operations.nobleChoices.GetOpen().empty());
    }
    open();
    EXPECT_FALSE(operations.nobleChoices.GetOpen().empty());
    // The same thief with another target and another action. The request after it fits the first
    // offer exactly, so its refusal shows that the new offer took the place of the old one and was
    // not added to it.
    CCmdNobleActionMsg again;
    again.stack = thief;
    again.target = other;
    again.actions.push_back(LNobleActionCat::L_POISON_STACK);
    operations.nobleChoices.Keep(again);
    EXPECT_FALSE(request(ServerActionId::NobleAction, thief, target, LNobleActionCat::L_SPY));
}

// A capital's guardian is poisoned only while the scenario's flag O is on.
TEST_F(NobleActionTest, AGuardianIsPoisonedOnlyUnderFlagO) {
    const CNorvastID capital = FortificationAt(kHereticCapital);
    CNorvastID guardian;
    for (const CNorvastID& id : GetFortification(&Map(), capital)->GetGroup().GetUnits())
        if (CastToIUsGuardian(GetUnit(&Map(), id)->GetType())) guardian = id;
    ASSERT_FALSE(guardian.IsEmpty()) << "the heretic capital keeps a guardian";
    // Below 3 hit points the test would prove nothing: at 35 percent a unit of 2 loses 70 / 100 =
    // 0 and gets no ChangeHP even with the flag on, while one of 3 loses 105 / 100 = 1.
    ASSERT_GE(Hp(guardian), 3);
    for (const bool flagO : {false, true}) {
        SCOPED_TRACE(flagO);
        // Works on a copy of the scenario's data with one flag changed. The new object is made
        // under the id derived from the map, so it replaces the present scenario info.
        CScenarioInfoData data = GetScenarioInfo(&Map())->GetData();
        data.flagO = flagO;
        ASSERT_TRUE(ScenarioMap().ReplaceObject(
            refcount_ptr<INorScenarioObject>(new CScenarioInfo(CScenarioInfo::MakeId(Map().GetId()), data))));
        EffectList effects;
        // The effects are built but never run, so the guardian has the same hit points in both
        // rounds and only the flag differs.
        EXPECT_TRUE(
            CreateNobleActionResult(Map(), LNobleActionCat::L_POISON_CITY, capital, CNorvastID(), false)
                ->Apply(Map(), effects, thief, capital));
        bool hit = false;
        for (size_t i = 0; i < effects.Size(); ++i)
            if (auto* hp = dynamic_cast<const CEffectChangeHP*>(&effects.At(i)))
                hit = hit || hp->GetUnitId() == guardian;
        EXPECT_EQ(hit, flagO);
    }
}

// With RIOT_MIN equal to RIOT_MAX the riot's end is fixed: the current turn + RIOT_MIN + 1, and no
// draw of the modulo generator is taken.
class NobleFixedRiotTest : public NobleActionTest {
public:
    // Hides the base fixture's function of the same name, so this suite loads its own world once
    // before its tests.
    static void SetUpTestSuite() {
        kytest::TestWorld& world = NewWorld();
        // Has to come before LoadWorld, which reads the tables. Only RIOT_MAX is set; it comes
        // down to the 2 that RIOT_MIN already has.
        world.Set("GVars.dbf", {}, {{"RIOT_MAX", "2"}});
        LoadWorld();
    }
};

TEST_F(NobleFixedRiotTest, ARiotOfFixedLength) {
    const CNorvastID town = FortificationAt(kGreyhaven);
    const int32_t turn = GetScenarioInfo(&Map())->GetCurrentTurn().Get();
    // Kept to compare at the end: with equal limits there is nothing to choose, and an unneeded
    // draw would shift the random numbers that follow.
    const RandomModuloState before = GetRandomModuloState();
    EffectList effects;
    EXPECT_TRUE(CreateNobleActionResult(Map(), LNobleActionCat::L_RIOT_CITY, town, CNorvastID(), false)
                    ->Apply(Map(), effects, thief, town));
    ASSERT_EQ(effects.Size(), 1u);
    // The current turn + 2 + 1: a riot begun on turn 1 ends on turn 4.
    EXPECT_EQ(NobleEffectName(effects.At(0)), "Riot " + IdText(town) + " " + std::to_string(turn + 3));
    EXPECT_EQ(GetRandomModuloState(), before);
}

} // namespace
