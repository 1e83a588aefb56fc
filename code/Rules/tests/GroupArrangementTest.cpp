// The arrangement of a group's places: big and melee units in front, the others behind, centring,
// and a stack taking the best units of the garrison it stands in.
#include "StrengthTestFixture.h"

#include "GlobalData/IUsUnit.h"
#include "Rules/GroupArrangement.h"
#include "Rules/HiringLists.h"
#include "Rules/StackRules.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "TestSupport/KyTestCaseName.h"
#include "TestSupport/KyTestWorld/KyAllOrNothing.h"

#include <string>

using namespace strengthtest;

namespace {

constexpr const char kArrangeBigLeader[] = "G000UU0012"; // the sample's big human leader, melee

// Adds readers for a group's places to the world fixture; the tests set a group up, call a rule
// and compare what stands where. Places run from 0 to 5. The expected strings show the even places
// as the front and the odd ones as the rear, with a big unit filling a front place and the rear
// place behind it, such as 0 and 1.
class GroupArrangementTest : public StrengthWorldTest {
protected:
    // Fetches the group anew on each call instead of keeping a pointer, so that a test can go on
    // calling it after a rule has changed the map. The holder may be a stack or a fortification.
    const CNorUnitGroup* Group(const CNorvastID& holder) { return GetUnitGroupOf(m_map.get(), holder); }
    // The units' letters by place: '.' for an empty place, '?' for a unit not named.
    std::string Layout(const CNorvastID& holder, const std::vector<std::pair<CNorvastID, char>>& names) {
        // One letter is written for each place, so the result is six characters long. A big unit's
        // id is found on both places it fills and its letter comes twice: a leader on 0 with
        // archers on 3 and 5 reads BB.a.b.
        std::string out;
        for (int32_t place = 0; place < 6; ++place) {
            const CNorvastID id = Group(holder)->GetUnitIdByPosition(place);
            // The '?' survives only when no entry of names matches, so a unit the test did not
            // expect spoils the comparison instead of passing for an empty place.
            char c = id.IsEmpty() ? '.' : '?';
            for (const auto& [unit, letter] : names)
                if (!id.IsEmpty() && id == unit) c = letter;
            out += c;
        }
        return out;
    }
};

// Runs the same group through both modes of the arrangement. The second call starts from the
// result of the first, so the centred layout is also shown to be reachable from the plain one.
TEST_F(GroupArrangementTest, BigFighterInFrontArchersBehind) {
    const CNorvastID stack = NewStack(kArrangeBigLeader, {2, 2});
    const CNorvastID leader = GetStack(m_map.get(), stack)->GetLeader();
    // The leader stands on place 2 first, so that the arrangement has something to do.
    const int32_t start = Group(stack)->GetUnitPosition(leader);
    // The swap is made only when needed, since the place on which a new stack's leader starts is
    // not fixed by this test.
    if (start != 2) {
        ASSERT_TRUE(SwapUnitPositions(m_map.get(), stack, start, stack, 2));
    }
    ASSERT_EQ(Group(stack)->GetUnitPosition(leader), 2);
    CNorvastID archers[2];
    int added = 0;
    // With the big leader on 2 and 3, place 3 is not empty, so the archers go to 5 and 1. The test
    // for an empty place comes first, and a unit that could not be added leaves the count alone,
    // so the next place is tried for it.
    for (int32_t place : {5, 3, 1})
        if (added < 2 && Group(stack)->GetUnitIdByPosition(place).IsEmpty()) {
            archers[added] = AddUnit(stack, kArcher, place);
            if (!archers[added].IsEmpty()) ++added;
        }
    // Both archers must exist before their ids are used as names; an empty id would match no place
    // in Layout.
    ASSERT_EQ(added, 2);
    const std::vector<std::pair<CNorvastID, char>> names = {
        {leader, 'B'}, {archers[0], 'a'}, {archers[1], 'b'}};

    ASSERT_TRUE(ArrangeGroup(m_map.get(), stack, false));
    const std::string plain = Layout(stack, names);
    // The two archers are of one type and nothing ranks one above the other, so either order
    // behind is accepted. The leader has to move from place 2 to place 0.
    EXPECT_TRUE(plain == "BB.a.b" || plain == "BB.b.a") << plain;

    ASSERT_TRUE(ArrangeGroup(m_map.get(), stack, true));
    const std::string centred = Layout(stack, names);
    // Centring puts the big leader on the middle pair, 2 and 3. The archers then stand on 1 and 5,
    // the rear places that are left on either side.
    EXPECT_TRUE(centred == ".aBB.b" || centred == ".bBB.a") << centred;
}

// Checks the order among melee units, then the groups for which there is nothing to arrange: a
// leader alone, an empty id and an id that is no holder.
TEST_F(GroupArrangementTest, MeleeByValueThenLoneAndMissingGroups) {
    const CNorvastID stack = NewStack(kArrangeBigLeader, {2, 2});
    const CNorvastID leader = GetStack(m_map.get(), stack)->GetLeader();
    CNorvastID weak, strong;
    // Both fighters start on rear places, and the weaker one is added first. The expected order
    // can therefore come neither from the starting places nor from the order of adding.
    for (int32_t place : {5, 3, 1}) {
        if (!Group(stack)->GetUnitIdByPosition(place).IsEmpty()) continue;
        if (weak.IsEmpty())
            weak = AddUnit(stack, kPlain, place);
        else if (strong.IsEmpty())
            strong = AddUnit(stack, kTwice, place);
    }
    // Checked after the loop because a taken place is skipped there, and too few free places would
    // leave one of the ids empty.
    ASSERT_FALSE(weak.IsEmpty());
    ASSERT_FALSE(strong.IsEmpty());
    ASSERT_TRUE(ArrangeGroup(m_map.get(), stack, false));
    // The big leader first, then the melee units by value, all in front.
    EXPECT_EQ(Layout(stack, {{leader, 'B'}, {strong, 's'}, {weak, 'w'}}), "BBs.w.");

    // A second stack on a cell of its own, holding just its leader.
    const CNorvastID lone = NewStack(kLeader, {10, 10});
    const CNorvastID loneLeader = GetStack(m_map.get(), lone)->GetLeader();
    const int32_t before = Group(lone)->GetUnitPosition(loneLeader);
    // Centring is asked for, yet a single unit keeps the place it had. The call still answers
    // true: having nothing to move is no failure.
    EXPECT_TRUE(ArrangeGroup(m_map.get(), lone, true));
    EXPECT_EQ(Group(lone)->GetUnitPosition(loneLeader), before);

    // False is kept for a holder that has no group, so a caller can tell it from a group that
    // needed no change.
    EXPECT_FALSE(ArrangeGroup(m_map.get(), CNorvastID(), false));
    EXPECT_FALSE(ArrangeGroup(m_map.get(), leader, false)); // a unit holds no group
}

// Moves a leader to another place within one stack by naming that stack as both holders, then
// checks that a missing holder is refused.
TEST_F(GroupArrangementTest, SwapExchangesTwoPlaces) {
    const CNorvastID stack = NewStack(kLeader, {2, 2});
    const CNorvastID leader = GetStack(m_map.get(), stack)->GetLeader();
    const int32_t from = Group(stack)->GetUnitPosition(leader);
    // Picks a target that differs from the start: a leader on 4 goes to 2, and one on any other
    // place goes to 4. Without the choice, a leader already on 4 would be swapped with itself and
    // the test would prove nothing.
    const int32_t to = from == 4 ? 2 : 4;
    ASSERT_TRUE(SwapUnitPositions(m_map.get(), stack, from, stack, to));
    EXPECT_EQ(Group(stack)->GetUnitPosition(leader), to);
    EXPECT_FALSE(SwapUnitPositions(m_map.get(), CNorvastID(), 0, stack, 1));
}

// Reduces both groups to known units first, so that the one fighter placed in the garrison is the
// only unit that can move. The refused calls come before the accepted one, as they must find the
// fighter still in the village.
TEST_F(GroupArrangementTest, StackTakesTheGarrisonsBestUnits) {
    // The sample's stack standing in Emberfield, a village whose leader has room for more.
    CNorvastID stack;
    // Goes through all stacks and looks for one that is inside something and stands on the
    // expected cell. The assertion after the loop catches a sample in which no such stack is
    // found.
    for (iterator_omap it(m_map.get(), kIdTypeStack); !it.IsEnd(); it.Next())
        if (GetStack(m_map.get(), *it.GetId())->IsInside() &&
            GetStack(m_map.get(), *it.GetId())->GetPosition() == CKyPoint(43, 16))
            stack = *it.GetId();
    ASSERT_FALSE(stack.IsEmpty());
    const CNorvastID city = GetStack(m_map.get(), stack)->GetInside();
    // A garrison of one strong fighter only.
    const KyVector<CNorvastID> garrison = Group(city)->GetUnits();
    for (const CNorvastID& unit : garrison)
        ASSERT_TRUE(VisitorRmvUnitFromGroup(unit, city, false, true, m_map.get(), kVisitorApply));
    // The stack keeps only its leader.
    const CNorvastID leader = GetStack(m_map.get(), stack)->GetLeader();
    const KyVector<CNorvastID> own = Group(stack)->GetUnits();
    // The leader is passed over: the stack must remain a led stack for the reinforcement to work
    // on.
    for (const CNorvastID& unit : own)
        if (unit != leader) {
            ASSERT_TRUE(VisitorRmvUnitFromGroup(unit, stack, false, false, m_map.get(), kVisitorApply));
        }
    const CNorvastID strong = AddUnit(city, kTwice, 0);
    ASSERT_FALSE(strong.IsEmpty());

    // Three refusals: no city, no stack, and a stack that exists but does not stand in this city.
    EXPECT_FALSE(ReinforceStackFromGarrison(m_map.get(), stack, CNorvastID()));
    EXPECT_FALSE(ReinforceStackFromGarrison(m_map.get(), CNorvastID(), city));
    const CNorvastID otherStack = NewStack(kLeader, {2, 2});
    EXPECT_FALSE(ReinforceStackFromGarrison(m_map.get(), otherStack, city)); // not inside
    // One look after the three refusals is enough, since a unit moved by any of them would be
    // missing here.
    EXPECT_TRUE(Group(city)->HasUnit(strong));

    // The fighter has to change groups, not be copied: it is looked for in the stack and must be
    // gone from the city, while the leader stays in the stack.
    ASSERT_TRUE(ReinforceStackFromGarrison(m_map.get(), stack, city));
    EXPECT_TRUE(Group(stack)->HasUnit(strong));
    EXPECT_FALSE(Group(city)->HasUnit(strong));
    EXPECT_TRUE(Group(stack)->HasUnit(leader));
}

} // namespace

