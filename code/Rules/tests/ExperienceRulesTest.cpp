// Growth and training: the upgrade a unit or leader grows into in each case the rules tell apart,
// the chain's end, the training check's codes in their order, the experience a trainer sells and
// the computer players' bonus.
#include "GrowthFixture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/IUsUnit.h"
#include "Rules/ExperienceRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace growthtest;
using kytest::Id;

namespace {

constexpr char kXpFighter[] = "G000UU0020";  // human fighter, level 1
constexpr char kXpFighter2[] = "G000UU0021"; // grows from kXpFighter with G000BB0004
constexpr char kXpLeader3[] = "G000UU0012";  // the last leader of the human chain
constexpr char kXpNoXpMage[] = "G000UU0025"; // asks no experience here
constexpr char kXpFighterHall[] = "G000BB0004";
// Building this one shuts out kXpFighterHall for good, which is how a test reaches the state "can
// never be built" as opposed to "not built yet".
constexpr char kXpOtherFighterHall[] = "G000BB000c"; // takes kXpFighterHall's slot

// The first object of the id type for which `match` holds, in map order; the empty id when none.
template <class T>
CNorvastID FindXpObject(const INorvastObjectMap& map, int type, const std::function<bool(const T&)>& match) {
    // The end iterator is fetched once and compared through Equals, so the match callbacks must
    // not add or remove map objects during the walk.
    for (auto it = map.Begin(), end = map.End(); !it->Equals(*end); it->Next()) {
        const CNorvastID* id = it->GetCurrentId();
        if (!id || id->GetType() != type) continue;
        // The cast gives null both for a missing object and for one of another class; either is
        // passed over, so `match` gets a real object.
        const auto* object = dynamic_cast<const T*>(map.FindObject(*id));
        if (object && match(*object)) return *id;
    }
    return CNorvastID();
}

// Each test calls NewScenario before it touches m_map or the ids. SetUp prepares just the unit
// tables, and the map is made from them afterwards.
class ExperienceRulesTest : public ::testing::Test {
public:
    void SetUp() override {
        // The fighter asks 100 points and sells each at 10 gold.
        m_world.Set("GUnits.dbf", {{"UNIT_ID", kXpFighter}},
                    {{"XP_NEXT", "100"}, {"TRAINING_C", "G0010:R0000:Y0000:E0000:W0000"}});
        // With 0 points to the next level there is no "one point short", the edge case of the
        // training check.
        m_world.Set("GUnits.dbf", {{"UNIT_ID", kXpNoXpMage}}, {{"XP_NEXT", "0"}});
    }

    // Replaces the map and reads the ids again, so a unit id or type pointer kept from an earlier
    // call must not be used afterwards. It returns void because the ASSERT macros need that; a
    // failed one leaves this function, not the test that called it.
    void NewScenario() {
        m_map = m_world.SampleScenario();
        ASSERT_NE(m_map, nullptr);
        m_human = PlayerOfRace(*m_map, LRaceCategory::L_HUMAN);
        m_heretic = PlayerOfRace(*m_map, LRaceCategory::L_HERETIC);
        const CNorPlayer* neutral = FindPlayerByRace(LRaceCategory::L_NEUTRAL, m_map.get());
        ASSERT_TRUE(neutral && !m_human.IsEmpty() && !m_heretic.IsEmpty());
        m_neutral = neutral->GetId();
        // At the fighter's 10 gold a point, 200 gold pays for 20 points.
        SetBank(*m_map, m_human, "G0200:R0000:Y0000:E0000:W0000");
        // Starting without buildings leaves kXpFighterHall unbuilt but still possible, so a
        // fighter waits until a test builds a hall.
        SetBuildings(*m_map, m_human, {});
        // The capital serves as a group holder: units added under this id belong to the capital's
        // owner.
        m_garrison = GetPlayerCapital(m_human, m_map.get())->GetId();
        m_hereticGarrison = GetPlayerCapital(m_heretic, m_map.get())->GetId();
        m_humanStack = FindXpObject<CNorStack>(*m_map, kIdTypeStack, [this](const CNorStack& stack) {
            return GetOwnerIdOf(m_map.get(), stack.GetId()) == m_human;
        });
        m_neutralStack = FindXpObject<CNorStack>(*m_map, kIdTypeStack, [this](const CNorStack& stack) {
            return GetOwnerIdOf(m_map.get(), stack.GetId()) == m_neutral;
        });
        // A ruin has no owner, so a unit placed in it stands for the case without a player.
        m_ruin = FindXpObject<CNorRuin>(*m_map, kIdTypeRuin, [](const CNorRuin&) { return true; });
        ASSERT_FALSE(m_humanStack.IsEmpty() || m_neutralStack.IsEmpty() || m_ruin.IsEmpty());
    }

