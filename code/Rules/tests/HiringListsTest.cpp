// The hiring lists of the sample's human player: the race's leaders and noble, and the first soldier
// of each branch, each filtered by level, category and the buildings the player owns.
#include "Rules/HiringLists.h"
#include "ScenLib/PlayerVisitors.h"
#include "StackRulesFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> HiringTexts(const KyVector<CNorvastID>& ids) {
    std::vector<std::string> texts;
    for (const CNorvastID& id : ids) {
        char text[CNorvastID::kTextSize];
        texts.push_back(id.ToString(text));
    }
    return texts;
}

struct HiringCase {
    const char* name;
    std::function<void(kytest::TestWorld&)> change;
    // A change of the scenario through its visitors, after the build.
    std::function<bool(StackRulesWorld&)> onMap;
    std::vector<std::string> leaders;
    std::vector<std::string> units;
};

// The human race: leaders UU0010, UU0013, UU0014, UU0015, noble UU0016; soldiers UU0020 (fighter),
// UU0023 (archer), UU0025 (mage), UU0026 (special), UU0028 (sideshow, hired with BB0021). The player
// owns BB0001 (the guild), BB0004 and BB0006.
const HiringCase kHiringCases[] = {
    {"sample",
     [](kytest::TestWorld&) {},
     nullptr,
     {"G000UU0010", "G000UU0013", "G000UU0014", "G000UU0015", "G000UU0016"},
     {"G000UU0020", "G000UU0023", "G000UU0025", "G000UU0026"}},
    {"two leaders",
     [](kytest::TestWorld& w) {
         w.Set("Grace.dbf", {{"RACE_ID", "G000RR0001"}},
               {{"LEADER_3", "G000000000"}, {"LEADER_4", "G000000000"}});
     },
     nullptr,
     {"G000UU0010", "G000UU0013", "G000UU0016"},
     {"G000UU0020", "G000UU0023", "G000UU0025", "G000UU0026"}},
    {"no guild",
     [](kytest::TestWorld&) {},
     [](StackRulesWorld& w) {
         return VisitorPlayerDelCapitalBuilding(w.ids.human, StackRulesGid("G000BB0001"), w.map.get(), 1);
     },
     {"G000UU0010", "G000UU0013", "G000UU0014", "G000UU0015"},
     {"G000UU0020", "G000UU0023", "G000UU0025", "G000UU0026"}},
    {"level 2 leader and soldier",
     [](kytest::TestWorld& w) {
         w.Set("Grace.dbf", "RACE_ID", "G000RR0001", "LEADER_2", "G000UU0011");
         w.Set("Grace.dbf", "RACE_ID", "G000RR0001", "SOLDIER_2", "G000UU0024");
     },
     nullptr,
     {"G000UU0010", "G000UU0014", "G000UU0015", "G000UU0016"},
     {"G000UU0020", "G000UU0025", "G000UU0026"}},
    {"sideshow's building owned",
     [](kytest::TestWorld&) {},
     [](StackRulesWorld& w) {
         return VisitorPlayerAddCapitalBuilding(w.ids.human, StackRulesGid("G000BB0021"), 3, false,
                                                w.map.get(), 1);
     },
     {"G000UU0010", "G000UU0013", "G000UU0014", "G000UU0015", "G000UU0016"},
     {"G000UU0020", "G000UU0023", "G000UU0025", "G000UU0026", "G000UU0028"}},
    // The fighter needs a building the player lacks: the branch lists nothing.
    {"fighter's building missing",
     [](kytest::TestWorld& w) { w.Set("GUnits.dbf", "UNIT_ID", "G000UU0020", "ENROLL_B", "G000BB0005"); },
     nullptr,
     {"G000UU0010", "G000UU0013", "G000UU0014", "G000UU0015", "G000UU0016"},
     {"G000UU0023", "G000UU0025", "G000UU0026"}},
};

TEST(HiringListsTest, ListsFollowTheRaceLevelsAndBuildings) {
    for (const HiringCase& c : kHiringCases) {
        SCOPED_TRACE(c.name);
        StackRulesWorld w;
        c.change(w.world);
        ASSERT_TRUE(w.Build());
        if (c.onMap) {
            ASSERT_TRUE(c.onMap(w));
        }
        KyVector<CNorvastID> types;
        types.push_back(w.ids.capital); // emptied first
        EXPECT_TRUE(CollectHireableLeaders(w.map.get(), w.ids.human, types));
        EXPECT_EQ(HiringTexts(types), c.leaders);
        EXPECT_TRUE(CollectHireableUnits(w.map.get(), w.ids.human, w.ids.capital, types));
        EXPECT_EQ(HiringTexts(types), c.units);
        EXPECT_TRUE(CollectHireableUnits(w.map.get(), w.ids.human, w.ids.kelsewatch, types));
        EXPECT_EQ(HiringTexts(types), c.units);
    }
}

TEST(HiringListsTest, WrongIdsGiveEmptyLists) {
    StackRulesWorld w;
    ASSERT_TRUE(w.Build());
    KyVector<CNorvastID> types;
    types.push_back(w.ids.capital);
    // A holder that is no fortification: false, nothing listed.
    for (const CNorvastID& holder :
         {w.ids.humanStack, CNorvastID(), CNorvastID::MakeInvalid(), w.ids.human}) {
        EXPECT_FALSE(CollectHireableUnits(w.map.get(), w.ids.human, holder, types));
        EXPECT_TRUE(types.empty());
    }
    // A player that is missing or of another class: nothing to hire.
    for (const CNorvastID& player : {CNorvastID(), CNorvastID::MakeInvalid(), w.ids.capital}) {
        types.push_back(w.ids.capital);
        EXPECT_TRUE(CollectHireableLeaders(w.map.get(), player, types));
        EXPECT_TRUE(types.empty());
        types.push_back(w.ids.capital);
        EXPECT_TRUE(CollectHireableUnits(w.map.get(), player, w.ids.capital, types));
        EXPECT_TRUE(types.empty());
    }
}

} // namespace