namespace {

// A stack led by `leaderType` created inside a village of SIZE 3 whose garrison is emptied and then
// given the listed units; the stack's id through `stack`, the village's through `city`.
class ReinforceLimitsTest : public GroupArrangementTest {
protected:
    // Prepares the village in a fixed order: find one that accepts the leader, empty its garrison,
    // create the stack, then add the listed units. It returns void because the ASSERT macros of
    // GoogleTest can be used only in functions that do.
    void Build(const char* leaderType, std::initializer_list<const char*> garrisonTypes) {
        for (iterator_omap it(m_map.get(), kIdTypeFortification); !it.IsEnd(); it.Next()) {
            const CFortification* f = GetFortification(m_map.get(), *it.GetId());
            // The visitor is asked in check mode first, which tells whether the stack could be
            // created here without creating it. A fortification that already has a visiting stack
            // is passed over.
            if (f->GetVisitingStack().IsEmpty() &&
                VisitorCreateStackInside(kytest::Id(leaderType), *it.GetId(), 0, m_map.get(),
                                         kVisitorCheck)) {
                city = *it.GetId();
                break;
            }
        }
        ASSERT_FALSE(city.IsEmpty());
        // The units are listed before the removals begin, since the loop changes the group that
        // the list comes from.
        const KyVector<CNorvastID> garrison = Group(city)->GetUnits();
        for (const CNorvastID& unit : garrison) {
            ASSERT_TRUE(VisitorRmvUnitFromGroup(unit, city, false, true, m_map.get(), kVisitorApply));
        }
        // The visitor answers only whether it succeeded, so the new stack's id is read from the
        // counter beforehand. Nothing that creates a stack may come between this line and the
        // next, or the id would name another stack.
        stack = m_map->GetNextId(kIdTypeStack);
        ASSERT_TRUE(VisitorCreateStackInside(kytest::Id(leaderType), city, 0, m_map.get(), kVisitorApply));
        int32_t place = 0;
        for (const char* type : garrisonTypes) {
            const CNorvastID unit = AddUnit(city, type, place);
            ASSERT_FALSE(unit.IsEmpty()) << type;
            units.push_back(unit);
            // Units go on the front places 0, 2 and 4. The list can therefore hold at most three
            // types; a fourth would get place 6, beyond the last one.
            place += 2;
        }
    }
    // Set by Build and empty until it has run.
    CNorvastID stack, city;
    // In the order of the types given to Build, so units[0] is the first type listed.
    std::vector<CNorvastID> units;
};

// The healer is left in the city although the stack takes the fighter listed after it, so a
// refused unit does not end the search for others.
TEST_F(ReinforceLimitsTest, RodPlanterTakesNoNonDamagingUnit) {
    Build("G000UU0015", {kHealer, kPlain}); // the sample's rod-planting leader
    ASSERT_TRUE(ReinforceStackFromGarrison(m_map.get(), stack, city));
    EXPECT_TRUE(Group(city)->HasUnit(units[0]));
    EXPECT_TRUE(Group(stack)->HasUnit(units[1]));
}

// The counterpart of the test above: the same garrison under another leader moves as a whole. It
// shows that the healer stayed behind because of the leader's type, not for want of room.
TEST_F(ReinforceLimitsTest, AnotherLeaderTakesTheHealerToo) {
    Build(kLeader, {kHealer, kPlain});
    ASSERT_TRUE(ReinforceStackFromGarrison(m_map.get(), stack, city));
    EXPECT_TRUE(Group(stack)->HasUnit(units[0]));
    EXPECT_TRUE(Group(stack)->HasUnit(units[1]));
}

// A strong unit that may not be moved must be passed over, without making the whole reinforcement
// fail or keeping the weaker unit from going.
TEST_F(ReinforceLimitsTest, AGuardianNeverLeavesItsCity) {
    Build(kLeader, {"G000UU0017", kPlain}); // the sample's guardian, far the strongest
    // Establishes the premise first: the visitor itself refuses to take this unit out of the city.
    // If it accepted, the expectations below would test something else.
    ASSERT_FALSE(VisitorRmvUnitFromGroup(units[0], city, false, false, m_map.get(), kVisitorCheck));
    ASSERT_TRUE(ReinforceStackFromGarrison(m_map.get(), stack, city));
    EXPECT_TRUE(Group(city)->HasUnit(units[0]));
    EXPECT_TRUE(Group(stack)->HasUnit(units[1]));
}

} // namespace