    // A new unit of the type in the holder's group, at the first place that takes it.
    CNorvastID AddUnit(const CNorvastID& holder, const char* type) {
        for (int32_t place = 0; place < 6; ++place) {
            // The id is read before the visitor runs, because the new unit takes the next free
            // one. It is read again for each place tried.
            const CNorvastID id = m_map->GetNextId(kIdTypeUnit);
            if (VisitorAddUnitToGroup(Id(type), holder, place, 1, false, m_map.get(), kVisitorApply))
                return id;
        }
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // the caller goes on with an empty id.
        ADD_FAILURE() << "no place for " << type;
        return CNorvastID();
    }
    // Read from the stack on each call, so after VisitorUpgradeUnit the caller gets the leader the
    // stack has then.
    CNorvastID HumanLeader() const { return GetStack(m_map.get(), m_humanStack)->GetLeader(); }
    // The unit generator's type one level above the type.
    CNorvastID Generated(const char* type, int level) const {
        // `level` is the level of the wanted type, not a step: 2 for the level 1 fighter, 4 for
        // kXpLeader3. Asking for the id does not make the type.
        return GlobalDataGet()->GetUnitGenerator()->GetGeneratedUnitId(Id(type), level);
    }
    const CNorUnit* Unit(const CNorvastID& unit) const { return GetUnit(m_map.get(), unit); }
    void MaxUnit(int32_t level) {
        ChangeScenarioInfo(*m_map, [level](CScenarioInfoData& data) { data.maxUnit = level; });
    }
    void MaxLeader(int32_t level) {
        ChangeScenarioInfo(*m_map, [level](CScenarioInfoData& data) { data.maxLeader = level; });
    }

    // Declared before m_map so that it is destroyed after the map built from it.
    kytest::TestWorld m_world;
    std::unique_ptr<CNorvastScenarioMap> m_map;
    CNorvastID m_human, m_heretic, m_neutral;
    CNorvastID m_garrison, m_hereticGarrison, m_humanStack, m_neutralStack, m_ruin;
};

} // namespace

