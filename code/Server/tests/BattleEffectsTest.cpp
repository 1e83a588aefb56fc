// Battles on the map played on the sample scenario: the battle effect, what each kind of side does at
// a battle's start and end, the list of a battle's end, and the looting of the Sunken Vault.
#include "Server/CEffectBattle.h"
#include "Server/CEffectCapture.h"
#include "Server/CEffectKillStack.h"
#include "Server/CEffectMove.h"
#include "Server/EventMgr/BuildEndBattleEffects.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/IBattleResult.h"
#include "Server/tests/EffectTextFixture.h"

#include "Battle/CBatLogic.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/CCurrency.h"
#include "SampleData/SampleGlobalRecords.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace effecttest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// The Sunken Vault and the heretic company at its western side.
constexpr CKyPoint kVault(16, 38);
constexpr CKyPoint kVaultDelvers(15, 39);
// A neutral stack of the sample.
constexpr CKyPoint kNeutralStack(19, 30);

// The casts are tried in turn and the first match names the effect. An effect of another type
// gives "?", so an unexpected one shows up in the compared list instead of vanishing from it.
std::string BattleEffectName(const IEventEffect& effect) {
    if (dynamic_cast<const CEffectEndBattle*>(&effect)) return "EndBattle";
    if (dynamic_cast<const CEffectVisitRuin*>(&effect)) return "VisitRuin";
    if (dynamic_cast<const CEffectLootRuin*>(&effect)) return "LootRuin";
    if (dynamic_cast<const CEffectKillStack*>(&effect)) return "KillStack";
    if (dynamic_cast<const CEffectCapture*>(&effect)) return "Capture";
    if (dynamic_cast<const CEffectEnterCity*>(&effect)) return "EnterCity";
    if (auto* move = dynamic_cast<const CEffectMove*>(&effect)) {
        // Only a move carries detail: the text of each path cell follows "Move " without a
        // separator, so a step from one cell to the next reads as "Move " and two cell texts. The
        // step-away test builds its expected line in the same form.
        std::string text = "Move ";
        for (const CKyPoint& cell : move->GetPath())
            text += CellText(cell);
        return text;
    }
    return "?";
}

// One name per effect in list order, so comparing the result checks the order and the number of
// the effects as well as their types.
Lines BattleEffectNames(const EffectList& effects) {
    Lines names;
    for (size_t i = 0; i < effects.Size(); ++i)
        names.push_back(BattleEffectName(effects.At(i)));
    return names;
}

