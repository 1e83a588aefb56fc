// Upgrade queries on two scenario maps in two threads at once: the unit generator makes the
// types they ask for while both threads look them up, and each thread gets the answers one thread
// alone gets.
#include "GrowthFixture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/IUsUnit.h"
#include "Rules/ExperienceRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupVisitors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <string>
#include <thread>
#include <vector>

using namespace growthtest;

namespace {

// Every unit of the map, in map order.
std::vector<CNorvastID> ThreadedUnitsOf(const INorvastObjectMap& map) {
    std::vector<CNorvastID> units;
    for (auto it = map.Begin(), end = map.End(); !it->Equals(*end); it->Next())
        if (it->GetCurrentId() && it->GetCurrentId()->GetType() == kIdTypeUnit)
            units.push_back(*it->GetCurrentId());
    return units;
}

// The answers of the upgrade queries for every unit, as text.
std::vector<std::string> ThreadedUpgradeAnswers(const INorvastObjectMap& map,
                                                const std::vector<CNorvastID>& units) {
    std::vector<std::string> answers;
    for (const CNorvastID& unit : units) {
        const auto [soldier, final] = GetUnitUpgrade(&map, unit);
        const IUsUnit* leader = GetLeaderUpgrade(&map, unit, true);
        std::string text = std::string(unit.ToString().c_str());
        text += soldier ? " " + std::string(soldier->GetId().ToString().c_str()) : std::string(" -");
        text += final ? " final" : " open";
        text += leader ? " " + std::string(leader->GetId().ToString().c_str()) : std::string(" -");
        answers.push_back(text);
    }
    return answers;
}

// Units of every kind at each level the generator may still have to make.
void ThreadedAddUnits(CNorvastScenarioMap& map) {
    const CNorvastID ruin = [&map] {
        for (auto it = map.Begin(), end = map.End(); !it->Equals(*end); it->Next())
            if (it->GetCurrentId() && it->GetCurrentId()->GetType() == kIdTypeRuin)
                return *it->GetCurrentId();
        return CNorvastID();
    }();
    ASSERT_FALSE(ruin.IsEmpty());
    // Units without owner grow by the generator.
    for (const char* type : {"G000UU0020", "G000UU0023", "G000UU0026"}) {
        bool added = false;
        for (int32_t place = 0; place < 6 && !added; ++place)
            added = VisitorAddUnitToGroup(kytest::Id(type), ruin, place, 1, false, &map, kVisitorApply);
        ASSERT_TRUE(added) << type;
    }
}

} // namespace

TEST(ExperienceRulesThreadedTest, TwoMapsAskTheGeneratorAtOnce) {
    kytest::TestWorld world;
    std::unique_ptr<CNorvastScenarioMap> maps[2] = {world.SampleScenario(), world.SampleScenario()};
    ASSERT_TRUE(maps[0] && maps[1]);
    for (auto& map : maps)
        ThreadedAddUnits(*map);
    const std::vector<CNorvastID> units = ThreadedUnitsOf(*maps[0]);
    ASSERT_EQ(units, ThreadedUnitsOf(*maps[1]));

    // The generated fighter is not there before the threads ask for it.
    const IUnitGenerator* generator = GlobalDataGet()->GetUnitGenerator();
    const CNorvastID generatedFighter = generator->GetGeneratedUnitId(kytest::Id("G000UU0020"), 2);
    ASSERT_EQ(GlobalDataGet()->GetUnits()->Find(generatedFighter), nullptr);

    std::vector<std::string> answers[2];
    std::latch start(2);
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            answers[i] = ThreadedUpgradeAnswers(*maps[i], units);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_NE(GlobalDataGet()->GetUnits()->Find(generatedFighter), nullptr);
    EXPECT_EQ(answers[0], answers[1]);
    // One thread alone, with every type made already, answers the same.
    EXPECT_EQ(answers[0], ThreadedUpgradeAnswers(*maps[0], units));
    const std::string expected = " " + std::string(generatedFighter.ToString().c_str()) + " open -";
    EXPECT_NE(std::find_if(answers[0].begin(), answers[0].end(),
                           [&](const std::string& answer) { return answer.ends_with(expected); }),
              answers[0].end());
}