// Each row gets a scenario of its own, sets up one case and compares one query's answer.
// Neighbouring rows mostly differ in a single condition, so a failing row points at the rule that
// broke.
TEST_F(ExperienceRulesTest, UpgradeCases) {
    // Soldier asks GetUnitUpgrade; the other two ask GetLeaderUpgrade and differ just in whether
    // the generator may answer.
    enum class Query { Soldier, Leader, LeaderNoGenerated };
    struct Row {
        const char* what;
        Query query;
        // Sets the case up and answers the unit.
        std::function<CNorvastID(ExperienceRulesTest&)> setUp;
        // The type expected ("" none), and for soldiers the final flag.
        std::function<CNorvastID(ExperienceRulesTest&)> expected;
        // Tells two empty answers apart: false with no type means the unit waits for its building,
        // true means it does not grow at all as things stand.
        bool final;
    };
    const auto none = [](ExperienceRulesTest&) { return CNorvastID(); };
    const auto fighter2 = [](ExperienceRulesTest&) { return Id(kXpFighter2); };
    const auto generatedFighter = [](ExperienceRulesTest& t) { return t.Generated(kXpFighter, 2); };
    const Row rows[] = {
        {"the race built the upgrade building", Query::Soldier,
         [](ExperienceRulesTest& t) {
             SetBuildings(*t.m_map, t.m_human, {kXpFighterHall});
             return t.AddUnit(t.m_garrison, kXpFighter);
         },
         fighter2, false},
        {"the building can still be built: wait", Query::Soldier,
         [](ExperienceRulesTest& t) { return t.AddUnit(t.m_garrison, kXpFighter); }, none, false},
        {"the building can never be built: the generator", Query::Soldier,
         [](ExperienceRulesTest& t) {
             // The hall's slot is taken, so waiting would be pointless and the level 2 generated
             // fighter is the answer.
             SetBuildings(*t.m_map, t.m_human, {kXpOtherFighterHall});
             return t.AddUnit(t.m_garrison, kXpFighter);
         },
         generatedFighter, false},
        {"the chain type is above the scenario's unit level", Query::Soldier,
         [](ExperienceRulesTest& t) {
             SetBuildings(*t.m_map, t.m_human, {kXpFighterHall});
             // The hall is built, yet the limit of 1 rules out kXpFighter2. The generated level 2
             // type is still given, so this limit binds the chain and not the generator.
             t.MaxUnit(1);
             return t.AddUnit(t.m_garrison, kXpFighter);
         },
         generatedFighter, false},
        {"a unit grown by the generator stays with it", Query::Soldier,
         [](ExperienceRulesTest& t) {
             // With the hall built an ordinary fighter would become kXpFighter2; the different
             // answer comes from the mark set below.
             SetBuildings(*t.m_map, t.m_human, {kXpFighterHall});
             const CNorvastID unit = t.AddUnit(t.m_garrison, kXpFighter);
             EXPECT_TRUE(VisitorForceDynLevel(unit, t.m_map.get(), kVisitorApply));
             return unit;
         },
         generatedFighter, false},
        {"held by another player while its race's capital stands", Query::Soldier,
         [](ExperienceRulesTest& t) {
             // The hall is built as in the first row, so the holder is the one thing that differs.
             SetBuildings(*t.m_map, t.m_human, {kXpFighterHall});
             return t.AddUnit(t.m_hereticGarrison, kXpFighter);
         },
         none, true},
        {"a unit without owner grows by the generator", Query::Soldier,
         [](ExperienceRulesTest& t) {
             SetBuildings(*t.m_map, t.m_human, {kXpFighterHall});
             return t.AddUnit(t.m_ruin, kXpFighter);
         },
         generatedFighter, false},
        {"a guardian never grows", Query::Soldier,
         [](ExperienceRulesTest& t) {
             return FindXpObject<CNorUnit>(*t.m_map, kIdTypeUnit, [](const CNorUnit& unit) {
                 return CastToIUsGuardian(unit.GetType()) != nullptr;
             });
         },
         none, true},
        {"no such unit", Query::Soldier, [](ExperienceRulesTest& t) { return t.m_human; }, none, true},
        {"the next leader of the chain", Query::Leader,
         [](ExperienceRulesTest& t) { return t.HumanLeader(); },
         [](ExperienceRulesTest&) { return Id(kXpLeader3); }, false},
        {"a leader at the scenario's highest level", Query::Leader,
         [](ExperienceRulesTest& t) {
             // The next leader of the chain is level 3 and so out of reach. Unlike the unit limit
             // for soldiers, this limit holds back the generator too.
             t.MaxLeader(2);
             return t.HumanLeader();
         },
         none, false},
        {"the chain's last leader grows by the generator", Query::Leader,
         [](ExperienceRulesTest& t) {
             // Puts the leader at the chain's end, level 3, so the next step can come from the
             // generator alone.
             EXPECT_TRUE(VisitorUpgradeUnit(t.HumanLeader(), Id(kXpLeader3), t.m_humanStack, t.m_map.get(),
                                            kVisitorApply));
             return t.HumanLeader();
         },
         [](ExperienceRulesTest& t) { return t.Generated(kXpLeader3, 4); }, false},
        {"... but not when the generator is not asked", Query::LeaderNoGenerated,
         [](ExperienceRulesTest& t) {
             EXPECT_TRUE(VisitorUpgradeUnit(t.HumanLeader(), Id(kXpLeader3), t.m_humanStack, t.m_map.get(),
                                            kVisitorApply));
             return t.HumanLeader();
         },
         none, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        NewScenario();
        // setUp must run before `expected`, and both before the snapshot, so that the comparison
        // after the query covers the query's own effect and nothing else.
        const CNorvastID unit = row.setUp(*this);
        const CNorvastID expected = row.expected(*this);
        const MapSnapshot before = TakeSnapshot(*m_map, m_world);
        if (row.query == Query::Soldier) {
            const auto [type, final] = GetUnitUpgrade(m_map.get(), unit);
            // No upgrade comes back as a null type; it is turned into the empty id to match what
            // `none` answers.
            EXPECT_EQ(type ? type->GetId() : CNorvastID(), expected);
            EXPECT_EQ(final, row.final);
        } else {
            const IUsUnit* type = GetLeaderUpgrade(m_map.get(), unit, row.query == Query::Leader);
            EXPECT_EQ(type ? type->GetId() : CNorvastID(), expected);
        }
        EXPECT_TRUE(before == TakeSnapshot(*m_map, m_world));
    }
}

TEST_F(ExperienceRulesTest, ReadyUpgradeWaitsForTheExperience) {
    NewScenario();
    SetBuildings(*m_map, m_human, {kXpFighterHall});
    const CNorvastID unit = AddUnit(m_garrison, kXpFighter);
    // The visitor adds to the experience: 99 leaves the fighter one point short of its 100, and
    // the 1 added below completes it.
    ASSERT_TRUE(VisitorChangeUnitXP(unit, 99, m_map.get(), kVisitorApply));
    EXPECT_EQ(GetReadyUpgrade(m_map.get(), unit), nullptr);
    ASSERT_TRUE(VisitorChangeUnitXP(unit, 1, m_map.get(), kVisitorApply));
    const IUsUnit* ready = GetReadyUpgrade(m_map.get(), unit);
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->GetId(), Id(kXpFighter2));
    // The id of a player is no unit and gives null, not an error.
    EXPECT_EQ(GetReadyUpgrade(m_map.get(), m_human), nullptr);
}