// Adds battle helpers to the sample world of the base fixture. The helpers change the map itself,
// which is why tests whose cases kill, create or erase things call SetUp again at the top of each
// case and look their ids up afresh.
class BattleEffectsTest : public EffectWorldTest {
protected:
    CNorvastID Vault() const { return GetNorvastPlan(m_map.get())->GetObjectAt(kVault, kIdTypeRuin); }
    // Works for whatever holds a unit group: a stack, a town or a ruin. It returns a copy of the
    // ids, so callers can change the units while walking the list. A holder without a group gives
    // an empty list, which makes loops over it pass without checking a thing; tests that depend on
    // such a loop assert first that there are units.
    std::vector<CNorvastID> UnitsOf(const CNorvastID& holder) {
        std::vector<CNorvastID> units;
        if (const CNorUnitGroup* group = GetUnitGroupOf(&Map(), holder))
            for (const CNorvastID& id : group->GetUnits())
                units.push_back(id);
        return units;
    }
    // Takes 10000 hit points from each unit by way of the visitor, so the change takes the same
    // route as other map changes. A failed assertion leaves only this helper, and the calling test
    // goes on.
    void KillAll(const CNorvastID& holder) {
        for (const CNorvastID& unit : UnitsOf(holder))
            ASSERT_TRUE(VisitorChangeUnitHP(unit, -10000, &Map(), kVisitorApply));
    }
    // The record of a battle between the two, the loser's units dead in it and in the map.
    CBattleState Fought(const CNorvastID& attacker, const CNorvastID& defender, bool attackerWins) {
        // The record is set up while both groups still live, and only then are the losers marked
        // in it and killed in the map. Both places have to agree: the end of a battle is worked
        // out from the record together with the map.
        CBattleState battle;
        battle.Init(&Map(), attacker, defender, nullptr);
        const CNorvastID loser = attackerWins ? defender : attacker;
        for (const CNorvastID& unit : UnitsOf(loser))
            battle.SetStatus(unit, CBattleState::kStatusDead, true);
        KillAll(loser);
        return battle;
    }
    // A new stack led by `leader` on exactly `cell`; the test fails when it lands elsewhere.
    CNorvastID StackOn(const CKyPoint& cell, const char* leader = kHumanLeader) {
        const CNorvastID stack = kytest::CreateStackFrom(&Map(), leader, cell);
        EXPECT_EQ(GetStackPosition(&Map(), stack), cell);
        return stack;
    }
    // A new human stack on the first of the eight cells around `at` that takes it.
    CNorvastID Beside(const CKyPoint& at, const char* leader = kHumanLeader) {
        // Goes row by row from the north-west cell and skips the centre, where dx and dy are both
        // 0. Around (16, 38) the tries begin with (15, 37), (16, 37) and (17, 37). The check mode
        // only asks whether a stack could be created there; StackOn then creates it. With no cell
        // left the test is marked failed and an empty id comes back.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const CKyPoint cell(at.x + dx, at.y + dy);
                if ((dx || dy) && VisitorCreateStack(IdOf(leader), cell, 0, &Map(), kVisitorCheck))
                    return StackOn(cell, leader);
            }
        ADD_FAILURE() << "no free cell beside " << CellText(at);
        return CNorvastID();
    }
    // The first stack of the map that stands inside a fortification.
    CNorvastID StackInside() {
        // Which stack this finds depends on the order of the map's walk, so callers may rely on
        // its being inside a fortification and on nothing else. An empty id means that there is
        // none.
        for (iterator_omap walk(&Map(), kIdTypeStack); !walk.IsEnd(); walk.Next())
            if (const CNorStack* stack = GetStack(&Map(), *walk.GetId()); stack && stack->IsInside())
                return *walk.GetId();
        return CNorvastID();
    }
    // Returns a copy, so an amount read before an effect stays as it was while the player's bank
    // changes. The counter must belong to an existing player, as the pointer is used unchecked.
    CCurrency Bank(int counter) { return GetPlayer(&Map(), Player(counter))->GetBank(); }

    // Handed to each effect because Apply asks for it; no test here looks at what it holds.
    EffectTriggerList triggers;
};