namespace {

// Finds a capital to hire in and reads its owner's bank. FindCapital must run before the two ids
// or Bank are used.
class HireDismissTest : public GroupArrangementTest {
protected:
    // The first capital of a playable player.
    void FindCapital() {
        for (iterator_omap it(m_map.get(), kIdTypeFortification); !it.IsEnd(); it.Next()) {
            const CFortification* f = GetFortification(m_map.get(), *it.GetId());
            // A capital is recognised as a fortification that is not a village. Neutral owners are
            // left out because the tests need a player who can hire and pay.
            if (!dynamic_cast<const CNorVillage*>(f) && !IsNeutralPlayer(f->GetOwner(), m_map.get())) {
                capital = *it.GetId();
                player = f->GetOwner();
                return;
            }
        }
        FAIL() << "no capital of a playable player";
    }
    // Returns the amount by value, so a result kept before an action stays as it was and can be
    // compared with the bank afterwards.
    CCurrency Bank() { return GetPlayer(m_map.get(), player)->GetBank(); }
    CNorvastID capital, player;
};

TEST_F(HireDismissTest, HirePaysAddsAndKeepsTheTypesName) {
    FindCapital();
    KyVector<CNorvastID> types;
    ASSERT_TRUE(CollectHireableUnits(m_map.get(), player, capital, types));
    ASSERT_FALSE(types.empty());
    const CNorvastID type = types.front();
    int32_t place = -1;
    // Stops at the first place for which the check answers 0, its code for an allowed hire. The
    // place stays -1 when none is accepted, which the assertion below catches.
    for (int32_t p = 0; p < 6 && place < 0; ++p)
        if (CheckEnrollUnit(m_map.get(), player, type, capital, p) == 0) place = p;
    ASSERT_GE(place, 0);

    const CCurrency before = Bank();
    ASSERT_TRUE(HireUnit(m_map.get(), player, type, "", capital, place));
    CCurrency expected = before;
    // The cost is taken from the type's own data, so the test holds whatever unit heads the list.
    expected -= QueryIUsSoldier(FindGlobalUnitType(type))->GetEnrollCost();
    EXPECT_EQ(Bank(), expected);
    const CNorvastID hired = Group(capital)->GetUnitIdByPosition(place);
    ASSERT_FALSE(hired.IsEmpty());
    EXPECT_STREQ(GetUnit(m_map.get(), hired)->GetName(),
                 QueryIUsSoldier(FindGlobalUnitType(type))->GetName());
    // The unit records the turn of the hire, which must be the scenario's current one.
    EXPECT_EQ(GetUnit(m_map.get(), hired)->GetCreationTurn().Get(),
              GetScenarioInfo(m_map.get())->GetCurrentTurn().Get());

    // Refused hires change no bank and add no unit: the place taken, a stack as the holder, no money.
    const int32_t units = Group(capital)->GetUnitCount();
    const CNorvastID stack = NewStack(kLeader, {2, 2});
    CCurrency empty;
    empty.Clear();
    // A place of -1 asks for the first free place of the capital, looked up when the case runs.
    // The flag broke empties the player's bank before the attempt.
    struct Case {
        const char* name;
        CNorvastID holder;
        int32_t place;
        bool broke;
    };
    // The case without money has to come last: it empties the bank and nothing fills it again, so
    // later cases would be refused for lack of money and not for their own reason.
    const Case cases[] = {
        {"the place is taken", capital, place, false},
        {"a stack offers no units", stack, 1, false},
        {"a missing holder", CNorvastID(), 1, false},
        {"the bank cannot pay", capital, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.broke) {
            ASSERT_TRUE(VisitorChangePlayerBank(player, empty, m_map.get(), kVisitorApply));
        }
        int32_t at = c.place;
        for (int32_t p = 0; p < 6 && at < 0; ++p)
            if (Group(capital)->GetUnitIdByPosition(p).IsEmpty()) at = p;
        // Read after the bank may have been emptied, so the comparison is with the amount the
        // refused hire actually met.
        const CCurrency bank = Bank();
        EXPECT_FALSE(HireUnit(m_map.get(), player, type, "", c.holder, at));
        EXPECT_EQ(Bank(), bank);
        EXPECT_EQ(Group(capital)->GetUnitCount(), units);
    }
}

// Tries the refused dismissals first, shows that the soldier is still in its stack, and only then
// dismisses it for good.
TEST_F(HireDismissTest, DismissRunsTheCheckFirst) {
    const CNorvastID stack = NewStack(kLeader, {2, 2});
    const CNorvastID leader = GetStack(m_map.get(), stack)->GetLeader();
    CNorvastID soldier;
    // The loop ends as soon as a soldier has been added; an attempt that returns an empty id lets
    // it go on to the next free place.
    for (int32_t p = 0; p < 6 && soldier.IsEmpty(); ++p)
        if (Group(stack)->GetUnitIdByPosition(p).IsEmpty()) soldier = AddUnit(stack, kPlain, p);
    ASSERT_FALSE(soldier.IsEmpty());
    const CNorvastID other = NewStack(kLeader, {10, 10});

    EXPECT_FALSE(DismissUnit(m_map.get(), leader, stack));  // the leader while others remain
    EXPECT_FALSE(DismissUnit(m_map.get(), soldier, other)); // not in that group
    EXPECT_FALSE(DismissUnit(m_map.get(), soldier, CNorvastID()));
    EXPECT_TRUE(Group(stack)->HasUnit(soldier));
    ASSERT_TRUE(DismissUnit(m_map.get(), soldier, stack));
    EXPECT_FALSE(Group(stack)->HasUnit(soldier));
    // Dismissing does more than take the unit out of the group: its object is gone from the
    // scenario too.
    EXPECT_EQ(GetUnit(m_map.get(), soldier), nullptr);
}

} // namespace