TEST_F(ExperienceRulesTest, ChainEndAndFurtherLevels) {
    NewScenario();
    const CNorvastID fighter = AddUnit(m_garrison, kXpFighter);
    SetBuildings(*m_map, m_human, {kXpFighterHall});
    const CNorvastID fighter2 = AddUnit(m_garrison, kXpFighter2);
    // A chain type follows; the level-2 building ends the chain only where the scenario's unit
    // level is 2 or less.
    EXPECT_FALSE(IsUpgradeChainEnd(m_map.get(), m_human, fighter));
    EXPECT_FALSE(IsUpgradeChainEnd(m_map.get(), m_human, fighter2));
    MaxUnit(2);
    EXPECT_TRUE(IsUpgradeChainEnd(m_map.get(), m_human, fighter2));
    // CanGainLevel speaks of growth past the chain. fighter2, at its end, may still grow; fighter
    // has a chain type ahead and is answered false, although it can grow too.
    EXPECT_TRUE(CanGainLevel(m_map.get(), m_human, fighter2));
    EXPECT_FALSE(CanGainLevel(m_map.get(), m_human, fighter));
    // A neutral player's view: every unit is at its chain's end.
    EXPECT_TRUE(IsUpgradeChainEnd(m_map.get(), m_neutral, fighter));
    // Leaders: the last of the chain ends it and still grows below the scenario's leader level.
    EXPECT_FALSE(IsUpgradeChainEnd(m_map.get(), m_human, HumanLeader()));
    ASSERT_TRUE(VisitorUpgradeUnit(HumanLeader(), Id(kXpLeader3), m_humanStack, m_map.get(), kVisitorApply));
    EXPECT_TRUE(IsUpgradeChainEnd(m_map.get(), m_human, HumanLeader()));
    EXPECT_TRUE(CanGainLevel(m_map.get(), m_human, HumanLeader()));
    // The leader is level 3 now, so a limit of 3 leaves no room, while a moment ago the same
    // leader could still grow.
    MaxLeader(3);
    EXPECT_FALSE(CanGainLevel(m_map.get(), m_human, HumanLeader()));
    // An empty id counts as a chain's end that cannot grow further.
    EXPECT_TRUE(IsUpgradeChainEnd(m_map.get(), m_human, CNorvastID()));
    EXPECT_FALSE(CanGainLevel(m_map.get(), m_human, CNorvastID()));
}