// Each case builds its two parties, applies the effect and compares the lines sent and the growth
// of the turn summary. Apply answers true in all of them, even when no battle starts, so a refusal
// is seen only in the missing lines.
TEST_F(BattleEffectsTest, BattleStartsOnlyBetweenNeighboursThatCanFight) {
    struct Case {
        const char* what;
        bool swap;
        bool duel;
        // 0 a human stack beside the heretic, 1 one far away, 2 an illusion beside it, 3 a beaten
        // one beside it, 4 a stack that is gone; 5 the vault and a human stack beside its last cell.
        int second;
        // "A" the first party, "B" the second.
        Lines expected;
    } cases[] = {
        {"neighbours", false, false, 0, {"refresh", "battle A B"}},
        {"swapped: the second party attacks", true, false, 0, {"refresh", "battle B A"}},
        {"a duel", false, true, 0, {"refresh", "duel A B"}},
        {"two cells apart", false, false, 1, {}},
        {"an illusion fights no battle", false, false, 2, {}},
        {"a defender without a living unit", false, false, 3, {"refresh"}},
        {"a party that is gone", false, false, 4, {}},
        {"a stack against a ruin's last cell", false, false, 5, {"refresh", "battle A B"}},
        {"a ruin never attacks", true, false, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        CKyPoint vaultEntrance;
        GetRuinEntrance(&Map(), Vault(), vaultEntrance);
        // In the ruin case the stack is placed around the ruin's entrance cell and not around
        // kVault, because nearness to the ruin is what the case is about.
        const CNorvastID first = c.second == 5 ? Beside(vaultEntrance) : StackAt(kHereticStack);
        const CKyPoint at = GetStackPosition(&Map(), first);
        CNorvastID second;
        switch (c.second) {
        case 0:
            second = Beside(at);
            break;
        case 1:
            // Two columns to the east leaves one cell between the parties when that cell is free.
            // No line is expected then, yet the summary still grows by one.
            second = StackOn(FreeCellFrom(CKyPoint(at.x + 2, at.y), kHumanLeader));
            break;
        case 2:
            second = Beside(at, kIllusionLeader);
            break;
        case 3:
            // The stack is killed after it was placed, so it still exists and stands beside the
            // attacker. That is why this case gets as far as "refresh" and a summary entry but
            // sends no battle line.
            second = Beside(at);
            KillAll(second);
            break;
        case 4:
            // A well-formed stack id that names no stack on the map. It is not empty, so it passes
            // the assertion below and reaches the effect as a real id would.
            second = CNorvastID::FromParts(kIdCategoryScenario, 1, kIdTypeStack, 999);
            break;
        default:
            second = Vault();
        }
        ASSERT_FALSE(second.IsEmpty());
        sender.lines.clear();
        sender.summaryOn = true;
        // A map without a summary counts as 0 entries. The number is taken after the parties are
        // set up, so the later comparison sees only what the effect itself adds.
        const size_t summaryBefore = GetTurnSummary(&Map()) ? GetTurnSummary(&Map())->GetEntries().size() : 0;
        EXPECT_TRUE(CEffectBattle(first, second, c.swap, c.duel).Apply(Map(), sender, triggers));
        Lines expected;
        // The letters become real ids here, since those are known only once the stacks exist:
        // "battle A B" turns into "battle ", the first id, a space and the second id. The search
        // includes the leading space, so letters inside a word are left alone. The loop ends only
        // because no id text begins with A or B; otherwise the replaced text would match again.
        for (std::string line : c.expected) {
            for (const auto& [name, id] : {std::pair{" A", first}, std::pair{" B", second}})
                for (size_t at = line.find(name); at != std::string::npos; at = line.find(name))
                    line.replace(at, 2, " " + IdText(id));
            expected.push_back(line);
        }
        EXPECT_THAT(sender.lines, ElementsAreArray(expected));
        // Every battle between two stacks that exist and are no illusions goes into the summary, near
        // or not; a ruin has no owner to tell.
        const CTurnSummary* summary = GetTurnSummary(&Map());
        const bool summarised = c.second == 0 || c.second == 1 || c.second == 3;
        EXPECT_EQ(summary ? summary->GetEntries().size() : 0, summaryBefore + (summarised ? 1 : 0));
    }
}

TEST_F(BattleEffectsTest, AttackerTurnsTowardsTheDefender) {
    const CNorvastID heretic = StackAt(kHereticStack);
    const CNorvastID beside = Beside(kHereticStack);
    const CKyPoint from = GetStackPosition(&Map(), beside);
    EXPECT_TRUE(CEffectBattle(beside, heretic, false, false).Apply(Map(), sender, triggers));
    // The expected facing is computed from the cell that Beside happened to choose, so the test
    // does not depend on which neighbour cell was free.
    EXPECT_EQ(GetStack(&Map(), beside)->GetFacing(), FacingTowards(from, kHereticStack));
}

TEST_F(BattleEffectsTest, TownLendsBothModifiersAndTheEndTakesThemBack) {
    const CNorvastID town = FortificationAt(kKelsewatch);
    // The sample's Kelsewatch has a protection bonus beside its size's.
    const auto* village = dynamic_cast<const CNorVillage*>(Map().FindObject(town));
    ASSERT_NE(village, nullptr);
    EXPECT_EQ(village->GetProtectionBonus(), IdOf(kStoneskin));
    KyVector<CNorvastID> modifiers;
    village->GetProtectionModifiers(&Map(), modifiers);
    // Exactly two are needed, one for the town's size and one for its bonus, because both are read
    // by index further down. The next assertion makes sure that the loops over the garrison have
    // units to check.
    ASSERT_EQ(modifiers.size(), 2u);
    ASSERT_FALSE(UnitsOf(town).empty());

    const CNorvastID attacker = StackAt(kHereticStack);
    // Gives one flag for each pair of unit and modifier, in a fixed order: three units and two
    // modifiers make six flags. Comparing the whole list before and after allows for an attacker
    // who has one of these modifiers from elsewhere.
    auto AttackerModifiers = [&] {
        std::vector<bool> has;
        for (const CNorvastID& unit : UnitsOf(attacker))
            for (const CNorvastID& modifier : modifiers)
                has.push_back(GetUnit(&Map(), unit)->HasModifier(modifier));
        return has;
    };
    const std::vector<bool> attackerBefore = AttackerModifiers();
    CBattleState battle;
    battle.Init(&Map(), attacker, town, nullptr);
    // Both sides are started on the same record, as in a real battle. The attacker's start must
    // not lend its own units anything; the town's start gives the modifiers to the garrison and
    // notes them in the record.
    EXPECT_TRUE(CBattleResultStack(attacker, false).OnBattleStart(sender, Map(), battle));
    EXPECT_TRUE(CBattleResultVillage(town, false).OnBattleStart(sender, Map(), battle));
    KyVector<CNorvastID> lent;
    battle.GetResultIds(lent);
    EXPECT_THAT(lent, ElementsAre(modifiers[0], modifiers[1]));
    for (const CNorvastID& unit : UnitsOf(town))
        for (const CNorvastID& modifier : modifiers)
            EXPECT_TRUE(GetUnit(&Map(), unit)->HasModifier(modifier));
    EXPECT_EQ(AttackerModifiers(), attackerBefore);

    // The end effect is built from the record after both starts, because the record is what names
    // the lent modifiers. Built from one taken earlier, it would not know what to take back.
    EXPECT_TRUE(CEffectEndBattle(battle).Apply(Map(), sender, triggers));
    for (const CNorvastID& unit : UnitsOf(town))
        for (const CNorvastID& modifier : modifiers)
            EXPECT_FALSE(GetUnit(&Map(), unit)->HasModifier(modifier));
    // The sender has not been cleared since the test began, so the single line also shows that
    // neither start sent a message.
    EXPECT_THAT(sender.lines, ElementsAre("refresh"));
}

TEST_F(BattleEffectsTest, WhatEachSideDoesAtTheStart) {
    const CNorvastID heretic = StackAt(kHereticStack);
    const CNorvastID delvers = StackAt(kVaultDelvers);
    const CNorvastID town = FortificationAt(kKelsewatch);
    // Three columns east of the vault, at (19, 38). The noble is needed because the ruin's answer
    // depends on who attacks it: true for the delvers, false for a noble.
    const CNorvastID noble = StackOn(CKyPoint(kVault.x + 3, kVault.y), kHumanNoble);
    const CNorvastID stale = IdOf(kStoneskin);

    struct Case {
        const char* what;
        CNorvastID attacker, defender, side;
        bool answer;
        // The record lends nothing afterwards (it lent `stale` before).
        bool cleared;
    } cases[] = {
        {"an attacking stack", heretic, delvers, heretic, true, false},
        {"a defending stack in the open lends nothing", heretic, delvers, delvers, true, true},
        {"a town that does not defend", town, heretic, town, false, false},
        {"a ruin that does not defend", Vault(), heretic, Vault(), false, false},
        {"a ruin against a stack", delvers, Vault(), Vault(), true, false},
        {"a ruin against a noble", noble, Vault(), Vault(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBattleState battle;
        battle.Init(&Map(), c.attacker, c.defender, nullptr);
        // The record starts with one id in it, so an empty list afterwards can only mean that the
        // side cleared it. When `cleared` is false the check asks only that the list is not empty,
        // not that it still holds the same id.
        battle.SetResultIds({stale});
        std::unique_ptr<IBattleResult> result = MakeBattleResult(c.side, false);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->OnBattleStart(sender, Map(), battle), c.answer);
        KyVector<CNorvastID> lent;
        battle.GetResultIds(lent);
        EXPECT_EQ(lent.empty(), c.cleared);
    }
    // Sides are made only for things that can fight. A player's id and an empty id give a null
    // result, which a caller has to check before using it.
    EXPECT_EQ(MakeBattleResult(Player(1), false), nullptr);
    EXPECT_EQ(MakeBattleResult(CNorvastID(), false), nullptr);
}

TEST_F(BattleEffectsTest, AttackerWithDeadLeaderStartsAgainstAStackOnly) {
    const CNorvastID attacker = StackOn(CKyPoint(kVault.x + 3, kVault.y));
    const CNorStack* stack = GetStack(&Map(), attacker);
    // The soldier must join before the leader dies, so that the stack still has a living unit and
    // the refusal below is due to the leader alone. The second place in the group is tried only if
    // the first refuses.
    ASSERT_TRUE(VisitorAddUnitToGroup(IdOf(kHumanSoldier), attacker, 1, 0, false, &Map(), kVisitorApply) ||
                VisitorAddUnitToGroup(IdOf(kHumanSoldier), attacker, 0, 0, false, &Map(), kVisitorApply));
    ASSERT_TRUE(VisitorChangeUnitHP(stack->GetLeader(), -10000, &Map(), kVisitorApply));
    ASSERT_FALSE(GetStack(&Map(), attacker)->IsLeaderAlive());
    // The same attacker is accepted against a stack and refused against the ruin, each time with a
    // new record, so that nothing carries over from the first start.
    for (const auto& [defender, answer] :
         {std::pair{StackAt(kHereticStack), true}, std::pair{Vault(), false}}) {
        CBattleState battle;
        battle.Init(&Map(), attacker, defender, nullptr);
        EXPECT_EQ(CBattleResultStack(attacker, false).OnBattleStart(sender, Map(), battle), answer);
    }
}

TEST_F(BattleEffectsTest, EndUnequipsTheItemsOfASideWhoseLeaderDied) {
    // The heretic wears armour and a banner; the mourners' leader fell in its banner.
    const CNorvastID heretic = StackAt(kHereticStack);
    // The leader of this stack is already dead in the sample, so the test kills no one and marks
    // no unit in the record. The assertions guard the two facts needed: a dead leader and a banner
    // still in its slot.
    const CNorvastID mourners = StackAt(CKyPoint(46, 12));
    ASSERT_FALSE(GetStack(&Map(), mourners)->IsLeaderAlive());
    const CNorvastID banner = GetStack(&Map(), mourners)->GetEquippedItem(CNorStack::kSlotBanner);
    ASSERT_FALSE(banner.IsEmpty());
    std::vector<CNorvastID> worn;
    for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot)
        worn.push_back(GetStack(&Map(), heretic)->GetEquippedItem(slot));
    CBattleState battle;
    battle.Init(&Map(), heretic, mourners, nullptr);
    EXPECT_TRUE(CEffectEndBattle(battle).Apply(Map(), sender, triggers));
    // All slots of both stacks are looked at, so a change that strips the side with the living
    // leader too is caught. The banner must then turn up in the inventory: it is taken off, not
    // lost.
    for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot) {
        EXPECT_TRUE(GetStack(&Map(), mourners)->GetEquippedItem(slot).IsEmpty());
        EXPECT_EQ(GetStack(&Map(), heretic)->GetEquippedItem(slot), worn[size_t(slot)]);
    }
    EXPECT_THAT(GetStack(&Map(), mourners)->GetInventory().GetItems(), testing::Contains(banner));
    EXPECT_THAT(sender.lines, ElementsAre("refresh"));
}