namespace {

// Every group action of several steps refused at each of its fetches in turn: a refused action leaves
// the scenario as it was.
using GroupCase = kytest::AllOrNothingCase<StrengthWorldTest>;

// The rows hold functions and not ready ids, because GoogleTest collects the parameters before any
// fixture has built its world. The function prepares the case on the test's map and returns the
// action to be tried.
const GroupCase kGroupAllOrNothingCases[] = {
    {"hire a named unit",
     [](StrengthWorldTest& t) -> kytest::RuleAction {
         CNorvastID capital, player;
         for (iterator_omap it(t.m_map.get(), kIdTypeFortification); !it.IsEnd() && capital.IsEmpty();
              it.Next()) {
             const CFortification* f = GetFortification(t.m_map.get(), *it.GetId());
             if (!dynamic_cast<const CNorVillage*>(f) && !IsNeutralPlayer(f->GetOwner(), t.m_map.get())) {
                 capital = *it.GetId();
                 player = f->GetOwner();
             }
         }
         KyVector<CNorvastID> types;
         // EXPECT is used here because the lambda returns a value, which the ASSERT macros do not
         // allow. The code after it therefore still runs on failure, and the next line guards
         // against reading the front of an empty list.
         EXPECT_TRUE(CollectHireableUnits(t.m_map.get(), player, capital, types) && !types.empty());
         const CNorvastID type = types.empty() ? CNorvastID() : types.front();
         int32_t place = -1;
         for (int32_t p = 0; p < 6 && place < 0; ++p)
             if (CheckEnrollUnit(t.m_map.get(), player, type, capital, p) == 0) place = p;
         EXPECT_GE(place, 0);
         // The ids are captured by value, as the locals are gone when the action runs. The action
         // works on the map it is handed, which leaves the choice of map to the helper that calls
         // it.
         return [=](INorvastObjectMap* m) { return HireUnit(m, player, type, "Aldric", capital, place); };
     }},
    {"dismiss a unit",
     [](StrengthWorldTest& t) -> kytest::RuleAction {
         const CNorvastID stack = t.NewStack(kLeader, {2, 2});
         CNorvastID soldier;
         for (int32_t p = 0; p < 6 && soldier.IsEmpty(); ++p)
             if (GetUnitGroupOf(t.m_map.get(), stack)->GetUnitIdByPosition(p).IsEmpty())
                 soldier = t.AddUnit(stack, kPlain, p);
         EXPECT_FALSE(soldier.IsEmpty());
         // The soldier and its stack were set up beforehand, so only the dismissal itself is put
         // to the test.
         return [=](INorvastObjectMap* m) { return DismissUnit(m, soldier, stack); };
     }},
};

class GroupAllOrNothingTest : public StrengthWorldTest, public ::testing::WithParamInterface<GroupCase> {};

// The case is prepared inside the test body, when the world exists; the shared helper then runs
// the action and judges the outcome.
TEST_P(GroupAllOrNothingTest, ARefusedStepLeavesNothing) {
    const kytest::RuleAction action = GetParam().make(*this);
    kytest::ExpectAllOrNothingRow(*m_map, action, GetParam().answersTrue);
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupAllOrNothingTest, testing::ValuesIn(kGroupAllOrNothingCases),
                         kytest::CaseName());

} // namespace