// Most rows make two refusals true at once and expect the one tested first: gold, further level,
// neutral owner, last point, death. Moving a check in CheckTrainUnit changes the code a player is
// given.
TEST_F(ExperienceRulesTest, TrainUnitCodesComeInTheirOrder) {
    struct Row {
        const char* what;
        // Sets the case up and answers the unit.
        std::function<CNorvastID(ExperienceRulesTest&)> setUp;
        int code;
    };
    const Row rows[] = {
        {"no gold before no further level",
         [](ExperienceRulesTest& t) {
             // The bank is not empty, but training is priced in gold, so the 100 of another kind
             // does not help.
             SetBank(*t.m_map, t.m_human, "G0000:R0100:Y0000:E0000:W0000");
             t.MaxLeader(2);
             return t.HumanLeader();
         },
         kTrainNoGold},
        {"no further level before the neutral owner",
         [](ExperienceRulesTest& t) {
             const CNorvastID leader = GetStack(t.m_map.get(), t.m_neutralStack)->GetLeader();
             const int32_t level = QueryIUsSoldier(t.Unit(leader)->GetType())->GetLevel();
             // The limit is set to the leader's own level, whatever the sample scenario gives it,
             // so no level is left.
             t.MaxLeader(level);
             return leader;
         },
         kTrainNoFurtherLevel},
        {"neutral owner before the last point",
         [](ExperienceRulesTest& t) {
             const CNorvastID unit = t.AddUnit(t.m_neutralStack, kXpFighter);
             // 99 of 100 is the last point, which would be refused as well if the owner were not
             // neutral.
             EXPECT_TRUE(VisitorChangeUnitXP(unit, 99, t.m_map.get(), kVisitorApply));
             return unit;
         },
         kTrainNeutralOwner},
        {"a type that asks no experience (its last point is reached at once)",
         [](ExperienceRulesTest& t) { return t.AddUnit(t.m_garrison, kXpNoXpMage); }, kTrainNoFurtherLevel},
        {"the last point before death",
         [](ExperienceRulesTest& t) {
             const CNorvastID unit = t.AddUnit(t.m_garrison, kXpFighter);
             EXPECT_TRUE(VisitorChangeUnitXP(unit, 99, t.m_map.get(), kVisitorApply));
             // The loss kills the unit, as the next row shows, yet the last point is reported
             // first.
             EXPECT_TRUE(VisitorChangeUnitHP(unit, -1000, t.m_map.get(), kVisitorApply));
             return unit;
         },
         kTrainAtLastPoint},
        {"dead",
         [](ExperienceRulesTest& t) {
             const CNorvastID unit = t.AddUnit(t.m_garrison, kXpFighter);
             EXPECT_TRUE(VisitorChangeUnitHP(unit, -1000, t.m_map.get(), kVisitorApply));
             return unit;
         },
         kTrainDead},
        {"allowed", [](ExperienceRulesTest& t) { return t.AddUnit(t.m_garrison, kXpFighter); },
         kTrainAllowed},
        {"no such unit", [](ExperienceRulesTest& t) { return t.m_garrison; }, kTrainNoFurtherLevel},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        NewScenario();
        const CNorvastID unit = row.setUp(*this);
        const MapSnapshot before = TakeSnapshot(*m_map, m_world);
        // The human player pays in each row, also for units of the neutral stack; the neutral
        // check looks at the unit's owner, not at the payer.
        EXPECT_EQ(CheckTrainUnit(m_map.get(), m_human, unit), row.code);
        EXPECT_TRUE(before == TakeSnapshot(*m_map, m_world));
    }
    NewScenario();
    // An id that is no player has no bank, so the gold check refuses before the unit matters.
    EXPECT_EQ(CheckTrainUnit(m_map.get(), m_garrison, AddUnit(m_garrison, kXpFighter)), kTrainNoGold);
}

