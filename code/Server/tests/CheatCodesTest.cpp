// The chat codes on the sample scenario: each of the seventeen changes the sender's game as it says
// and tells the clients, the winning code works for the first seat alone, the turn prefix reads its
// number with bounds, and the texts never stand in the program's bytes.
#include "Server/ServerCheatCodes.h"
#include "Server/tests/EffectTextFixture.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/IUsUnit.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitVisitors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

using namespace effecttest;

namespace {

// Takes the text by value and changes the copy, so the caller's string stays as it was. The lambda
// takes unsigned char because std::toupper is undefined for negative char values.
std::string CheatUpper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The helpers read m_map anew on each call, so they follow the map that FreshMap puts in place.
// Changes go through Apply or the visitors, and the lines sent to clients are read back from
// sender. CNorvastID values survive a change of map contents, while object pointers are fetched
// again after it.
class CheatCodesTest : public EffectWorldTest {
protected:
    CNorvastID Human() const { return Player(1); }
    CNorvastID Heretic() const { return Player(2); }

    // Walks the map's stack objects and keeps the ids whose owner matches, in the order of the
    // walk. UnitsOf and UnitIdsOf build on this order. An owner without stacks gives an empty
    // list.
    std::vector<CNorvastID> StacksOf(const CNorvastID& owner) const {
        std::vector<CNorvastID> stacks;
        for (iterator_omap walk(m_map.get(), kIdTypeStack); !walk.IsEnd(); walk.Next()) {
            const auto* stack = dynamic_cast<const CNorStack*>(walk.GetObject());
            if (stack && stack->GetOwner() == owner) stacks.push_back(*walk.GetId());
        }
        return stacks;
    }
    // Every unit of the owner's stacks.
    std::vector<const CNorUnit*> UnitsOf(const CNorvastID& owner) const {
        // These pointers belong to the map, so they suit checks that read and then drop them.
        // Loops that change units go over UnitIdsOf instead.
        std::vector<const CNorUnit*> units;
        for (const CNorvastID& stack : StacksOf(owner))
            for (const CNorvastID& id : GetStack(m_map.get(), stack)->GetGroup().GetUnits())
                units.push_back(GetUnit(m_map.get(), id));
        return units;
    }
    // The ids are gathered before the caller changes anything, so no group is being walked while a
    // visitor works on its units.
    std::vector<CNorvastID> UnitIdsOf(const CNorvastID& owner) const {
        std::vector<CNorvastID> ids;
        for (const CNorvastID& stack : StacksOf(owner))
            for (const CNorvastID& id : GetStack(m_map.get(), stack)->GetGroup().GetUnits())
                ids.push_back(id);
        return ids;
    }
    int32_t Relation() const {
        return GetDiplomacy(m_map.get())->GetRelation(LRaceCategory::L_HUMAN, LRaceCategory::L_HERETIC);
    }
    int32_t Turn() const { return GetScenarioInfo(m_map.get())->GetCurrentTurn().Get(); }
    // The number of hidden cells of the player's fog.
    int HiddenCells(const CNorvastID& player) const {
        const CNorvastMapFog* fog = GetPlayerFog(m_map.get(), player);
        int hidden = 0;
        // The fog pointer is tested in the outer condition, which lets the inner loop use it
        // unguarded. Without a fog the count is 0.
        for (int y = 0; fog && y < fog->GetSide(); ++y)
            for (int x = 0; x < fog->GetSide(); ++x) {
                bool fogged = false;
                fog->GetFog(fogged, CKyPoint(x, y));
                hidden += fogged ? 1 : 0;
            }
        return hidden;
    }
    // Human() is always passed as the first seat, while player is the sender of the line. Passing
    // Heretic() therefore plays a sender who does not hold the first seat.
    bool Apply(const std::string& text, const CNorvastID& player) {
        return ApplyCheatCode(*m_map, sender, Human(), text, player);
    }
    // A failed ASSERT only leaves this method, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    void FreshMap() {
        // Assigning the new scenario drops the map that the case before changed, so raw pointers
        // into the old one must be taken again.
        m_map = s_world->SampleScenario();
        ASSERT_NE(m_map, nullptr);
        sender.lines.clear();
    }
};

