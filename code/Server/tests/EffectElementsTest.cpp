// The effect list, CollectStacksOf, and the table of effect classes: for each class its four
// operations as the runner sees them and whether its Apply may answer false.
#include "Server/CEffectCapitalBuild.h"
#include "Server/CEffectGrowCity.h"
#include "Server/CEffectPlayerTurn.h"
#include "Server/CEffectRegenRuins.h"
#include "Server/CEffectRegenUnits.h"
#include "Server/CEffectRemoveSpell.h"
#include "Server/CEffectRmvRiot.h"
#include "Server/CEffectSpy.h"
#include "Server/CEffectAlliance.h"
#include "Server/CEffectBag.h"
#include "Server/CEffectBattle.h"
#include "Server/CEffectCapture.h"
#include "Server/CEffectCreateStack.h"
#include "Server/CEffectDiploRelation.h"
#include "Server/CEffectGiveGold.h"
#include "Server/CEffectItem.h"
#include "Server/CEffectKillStack.h"
#include "Server/CEffectMove.h"
#include "Server/CEffectNobleAction.h"
#include "Server/CEffectNobleChoose.h"
#include "Server/CEffectSpell.h"
#include "Server/CEffectRod.h"
#include "Server/CEffectTrade.h"
#include "Server/CEffectUnitChanges.h"
#include "Server/CEffectWin.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/IEventEffect.h"
#include "Server/tests/ChainFixture.h"

#include "ScenLib/CNorStack.h"
#include "ScenLib/ScenIdTypes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace chaintest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Checks how effects are stored, how an id is turned into stacks, and how each effect class
// behaves when its objects are not there. The list test uses recording effects whose journal shows
// order and whose counter shows deletion. For the class table, a row's factory builds an effect
// from three ids, and one test asks it its two questions, applies it to a new empty map and
// compares the result with the row's flags. An effect class without a row is not tested here, so a
// new class needs one.
TEST(EffectListTest, KeepsOrderMovesWholeListsAndDeletesItsEffects) {
    Journal journal;
    int destroyed = 0;
    auto make = [&](const char* name) {
        auto* effect = new RecordingEffect(journal, name);
        // The effect counts its own destruction through this pointer, so the counter and the
        // journal are declared outside the inner block and outlive the lists.
        effect->destroyed = &destroyed;
        return effect;
    };
    {
        EffectList list;
        list.Push(make("a"));
        // A null is dropped and not stored: five pushes in all, one of them null, give the size of
        // 4 checked below.
        list.Push(static_cast<IEventEffect*>(nullptr));
        list.Push(make("b"));
        EffectList other;
        other.Push(make("c"));
        other.Push(make("d"));
        // Ownership passes to the first list: the source is left empty and nothing is destroyed on
        // the way, so each effect has one owner at any time.
        list.AppendAll(other);
        EXPECT_TRUE(other.IsEmpty());
        EXPECT_EQ(destroyed, 0);
        // Appending a list to itself must leave it as it is. Without that rule the effects would
        // be doubled, and then deleted twice, or lost.
        list.AppendAll(list);
        ASSERT_EQ(list.Size(), 4u);
        // StopsEvents is called only for its trace: each recording effect writes its name to the
        // journal, which shows the order in the list.
        for (size_t i = 0; i < list.Size(); ++i)
            list.At(i).StopsEvents();
        EXPECT_THAT(journal, ElementsAre("stops? a", "stops? b", "stops? c", "stops? d"));
    }
    // The lists end with the block. Four effects were made, so a count of 4 means that none leaked
    // and none was deleted twice.
    EXPECT_EQ(destroyed, 4);
}