TEST_F(ExperienceRulesTest, TrainerSellsUpToOnePointShortOfTheNextLevel) {
    NewScenario();
    const CNorvastID unit = AddUnit(m_garrison, kXpFighter);
    ASSERT_TRUE(VisitorChangeUnitXP(unit, 90, m_map.get(), kVisitorApply));
    const CNorvastID trainer = FindXpObject<CNorSite>(*m_map, kIdTypeSite, [](const CNorSite& site) {
        return site.GetCategory() == LSiteCategory::L_TRAINER;
    });
    const CNorvastID merchant = FindXpObject<CNorSite>(*m_map, kIdTypeSite, [](const CNorSite& site) {
        return !(site.GetCategory() == LSiteCategory::L_TRAINER);
    });
    ASSERT_FALSE(trainer.IsEmpty() || merchant.IsEmpty());
    // The bank pays 20 points; the trainer sells 9 of them (up to XP 99).
    EXPECT_EQ(GetAffordableTrainingXP(m_map.get(), m_human, unit), 9);
    // Tried before the real sale: the experience and bank checked below also show that the refused
    // call took nothing.
    EXPECT_FALSE(ApplySiteTrainUnit(m_map.get(), merchant, unit));
    ASSERT_TRUE(ApplySiteTrainUnit(m_map.get(), trainer, unit));
    EXPECT_EQ(Unit(unit)->GetExperience(), 99);
    // 9 points at 10 gold cost 90, and 200 - 90 leaves 110.
    EXPECT_EQ(GetPlayer(m_map.get(), m_human)->GetBank(), CCurrency("G0110:R0000:Y0000:E0000:W0000"));
    EXPECT_EQ(CheckTrainUnit(m_map.get(), m_human, unit), kTrainAtLastPoint);
    EXPECT_FALSE(ApplySiteTrainUnit(m_map.get(), trainer, unit));
    // A bank that pays less buys less.
    const CNorvastID second = AddUnit(m_garrison, kXpFighter);
    SetBank(*m_map, m_human, "G0035:R0000:Y0000:E0000:W0000");
    // 35 gold at 10 a point buys 3 points; the remaining 5 buy nothing. The new unit has room for
    // 99, so here the bank sets the limit.
    EXPECT_EQ(GetAffordableTrainingXP(m_map.get(), m_human, second), 3);
}

// The bonus may complete a level only if there is a type to grow into; otherwise it is cut to one
// point short.
TEST_F(ExperienceRulesTest, AiBonusStopsOneShortWhereThereIsNowhereToGrow) {
    NewScenario();
    // Waiting for its building: nowhere to grow yet, so the bonus stops at 99.
    const CNorvastID waiting = AddUnit(m_garrison, kXpFighter);
    ASSERT_TRUE(VisitorChangeUnitXP(waiting, 90, m_map.get(), kVisitorApply));
    // 90 + 10 would reach 100, but one point is dropped. The call still reports success.
    ASSERT_TRUE(ApplyAiCheatUnitXP(m_map.get(), waiting, 10));
    EXPECT_EQ(Unit(waiting)->GetExperience(), 99);
    // With the building it reaches its next level.
    SetBuildings(*m_map, m_human, {kXpFighterHall});
    // A fresh unit is used because the first already stands at 99; this one starts from the same
    // 90, so the hall alone makes the difference.
    const CNorvastID ready = AddUnit(m_garrison, kXpFighter);
    ASSERT_TRUE(VisitorChangeUnitXP(ready, 90, m_map.get(), kVisitorApply));
    ASSERT_TRUE(ApplyAiCheatUnitXP(m_map.get(), ready, 10));
    EXPECT_EQ(Unit(ready)->GetExperience(), 100);
    EXPECT_FALSE(ApplyAiCheatUnitXP(m_map.get(), m_human, 10));
}