// One row of the table below. The loop runs before, clears the sent lines, applies the code and
// then runs check.
struct CheatEffectCase {
    // Index handed to CheatCodeText, from 0 to kCheatCodeCount - 1.
    int entry;
    // Prepares what the code undoes; may be empty.
    std::function<void()> before;
    std::function<void()> check;
};

// Runs each row on its own fresh map, so the changes of one code cannot help or hide those of the
// next.
TEST_F(CheatCodesTest, EveryCodeChangesTheSendersGameAndRefreshes) {
    // Still null while the table is built. The lambdas capture it by reference and so see the
    // pointer that the loop sets for each row; a capture by value would keep the null.
    INorvastObjectMap* map = nullptr;
    // Filled by the preparation of entry 14 and read by its check, so it has to outlive both
    // lambdas.
    std::vector<std::string> typesBefore;
    const std::vector<CheatEffectCase> cases = {
        {0,
         {},
         [&] {
             const CCurrency& bank = GetPlayer(map, Human())->GetBank();
             // The bound is inclusive, so kWhite is checked too.
             for (int part = CCurrency::kGold; part <= CCurrency::kWhite; ++part)
                 EXPECT_EQ(bank.Get(part), 9999) << part;
             // The other player's gold shows that the code fills the sender's bank and not both.
             EXPECT_NE(GetPlayer(map, Heretic())->GetBank().Get(CCurrency::kGold), 9999);
         }},
        {1,
         [&] {
             // Moves the allowance away from its starting value first, so the check does not pass
             // on the untouched sample.
             for (const CNorvastID& stack : StacksOf(Human()))
                 ASSERT_TRUE(VisitorChangeStackMoveAllowance(stack, 1000, map, kVisitorApply));
         },
         [&] {
             for (const CNorvastID& stack : StacksOf(Human())) {
                 const CNorStack* object = GetStack(map, stack);
                 // Without this line a move of 0 would pass for a stack whose leader value is also
                 // 0.
                 EXPECT_GT(object->GetMove(), 0);
                 EXPECT_EQ(object->GetMove(), object->GetLeaderValue(map));
             }
         }},
        {2,
         [&] {
             // Takes one hit point from each unit, so reaching the maximum again needs the code to
             // heal.
             for (const CNorvastID& unit : UnitIdsOf(Human()))
                 ASSERT_TRUE(VisitorChangeUnitHP(unit, -1, map, kVisitorApply));
         },
         [&] {
             for (const CNorUnit* unit : UnitsOf(Human()))
                 EXPECT_EQ(unit->GetHitPoints(), unit->GetHitPointMax());
         }},
        {3,
         [&] {
             // Both sides are struck down by a loss of 9999 hit points. The human units must then
             // live again and the heretic ones stay dead, which shows that the code revives the
             // sender's units only.
             for (const CNorvastID& unit : UnitIdsOf(Human()))
                 ASSERT_TRUE(VisitorChangeUnitHP(unit, -9999, map, kVisitorApply));
             for (const CNorvastID& unit : UnitIdsOf(Heretic()))
                 ASSERT_TRUE(VisitorChangeUnitHP(unit, -9999, map, kVisitorApply));
         },
         [&] {
             for (const CNorUnit* unit : UnitsOf(Human()))
                 EXPECT_TRUE(unit->IsAlive());
             for (const CNorUnit* unit : UnitsOf(Heretic()))
                 EXPECT_FALSE(unit->IsAlive());
         }},
        {4,
         {},
         [&] {
             // The size is asserted first because end() - 3 is invalid on a shorter list. Lines
             // before the last three are allowed here.
             ASSERT_GE(sender.lines.size(), 3u);
             EXPECT_EQ(std::vector<std::string>(sender.lines.end() - 3, sender.lines.end()),
                       (Lines{"refresh", "won " + IdText(Human()), "end check"}));
         }},
        {5,
         {},
         [&] {
             // Compares the whole list, so nothing may be sent besides these three lines. Unlike
             // entry 4, no winner is named.
             EXPECT_EQ(sender.lines, (Lines{"refresh", "won none", "end check"}));
         }},
        {6, {}, [&] { EXPECT_EQ(HiddenCells(Human()), 0); }},
        {7, [&] { ASSERT_TRUE(ApplyCheatCode(*map, sender, Human(), CheatCodeText(6), Human())); },
         [&] {
             // The preparation has cleared the fog with entry 6. After entry 7 the heretic capital
             // must be hidden again while the sender's own capital stays in view, so covering the
             // whole map would fail.
             bool fogged = false;
             const CNorvastMapFog* fog = GetPlayerFog(map, Human());
             ASSERT_TRUE(fog->GetFog(fogged, kHereticCapital));
             EXPECT_TRUE(fogged);
             ASSERT_TRUE(fog->GetFog(fogged, kHumanCapital));
             EXPECT_FALSE(fogged);
         }},
        {8, {}, [&] { EXPECT_TRUE(GetPlayer(map, Human())->HasSpy(Heretic())); }},
        {9, [&] { ASSERT_TRUE(VisitorPlayerChangeBuildingConstruction(Human(), 1, map, kVisitorApply)); },
         [&] { EXPECT_EQ(GetPlayer(map, Human())->GetConstructionTurn().Get(), 0); }},
        {10, [&] { ASSERT_TRUE(VisitorPlayerAddSpy(Human(), Heretic(), map, kVisitorApply)); },
         [&] {
             // The relation rises to 100 but no alliance follows, and the spy planted by the
             // preparation must be gone. Entry 12 reaches the same relation with the opposite
             // result for both.
             EXPECT_EQ(Relation(), 100);
             EXPECT_FALSE(ArePlayersAllied(map, Human(), Heretic()));
             EXPECT_FALSE(GetPlayer(map, Human())->HasSpy(Heretic()));
         }},
        {11,
         {},
         [&] {
             EXPECT_EQ(Relation(), 0);
             EXPECT_FALSE(ArePlayersAllied(map, Human(), Heretic()));
         }},
        {12, [&] { ASSERT_TRUE(VisitorPlayerAddSpy(Human(), Heretic(), map, kVisitorApply)); },
         [&] {
             // The planted spy has to survive this code, in contrast to entry 10.
             EXPECT_EQ(Relation(), 100);
             EXPECT_TRUE(ArePlayersAllied(map, Human(), Heretic()));
             EXPECT_TRUE(GetPlayer(map, Human())->HasSpy(Heretic()));
         }},
        {13,
         {},
         [&] {
             // Counts the units that were really compared. The skips below could otherwise leave
             // the row passing without having checked anything.
             int grown = 0;
             for (const CNorvastID& stack : StacksOf(Human())) {
                 bool grew = false;
                 for (const CNorvastID& id : GetStack(map, stack)->GetGroup().GetUnits()) {
                     const CNorUnit* unit = GetUnit(map, id);
                     const IUsSoldier* soldier = QueryIUsSoldier(unit->GetType());
                     // Nobles, dead units and units with no further experience step are left out
                     // of the comparison.
                     if (CastToIUsNoble(unit->GetType()) || !unit->IsAlive() || soldier->GetXpNext() <= 0)
                         continue;
                     // One point short of the next level: a unit with a GetXpNext() of 80 must
                     // hold 79.
                     EXPECT_EQ(unit->GetExperience(), soldier->GetXpNext() - 1)
                         << unit->GetTypeId().ToString().c_str();
                     grew = true;
                     ++grown;
                 }
                 // The level is checked only for stacks in which at least one unit was compared.
                 if (grew) {
                     EXPECT_EQ(GetStack(map, stack)->GetCreationLevel(), 2);
                 }
             }
             EXPECT_GT(grown, 0);
         }},
        {14,
         [&] {
             // Type ids are saved as text, so the later comparison does not depend on objects that
             // the code may replace.
             typesBefore.clear();
             for (const CNorUnit* unit : UnitsOf(Human()))
                 typesBefore.push_back(unit->GetTypeId().ToString().c_str());
         },
         [&] {
             std::vector<std::string> typesAfter;
             for (const CNorUnit* unit : UnitsOf(Human())) {
                 const IUsSoldier* soldier = QueryIUsSoldier(unit->GetType());
                 // No unit may be left with enough experience for a step it has not taken: either
                 // there is no further step or the experience lies below it.
                 EXPECT_TRUE(soldier->GetXpNext() <= 0 || unit->GetExperience() < soldier->GetXpNext());
                 typesAfter.push_back(unit->GetTypeId().ToString().c_str());
             }
             // The units grew into new types.
             ASSERT_EQ(typesAfter.size(), typesBefore.size());
             // The lists are compared position by position, and one changed type is enough to
             // pass.
             EXPECT_NE(typesAfter, typesBefore);
             // Only the first line is fixed here, as other lines may follow it. The loop leaves
             // entry 14 out of its check of the last line for this reason.
             EXPECT_EQ(sender.lines.front(), "refresh");
         }},
        {15,
         {},
         [&] {
             for (const CNorvastID& stack : StacksOf(Human()))
                 EXPECT_TRUE(GetStack(map, stack)->IsInvisible());
             // The heretic's scout was invisible before; his other stacks stay seen.
             for (const CNorvastID& stack : StacksOf(Heretic()))
                 EXPECT_EQ(GetStack(map, stack)->IsInvisible(), stack == StackAt(kInvisibleScout));
         }},
        {16, {}, [&] { EXPECT_EQ(Turn(), 1 + 12); }},
    };
    // A code added without a row fails here. Only the number of rows is compared, so the entry
    // values must still be kept distinct by hand.
    ASSERT_EQ(int(cases.size()), kCheatCodeCount);
    for (const CheatEffectCase& c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.entry));
        ASSERT_NO_FATAL_FAILURE(FreshMap());
        map = m_map.get();
        // Fixes the starting turn at 1, so that the suffix 12 leads to the expected 13.
        if (c.entry == kCheatPrefixEntry) {
            ASSERT_TRUE(VisitorInfoCurrentTurn(1, map, kVisitorApply));
        }
        // Calling an empty std::function throws, so rows without a preparation are skipped.
        if (c.before) {
            ASSERT_NO_FATAL_FAILURE(c.before());
        }
        // Must come after the preparation, which may send lines of its own: entry 7 applies a
        // whole code there. Entry 5 compares the complete list and would fail on leftovers.
        sender.lines.clear();
        std::string text = CheatCodeText(c.entry);
        if (c.entry == kCheatPrefixEntry) text += "12";
        // Typed in capitals: the check ignores case.
        ASSERT_TRUE(IsCheatCode(CheatUpper(text)));
        ASSERT_TRUE(Apply(CheatUpper(text), Human()));
        // Entries 4 and 5 end with "end check", and entry 14 is checked for a refresh at the front
        // instead.
        if (c.entry != 4 && c.entry != 5 && c.entry != 14) {
            EXPECT_EQ(sender.lines.back(), "refresh");
        }
        c.check();
    }
}