// The order starts opposite the enemy, then steps one back, one forward, two back, two forward and
// so on, modulo 8. An enemy to the east is at index 3, so the first try is 3 + 4 = 7, followed by
// 6, 0, 5, 1, 4, 2 and at last 3, the enemy's own side. Only the direction counts: (12, 14) is
// south-east of (10, 10) just as (11, 11) would be.
TEST(RetreatCellsTest, AwayFromTheEnemyThenAlternatelyAroundWrapping) {
    const CKyPoint cell(10, 10);
    struct Case {
        const char* what;
        CKyPoint enemy;
        // Indexes into the neighbour table.
        std::vector<int> order;
    } cases[] = {
        {"enemy east: west first", CKyPoint(11, 10), {7, 6, 0, 5, 1, 4, 2, 3}},
        {"enemy north-west: south-east first", CKyPoint(9, 9), {4, 3, 5, 2, 6, 1, 7, 0}},
        {"enemy south-east: north-west first, wrapping to 7", CKyPoint(12, 14), {0, 7, 1, 6, 2, 5, 3, 4}},
        {"the same cell counts as index 0", cell, {0, 7, 1, 6, 2, 5, 3, 4}},
    };
    // Clockwise from the north-west, with y growing to the south; index i + 4 is the opposite of
    // i. The expected orders above are indexes into this table, so changing its order changes
    // their meaning.
    const CKyPoint steps[8] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKyPoint cells[8];
        RetreatCells(cell, c.enemy, cells);
        for (int i = 0; i < 8; ++i) {
            const CKyPoint& step = steps[c.order[i]];
            EXPECT_EQ(cells[i], CKyPoint(cell.x + step.x, cell.y + step.y)) << "try " << i;
        }
    }
}

