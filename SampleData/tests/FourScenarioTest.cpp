// The four-player scenario holds what computer players of every race need to weigh, comes out the
// same in every build and round-trips through a file, the scenario tables and a message; the large
// scenario gives every playable race a player with a capital.
#include "GlobalData/CGlobalData.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TItemTypeList.h"
#include "GlobalData/TRaceType.h"
#include "GlobalData/TStrategicSpell.h"
#include "GlobalData/CUnitTypeTable.h"
#include "SampleData/CSampleFourScenario.h"
#include "SampleData/CSampleLargeScenario.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleRoundTrip.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CCapital.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorEvCondition.h"
#include "ScenLib/CNorEvEffect.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/Common/iterator_omap.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using FourScenarioTest = kytest::WorldSuite;

// Each call makes a fresh map that the caller owns. A failed build records a non-fatal failure
// with the builder's error text and still returns null, because ASSERT macros need a void
// function. Every caller therefore has to assert the pointer before using it.
std::unique_ptr<CNorvastScenarioMap> BuildFour() {
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> map =
        CSampleScenarioBuilder(CSampleScenarioBuilder::FourContent()).Build(error);
    EXPECT_NE(map, nullptr) << error;
    return map;
}

// The race of each player that owns a capital holding a garrison, items and a stack inside.
std::set<int32_t> FourGarrisonedCapitalRaces(const CNorvastScenarioMap& map) {
    // Being a set, this holds a race once however many capitals it has, so comparing it with the
    // expected races shows a missing or an extra race but not a second capital of the same one.
    std::set<int32_t> races;
    for (iterator_omap it(&map, CFortification::kType); !it.IsEnd(); it.Next()) {
        const auto* capital = dynamic_cast<const CCapital*>(GetFortification(&map, *it.GetId()));
        // The owner is looked up only when the cast to a capital succeeded, so a non-null owner
        // below also proves that `capital` may be dereferenced. Towns fall out here with both
        // pointers null.
        const CNorPlayer* owner = capital ? GetPlayer(&map, capital->GetOwner()) : nullptr;
        if (owner && capital->GetGroup().GetUnitCount() > 0 && !capital->GetInventory().GetItems().empty() &&
            !capital->GetVisitingStack().IsEmpty())
            races.insert(owner->GetRaceType()->GetCategory().GetValue());
    }
    return races;
}

// The playable players' ids by counter (index 0 unused).
std::vector<CNorvastID> FourPlayers(const CNorvastScenarioMap& map) {
    // Sized so that a player's counter is its index, with the neutral player in the last slot.
    // Callers cut the range from index 1 up to, but not including, kNeutral to get the playable
    // players, which relies on their counters filling those slots without a gap.
    std::vector<CNorvastID> players(CSampleFourObjects::kNeutral + 1);
    for (int counter = CSampleFourObjects::kHuman; counter <= CSampleFourObjects::kNeutral; ++counter)
        players[counter] = CSampleScenarioBuilder::PlayerId(map.GetId(), counter);
    return players;
}

// A cross-cast from the scenario object to its priority interface. The result is null for an
// object that does not implement it, so callers check before reading the priority.
const IAiPriority* FourPriorityOf(const CNorvastScenarioMap& map, const CNorvastID& id) {
    return dynamic_cast<const IAiPriority*>(map.FindObject(id));
}

// The category of the leader of the stack, or of its first unit when it has no leader type.
const IUsUnit* FourLeaderType(const CNorvastScenarioMap& map, const CNorStack& stack) {
    // Gives the leader's unit type, from which callers read a category. A leader id that resolves
    // to no unit gives null, not another unit's type, so the result must be tested first.
    const CNorUnit* leader = GetUnit(&map, stack.GetLeader());
    return leader ? leader->GetType() : nullptr;
}

LGroundCategory FourGround(const CNorvastScenarioMap& map, const CKyPoint& cell) {
    LGroundCategory ground;
    const CNorvastMap* grid = GetNorvastMap(&map);
    // A failed lookup is recorded with its cell, and the function then still returns the
    // default-constructed category. A comparison made by the caller may therefore fail too; the
    // message with the coordinates is the one to follow.
    EXPECT_TRUE(grid && grid->GetGround(ground, cell, &map)) << cell.x << ":" << cell.y;
    return ground;
}

} // namespace