// Apply answers true although nothing is sent or changed, so its result alone does not prove an
// effect. The object records taken before and after show that the map is the same.
TEST_F(CheatCodesTest, OnlyTheFirstSeatWinsByCode) {
    std::vector<std::string> before = ObjectRecordSet(*m_map);
    EXPECT_TRUE(Apply(CheatCodeText(4), Heretic()));
    EXPECT_TRUE(sender.lines.empty());
    EXPECT_EQ(ObjectRecordSet(*m_map), before);
}

// Entry 10 already brings the relation to 100 without an alliance. Entry 12 must still form the
// alliance although the relation has no distance left to go.
TEST_F(CheatCodesTest, NeutralRelationsThenAllianceLeaveEveryoneAllied) {
    ASSERT_TRUE(Apply(CheatCodeText(10), Human()));
    ASSERT_TRUE(Apply(CheatCodeText(12), Human()));
    EXPECT_EQ(Relation(), 100);
    EXPECT_TRUE(ArePlayersAllied(m_map.get(), Human(), Heretic()));
}

// The number after the prefix: only a count above 0 moves the turn, never past the model's last
// turn, and every form still refreshes.
TEST_F(CheatCodesTest, ThePrefixNumberIsReadWithBounds) {
    struct Case {
        const char* rest;
        int32_t startTurn;
        int32_t turn;
    };
    // Leading blanks and a plus sign are accepted, so " +7" takes turn 5 to 12. Reading stops at
    // the first other character, so "3turns" adds 3 and gives 8. From 995 a count of 10 would
    // reach 1005 and is held at 999. The eleven-digit numbers do not fit in 32 bits: the positive
    // one ends at 999 and the negative one leaves turn 5.
    const Case cases[] = {
        {"0", 5, 5},    {"abc", 5, 5},    {"-5", 5, 5},     {"99999999999", 5, 999},
        {" +7", 5, 12}, {"3turns", 5, 8}, {"10", 995, 999}, {"-99999999999", 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        ASSERT_NO_FATAL_FAILURE(FreshMap());
        // Set after FreshMap, which would otherwise replace the map and lose the starting turn.
        ASSERT_TRUE(VisitorInfoCurrentTurn(c.startTurn, m_map.get(), kVisitorApply));
        const std::string text = CheatCodeText(kCheatPrefixEntry) + c.rest;
        EXPECT_TRUE(IsCheatCode(text));
        EXPECT_TRUE(Apply(text, Human()));
        EXPECT_EQ(Turn(), c.turn);
        // An exact match: one refresh is sent even when the turn stays where it was.
        EXPECT_EQ(sender.lines, Lines{"refresh"});
    }
}

TEST_F(CheatCodesTest, OtherLinesAreNoCodes) {
    const std::string prefix = CheatCodeText(kCheatPrefixEntry);
    // The prefix alone is an entry but does nothing.
    EXPECT_TRUE(IsCheatCode(prefix));
    // IsCheatCode and Apply differ here: the bare prefix is recognised, but applying it answers
    // false and sends nothing.
    EXPECT_FALSE(Apply(prefix, Human()));
    // An ordinary code must match as a whole, so one letter more or a missing first letter is
    // refused. The last text swaps the prefix's final character for a digit, so a number cannot
    // make up for an incomplete prefix.
    for (const std::string& text : {std::string(), std::string("Well met"), CheatCodeText(0) + "x",
                                    CheatCodeText(0).substr(1), prefix.substr(0, prefix.size() - 1) + "5"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(IsCheatCode(text));
        EXPECT_FALSE(Apply(text, Human()));
    }
    EXPECT_TRUE(sender.lines.empty());
    // An index just outside either end of the table gives an empty text.
    EXPECT_TRUE(CheatCodeText(-1).empty());
    EXPECT_TRUE(CheatCodeText(kCheatCodeCount).empty());
}

// The program holds the texts scrambled only: none of them, in either case, is among its bytes.
TEST(CheatCodeTextTest, NoCodeTextStandsInTheProgram) {
    // On Linux this path opens the running executable itself. Binary mode keeps the bytes
    // unchanged.
    std::ifstream file("/proc/self/exe", std::ios::binary);
    ASSERT_TRUE(file);
    // The extra parentheses keep this from being parsed as a function declaration. The stream
    // buffer iterators also keep whitespace bytes, which formatted reading would skip.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A failed or empty read would make the searches below pass without testing anything.
    ASSERT_GT(bytes.size(), 1000u);
    std::set<std::string> texts;
    for (int entry = 0; entry < kCheatCodeCount; ++entry) {
        const std::string text = CheatCodeText(entry);
        // An empty text would be found at position 0, and a very short one could occur in the
        // bytes by chance.
        ASSERT_GE(text.size(), 4u);
        // The second member of the insert result is false for a text already in the set, so two
        // entries sharing a text are reported.
        EXPECT_TRUE(texts.insert(text).second) << "twice: " << entry;
        // The texts come from CheatCodeText at run time. Writing one as a literal in this test
        // would put it into the executable and make the search find it.
        EXPECT_EQ(bytes.find(text), std::string::npos) << entry;
        EXPECT_EQ(bytes.find(CheatUpper(text)), std::string::npos) << entry;
    }
}

} // namespace
