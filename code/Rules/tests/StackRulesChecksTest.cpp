// The stack and unit checks, one table per check with a row for every code in the order the check
// tests them: each row makes its own condition and a later one hold at once, so that a check that
// tests in another order answers another code; no row changes what the scenario saves or its
// identifier counters.
#include "GlobalData/CCurrency.h"
#include "GlobalData/IUsUnit.h"
#include "Rules/CityRules.h"
#include "Rules/HiringLists.h"
#include "Rules/StackRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "StackRulesFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
namespace checks {

using W = StackRulesWorld;

// The human heal building and the heretic one, by the buildings' lists of the lords.
constexpr const char kHumanTemple[] = "G000BB0002";
// The heretic player owns this building when a row starts, so rows wanting the no-temple answer
// take it away with Unbuild. The human player starts without kHumanTemple and is given it with
// Build where a row needs it.
constexpr const char kHereticTemple[] = "G000BB0012";
// Owned at the start: the noble G000UU0016 passes CheckEnrollLeader with no set-up and gets 2 once
// this building is removed.
constexpr const char kHumanGuild[] = "G000BB0001";

// The amount replaces the bank and is not added to it: G0149 leaves the player one gold short of a
// cost of 150. An ASSERT here returns from this helper alone, so the calling set-up goes on and
// RunCheckTable looks for the failure afterwards.
void Bank(W& w, const CNorvastID& player, const char* amount) {
    ASSERT_TRUE(VisitorChangePlayerBank(player, CCurrency(amount), w.map.get(), kVisitorApply));
}
void Build(W& w, const CNorvastID& player, const char* building) {
    ASSERT_TRUE(VisitorPlayerAddCapitalBuilding(player, StackRulesGid(building), 3, false, w.map.get(),
                                                kVisitorApply));
}
void Unbuild(W& w, const CNorvastID& player, const char* building) {
    ASSERT_TRUE(VisitorPlayerDelCapitalBuilding(player, StackRulesGid(building), w.map.get(), kVisitorApply));
}
// Points are taken away, so a negative number heals: Wound(w, unit, -10000) changes the hit points
// by +10000, which the heal table uses to bring a soldier to full.
void Wound(W& w, const CNorvastID& unit, int32_t points) {
    ASSERT_TRUE(VisitorChangeUnitHP(unit, -points, w.map.get(), kVisitorApply));
}
// The blow is far larger than a unit's hit points, and IsAlive then confirms the death. The dead
// unit keeps its id and its place in the group, which the revive rows and the dead-leader row
// need.
void Kill(W& w, const CNorvastID& unit) {
    Wound(w, unit, 10000);
    ASSERT_FALSE(GetUnit(w.map.get(), unit)->IsAlive());
}
// The result of GetStack is used without a null test, so the id must be that of a stack; a city or
// a player will not do.
CNorvastID LeaderOf(W& w, const CNorvastID& stack) {
    return GetStack(w.map.get(), stack)->GetLeader();
}
// The first unit of the holder that is not its stack's leader.
CNorvastID FollowerOf(W& w, const CNorvastID& holder) {
    // Null when the holder is a city and not a stack. The loop then has no leader to skip and
    // returns the group's first unit.
    const CNorStack* stack = GetStack(w.map.get(), holder);
    for (const CNorvastID& unit : GetGroupOfStackOrFort(w.map.get(), holder)->GetUnits())
        if (!stack || unit != stack->GetLeader()) return unit;
    // Reached when the group is empty or holds the leader alone. A row that passes the empty id on
    // would then test the answer for a missing unit instead of its own case.
    return CNorvastID();
}
CNorvastID UnitIn(W& w, const CNorvastID& holder, const char* type) {
    return CSampleStory::UnitOfTypeIn(*w.map, holder, type);
}
// Rows look places up through the unit, so they do not depend on how the sample arranges its
// groups. The holder must have a group, as the pointer is not tested.
int32_t PlaceOf(W& w, const CNorvastID& holder, const CNorvastID& unit) {
    return GetGroupOfStackOrFort(w.map.get(), holder)->GetUnitPosition(unit);
}
// A free place of the holder whose lane partner is free as well; -1 when none.
int32_t FreeLane(W& w, const CNorvastID& holder) {
    const CNorUnitGroup* group = GetGroupOfStackOrFort(w.map.get(), holder);
    // Lanes are the pairs 0-1, 2-3 and 4-5, hence the step of two. With places 0 and 3 taken, the
    // first two lanes fail and 4 is returned. The result is even, the place a big unit can be
    // hired on; the odd partner is a back place, refused with 11.
    for (int32_t place = 0; place < 6; place += 2)
        if (group->GetUnitIdByPosition(place).IsEmpty() && group->GetUnitIdByPosition(place + 1).IsEmpty())
            return place;
    return -1;
}
int32_t FreePlace(W& w, const CNorvastID& holder) {
    const CNorUnitGroup* group = GetGroupOfStackOrFort(w.map.get(), holder);
    // Takes the lowest free place, so the result may be odd and its lane partner may be occupied.
    // That suits a small unit; a big one needs FreeLane.
    for (int32_t place = 0; place < 6; ++place)
        if (group->GetUnitIdByPosition(place).IsEmpty()) return place;
    return -1;
}
// A new stack of one leader on the map beside Kelsewatch.
CNorvastID LoneStack(W& w) {
    const std::vector<CKyPoint> cells = CSampleStory::FreeCellsAround(*w.map, w.ids.kelsewatch);
    EXPECT_FALSE(cells.empty());
    // The creating visitor reports only success, so the id the new stack will get has to be read
    // first. Read after the creation, it would be the id of the stack to come.
    const CNorvastID next = w.map->GetNextId(kIdTypeStack);
    // EXPECT is used because an ASSERT macro cannot stand in a function that returns a value. A
    // failure here is therefore not fatal: the row still runs its check, and the test is reported
    // as failed.
    EXPECT_TRUE(
        VisitorCreateStack(StackRulesGid("G000UU0010"), cells.front(), 3, w.map.get(), kVisitorApply));
    // The creating call names no player, so the human owner and race are set in a second step.
    EXPECT_TRUE(VisitorChangeStackOwner(next, w.ids.human, w.ids.humanRace, w.map.get(), kVisitorApply));
    return next;
}

// A new stack of one leader inside Kelsewatch.
CNorvastID StackInKelsewatch(W& w) {
    // As in LoneStack, the id is read before the creation uses it up. Here the city is named as
    // the holder, and no separate change of owner is made.
    const CNorvastID next = w.map->GetNextId(kIdTypeStack);
    EXPECT_TRUE(VisitorCreateStackInside(StackRulesGid("G000UU0010"), w.ids.kelsewatch, 3, w.map.get(),
                                         kVisitorApply));
    return next;
}
// Adds a soldier of the human stack's kind to the stack, at its first free place.
void AddSoldier(W& w, const CNorvastID& stack) {
    // The type is read from the living sample soldier, so the helper follows the sample if that
    // soldier's type changes.
    const CNorvastID type = GetUnit(w.map.get(), w.ids.humanSoldier)->GetTypeId();
    ASSERT_TRUE(
        VisitorAddUnitToGroup(type, stack, FreePlace(w, stack), 3, false, w.map.get(), kVisitorApply));
}
// It has the signature of a row's setUp, so the swap table names it directly without a lambda.
// Rows that want the flag clear do nothing, as a new world starts that way.
void FlagO(W& w) {
    ASSERT_TRUE(Visitor_cvsgm(true, w.map.get(), kVisitorApply));
}

// One case of a table. The two functions share nothing but the world, so an id made in setUp
// reaches check through w.scratch. The check must leave the scenario as it found it, because
// RunCheckTable compares snapshots around it.
struct CheckRow {
    // Shown with a failure through SCOPED_TRACE; the leading number repeats the expected code for
    // the reader and is not compared with anything.
    const char* name;
    int32_t expected;
    // Runs once on a freshly built world, before the first snapshot, so whatever it changes is not
    // counted against the check.
    std::function<void(W&)> setUp;
    std::function<int32_t(W&)> check;
};

// Builds a new world for each row, so neither a row's set-up nor its order in the table can affect
// another row. A wrong answer or a changed scenario is an EXPECT failure and lets the remaining
// rows run; a failed build or set-up ends the table.
void RunCheckTable(const std::vector<CheckRow>& rows) {
    for (const CheckRow& row : rows) {
        SCOPED_TRACE(row.name);
        W w;
        ASSERT_TRUE(w.Build());
        row.setUp(w);
        // An ASSERT inside setUp or one of its helpers leaves only that function. Without this
        // test the check would run on a half-prepared world and report a misleading code.
        if (::testing::Test::HasFatalFailure()) return;
        // A save leaves some lists in their saved order: the first one puts them there.
        w.Take();
        // This is the state to compare with, taken after setUp and after the first save has
        // settled the list order. Comparing with the first save could show a difference the check
        // did not make.
        const W::Snapshot before = w.Take();
        EXPECT_EQ(row.check(w), row.expected);
        EXPECT_TRUE(w.Take() == before) << "the check changed the scenario";
    }
}

// The missing guild (2) and the leader not offered (3) are both answered before the lack of money
// (1). G000UU0010 costs exactly 150 gold: 149 gives 1, and 150 gives 0, so a bank equal to the
// cost is enough.
TEST(StackRulesChecksTest, CheckEnrollLeader) {
    auto enroll = [](const char* type) {
        // The type is captured by value because the parameter is gone by the time the row runs.
        // The pointer stays valid, since the rows pass string literals.
        return [type](W& w) { return CheckEnrollLeader(w.map.get(), w.ids.human, StackRulesGid(type)); };
    };
    RunCheckTable({
        {"2: a noble without a guild, and no money", 2,
         [](W& w) {
             Unbuild(w, w.ids.human, kHumanGuild);
             Bank(w, w.ids.human, "G0000:R0000:Y0000:E0000:W0000");
         },
         enroll("G000UU0016")},
        {"3: a leader the race does not offer, and no money", 3,
         [](W& w) { Bank(w, w.ids.human, "G0000:R0000:Y0000:E0000:W0000"); }, enroll("G000UU0011")},
        {"3: an id of no unit type", 3, [](W&) {}, enroll("G000BB0001")},
        {"1: the bank one gold short", 1, [](W& w) { Bank(w, w.ids.human, "G0149:R0000:Y0000:E0000:W0000"); },
         enroll("G000UU0010")},
        {"0: exactly the cost", 0, [](W& w) { Bank(w, w.ids.human, "G0150:R0000:Y0000:E0000:W0000"); },
         enroll("G000UU0010")},
        {"0: the noble with the guild", 0, [](W&) {}, enroll("G000UU0016")},
    });
}

// The check is given a holder and a place, not a unit, so an empty place and a holder without a
// group both answer 4. For a leader, company decides first (5, on the map or in a city), then the
// location: alone he gets 6 on the map and 0 in a city.
TEST(StackRulesChecksTest, CheckDismissUnit) {
    RunCheckTable({
        {"4: a free place of a stack on the map", 4, [](W&) {},
         [](W& w) {
             return CheckDismissUnit(w.map.get(), w.ids.hereticStack, FreePlace(w, w.ids.hereticStack));
         }},
        {"4: an id of no holder", 4, [](W&) {},
         [](W& w) { return CheckDismissUnit(w.map.get(), w.ids.human, 0); }},
        {"5: the leader of a stack with others, on the map", 5, [](W&) {},
         [](W& w) {
             return CheckDismissUnit(w.map.get(), w.ids.hereticStack,
                                     PlaceOf(w, w.ids.hereticStack, LeaderOf(w, w.ids.hereticStack)));
         }},
        // A leader goes last: with one other unit his stack keeps him, on the map or in a city.
        {"5: the leader of a stack of two, on the map", 5,
         [](W& w) {
             // The new id is kept in scratch so that the check, a separate function, can find the
             // stack again.
             w.scratch.push_back(LoneStack(w));
             // This second unit is what turns the answer from 6 into 5; the row with the lone
             // leader on the map is the same without it.
             AddSoldier(w, w.scratch.at(0));
         },
         [](W& w) {
             const CNorvastID stack = w.scratch.at(0);
             return CheckDismissUnit(w.map.get(), stack, PlaceOf(w, stack, LeaderOf(w, stack)));
         }},
        {"5: the leader of a stack of two, in a city", 5,
         [](W& w) {
             // The same pair of units as on the map, but inside a city. The answer is still 5, so
             // being in a city frees a leader only when he is alone.
             w.scratch.push_back(StackInKelsewatch(w));
             AddSoldier(w, w.scratch.at(0));
         },
         [](W& w) {
             const CNorvastID stack = w.scratch.at(0);
             return CheckDismissUnit(w.map.get(), stack, PlaceOf(w, stack, LeaderOf(w, stack)));
         }},
        {"6: a lone leader on the map", 6, [](W& w) { w.scratch.push_back(LoneStack(w)); },
         [](W& w) {
             const CNorvastID stack = w.scratch.at(0);
             return CheckDismissUnit(w.map.get(), stack, PlaceOf(w, stack, LeaderOf(w, stack)));
         }},
        {"0: a lone leader in a city", 0, [](W& w) { w.scratch.push_back(StackInKelsewatch(w)); },
         [](W& w) {
             const CNorvastID stack = w.scratch.at(0);
             return CheckDismissUnit(w.map.get(), stack, PlaceOf(w, stack, LeaderOf(w, stack)));
         }},
        // The removal is refused for the guardian as well (1).
        {"2: the capital's guardian", 2, [](W&) {},
         [](W& w) {
             return CheckDismissUnit(w.map.get(), w.ids.capital,
                                     PlaceOf(w, w.ids.capital, UnitIn(w, w.ids.capital, "G000UU0017")));
         }},
        {"1: a soldier of a stack whose leader is dead", 1,
         [](W& w) { Kill(w, LeaderOf(w, w.ids.humanStack)); },
         [](W& w) {
             // The soldier himself is alive and is no leader. The same call with a living leader
             // gives 0 in the last row, so the leader's death alone causes the refusal.
             return CheckDismissUnit(w.map.get(), w.ids.humanStack,
                                     PlaceOf(w, w.ids.humanStack, w.ids.humanSoldier));
         }},
        {"0: the capital's archer", 0, [](W&) {},
         [](W& w) {
             // Same holder as the guardian's row, which shows that 2 depends on the unit and not
             // on the capital.
             return CheckDismissUnit(w.map.get(), w.ids.capital,
                                     PlaceOf(w, w.ids.capital, UnitIn(w, w.ids.capital, "G000UU0023")));
         }},
        {"0: a soldier of a stack", 0, [](W&) {},
         [](W& w) {
             return CheckDismissUnit(w.map.get(), w.ids.humanStack,
                                     PlaceOf(w, w.ids.humanStack, w.ids.humanSoldier));
         }},
    });
}

// The order tested is dead or missing unit (4), full hit points (3), money (2), no temple (6), and
// a temple but a unit out on the map (7). Money comes before the temple here, while
// CheckHealingAvailable asks for the temple first.
TEST(StackRulesChecksTest, CheckHealUnit) {
    // The rows capture this lambda by reference. That holds because RunCheckTable calls them
    // before the test body returns.
    auto heal = [](W& w, const CNorvastID& unit, const CNorvastID& player) {
        return CheckHealUnit(w.map.get(), unit, player);
    };
    RunCheckTable({
        {"4: dead, and no money", 4,
         [](W& w) {
             Kill(w, w.ids.humanSoldier);
             Bank(w, w.ids.human, "G0000:R0000:Y0000:E0000:W0000");
         },
         [&](W& w) { return heal(w, w.ids.humanSoldier, w.ids.human); }},
        {"4: an id of no unit", 4, [](W&) {}, [&](W& w) { return heal(w, w.ids.humanStack, w.ids.human); }},
        {"3: full hit points, no money and no temple", 3,
         [](W& w) {
             // The negative amount heals by 10000, so the soldier is surely at full strength; if
             // wounded he would get 2 from the empty bank.
             Wound(w, w.ids.humanSoldier, -10000);
             Bank(w, w.ids.human, "G0000:R0000:Y0000:E0000:W0000");
         },
         [&](W& w) { return heal(w, w.ids.humanSoldier, w.ids.human); }},
        {"2: wounded, no money and no temple", 2,
         [](W& w) {
             Wound(w, w.ids.humanSoldier, 10);
             Bank(w, w.ids.human, "G0000:R0000:Y0000:E0000:W0000");
         },
         [&](W& w) { return heal(w, w.ids.humanSoldier, w.ids.human); }},
        {"2: an id of no player", 2, [](W& w) { Wound(w, w.ids.humanSoldier, 10); },
         [&](W& w) { return heal(w, w.ids.humanSoldier, w.ids.capital); }},
        {"6: no temple, on the map", 6,
         [](W& w) {
             // The check calls FollowerOf again and gets the same unit, since a wound changes
             // neither the group nor its leader.
             Wound(w, FollowerOf(w, w.ids.hereticStack), 10);
             Unbuild(w, w.ids.heretic, kHereticTemple);
         },
         [&](W& w) { return heal(w, FollowerOf(w, w.ids.hereticStack), w.ids.heretic); }},
        {"7: a temple, on the map", 7,
         [](W& w) {
             // The sample's heretics own their temple.
             ASSERT_TRUE(PlayerHasBuilding(w.map.get(), w.ids.heretic, StackRulesGid(kHereticTemple)));
             // With the temple proven present, the unit's position on the map is what remains to
             // refuse the healing.
             Wound(w, FollowerOf(w, w.ids.hereticStack), 10);
         },
         [&](W& w) { return heal(w, FollowerOf(w, w.ids.hereticStack), w.ids.heretic); }},
        {"0: a stack inside the capital", 0,
         [](W& w) {
             Wound(w, w.ids.humanSoldier, 10);
             Build(w, w.ids.human, kHumanTemple);
         },
         [&](W& w) { return heal(w, w.ids.humanSoldier, w.ids.human); }},
        {"0: the capital's garrison", 0,
         [](W& w) {
             // This unit belongs to the city's own group, while the row before heals one of a
             // stack standing in the city. Both have to be accepted.
             Wound(w, UnitIn(w, w.ids.capital, "G000UU0023"), 10);
             Build(w, w.ids.human, kHumanTemple);
         },
         [&](W& w) { return heal(w, UnitIn(w, w.ids.capital, "G000UU0023"), w.ids.human); }},
    });
}

// The mirror of CheckHealUnit: a living or missing unit is refused first (5), then come money (2),
// the temple (6) and the position on the map (7). There is no counterpart to the full hit points
// answer.
TEST(StackRulesChecksTest, CheckReviveUnit) {
    auto revive = [](W& w, const CNorvastID& unit, const CNorvastID& player) {
        return CheckReviveUnit(w.map.get(), unit, player);
    };
    RunCheckTable({
        {"5: alive, and no money", 5, [](W& w) { Bank(w, w.ids.human, "G0000:R0000:Y0000:E0000:W0000"); },
         [&](W& w) { return revive(w, w.ids.humanSoldier, w.ids.human); }},
        {"5: an id of no unit", 5, [](W&) {}, [&](W& w) { return revive(w, w.ids.capital, w.ids.human); }},
        {"2: dead, no money and no temple", 2,
         [](W& w) {
             Kill(w, w.ids.humanSoldier);
             Bank(w, w.ids.human, "G0000:R0000:Y0000:E0000:W0000");
         },
         [&](W& w) { return revive(w, w.ids.humanSoldier, w.ids.human); }},
        {"6: no temple, on the map", 6,
         [](W& w) {
             // The dead unit stays in the group, so FollowerOf in the check finds this same unit
             // again.
             Kill(w, FollowerOf(w, w.ids.hereticStack));
             Unbuild(w, w.ids.heretic, kHereticTemple);
         },
         [&](W& w) { return revive(w, FollowerOf(w, w.ids.hereticStack), w.ids.heretic); }},
        {"7: a temple, on the map", 7,
         [](W& w) {
             // Guards the premise of the row: without the temple the check would answer 6 and the
             // failure would look like a wrong order of tests.
             ASSERT_TRUE(PlayerHasBuilding(w.map.get(), w.ids.heretic, StackRulesGid(kHereticTemple)));
             Kill(w, FollowerOf(w, w.ids.hereticStack));
         },
         [&](W& w) { return revive(w, FollowerOf(w, w.ids.hereticStack), w.ids.heretic); }},
        {"0: a stack inside the capital", 0,
         [](W& w) {
             Kill(w, w.ids.humanSoldier);
             Build(w, w.ids.human, kHumanTemple);
         },
         [&](W& w) { return revive(w, w.ids.humanSoldier, w.ids.human); }},
    });
}

// Takes a player and no unit, so neither wounds nor position play a part. An unknown player gives
// 1, a missing temple 2 and an empty purse 3.
TEST(StackRulesChecksTest, CheckHealingAvailable) {
    auto available = [](W& w) { return CheckHealingAvailable(w.map.get(), w.ids.human); };
    RunCheckTable({
        {"1: an id of no player", 1, [](W&) {},
         [](W& w) { return CheckHealingAvailable(w.map.get(), w.ids.capital); }},
        {"1: the empty id", 1, [](W&) {},
         [](W& w) { return CheckHealingAvailable(w.map.get(), CNorvastID()); }},
        {"2: no temple and no gold", 2, [](W& w) { Bank(w, w.ids.human, "G0000:R0000:Y0000:E0000:W0015"); },
         available},
        {"3: a temple and no gold", 3,
         [](W& w) {
             Build(w, w.ids.human, kHumanTemple);
             // Fifteen white but no gold still answers 3, so other currencies do not stand in for
             // gold.
             Bank(w, w.ids.human, "G0000:R0000:Y0000:E0000:W0015");
         },
         available},
        {"0: a temple and one gold", 0,
         [](W& w) {
             Build(w, w.ids.human, kHumanTemple);
             // One gold is the smallest amount that passes; the cost of healing a particular unit
             // is not asked here.
             Bank(w, w.ids.human, "G0001:R0000:Y0000:E0000:W0000");
         },
         available},
    });
}

// The rows fix the order money (7), building (8), place (11), room in the group (10), and last the
// holder's kind or the race's offer (1).
TEST(StackRulesChecksTest, CheckEnrollUnit) {
    // G000UU0028: big, hired with G000BB0021; G000UU0020: a small fighter offered in every city.
    auto enroll = [](const char* type, int32_t place) {
        return [type, place](W& w) {
            return CheckEnrollUnit(w.map.get(), w.ids.human, StackRulesGid(type), w.ids.kelsewatch, place);
        };
    };
    RunCheckTable({
        {"7: no money, the building missing", 7,
         [](W& w) { Bank(w, w.ids.human, "G0000:R0000:Y0000:E0000:W0000"); }, enroll("G000UU0028", 1)},
        {"7: an id of no unit type", 7, [](W&) {}, enroll("G000BB0021", 2)},
        {"8: the building missing, a big unit on a back place", 8, [](W&) {}, enroll("G000UU0028", 1)},
        {"11: a big unit on a back place, in a nearly full group", 11,
         [](W& w) {
             // The building has to be there, or the check would stop at 8 before looking at the
             // place.
             Build(w, w.ids.human, "G000BB0021");
             // With the limit lowered to 2 the big unit would also be refused for lack of room
             // (10). The expected 11 shows that the place is looked at first.
             ASSERT_TRUE(VisitorForceUnitMax(w.ids.kelsewatch, 2, w.map.get(), kVisitorApply));
         },
         enroll("G000UU0028", 1)},
        {"11: an occupied place of a stack", 11, [](W&) {},
         [](W& w) {
             // A stack is refused as a holder with 1 even on a free place, as a later row shows,
             // so 11 here proves that the occupied place is noticed earlier.
             return CheckEnrollUnit(w.map.get(), w.ids.human, StackRulesGid("G000UU0020"), w.ids.humanStack,
                                    PlaceOf(w, w.ids.humanStack, w.ids.humanSoldier));
         }},
        {"10: a big unit in a nearly full group", 10,
         [](W& w) {
             Build(w, w.ids.human, "G000BB0021");
             ASSERT_TRUE(VisitorForceUnitMax(w.ids.capital, 2, w.map.get(), kVisitorApply));
         },
         [](W& w) {
             // FreeLane offers a place that fits a big unit, so the place test passes and the
             // lowered limit is what refuses it.
             return CheckEnrollUnit(w.map.get(), w.ids.human, StackRulesGid("G000UU0028"), w.ids.capital,
                                    FreeLane(w, w.ids.capital));
         }},
        {"1: a stack as holder", 1, [](W&) {},
         [](W& w) {
             return CheckEnrollUnit(w.map.get(), w.ids.human, StackRulesGid("G000UU0020"), w.ids.humanStack,
                                    FreePlace(w, w.ids.humanStack));
         }},
        {"1: a type the race does not offer", 1, [](W&) {},
         [](W& w) {
             return CheckEnrollUnit(w.map.get(), w.ids.human, StackRulesGid("G000UU0033"), w.ids.kelsewatch,
                                    FreePlace(w, w.ids.kelsewatch));
         }},
        {"0: a small fighter on a free place", 0, [](W&) {},
         [](W& w) {
             return CheckEnrollUnit(w.map.get(), w.ids.human, StackRulesGid("G000UU0020"), w.ids.kelsewatch,
                                    FreePlace(w, w.ids.kelsewatch));
         }},
        {"0: the big unit with its building, in the capital", 0,
         [](W& w) { Build(w, w.ids.human, "G000BB0021"); },
         [](W& w) {
             return CheckEnrollUnit(w.map.get(), w.ids.human, StackRulesGid("G000UU0028"), w.ids.capital,
                                    FreeLane(w, w.ids.capital));
         }},
    });
}

// Looks at the player and the type alone, with no holder or place. Each currency must suffice by
// itself: 999 gold with 9 white is refused for G000UU0014, while 130 gold with 10 white passes.
TEST(StackRulesChecksTest, CheckEnrollCost) {
    auto cost = [](const char* type) {
        return [type](W& w) { return CheckEnrollCost(w.map.get(), w.ids.human, StackRulesGid(type)); };
    };
    RunCheckTable({
        {"7: one white short", 7, [](W& w) { Bank(w, w.ids.human, "G0999:R0000:Y0000:E0000:W0009"); },
         cost("G000UU0014")},
        {"7: an id of no player", 7, [](W&) {},
         [](W& w) { return CheckEnrollCost(w.map.get(), w.ids.capital, StackRulesGid("G000UU0020")); }},
        {"0", 0, [](W& w) { Bank(w, w.ids.human, "G0130:R0000:Y0000:E0000:W0010"); }, cost("G000UU0014")},
    });
}

// The first place must hold a unit; the second may be free, which makes it a move, or occupied,
// which makes it an exchange. Guardians (2) and leaders (3) are held back only when the two
// holders differ.
TEST(StackRulesChecksTest, CheckSwapUnits) {
    auto swap = [](W& w, const CNorvastID& a, int32_t pa, const CNorvastID& b, int32_t pb) {
        return CheckSwapUnits(w.map.get(), a, pa, b, pb);
    };
    RunCheckTable({
        {"1: a holder without a group", 1, [](W&) {},
         [&](W& w) { return swap(w, w.ids.human, 0, w.ids.humanStack, FreePlace(w, w.ids.humanStack)); }},
        {"1: no unit at the first place", 1, [](W&) {},
         [&](W& w) {
             // Both places are free, so there is nothing to move; an empty second place alone
             // would be no reason to refuse.
             return swap(w, w.ids.humanStack, FreePlace(w, w.ids.humanStack), w.ids.capital,
                         FreePlace(w, w.ids.capital));
         }},
        {"2: a guardian leaving its city, flag O clear", 2, [](W&) {},
         [&](W& w) {
             const CNorvastID guardian = UnitIn(w, w.ids.capital, "G000UU0017");
             return swap(w, w.ids.capital, PlaceOf(w, w.ids.capital, guardian), w.ids.humanStack,
                         FreePlace(w, w.ids.humanStack));
         }},
        // Flag O set lets a guardian change holder; within its city it moves whatever the flag.
        {"0: a guardian leaving its city, flag O set", 0, FlagO,
         [&](W& w) {
             const CNorvastID guardian = UnitIn(w, w.ids.capital, "G000UU0017");
             // The soldier's place is occupied, so this is an exchange, while the row with the
             // flag clear aims at a free place.
             return swap(w, w.ids.capital, PlaceOf(w, w.ids.capital, guardian), w.ids.humanStack,
                         PlaceOf(w, w.ids.humanStack, w.ids.humanSoldier));
         }},
        {"0: a guardian moving inside its city, flag O clear", 0, [](W&) {},
         [&](W& w) {
             const CNorvastID guardian = UnitIn(w, w.ids.capital, "G000UU0017");
             return swap(w, w.ids.capital, PlaceOf(w, w.ids.capital, guardian), w.ids.capital,
                         FreePlace(w, w.ids.capital));
         }},
        {"3: a leader leaving his stack", 3, [](W&) {},
         [&](W& w) {
             const CNorvastID leader = LeaderOf(w, w.ids.humanStack);
             return swap(w, w.ids.humanStack, PlaceOf(w, w.ids.humanStack, leader), w.ids.capital,
                         FreePlace(w, w.ids.capital));
         }},
        {"11: a place outside the group", 11, [](W&) {},
         [&](W& w) {
             // Places run from 0 to 5, so 9 is out of range. The soldier is used because neither
             // the leader's nor the guardian's rule applies to him.
             return swap(w, w.ids.humanStack, PlaceOf(w, w.ids.humanStack, w.ids.humanSoldier),
                         w.ids.humanStack, 9);
         }},
        {"0: a leader moving inside his stack", 0, [](W&) {},
         [&](W& w) {
             const CNorvastID leader = LeaderOf(w, w.ids.humanStack);
             return swap(w, w.ids.humanStack, PlaceOf(w, w.ids.humanStack, leader), w.ids.humanStack,
                         FreePlace(w, w.ids.humanStack));
         }},
        {"0: the archer into the stack", 0, [](W&) {},
         [&](W& w) {
             const CNorvastID archer = UnitIn(w, w.ids.capital, "G000UU0023");
             return swap(w, w.ids.capital, PlaceOf(w, w.ids.capital, archer), w.ids.humanStack,
                         PlaceOf(w, w.ids.humanStack, w.ids.humanSoldier));
         }},
    });
}

// The order is missing unit (1), DYNLEVEL already set (19), leader (18), guardian (17). The
// transformed units below meet two of these conditions at once, which plain sample units do not.
TEST(StackRulesChecksTest, CheckForceDynLevel) {
    auto force = [](W& w, const CNorvastID& unit) { return CheckForceDynLevel(w.map.get(), unit); };
    RunCheckTable({
        {"1: an id of no unit", 1, [](W&) {}, [&](W& w) { return force(w, w.ids.humanStack); }},
        {"19: DYNLEVEL set on a unit turned into a leader", 19,
         [](W& w) {
             // Set while the unit is still a soldier, a state for which the check answers 0. The
             // transformation then makes it a leader and keeps its id, so 19 and 18 both apply.
             ASSERT_TRUE(VisitorForceDynLevel(w.ids.humanSoldier, w.map.get(), kVisitorApply));
             ASSERT_TRUE(VisitorTransformUnit(w.ids.humanSoldier, StackRulesGid("G000UU0010"), false,
                                              w.map.get(), kVisitorApply));
         },
         [&](W& w) { return force(w, w.ids.humanSoldier); }},
        {"18: a stack leader", 18, [](W&) {}, [&](W& w) { return force(w, LeaderOf(w, w.ids.humanStack)); }},
        {"18: a guardian turned into a leader", 18,
         [](W& w) {
             // The id must be saved before the transformation: afterwards the unit is no longer of
             // type G000UU0017, and UnitIn could not find it by that type.
             w.scratch.push_back(UnitIn(w, w.ids.capital, "G000UU0017"));
             ASSERT_TRUE(VisitorTransformUnit(w.scratch.at(0), StackRulesGid("G000UU0010"), false,
                                              w.map.get(), kVisitorApply));
         },
         [&](W& w) { return force(w, w.scratch.at(0)); }},
        {"17: a guardian", 17, [](W&) {},
         [&](W& w) { return force(w, UnitIn(w, w.ids.capital, "G000UU0017")); }},
        {"0: a soldier", 0, [](W&) {}, [&](W& w) { return force(w, w.ids.humanSoldier); }},
    });
}

} // namespace checks
} // namespace