TEST_F(FourScenarioTest, HoldsWhatComputerPlayersWeigh) {
    std::unique_ptr<CNorvastScenarioMap> four = BuildFour();
    ASSERT_NE(four, nullptr);
    const CNorvastScenarioMap& map = *four;
    // The id is fixed text, so changing the identity of the built scenario means changing this
    // line as well.
    EXPECT_EQ(map.GetId(), CNorvastID::FromString("S004SC0000"));

    const std::set<int32_t> playable = {LRaceCategory::L_HUMAN.GetValue(), LRaceCategory::L_DWARF.GetValue(),
                                        LRaceCategory::L_HERETIC.GetValue(),
                                        LRaceCategory::L_UNDEAD.GetValue()};
    std::set<int32_t> players;
    for (iterator_omap it(&map, kIdTypePlayer); !it.IsEnd(); it.Next())
        players.insert(GetPlayer(&map, *it.GetId())->GetRaceType()->GetCategory().GetValue());
    std::set<int32_t> all = playable;
    all.insert(LRaceCategory::L_NEUTRAL.GetValue());
    // Exact equality works both ways: a playable race without a player fails, and so does a player
    // of some race outside these five. The neutral race is added to a copy, since the capital
    // check below must compare with the four playable races alone.
    EXPECT_EQ(players, all);
    EXPECT_EQ(FourGarrisonedCapitalRaces(map), playable);

    // Towns of several sizes, one rioting, some with items.
    std::set<int32_t> sizes;
    int rioting = 0, stocked = 0;
    for (iterator_omap it(&map, CFortification::kType); !it.IsEnd(); it.Next()) {
        // Fortifications include capitals as well as towns; the cast leaves null for anything that
        // is not a town, so capitals add neither a size nor a stocked inventory to the counts.
        const auto* town = dynamic_cast<const CNorVillage*>(GetFortification(&map, *it.GetId()));
        if (!town) continue;
        sizes.insert(town->GetSize());
        rioting += IsVillageInRiot(town) ? 1 : 0;
        stocked += town->GetInventory().GetItems().empty() ? 0 : 1;
    }
    // All five sizes must occur and no other may. The riot count is exact too, so a second rioting
    // town added to the scenario breaks the test, while further stocked towns do not.
    EXPECT_EQ(sizes, (std::set<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(rioting, 1);
    EXPECT_GE(stocked, 2);

    // Stacks led by every kind of leader, and neutral ones.
    std::set<int32_t> leaderKinds;
    int neutralStacks = 0;
    // Points into the map owned by `four`, so it stays valid to the end of the test. It has to be
    // found before the stacks are walked, because their owner is compared with its id.
    const CNorPlayer* neutral = nullptr;
    for (iterator_omap it(&map, kIdTypePlayer); !it.IsEnd(); it.Next())
        if (GetPlayer(&map, *it.GetId())->GetRaceType()->GetCategory() == LRaceCategory::L_NEUTRAL)
            neutral = GetPlayer(&map, *it.GetId());
    ASSERT_NE(neutral, nullptr);
    for (iterator_omap it(&map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(&map, *it.GetId());
        const CNorUnit* leader = GetUnit(&map, stack->GetLeader());
        // Null both for a stack whose leader is not found and for a leader unit whose type is no
        // leader type. Such stacks add no kind, but they still count as neutral when the neutral
        // player owns them.
        const IUsLeader* type = leader ? CastToIUsLeader(leader->GetType()) : nullptr;
        if (type) leaderKinds.insert(type->GetCategory().GetValue());
        if (stack->GetOwner() == neutral->GetId()) ++neutralStacks;
    }
    // The set is pooled over the stacks of all owners, so one stack of a kind anywhere is enough,
    // and no race has to field all five.
    EXPECT_EQ(leaderKinds,
              (std::set<int32_t>{LLeaderCategory::L_FIGHTER.GetValue(), LLeaderCategory::L_ROD.GetValue(),
                                 LLeaderCategory::L_EXPLORER.GetValue(), LLeaderCategory::L_MAGE.GetValue(),
                                 LLeaderCategory::L_NOBLE.GetValue()}));
    EXPECT_GE(neutralStacks, 2);

    // A merchant, a guarded ruin and a crystal of every resource.
    int merchants = 0, guardedRuins = 0;
    std::set<int32_t> resources;
    for (iterator_omap it(&map, CNorSite::kType); !it.IsEnd(); it.Next())
        merchants += dynamic_cast<const CNorSiteMerchant*>(map.FindObject(*it.GetId())) ? 1 : 0;
    for (iterator_omap it(&map, CNorRuin::kType); !it.IsEnd(); it.Next()) {
        const auto* ruin = dynamic_cast<const CNorRuin*>(map.FindObject(*it.GetId()));
        // The null test comes first in the condition, so the group is read only from a real ruin.
        // A ruin without units is allowed and simply not counted.
        guardedRuins += ruin && ruin->GetGroup().GetUnitCount() > 0 ? 1 : 0;
    }
    for (iterator_omap it(&map, CNorCrystal::kType); !it.IsEnd(); it.Next())
        resources.insert(
            dynamic_cast<const CNorCrystal*>(map.FindObject(*it.GetId()))->GetResource().GetValue());
    EXPECT_GE(merchants, 1);
    EXPECT_GE(guardedRuins, 1);
    // Only the number of distinct resources is compared: six crystals of which two share a
    // resource still give 5.
    EXPECT_EQ(resources.size(), 5u);

    // Relations of 0, of 90 and between among the playable races; an alliance among them.
    const CNorDiplomacy* diplomacy = GetDiplomacy(&map);
    ASSERT_NE(diplomacy, nullptr);
    const LRaceCategory races[] = {LRaceCategory::L_HUMAN, LRaceCategory::L_DWARF, LRaceCategory::L_HERETIC,
                                   LRaceCategory::L_UNDEAD};
    std::set<int32_t> relations;
    int alliances = 0;
    // Starting `b` at a + 1 visits each unordered pair once: 0-1, 0-2, 0-3, 1-2, 1-3 and 2-3, six
    // in all. Going through both directions could count the same alliance twice and break the
    // exact count of 1 below.
    for (size_t a = 0; a < 4; ++a)
        for (size_t b = a + 1; b < 4; ++b) {
            relations.insert(diplomacy->GetRelation(races[a], races[b]));
            alliances += diplomacy->GetAlliance(races[a], races[b]) ? 1 : 0;
        }
    EXPECT_TRUE(relations.count(0) && relations.count(90)) << "no relation of 0 or of 90";
    // With 0 and 90 already required, this asks for a value strictly between them, so relations of
    // 0, 40 and 90 pass while 0 and 90 alone do not.
    EXPECT_TRUE(std::any_of(relations.begin(), relations.end(), [](int32_t r) { return r > 0 && r < 90; }));
    EXPECT_EQ(alliances, 1);
}

TEST_F(FourScenarioTest, BuildsTheSameAndRoundTrips) {
    std::unique_ptr<CNorvastScenarioMap> four = BuildFour();
    ASSERT_NE(four, nullptr);
    std::unique_ptr<CNorvastScenarioMap> again = BuildFour();
    ASSERT_NE(again, nullptr);
    // The two maps come from separate builders, so anything that differs from one build to the
    // next, such as an id or a drawn value, shows up as a difference between their record sets.
    EXPECT_TRUE(ObjectRecordSet(*again) == ObjectRecordSet(*four));

    const std::string scens = s_world->WriteSampleScenarioTables();
    ASSERT_FALSE(scens.empty());
    std::string error;
    EXPECT_TRUE(CheckRoundTrips(*four, scens, error)) << error;

    // The sample tables hold it as built.
    CNorvastScenarioMap fromTables(CSampleScenarioBuilder::FourScenarioId());
    // The load goes into a new map that carries only the scenario's id, so whatever the comparison
    // finds in it came from the tables. The assert stops the test here, as comparing a half-loaded
    // map would only add noise.
    ASSERT_TRUE(LoadScenarioTables(fromTables, scens, error)) << error;
    EXPECT_TRUE(ObjectRecordSet(fromTables) == ObjectRecordSet(*four));

    // The file the builder writes loads back to the same records.
    const std::string path = FourScenarioPath(s_world->GameDir());
    // The builder runs once more for the file, and the result is compared with `four`, built
    // earlier. The check therefore also relies on builds being repeatable, which the start of this
    // test establishes.
    ASSERT_TRUE(WriteBuiltScenarioFile(CSampleScenarioBuilder::FourContent(), path, error)) << error;
    CNorvastScenarioMap fromFile(CSampleScenarioBuilder::FourScenarioId());
    ASSERT_TRUE(LoadScenarioFile(fromFile, path, error)) << error;
    EXPECT_TRUE(ObjectRecordSet(fromFile) == ObjectRecordSet(*four));
}

TEST_F(FourScenarioTest, PutsStacksUnderEveryOrderWithTheirTargetsAndEveryPriority) {
    std::unique_ptr<CNorvastScenarioMap> four = BuildFour();
    ASSERT_NE(four, nullptr);
    const CNorvastScenarioMap& map = *four;
    const std::vector<CNorvastID> players = FourPlayers(map);
    const CNorvastID neutral = players[CSampleFourObjects::kNeutral];

    // Every order on a playable player's stack, its target of the kind the order names.
    enum class Target { None, Location, City, OwnStack, EnemyStack };
    struct OrderCase {
        // A reference to one of the category constants, not a copy, so an entry must name an
        // object that outlives the table.
        const LOrderCategory& order;
        Target target;
    };
    const OrderCase orders[] = {
        {LOrderCategory::L_NORMAL, Target::None},
        {LOrderCategory::L_STEAL, Target::None},
        {LOrderCategory::L_GUARD, Target::None},
        {LOrderCategory::L_SECURE_CITY, Target::City},
        {LOrderCategory::L_DEFEND_LOCATION, Target::Location},
        {LOrderCategory::L_BEZERK, Target::None},
        {LOrderCategory::L_ATTACK_STACK, Target::EnemyStack},
        {LOrderCategory::L_DEFEND_STACK, Target::OwnStack},
        {LOrderCategory::L_STAND, Target::None},
        {LOrderCategory::L_ASSIST, Target::OwnStack},
        {LOrderCategory::L_ROAM, Target::None},
        {LOrderCategory::L_DEFEND_CITY, Target::City},
        {LOrderCategory::L_MOVE_TO_LOCATION, Target::Location},
    };
    // Collects the targets over all the orders and is read only in the priority check at the end,
    // so the loop over orders must come first. Orders without a target put the empty id in as
    // well.
    std::set<CNorvastID> orderTargets;
    for (const OrderCase& c : orders) {
        int count = 0;
        for (iterator_omap it(&map, CNorStack::kType); !it.IsEnd(); it.Next()) {
            const CNorStack* stack = GetStack(&map, *it.GetId());
            // Neutral stacks are passed over, so an order carried only by one of them leaves the
            // count at 0 and fails below.
            if (stack->GetOwner() == neutral || !(stack->GetOrder() == c.order)) continue;
            ++count;
            const CNorvastID& target = stack->GetOrderTarget();
            orderTargets.insert(target);
            // Looked up for every order, though it is expected to be null when the target is a
            // city, a location or nothing. Only the two stack cases assert it, and they do so
            // before dereferencing it.
            const CNorStack* other = GetStack(&map, target);
            switch (c.target) {
            case Target::None:
                EXPECT_TRUE(target.IsEmpty()) << c.order.GetValue();
                break;
            case Target::Location:
                EXPECT_NE(GetLocation(&map, target), nullptr) << c.order.GetValue();
                break;
            case Target::City:
                EXPECT_NE(GetFortification(&map, target), nullptr) << c.order.GetValue();
                break;
            case Target::OwnStack:
                ASSERT_NE(other, nullptr) << c.order.GetValue();
                // The own stack is recognised by its subrace, which is narrower than a shared
                // owner: a target under another subrace fails even if the same player owns it.
                EXPECT_EQ(other->GetSubRace(), stack->GetSubRace());
                break;
            case Target::EnemyStack:
                ASSERT_NE(other, nullptr) << c.order.GetValue();
                // Any other owner will do here, so a neutral stack is also accepted as the one to
                // attack.
                EXPECT_NE(other->GetOwner(), stack->GetOwner());
                break;
            }
        }
        EXPECT_GE(count, 1) << "no stack under the order " << c.order.GetValue();
    }
    // Each playable race has as many stacks under orders of the scenario.
    std::map<CNorvastID, int> ordered;
    for (iterator_omap it(&map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(&map, *it.GetId());
        if (stack->GetOwner() != neutral && !(stack->GetOrder() == LOrderCategory::L_NORMAL))
            ++ordered[stack->GetOwner()];
    }
    ASSERT_EQ(ordered.size(), 4u);
    for (const auto& [player, count] : ordered)
        EXPECT_EQ(count, ordered.begin()->second) << player.ToString().c_str();

    // The priorities 0 to 6 on what the computer players weigh; 0 only on order targets.
    std::set<int32_t> priorities;
    for (int type : {CNorStack::kType, CFortification::kType, CNorRuin::kType, CNorCrystal::kType,
                     CNorSite::kType, CNorBag::kType})
        for (iterator_omap it(&map, type); !it.IsEnd(); it.Next()) {
            const IAiPriority* object = FourPriorityOf(map, *it.GetId());
            ASSERT_NE(object, nullptr);
            priorities.insert(object->GetAiPriority());
            // The rule runs one way only: priority 0 requires that some order aims at the object,
            // but a target may have any priority. The check sees just the targets of playable
            // players' stacks.
            if (object->GetAiPriority() == 0) {
                EXPECT_EQ(orderTargets.count(*it.GetId()), 1u);
            }
        }
    EXPECT_EQ(priorities, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(FourScenarioTest, PlacesWhatRoutesMeetAndSitesOfEveryKindInEveryRacesReach) {
    std::unique_ptr<CNorvastScenarioMap> four = BuildFour();
    ASSERT_NE(four, nullptr);
    const CNorvastScenarioMap& map = *four;
    const std::vector<CNorvastID> players = FourPlayers(map);
    const CNorvastID neutral = players[CSampleFourObjects::kNeutral];
    const CGlobalData* globals = GlobalDataGet();
    ASSERT_NE(globals, nullptr);

    // An invisible stack of the wild folk and a summoned stack of each playable race.
    int invisible = 0;
    std::set<CNorvastID> summoners;
    for (iterator_omap it(&map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(&map, *it.GetId());
        // The condition groups as (invisible and neutral) ? 1 : 0, so an invisible stack of a
        // playable player adds nothing.
        invisible += stack->IsInvisible() && stack->GetOwner() == neutral ? 1 : 0;
        const IUsUnit* leader = FourLeaderType(map, *stack);
        if (leader && leader->GetCategory() == LUnitCategory::L_SUMMON) summoners.insert(stack->GetOwner());
    }
    EXPECT_EQ(invisible, 1);
    EXPECT_EQ(summoners,
              (std::set<CNorvastID>(players.begin() + 1, players.begin() + CSampleFourObjects::kNeutral)));

    // The walled valley: mountains all round but at its pass, where a stack of the wild folk
    // stands; its ruin inside.
    const CKyRect valley = CSampleFourObjects::kValley;
    // The rectangle is half-open: x2 and y2 lie just outside it, and the last wall is at x2 - 1
    // and y2 - 1. With x1 = 10 and x2 = 15, for example, the walls stand at 10 and 14 and the
    // inside runs from 11 to 13.
    for (int32_t y = valley.y1; y < valley.y2; ++y)
        for (int32_t x = valley.x1; x < valley.x2; ++x) {
            const CKyPoint cell(x, y);
            const bool wall = x == valley.x1 || x == valley.x2 - 1 || y == valley.y1 || y == valley.y2 - 1;
            const bool mountain = FourGround(map, cell) == LGroundCategory::L_MOUNTAIN;
            // Comparing two truth values checks both directions at once. A gap in the wall fails,
            // and so does a mountain on an inner cell or on the pass, which would close the
            // valley.
            EXPECT_EQ(mountain, wall && cell != CSampleFourObjects::kValleyPass) << x << ":" << y;
        }
    const CNorvastID bar =
        GetNorvastPlan(&map)->GetObjectAt(CSampleFourObjects::kValleyPass, CNorStack::kType);
    ASSERT_FALSE(bar.IsEmpty());
    EXPECT_EQ(GetStack(&map, bar)->GetOwner(), neutral);
    EXPECT_FALSE(
        GetNorvastPlan(&map)->GetObjectAt(CSampleFourObjects::kValleyRuin, CNorRuin::kType).IsEmpty());

    // A rod of each playable race; bags that hold items.
    std::set<CNorvastID> rodOwners;
    for (iterator_omap it(&map, CNorRod::kType); !it.IsEnd(); it.Next())
        rodOwners.insert(dynamic_cast<const CNorRod*>(map.FindObject(*it.GetId()))->GetOwner());
    // Equality with the playable players also rules out a rod owned by the neutral player. Several
    // rods of one player count once.
    EXPECT_EQ(rodOwners,
              (std::set<CNorvastID>(players.begin() + 1, players.begin() + CSampleFourObjects::kNeutral)));
    int bags = 0;
    for (iterator_omap it(&map, CNorBag::kType); !it.IsEnd(); it.Next())
        bags += GetBag(&map, *it.GetId())->GetInventory().GetItems().empty() ? 0 : 1;
    EXPECT_GE(bags, 4);

    // Sites of every kind, merchants with and without a mission, camps with cheap and dear units.
    std::set<int32_t> kinds;
    std::set<bool> missions;
    // The starting values lie on the failing side of the limits below, so a scenario without any
    // unit for hire leaves 10000 and 0 and fails both checks.
    int32_t cheapest = 10000, dearest = 0;
    for (iterator_omap it(&map, CNorSite::kType); !it.IsEnd(); it.Next()) {
        const CNorSite* site = GetSite(&map, *it.GetId());
        kinds.insert(site->GetCategory().GetValue());
        if (const auto* merchant = dynamic_cast<const CNorSiteMerchant*>(site))
            missions.insert(merchant->GetMission());
        if (const auto* camp = dynamic_cast<const CNorSiteMercs*>(site))
            for (auto merc = camp->SiteGoodsBegin(); merc != camp->SiteGoodsEnd(); ++merc) {
                const IUsSoldier* soldier = QueryIUsSoldier(globals->GetUnits()->Find(merc->unitType));
                ASSERT_NE(soldier, nullptr);
                // Only component 0 of the enrolment cost is compared; a unit's price in the other
                // components does not affect either bound.
                cheapest = std::min<int32_t>(cheapest, soldier->GetEnrollCost().Get(0));
                dearest = std::max<int32_t>(dearest, soldier->GetEnrollCost().Get(0));
            }
    }
    EXPECT_EQ(kinds, (std::set<int32_t>{
                         LSiteCategory::L_MAGE_TOWER.GetValue(), LSiteCategory::L_MERCENARIES.GetValue(),
                         LSiteCategory::L_MERCHANT.GetValue(), LSiteCategory::L_TRAINER.GetValue()}));
    EXPECT_EQ(missions, (std::set<bool>{false, true}));
    EXPECT_LE(cheapest, 50);
    EXPECT_GE(dearest, 300);

    // Ruins guarded weaker and stronger.
    int32_t weakest = 100000, strongest = 0;
    for (iterator_omap it(&map, CNorRuin::kType); !it.IsEnd(); it.Next()) {
        const CNorRuin* ruin = GetRuin(&map, *it.GetId());
        // The guards' current hit points are summed for each ruin: two guards of 40 and 50 make
        // 90, which is within the weak limit of 100. The strong limit of 500 has to be reached by
        // a single ruin, not by all of them together.
        int32_t hitPoints = 0;
        for (const CNorvastID& unit : ruin->GetGroup().GetUnits())
            hitPoints += GetUnit(&map, unit)->GetHitPoints();
        weakest = std::min(weakest, hitPoints);
        strongest = std::max(strongest, hitPoints);
    }
    EXPECT_LE(weakest, 100);
    EXPECT_GE(strongest, 500);

    // Crystals on the plain and in the forest of every playable race's land.
    std::set<std::pair<int32_t, int32_t>> crystalGrounds;
    const CNorvastMap* grid = GetNorvastMap(&map);
    for (iterator_omap it(&map, CNorCrystal::kType); !it.IsEnd(); it.Next()) {
        const CKyPoint cell = GetCrystal(&map, *it.GetId())->GetPosition();
        LTerrainCategory terrain;
        ASSERT_TRUE(grid->GetTerrain(terrain, cell, &map));
        // Terrain and ground are kept as a pair, because separate sets would accept a plain
        // crystal on one race's land and a forest crystal on another's. The loop below asks for 4
        // x 2 = 8 pairs and tolerates others.
        crystalGrounds.insert({terrain.GetValue(), FourGround(map, cell).GetValue()});
    }
    for (const LTerrainCategory* terrain :
         {&LTerrainCategory::L_HU, &LTerrainCategory::L_DW, &LTerrainCategory::L_HE, &LTerrainCategory::L_UN})
        for (const LGroundCategory* ground : {&LGroundCategory::L_PLAIN, &LGroundCategory::L_FOREST})
            EXPECT_EQ(crystalGrounds.count({terrain->GetValue(), ground->GetValue()}), 1u)
                << terrain->GetValue() << " " << ground->GetValue();
}

TEST_F(FourScenarioTest, GivesEachRaceSpellsWithManaAndStoresAndEndsByConquestOrAtTheLastTurn) {
    std::unique_ptr<CNorvastScenarioMap> four = BuildFour();
    ASSERT_NE(four, nullptr);
    const CNorvastScenarioMap& map = *four;
    const std::vector<CNorvastID> players = FourPlayers(map);
    const CGlobalData* globals = GlobalDataGet();
    ASSERT_NE(globals, nullptr);

    // Attack, summoning, boosting and lowering spells known between the races, each castable once
    // from the bank.
    std::set<int32_t> spellKinds;
    // The upper bound is exclusive, which leaves out the neutral player: it need not know any
    // spell.
    for (int counter = CSampleFourObjects::kHuman; counter < CSampleFourObjects::kNeutral; ++counter) {
        const CNorPlayer* player = GetPlayer(&map, players[counter]);
        const CPlayerKnownSpells* known = GetKnownSpells(player, &map);
        ASSERT_NE(known, nullptr);
        EXPECT_GE(known->GetCount(), 2u) << counter;
        for (auto spell = known->Begin(); spell != known->End(); ++spell) {
            const auto* type = dynamic_cast<const TStrategicSpell*>(globals->GetSpells()->Find(*spell));
            ASSERT_NE(type, nullptr);
            spellKinds.insert(type->GetCategory().GetValue());
            const CCurrency* cost = type->GetCastingCost(player->GetLordId());
            ASSERT_NE(cost, nullptr);
            // The cost depends on the player's lord, and each spell is measured against the full
            // bank on its own. In a single resource, a bank of 150 passes with spells of 100 and
            // 150, although it could not pay for both.
            EXPECT_FALSE(player->GetBank().IsLess(*cost))
                << counter << " cannot cast " << spell->ToString().c_str();
        }
    }
    // The kinds are pooled over the four players, so one race may lack a kind as long as another
    // knows it.
    for (const LSpellCategory* kind : {&LSpellCategory::L_ATTACK, &LSpellCategory::L_SUMMON,
                                       &LSpellCategory::L_BOOST, &LSpellCategory::L_LOWER})
        EXPECT_EQ(spellKinds.count(kind->GetValue()), 1u) << kind->GetValue();

    // Talismans, orbs and potions of healing, boosting and revival in every capital.
    std::map<CNorvastID, CNorvastID> capitals; // by owner
    for (iterator_omap it(&map, CFortification::kType); !it.IsEnd(); it.Next()) {
        const auto* capital = dynamic_cast<const CCapital*>(GetFortification(&map, *it.GetId()));
        if (!capital) continue;
        // Keyed by owner, so a second capital of the same player would replace the first. The size
        // of 4 asserted below thus means four different owners, and the victory check needs the
        // map complete before it starts.
        capitals[capital->GetOwner()] = capital->GetId();
        std::set<int32_t> categories;
        for (const CNorvastID& item : capital->GetInventory().GetItems())
            categories.insert(
                globals->GetItemTypes()->Find(GetItem(&map, item)->GetItemType())->GetCategory().GetValue());
        for (const LItemCategory* category :
             {&LItemCategory::L_TALISMAN, &LItemCategory::L_ORB, &LItemCategory::L_POTION_HEAL,
              &LItemCategory::L_POTION_BOOST, &LItemCategory::L_POTION_REVIVE})
            EXPECT_EQ(categories.count(category->GetValue()), 1u)
                << capital->GetName().c_str() << " " << category->GetValue();
    }
    ASSERT_EQ(capitals.size(), 4u);

    // Each playable race wins by owning the other three capitals; the last turn ends the game for
    // everyone without a winner.
    std::set<CNorvastID> winners;
    int endings = 0;
    for (iterator_omap it(&map, CNorEvent::kType); !it.IsEnd(); it.Next()) {
        const CNorEvent* event = GetEvent(&map, *it.GetId());
        // Both are reset for each event and filled from all its conditions before any effect is
        // judged, since the effects are checked against them. Conditions of other kinds are
        // ignored, and without a frequency condition the value stays 0.
        std::set<CNorvastID> owned;
        int32_t frequency = 0;
        for (int32_t i = 0; i < event->GetConditionCount(); ++i) {
            const CNorEvCondition* condition = event->GetCondition(i);
            if (const auto* own = dynamic_cast<const CNorCondOwnCity*>(condition))
                owned.insert(own->GetCity());
            if (const auto* turns = dynamic_cast<const CNorCondFrequency*>(condition))
                frequency = turns->GetFrequency();
        }
        for (int32_t i = 0; i < event->GetEffectCount(); ++i) {
            const auto* win = dynamic_cast<const CNorEffectWin*>(event->GetEffect(i));
            if (!win) continue;
            // A win effect with this flag off is the ending without a winner. It must hang on the
            // last turn and fire once, and the `continue` keeps its player out of `winners`.
            if (!win->winScenario) {
                EXPECT_EQ(frequency, CSampleFourObjects::kLastTurn);
                EXPECT_TRUE(event->OccursOnce());
                ++endings;
                continue;
            }
            winners.insert(win->player);
            // Every capital except the winner's own. For player 1 these are the capitals of
            // players 2, 3 and 4; the event must name exactly them, so a missing capital fails and
            // so does the winner's own.
            std::set<CNorvastID> others;
            for (const auto& [owner, capital] : capitals)
                if (owner != win->player) others.insert(capital);
            EXPECT_EQ(owned, others) << event->GetName();
            // Asserted before begin() is dereferenced below, which an empty list would not allow.
            // One race only means that the event belongs to the winner alone.
            ASSERT_EQ(event->GetRaces().size(), 1u);
            EXPECT_EQ(*event->GetRaces().begin(), GetPlayer(&map, win->player)->GetRaceCategory());
        }
    }
    EXPECT_EQ(winners,
              (std::set<CNorvastID>(players.begin() + 1, players.begin() + CSampleFourObjects::kNeutral)));
    EXPECT_EQ(endings, 1);
}

TEST_F(FourScenarioTest, TheLargeScenarioSeatsEveryPlayableRaceWithACapital) {
    // The heretics' capital stands in the last plot of the first row.
    constexpr int kFirstRow = CSampleLargeObjects::kSide / CSampleLargeObjects::kPlotSide;
    std::string error;
    // The content is cut to a single row of plots, the fewest that still include the heretics. The
    // row length is the side divided by the plot side: a side of 96 with plots of 24 would give 4.
    std::unique_ptr<CNorvastScenarioMap> large =
        CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent(kFirstRow)).Build(error);
    ASSERT_NE(large, nullptr) << error;
    // Uses the same helper as the four-player scenario, so a capital counts here too only if it
    // has an owner, a garrison, items and a visiting stack.
    EXPECT_EQ(FourGarrisonedCapitalRaces(*large),
              (std::set<int32_t>{LRaceCategory::L_HUMAN.GetValue(), LRaceCategory::L_DWARF.GetValue(),
                                 LRaceCategory::L_HERETIC.GetValue(), LRaceCategory::L_UNDEAD.GetValue()}));
}