TEST_F(BattleEffectsTest, StackWhoseUnitsAllFledStepsAwayIntoTheFirstFreeCell) {
    // The enemy south-east of the stack: north-west is preferred; a stack there sends it west.
    const CNorvastID heretic = StackAt(kHereticStack);
    const CKyPoint at = kHereticStack;
    const CNorvastID enemy = StackOn(FreeCellFrom(CKyPoint(at.x + 1, at.y + 2), kHumanLeader));
    // FreeCellFrom may give another cell when this one is taken, and then the preferred direction
    // would differ. With the enemy one column east and two rows south, the order begins with 0
    // (north-west) and 7 (west).
    ASSERT_EQ(GetStackPosition(&Map(), enemy), CKyPoint(at.x + 1, at.y + 2));
    const CNorvastID blocker = StackOn(CKyPoint(at.x - 1, at.y - 1));
    ASSERT_FALSE(blocker.IsEmpty());
    // Asks only whether the move is possible and leaves the stack where it is. The west cell has
    // to be free, or the stack would go on to a later choice and the expected path would be wrong.
    ASSERT_TRUE(VisitorMoveStack(heretic, CKyPoint(at.x - 1, at.y), &Map(), kVisitorCheck));

    struct Case {
        const char* what;
        bool allFled;
        Lines expected;
    } cases[] = {
        {"all fled", true, {"Move " + CellText(at) + CellText(CKyPoint(at.x - 1, at.y))}},
        {"one still fights", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBattleState battle;
        battle.Init(&Map(), enemy, heretic, nullptr);
        const std::vector<CNorvastID> units = UnitsOf(heretic);
        ASSERT_GE(units.size(), 2u);
        // Units with an even index are marked as kept out and those with an odd one as retreated,
        // so both must count as fled. In the second case the unit at index 0 gets no mark, and
        // that one unit is enough to keep the stack in place.
        for (size_t i = 0; i < units.size(); ++i)
            if (c.allFled || i > 0)
                battle.SetStatus(units[i],
                                 i % 2 ? CBattleState::kStatusRetreated : CBattleState::kStatusKeptOut, true);
        CBatLogic logic(&Map(), &battle);
        EffectList effects;
        // The step is listed as an effect and never applied here, so the stack still stands on its
        // old cell for the second case and no new SetUp is needed.
        EXPECT_TRUE(CBattleResultStack(heretic, false).OnBattleEnd(Map(), effects, logic, battle));
        EXPECT_THAT(BattleEffectNames(effects), ElementsAreArray(c.expected));
    }
}

TEST_F(BattleEffectsTest, StackInATownNeverStepsAway) {
    const CNorvastID inside = StackInside();
    ASSERT_FALSE(inside.IsEmpty());
    ASSERT_TRUE(GetStack(&Map(), inside)->IsInside());
    const CNorvastID heretic = StackAt(kHereticStack);
    CBattleState battle;
    battle.Init(&Map(), heretic, inside, nullptr);
    // All units have retreated, which makes a stack in the open step away. Being inside is thus
    // the only reason for the empty list.
    for (const CNorvastID& unit : UnitsOf(inside))
        battle.SetStatus(unit, CBattleState::kStatusRetreated, true);
    CBatLogic logic(&Map(), &battle);
    EffectList effects;
    EXPECT_TRUE(CBattleResultStack(inside, false).OnBattleEnd(Map(), effects, logic, battle));
    EXPECT_THAT(BattleEffectNames(effects), IsEmpty());
}

// Checks which effects follow a battle and in what order. EndBattle comes first in each case; a
// ruin fight adds the visit before the looting or the loss of the stack, and an emptied town is
// captured before it is entered.
TEST_F(BattleEffectsTest, EndListByWinnerAndLoser) {
    struct Case {
        const char* what;
        // 0 the delvers against the vault, 1 the heretic against a human stack beside it, 2 a
        // neutral stack against the vault, 3 the heretic against a town it empties.
        int battle;
        bool attackerWins;
        // The answer for the neutral stack is false although its list is not empty: EndBattle is
        // still there and must still be applied.
        bool answer;
        Lines expected;
    } cases[] = {
        {"the vault's guards fall", 0, true, true, {"EndBattle", "VisitRuin", "LootRuin"}},
        {"the vault's guards win", 0, false, true, {"EndBattle", "VisitRuin", "KillStack"}},
        {"a beaten defender stack", 1, true, true, {"EndBattle", "KillStack"}},
        {"a beaten attacker stack", 1, false, true, {"EndBattle", "KillStack"}},
        {"a neutral stack learns nothing from a ruin", 2, true, false, {"EndBattle"}},
        {"an emptied town is taken", 3, true, true, {"EndBattle", "Capture", "EnterCity"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        CNorvastID attacker, defender;
        switch (c.battle) {
        case 0:
            attacker = StackAt(kVaultDelvers);
            defender = Vault();
            break;
        case 1:
            attacker = StackAt(kHereticStack);
            defender = Beside(kHereticStack);
            break;
        case 2:
            attacker = StackAt(kNeutralStack);
            defender = Vault();
            break;
        default:
            attacker = StackAt(kHereticStack);
            defender = FortificationAt(kMillbrook);
        }
        ASSERT_FALSE(attacker.IsEmpty());
        ASSERT_FALSE(defender.IsEmpty());
        CBattleState battle = Fought(attacker, defender, c.attackerWins);
        CBatLogic logic(&Map(), &battle);
        // Settles that the battle logic sees the intended winner before the list is built, so a
        // wrong record is not mistaken for a wrong list.
        ASSERT_EQ(logic.GetWinnerGroupId(), c.attackerWins ? attacker : defender);
        EffectList effects;
        EXPECT_EQ(BuildEndBattleEffects(Map(), effects, logic, battle, false), c.answer);
        EXPECT_THAT(BattleEffectNames(effects), ElementsAreArray(c.expected));
        ASSERT_FALSE(effects.IsEmpty());
        // The effect must carry a record equal to the one fought, since the modifiers to take back
        // are named in it. The cast to a reference throws if the first effect is of another type,
        // and the assertion above keeps At(0) within the list.
        EXPECT_TRUE(dynamic_cast<const CEffectEndBattle&>(effects.At(0)).GetBattle() == battle);
    }
}

TEST_F(BattleEffectsTest, SunkenVaultLootedOnceItsGuardsFall) {
    const CNorvastID vault = Vault();
    const CNorvastID delvers = StackAt(kVaultDelvers);
    ASSERT_FALSE(vault.IsEmpty());
    const CCurrency before = Bank(2);
    // The id that the next created item will get. Reading it before Apply lets the test name the
    // reward in the message and find it in the stack's inventory afterwards.
    const CNorvastID item = Map().GetNextId(kIdTypeItem);
    EXPECT_TRUE(CEffectLootRuin(vault, delvers).Apply(Map(), sender, triggers));
    EXPECT_THAT(sender.lines, ElementsAre("LootRuin: " + IdText(vault) + " by " + IdText(Player(2)) +
                                              " none G0150:R0000:Y0000:E0000:W0000",
                                          "GiveItem to " + IdText(Player(2)) + ": " + IdText(item)));
    CCurrency expected = before;
    expected += CCurrency("G0150:R0000:Y0000:E0000:W0000");
    EXPECT_EQ(Bank(2), expected);
    EXPECT_EQ(GetRuin(&Map(), vault)->GetLooter(), Player(2));
    EXPECT_THAT(GetStack(&Map(), delvers)->GetInventory().GetItems(), testing::Contains(item));

    // Looted once: a second looting is refused and pays nothing.
    sender.lines.clear();
    EXPECT_FALSE(CEffectLootRuin(vault, delvers).Apply(Map(), sender, triggers));
    EXPECT_THAT(sender.lines, IsEmpty());
    EXPECT_EQ(Bank(2), expected);
}

TEST_F(BattleEffectsTest, RefusedLootChangesAndSendsNothing) {
    struct Case {
        // Two of these cases pay nothing but answer differently: a ruin already looted gives
        // false, a looter that no longer exists gives true.
        const char* what;
        // 0 looted by another player, 2 no reward item, 3 the looter is gone.
        int setUp;
        bool answer;
        bool paid;
        bool itemMessage;
    } cases[] = {
        {"already looted by another player", 0, false, false, false},
        {"no reward item: cash only", 2, true, true, false},
        {"a looter that is gone", 3, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const CNorvastID vault = Vault();
        CNorvastID delvers = StackAt(kVaultDelvers);
        switch (c.setUp) {
        case 0:
            ASSERT_TRUE(VisitorChangeRuinLootState(vault, Player(1), &Map(), kVisitorApply));
            break;
        case 2:
            GetRuinForChange(&Map(), vault)->SetItem(CNorvastID());
            break;
        default:
            ASSERT_TRUE(VisitorEraseStack(delvers, &Map(), kVisitorApply));
        }
        // Preparing the case changes the map as well. The marks are dropped here, so the changed
        // set afterwards holds only what the effect touched, and an empty set proves that it
        // touched nothing.
        ScenarioMap().ResetChanges();
        sender.lines.clear();
        const CCurrency before = Bank(2);
        const CNorvastID item = Map().GetNextId(kIdTypeItem);
        EXPECT_EQ(CEffectLootRuin(vault, delvers).Apply(Map(), sender, triggers), c.answer);
        EXPECT_EQ(Bank(2) == before, !c.paid);
        // The id read before Apply stays without an object as long as no item is created, so this
        // shows that none was made, whether or not cash was paid.
        EXPECT_EQ(Map().FindObject(item) != nullptr, c.itemMessage);
        if (!c.paid) {
            EXPECT_THAT(sender.lines, IsEmpty());
            EXPECT_THAT(ScenarioMap().GetChangedSet(), IsEmpty());
        } else {
            // With cash alone there is the looting message and no GiveItem line after it.
            EXPECT_EQ(sender.lines.size(), 1u);
        }
    }
}

} // namespace