TEST(CollectStacksOfTest, StackIdOrEveryStackOfATemplate) {
    ChainWorld world;
    // Of stack type but with no stack behind it on the map. It is expected back all the same: a
    // stack id is handed on without looking it up, so callers must cope with a stack that has
    // gone.
    const CNorvastID gone = CNorvastID::FromParts(kIdCategoryScenario, 1, kIdTypeStack, 999);
    const CNorvastID unusedTemplate = CNorvastID::FromParts(kIdCategoryScenario, 1, kIdTypeStackTemplate, 8);
    struct Case {
        const char* what;
        CNorvastID id;
        // Matters only for a template, where it cuts the result to the first stack in map order; a
        // stack id gives itself either way.
        bool firstOnly;
        std::vector<CNorvastID> expected;
    } cases[] = {
        {"a stack", world.stackC, false, {world.stackC}},
        {"a stack that is gone", gone, true, {gone}},
        {"a template, all its stacks in map order", world.stackTemplate, false, {world.stackA, world.stackB}},
        {"a template, first only", world.stackTemplate, true, {world.stackA}},
        {"a template no stack was made from", unusedTemplate, false, {}},
        {"the empty id", CNorvastID(), false, {}},
        {"the invalid id", CNorvastID::MakeInvalid(), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with an entry already in it, to show that results are added at the end and the
        // caller's entries are kept. For the template the whole list is player1, stackA, stackB.
        std::vector<CNorvastID> out = {world.player1};
        CollectStacksOf(out, world.map, c.id, c.firstOnly);
        std::vector<CNorvastID> expected = {world.player1};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        // Compares order as well as content, and for the last three cases it demands that nothing
        // at all was added.
        EXPECT_EQ(out, expected);
    }
}

// Ids an effect of the table is made with; none of them names an object of the empty map the
// table's effects are applied to.
struct EffectRowIds {
    CNorvastID stack;
    CNorvastID player;
    // Stands in for whatever else a constructor asks for, be it a city, unit, item or spell. Its
    // type need not fit, as no object is found by it.
    CNorvastID other;
};

// One effect class: how to make it, and the operations the runner and the move builder ask.
struct EffectClassRow {
    const char* name;
    // A factory and not a ready effect, so that each run gets a new one, and classes with very
    // different constructors fit in one table.
    std::function<std::unique_ptr<IEventEffect>(const EffectRowIds&)> make;
    // AfterApply is the base's: true, nothing sent, nothing changed.
    bool baseAfterApply;
    // True in nearly all rows; CEffectChangeOrder is the exception, so a move can go on past a
    // changed order.
    bool interruptsMove;
    // True for CEffectBattle alone.
    bool stopsEvents;
    // Apply may answer false and so stop its chain.
    bool applyMayFail;
};

// An effect of nothing but the base, for the base's row.
class BaseOnlyEffect : public CEventEffectBase {
public:
    // The only operation that has to be written here; the rest come from CEventEffectBase, so this
    // row pins down the defaults the other classes start from.
    bool Apply(INorvastObjectMap&, INorMsgSender&, EffectTriggerList&) override { return true; }
};

// Every effect class has its row here.
const EffectClassRow kEffectClassRows[] = {
    {"CEventEffectBase", [](const EffectRowIds&) { return std::make_unique<BaseOnlyEffect>(); }, true, true,
     false, false},
    {"CEffectCapitalBuild",
     [](const EffectRowIds& ids) {
         return std::make_unique<CEffectCapitalBuild>(ids.player, ids.other, false);
     },
     true, true, false, false},
    {"CEffectGrowCity", [](const EffectRowIds& ids) { return std::make_unique<CEffectGrowCity>(ids.other); },
     true, true, false, false},
    {"CEffectPlayerTurn",
     [](const EffectRowIds& ids) { return std::make_unique<CEffectPlayerTurn>(ids.player); }, false, true,
     false, false},
    {"CEffectRegenRuins", [](const EffectRowIds&) { return std::make_unique<CEffectRegenRuins>(); }, true,
     true, false, false},
    {"CEffectRegenUnits",
     [](const EffectRowIds& ids) { return std::make_unique<CEffectRegenUnits>(ids.player); }, true, true,
     false, false},
    {"CEffectRemoveSpell",
     [](const EffectRowIds& ids) { return std::make_unique<CEffectRemoveSpell>(ids.player, 3); }, true, true,
     false, false},
    {"CEffectRmvRiot", [](const EffectRowIds& ids) { return std::make_unique<CEffectRmvRiot>(ids.other); },
     true, true, false, true},
    {"CEffectSpy",
     [](const EffectRowIds& ids) { return std::make_unique<CEffectSpy>(ids.player, ids.player, true); }, true,
     true, false, false},
    {"CEffectCreateStack",
     [](const EffectRowIds& ids) {
         // Six entries, one for each place of the group: a type in the first and empty ids in the
         // rest, so the effect is made with one unit.
         const CEffectCreateStack::UnitTypes units = {ids.other,    CNorvastID(), CNorvastID(),
                                                      CNorvastID(), CNorvastID(), CNorvastID()};
         return std::make_unique<CEffectCreateStack>(ids.player, ids.other, ids.other, units, CNorvastID(),
                                                     CNorvastID(), LOrderCategory(), CKyPoint(1, 1), "name",
                                                     2, false);
     },
     true, true, false, false},
    {"CEffectKillStack",
     [](const EffectRowIds& ids) {
         return std::make_unique<CEffectKillStack>(ids.stack, ids.player, ids.stack, false, false);
     },
     true, true, false, false},
    {"CEffectKillStackVerified",
     [](const EffectRowIds& ids) {
         return std::make_unique<CEffectKillStackVerified>(ids.stack, ids.player, ids.other, false, true);
     },
     true, true, false, false},
    {"CEffectChangeHP",
     [](const EffectRowIds& ids) { return std::make_unique<CEffectChangeHP>(ids.other, 5, true); }, true,
     true, false, false},
    {"CEffectChangeOrder",
     [](const EffectRowIds& ids) {
         // The one row with false for interrupting a move.
         return std::make_unique<CEffectChangeOrder>(ids.stack, LOrderCategory(), CNorvastID(), false);
     },
     true, false, false, false},
    {"CEffectMisfit", [](const EffectRowIds& ids) { return std::make_unique<CEffectMisfit>(ids.stack); },
     true, true, false, false},
    {"CEffectModifier",
     [](const EffectRowIds& ids) {
         return std::make_unique<CEffectModifier>(ids.player, ids.other, ids.other, ids.other, 4);
     },
     true, true, false, false},
    {"CEffectCapture",
     [](const EffectRowIds& ids) {
         // May answer false, as may the capital's capture below, and so end its chain. Whatever it
         // answers, the test still demands that the map is left unchanged.
         return std::make_unique<CEffectCapture>(ids.stack, ids.other, ids.player, ids.other, false);
     },
     true, true, false, true},
    {"CEffectCaptureCapital",
     [](const EffectRowIds& ids) {
         return std::make_unique<CEffectCaptureCapital>(ids.stack, ids.other, ids.player);
     },
     true, true, false, true},
    {"CEffectChangeOwner",
     [](const EffectRowIds& ids) {
         return std::make_unique<CEffectChangeOwner>(ids.stack, ids.player, ids.other, true, false);
     },
     true, true, false, false},
    {"CEffectFog",
     [](const EffectRowIds& ids) {
         return std::make_unique<CEffectFog>(ids.player, CKyPoint(3, 3), ids.stack, 2, true, false);
     },
     true, true, false, false},
    {"CEffectUnfogCity",
     [](const EffectRowIds& ids) { return std::make_unique<CEffectUnfogCity>(ids.other); }, true, true, false,
     false},
    {"CEffectTerrainCity",
     [](const EffectRowIds& ids) {
         // The vector is spelled out because make_unique cannot deduce a type from a bare braced
         // list.
         return std::make_unique<CEffectTerrainCity>(ids.player,
                                                     std::vector<CNorvastID>{ids.other, ids.stack});
     },
     true, true, false, false},
    {"CEffectMove along a path",
     [](const EffectRowIds& ids) {
         // CEffectMove has two constructors and so two rows, one with a path and one with a target
         // point. The names differ so that a failure tells which form it was.
         KyVector<CKyPoint> path;
         path.push_back(CKyPoint(1, 1));
         path.push_back(CKyPoint(2, 2));
         return std::make_unique<CEffectMove>(ids.stack, path, 3, 1, false);
     },
     true, true, false, true},
    {"CEffectMove to a point",
     [](const EffectRowIds& ids) {
         // The CKyPoint in place of the path picks the other constructor; the expected answers are
         // the same for both.
         return std::make_unique<CEffectMove>(ids.stack, CKyPoint(4, 4), 3, 1, 0);
     },
     true, true, false, true},
    {"CEffectEnterCity",
     [](const EffectRowIds& ids) { return std::make_unique<CEffectEnterCity>(ids.stack, ids.other); }, true,
     true, false, true},
    {"CEffectExitCity",
     [](const EffectRowIds& ids) {
         // Leaving a city must answer true, whereas entering one, in the row above, may fail.
         return std::make_unique<CEffectExitCity>(ids.stack, CKyPoint(2, 2), true);
     },
     true, true, false, false},
    {"CEffectShow", [](const EffectRowIds& ids) { return std::make_unique<CEffectShow>(ids.stack, true); },
     true, true, false, false},
    {"CEffectVisit",
     [](const EffectRowIds& ids) { return std::make_unique<CEffectVisit>(ids.stack, ids.other); }, false,
     true, false, false},
    {"CEffectVisitRuin",
     [](const EffectRowIds& ids) { return std::make_unique<CEffectVisitRuin>(ids.other, ids.player); }, true,
     true, false, false},
    {"CEffectChangeAP",
     [](const EffectRowIds& ids) { return std::make_unique<CEffectChangeAP>(ids.stack, -2); }, true, true,
     false, false},
    {"CEffectBattle",
     [](const EffectRowIds& ids) {
         // The only effect that holds up the events, though its Apply must still answer true.
         return std::make_unique<CEffectBattle>(ids.stack, ids.other, true, false);
     },
     true, true, true, false},
    {"CEffectLootRuin",
     [](const EffectRowIds& ids) { return std::make_unique<CEffectLootRuin>(ids.other, ids.stack); }, true,
     true, false, true},
    {"CEffectEndBattle",
     [](const EffectRowIds&) { return std::make_unique<CEffectEndBattle>(CBattleState()); }, true, true,
     false, false},
    {"CEffectNobleChoose",
     [](const EffectRowIds& ids) {
         // Made with an empty set of actions, which must be no hindrance to applying it.
         return std::make_unique<CEffectNobleChoose>(ids.stack, ids.other, CEffectNobleChoose::Actions());
     },
     true, true, false, false},
    {"CEffectWin", [](const EffectRowIds& ids) { return std::make_unique<CEffectWin>(ids.player); }, true,
     true, false, false},
    {"CEffectNobleAction",
     [](const EffectRowIds& ids) {
         return std::make_unique<CEffectNobleAction>(ids.stack, ids.other, ids.player, 5,
                                                     LNobleActionCat::L_SPY, true);
     },
     true, true, false, false},
    {"CEffectNobleActionCancel",
     [](const EffectRowIds& ids) { return std::make_unique<CEffectNobleActionCancel>(ids.stack); }, true,
     true, false, false},
    {"CEffectExchange",
     [](const EffectRowIds& ids) {
         return std::make_unique<CEffectExchange>(ids.other, ids.stack, ids.other);
     },
     true, true, false, false},
    {"CEffectStealMage",
     [](const EffectRowIds& ids) {
         // Both thefts, from a mage and from a merchant, may be refused and then stop the effects
         // queued after them.
         return std::make_unique<CEffectStealMage>(ids.stack, ids.other, ids.other);
     },
     true, true, false, true},
    {"CEffectStealMerchant",
     [](const EffectRowIds& ids) {
         return std::make_unique<CEffectStealMerchant>(ids.stack, ids.other, ids.other);
     },
     true, true, false, true},
    {"CEffectRiot", [](const EffectRowIds& ids) { return std::make_unique<CEffectRiot>(ids.other, 7); }, true,
     true, false, true},
    {"CEffectGiveSpell",
     [](const EffectRowIds& ids) { return std::make_unique<CEffectGiveSpell>(ids.player, ids.other); }, true,
     true, false, false},
    {"CEffectSpell",
     [](const EffectRowIds& ids) {
         // Casting may fail, and so may the wand in the next row, while learning or researching a
         // spell must answer true.
         return std::make_unique<CEffectSpell>(ids.player, ids.other, CKyPoint(2, 2), false, false,
                                               CNorvastID(), false);
     },
     true, true, false, true},
    {"CEffectWand",
     [](const EffectRowIds& ids) {
         return std::make_unique<CEffectWand>(ids.player, ids.stack, ids.stack, ids.other, ids.other,
                                              CKyPoint(2, 2));
     },
     true, true, false, true},
    {"CEffectSpellResearch",
     [](const EffectRowIds& ids) {
         return std::make_unique<CEffectSpellResearch>(ids.player, ids.other, false);
     },
     true, true, false, false},
    {"CEffectPaperdoll",
     [](const EffectRowIds& ids) { return std::make_unique<CEffectPaperdoll>(ids.stack); }, true, true, false,
     false},
    {"CEffectProposeTrade",
     [](const EffectRowIds& i) {
         // The same player is passed as both sides, which does no harm here because that player is
         // not on the map either.
         return std::make_unique<CEffectProposeTrade>(i.player, i.player, i.other, i.stack, 10);
     },
     true, true, false, false},
    {"CEffectAcceptTrade",
     [](const EffectRowIds& i) {
         // The answer is yes, and still nothing may change, as neither the players nor the goods
         // can be found. Apply is nevertheless expected to answer true.
         return std::make_unique<CEffectAcceptTrade>(i.player, i.player, i.other, i.stack, 10, true);
     },
     true, true, false, false},
    {"CEffectProposeAlliance",
     [](const EffectRowIds& i) { return std::make_unique<CEffectProposeAlliance>(i.player, i.player); }, true,
     true, false, false},
    {"CEffectChangeAlliance",
     [](const EffectRowIds& i) {
         // Asks for an alliance to be made, so the row shows that missing players are passed over
         // quietly and not treated as a failure.
         return std::make_unique<CEffectChangeAlliance>(i.player, i.player, true, false);
     },
     true, true, false, false},
    {"CEffectDiploRelation",
     [](const EffectRowIds& i) { return std::make_unique<CEffectDiploRelation>(i.player, i.player, 10, 20); },
     true, true, false, false},
    {"CEffectGiveGold",
     [](const EffectRowIds& i) { return std::make_unique<CEffectGiveGold>(i.player, i.player, 10); }, true,
     true, false, false},
    {"CEffectGiveItem",
     [](const EffectRowIds& i) { return std::make_unique<CEffectGiveItem>(i.stack, i.other); }, true, true,
     false, false},
    {"CEffectDestroyItem",
     [](const EffectRowIds& i) { return std::make_unique<CEffectDestroyItem>(i.stack, i.other); }, true, true,
     false, false},
    {"CEffectDropBag",
     [](const EffectRowIds& i) { return std::make_unique<CEffectDropBag>(i.stack, CKyPoint(1, 1)); }, true,
     true, false, false},
    {"CEffectTakeBag",
     [](const EffectRowIds& i) { return std::make_unique<CEffectTakeBag>(i.stack, i.other); }, true, true,
     false, false},
    {"CEffectDropRod",
     [](const EffectRowIds& i) { return std::make_unique<CEffectDropRod>(i.stack, CKyPoint(1, 1)); }, true,
     true, false, true},
    {"CEffectBreakRod",
     [](const EffectRowIds& i) { return std::make_unique<CEffectBreakRod>(i.stack, i.other); }, true, true,
     false, false},
};

// Applied to a map without its objects, an effect does nothing: it answers true (unless its class
// may refuse) and changes no object; its other operations answer as its row says.
TEST(EffectClassTableTest, OperationsAsTheRowSays) {
    // Well-formed ids with the proper type for a stack, a player and a fortification, so an effect
    // gets as far as looking the object up and finds nothing.
    const EffectRowIds ids{CNorvastID::FromParts(kIdCategoryScenario, 1, kIdTypeStack, 5),
                           CNorvastID::FromParts(kIdCategoryScenario, 1, kIdTypePlayer, 5),
                           CNorvastID::FromParts(kIdCategoryScenario, 1, kIdTypeFortification, 5)};
    for (const EffectClassRow& row : kEffectClassRows) {
        SCOPED_TRACE(row.name);
        // A new map for each row, so the change sets checked below belong to this effect alone and
        // need no reset.
        CNorvastScenarioMap empty(CNorvastID::FromParts(kIdCategoryScenario, 1, kIdTypeScenario, 0));
        Journal journal;
        RecordingSender sender(journal);
        std::unique_ptr<IEventEffect> effect = row.make(ids);
        // Each class has to derive from CEventEffectBase, since the row's first flag is a
        // statement about that base's AfterApply. A factory that returned null would be caught
        // here too.
        ASSERT_NE(dynamic_cast<CEventEffectBase*>(effect.get()), nullptr);
        // Asked before Apply, so the expected answers are those of an effect that has not run yet.
        EXPECT_EQ(effect->InterruptsMove(), row.interruptsMove);
        EXPECT_EQ(effect->StopsEvents(), row.stopsEvents);

        EffectTriggerList triggers;
        const bool applied = effect->Apply(empty, sender, triggers);
        // The flag loosens the check and does not turn it round: with applyMayFail set both
        // answers pass, without it only true does.
        if (!row.applyMayFail) {
            EXPECT_TRUE(applied);
        }
        // Changed, added and erased objects are checked apart, and for every row, including those
        // whose Apply may fail.
        EXPECT_THAT(empty.GetChangedSet(), IsEmpty());
        EXPECT_THAT(empty.GetAddedSet(), IsEmpty());
        EXPECT_THAT(empty.GetErasedSet(), IsEmpty());

        if (row.baseAfterApply) {
            // Apply may have sent something, which this test does not judge; clearing the journal
            // leaves only what AfterApply sends.
            journal.clear();
            // Called with both values of its flag, since the base must answer true and stay silent
            // for either. Classes with an AfterApply of their own, CEffectPlayerTurn and
            // CEffectVisit, are left out by the row.
            EXPECT_TRUE(effect->AfterApply(empty, sender, false));
            EXPECT_TRUE(effect->AfterApply(empty, sender, true));
            EXPECT_THAT(journal, IsEmpty());
        }
    }
}

} // namespace
