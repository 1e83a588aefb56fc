// The strategic goals on the sample scenario, each with a table of cases: healing and reviving,
// upgrading leaders, hiring units, growing villages. The heretic's Emberfield company rests in its
// village with a wounded and a fallen soldier and an upgrade point; where a case needs a leader of
// level 3, the company is led by one. A server stand-in carries the acts out through the rules,
// refusing those a case names.
#include "ai/AiLayers.h"
#include "ai/AiMessenger.h"
#include "ai/AiStackList.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/Strat/AiStratBudget.h"
#include "ai/Strat/AiStratGoals.h"
#include "ai/tests/AiWorldFixture.h"
#include "BattleRecord/BattleRandom.h"
#include "Rules/CityRules.h"
#include "Rules/StackRules.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "ScenLib/VillageVisitors.h"
#include "ScenLib/Common/iterator_omap.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace aiworld;

namespace {

constexpr const char kGoalsHealBuilding[] = "G000BB0012";
// The Emberfield company, inside its village, and its units: the leader, the wounded soldier, the
// fallen one; the village's garrison; the heretic capital's guardian; the heretic stack in the field
// and its soldier; the stack in the field whose leader fell.
constexpr const char kCompany[] = "S001KC0005";
constexpr const char kCompanyLeader[] = "S001UN0015";
constexpr const char kWounded[] = "S001UN0016";
constexpr const char kFallen[] = "S001UN0017";
constexpr const char kEmberfield[] = "S001FT0007";
constexpr const char kEmberfieldSoldier[] = "S001UN0018";
constexpr const char kGuardian[] = "S001UN0002";
constexpr const char kFieldSoldier[] = "S001UN000c";
constexpr const char kHumanArcher[] = "G000UU0023";
constexpr const char kHumanFighter[] = "G000UU0020";
constexpr const char kHumanSideShow[] = "G000UU0028";
// The building that lets the humans hire their large side-show soldier.
constexpr const char kHumanSideShowBuilding[] = "G000BB0021";
// The soldier whose upgrade needs the building G000BB0017; 90 experience points to promotion.
constexpr const char kApprentice[] = "G000UU0044";
// The heretic stack holding a soldier of the type G000BB0017 upgrades to.
constexpr const char kUpgradedSoldierStack[] = "S001KC000b";

// Answers every draw with 0 and keeps each as "U n" (uniform) or "M n" (modulo).
class RecordingRandom : public IBattleRandom {
public:
    uint32_t Draw(uint32_t n, bool modulo) override {
        draws.push_back(std::string(modulo ? "M " : "U ") + std::to_string(n));
        return 0;
    }
    std::vector<std::string> draws;
};
// A leader of level 3.
constexpr const char kGoalsLeaderType[] = "G000UU0012";

// Carries the acts out through the rules' own changes, as the server would; the named acts
// ("StackHealUnit") answer false and change nothing.
class ApplyingAiActions : public RecordingAiActions {
public:
    explicit ApplyingAiActions(INorvastObjectMap* map) : m_map(map) {}

    bool StackReviveUnit(const CNorvastID& player, const CNorvastID& holder,
                         const CNorvastID& unit) override {
        RecordingAiActions::StackReviveUnit(player, holder, unit);
        return !refused.count("StackReviveUnit") && ApplyStackReviveUnit(m_map, unit, player);
    }
    bool StackHealUnit(const CNorvastID& player, const CNorvastID& holder, const CNorvastID& unit) override {
        RecordingAiActions::StackHealUnit(player, holder, unit);
        return !refused.count("StackHealUnit") && ApplyStackHealUnit(m_map, unit, player);
    }
    bool StackUpgLeaders(const CNorvastID& player, const KyVector<CLeaderUpgradeChoice>& upgrades) override {
        RecordingAiActions::StackUpgLeaders(player, upgrades);
        if (refused.count("StackUpgLeaders")) return false;
        bool all = true;
        for (const CLeaderUpgradeChoice& choice : upgrades)
            all = ApplyStackUpgLeaders(m_map, choice.stack, choice.modifier) && all;
        return all;
    }
    bool VillageGrow(const CNorvastID& player, const CNorvastID& village) override {
        RecordingAiActions::VillageGrow(player, village);
        return !refused.count("VillageGrow") && ApplyGrowCity(m_map, player, village);
    }

    std::set<std::string> refused;

private:
    INorvastObjectMap* m_map;
};

class AiStratGoalsTest : public AiWorldSuite {
public:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AiWorldSuite::SetUp());
        m_applying = std::make_unique<ApplyingAiActions>(Map());
        m_messenger = std::make_unique<AiMessenger>(Map(), *m_applying, m_heretic);
        m_stack = kytest::Id(kCompany);
        ASSERT_NE(GetStack(Map(), m_stack), nullptr);
        ASSERT_EQ(GetStack(Map(), m_stack)->GetInside(), kytest::Id(kEmberfield));
        SetGold(5000);
        SetTurn(30);
    }

    AiLayerContext Context() {
        AiLayerContext context;
        context.map = Map();
        context.player = m_heretic;
        context.actions = m_applying.get();
        context.messenger = m_messenger.get();
        context.blocking = m_blocking;
        context.freeStacks = &m_free;
        context.enemyStacks = &m_enemies;
        return context;
    }
    void SetTurn(int32_t turn) { ASSERT_TRUE(VisitorInfoCurrentTurn(turn, Map(), kVisitorApply)); }
    void SetGold(int gold) {
        CCurrency bank = GetPlayer(Map(), m_heretic)->GetBank();
        bank.Set(CCurrency::kGold, gold);
        ASSERT_TRUE(VisitorChangePlayerBank(m_heretic, bank, Map(), kVisitorApply));
    }
    void Wound(const char* unit, int32_t points) {
        ASSERT_TRUE(VisitorChangeUnitHP(kytest::Id(unit), -points, Map(), kVisitorApply)) << unit;
    }
    int32_t HitPoints(const CNorvastID& unit) { return GetUnit(Map(), unit)->GetHitPoints(); }
    void SetPoints(int32_t points) {
        if (GetStack(Map(), m_stack)->GetUpgradeCount() != points) {
            ASSERT_TRUE(VisitorLeaderUpgradeCount(m_stack, points, Map(), kVisitorApply)) << points;
        }
    }
    void LeaderOfLevelThree() {
        ASSERT_TRUE(VisitorChangeStackLeader(m_stack, kytest::Id(kGoalsLeaderType), Map(), kVisitorApply));
    }
    // The layer's whole turn; the steps it took, or -1 past the bound.
    int PlayTurn(CAiStrategic& layer, int bound = 5000) {
        const int32_t turn = GetScenarioInfo(Map())->GetCurrentTurn().Get();
        layer.PrepareTurn(turn, false, false);
        layer.BeginTurn(turn);
        for (int steps = 0; steps <= bound; ++steps)
            if (!layer.Think()) return layer.IsDone() ? steps : -1;
        return -1;
    }
    // The targets of the evaluations the goal's list makes now.
    std::vector<std::string> Evaluations(CAiStrategic& layer, IAiStratActionList& list) {
        layer.PrepareTurn(GetScenarioInfo(Map())->GetCurrentTurn().Get(), false, false);
        AiStratEvals evals;
        list.Generate(evals, Map(), layer);
        std::vector<std::string> targets;
        for (const auto& eval : evals)
            targets.push_back(IdText(*eval->GetTargetId()));
        return targets;
    }
    // The arguments of the stand-in's calls of that name, in order.
    std::vector<std::string> Calls(const std::string& name) {
        std::vector<std::string> calls;
        for (const std::string& call : m_applying->calls)
            if (call.rfind(name + " ", 0) == 0) calls.push_back(call.substr(name.size() + 1));
        return calls;
    }
    std::string Call(std::initializer_list<std::string> parts) {
        std::string text = IdText(m_heretic);
        for (const std::string& part : parts)
            text += " " + part;
        return text;
    }

    std::unique_ptr<ApplyingAiActions> m_applying;
    std::unique_ptr<AiMessenger> m_messenger;
    std::shared_ptr<CAiBlockingStacks> m_blocking = std::make_shared<CAiBlockingStacks>();
    AiStackList m_free;
    AiStackList m_enemies;
    CNorvastID m_stack;
};

} // namespace

TEST_F(AiStratGoalsTest, HealAndReviveTheUnitsStandingInFortifications) {
    struct Case {
        const char* what;
        std::function<void(AiStratGoalsTest&)> change;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> company = {kCompanyLeader, kWounded, kFallen};
    const Case cases[] = {
        {"the company inside its village", [](AiStratGoalsTest&) {}, company},
        {"a wounded garrison comes after the stacks inside",
         [](AiStratGoalsTest& t) { t.Wound(kGuardian, 100); },
         {kCompanyLeader, kWounded, kFallen, kGuardian}},
        {"a stack in the field is never considered", [](AiStratGoalsTest& t) { t.Wound(kFieldSoldier, 10); },
         company},
        {"a rioting village's garrison is left out, not the stack inside",
         [](AiStratGoalsTest& t) {
             t.Wound(kEmberfieldSoldier, 10);
             ASSERT_TRUE(VisitorSetCityRiot(kytest::Id(kEmberfield), 40, t.Map(), kVisitorApply));
         },
         company},
        {"the garrison of a village at peace",
         [](AiStratGoalsTest& t) { t.Wound(kEmberfieldSoldier, 10); },
         {kCompanyLeader, kWounded, kFallen, kEmberfieldSoldier}},
        {"no healing building",
         [](AiStratGoalsTest& t) {
             ASSERT_TRUE(VisitorPlayerDelCapitalBuilding(t.m_heretic, kytest::Id(kGoalsHealBuilding), t.Map(),
                                                         kVisitorApply));
         },
         {}},
        {"an empty bank", [](AiStratGoalsTest& t) { t.SetGold(0); }, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        c.change(*this);
        CAiStrategic layer(Context());
        CAiHealReviveList goal(Map(), m_heretic);
        EXPECT_EQ(Evaluations(layer, goal), c.expected) << c.what;
    }
}

TEST_F(AiStratGoalsTest, HealAndReviveScores) {
    struct Case {
        const char* what;
        bool levelThree;
        const char* unit;
        int32_t wound; // hit points taken first; -1 for all of them
        double score;
    };
    const Case cases[] = {
        // A fallen leader of level 3: 9000 + 10 x 3 + 400 to revive + 100 for a stack leader.
        {"a fallen leader of level 3", true, kCompanyLeader, -1, 9000 + 30 + 400 + 100},
        // A wounded leader of level 3: + 200 to heal.
        {"a wounded leader of level 3", true, kCompanyLeader, 10, 9000 + 30 + 200 + 100},
        {"a fallen soldier of level 1", false, kFallen, 0, 9000 + 10 + 400},
        {"a wounded soldier of level 1", false, kWounded, 0, 9000 + 10 + 200},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.levelThree) LeaderOfLevelThree();
        const CNorvastID unit = c.levelThree ? GetStack(Map(), m_stack)->GetLeader() : kytest::Id(c.unit);
        if (c.wound != 0) {
            ASSERT_TRUE(
                VisitorChangeUnitHP(unit, c.wound < 0 ? -HitPoints(unit) : -c.wound, Map(), kVisitorApply));
        }
        CAiStrategic layer(Context());
        layer.PrepareTurn(30, false, false);
        CAiHealReviveEval eval(m_stack, unit);
        AiScoredActions actions;
        eval.MakeActions(actions, Map(), layer);
        ASSERT_EQ(actions.size(), 1u) << c.what;
        EXPECT_DOUBLE_EQ(actions[0].score, c.score) << c.what;
        EXPECT_EQ(*actions[0].action->GetTargetId(), m_stack) << "the memory records the group's owner";
    }
}

TEST_F(AiStratGoalsTest, AFallenUnitIsRevivedAndHealedInOneAct) {
    CAiStrategic layer(Context());
    layer.PrepareTurn(30, false, false);
    CAiHealRevive act(m_heretic, m_stack, kytest::Id(kFallen));
    ASSERT_TRUE(act.Execute(Map(), layer));
    const std::string call = Call({kCompany, kFallen});
    EXPECT_EQ(Calls("StackReviveUnit"), std::vector<std::string>{call});
    // Revived with one hit point, he is healed in the same act.
    EXPECT_EQ(Calls("StackHealUnit"), std::vector<std::string>{call});
    EXPECT_GT(HitPoints(kytest::Id(kFallen)), 1);
}

TEST_F(AiStratGoalsTest, EveryUnitOfAGroupIsCaredForInOneTurnAndARefusedHealDoesNotStopTheTurn) {
    // The server refuses every heal: each is tried once, the revival still happens, the turn ends
    // and the other goals act. The fallen soldier's heal comes again after his revival, which
    // changed the map, and is then passed over too.
    m_applying->refused = {"StackHealUnit"};
    CAiStrategic refusing(Context());
    ASSERT_GE(PlayTurn(refusing), 0);
    EXPECT_EQ(Calls("StackHealUnit"),
              (std::vector<std::string>{Call({kCompany, kCompanyLeader}), Call({kCompany, kWounded}),
                                        Call({kCompany, kFallen}), Call({kCompany, kFallen})}));
    EXPECT_EQ(Calls("StackReviveUnit"), std::vector<std::string>{Call({kCompany, kFallen})});
    EXPECT_TRUE(GetUnit(Map(), kytest::Id(kFallen))->IsAlive());
    EXPECT_FALSE(Calls("StackUpgLeaders").empty());
    EXPECT_FALSE(Calls("VillageGrow").empty());

    // Accepted, all three are at full strength by the end of the turn, though they share the group
    // the memory records.
    SetUp();
    CAiStrategic layer(Context());
    ASSERT_GE(PlayTurn(layer), 0);
    for (const char* unit : {kCompanyLeader, kWounded, kFallen})
        EXPECT_EQ(CheckHealUnit(Map(), kytest::Id(unit), m_heretic), 3) << unit << " is at full hit points";
    EXPECT_EQ(layer.GetMemory().Get(m_stack, kAiHealRevive), 30);
}

TEST_F(AiStratGoalsTest, ALeaderTakesTheUpgradeHisLordRatesHighest) {
    struct Case {
        const char* what;
        bool levelThree;
        int32_t points;
        std::vector<const char*> carried;
        const char* expected; // "" for no upgrade
    };
    const Case cases[] = {
        {"level 1: the only one his level allows", false, 1, {}, "G000UM0002"},
        {"no upgrade point", true, 0, {}, ""},
        {"level 3: the highest priority", true, 1, {}, "G000UM0005"},
        {"two points still give one upgrade a turn", true, 2, {}, "G000UM0005"},
        {"the next one once he carries it", true, 1, {"G000UM0005"}, "G000UM0001"},
        {"only an upgrade of level 5 left", true, 1, {"G000UM0005", "G000UM0001", "G000UM0002"}, ""},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.levelThree) LeaderOfLevelThree();
        // The upgrades he carries, each taken with a point of its own.
        SetPoints(static_cast<int32_t>(c.carried.size()));
        for (const char* modifier : c.carried)
            ASSERT_TRUE(VisitorLeaderUpgrade(m_stack, kytest::Id(modifier), false, Map(), kVisitorApply))
                << modifier;
        SetPoints(c.points);
        CAiStrategic layer(Context());
        ASSERT_GE(PlayTurn(layer), 0) << c.what;
        const std::vector<std::string> calls = Calls("StackUpgLeaders");
        if (*c.expected == 0)
            EXPECT_TRUE(calls.empty()) << c.what;
        else
            EXPECT_EQ(calls, std::vector<std::string>{Call({kCompany, c.expected})}) << c.what;
    }
}

TEST_F(AiStratGoalsTest, UnitsToHireFillTheGarrisonMeleeFirstThenALargeUnit) {
    // The humans hire a small melee damage dealer, a large side-show soldier, an archer, a mage and
    // a special soldier. The empty village becomes theirs, of size 5; a case fills it first.
    const CNorvastID village = kytest::Id("S001FT000a");
    struct Case {
        const char* what;
        std::vector<const char*> garrison;
        std::vector<std::string> picks;
        std::vector<std::string> draws;
    };
    const Case cases[] = {
        // A pick of each selector draws among those that qualify; a large pick takes one of n.
        {"empty",
         {},
         {kHumanFighter, kHumanSideShow, kHumanFighter, kHumanFighter, kHumanFighter},
         {"M 1", "M 1", "M 5", "M 5", "M 5"}},
        {"archers only: a melee unit, then a large one",
         {kHumanArcher, kHumanArcher},
         {kHumanFighter, kHumanSideShow, kHumanFighter},
         {"M 1", "M 1", "M 5"}},
        {"a melee fighter there: a large one first",
         {kHumanFighter},
         {kHumanSideShow, kHumanFighter, kHumanFighter, kHumanFighter},
         {"M 1", "M 5", "M 5", "M 5"}},
        {"no free place",
         {kHumanFighter, kHumanFighter, kHumanFighter, kHumanFighter, kHumanFighter},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SetUp();
        const CFortification* capital = GetPlayerCapital(m_human, Map());
        ASSERT_TRUE(VisitorChangeVillageOwner(village, m_human, capital->GetSubRace(), Map(), kVisitorApply));
        ASSERT_TRUE(VisitorChangeVillageSize(village, 5, 30, Map(), kVisitorApply));
        ASSERT_TRUE(VisitorPlayerAddCapitalBuilding(m_human, kytest::Id(kHumanSideShowBuilding), 1, true,
                                                    Map(), kVisitorApply));
        int32_t place = 0;
        for (const char* type : c.garrison)
            ASSERT_FALSE(kytest::AddUnitAt(Map(), village, type, place++).IsEmpty()) << c.what;
        RecordingRandom random;
        CBattleRandomScope scope(random);
        std::vector<std::string> picks;
        for (const CNorvastID& type : AiUnitsToHire(Map(), m_human, village))
            picks.push_back(IdText(type));
        EXPECT_EQ(picks, c.picks) << c.what;
        EXPECT_EQ(random.draws, c.draws) << c.what;
    }
}

TEST_F(AiStratGoalsTest, TheCapitalBuildsHealingFirstThenForUnitsNearPromotion) {
    const CNorvastID village = kytest::Id("S001FT000a");
    const CNorvastID humanCapital = GetPlayerCapital(m_human, Map())->GetId();
    struct Case {
        const char* what;
        bool noHealing;
        CNorvastID apprenticeIn; // empty for none
        int32_t experience;
        int gold;
        const char* expected; // "" for nothing built
        bool keepUpgraded = false;
    };
    const Case cases[] = {
        {"no healing building: the temple, free, whatever the budget", true, {}, 0, 0, "G000BB0012 free"},
        {"nobody near promotion: the side-show soldier's building", false, {}, 0, 5000, "G017BB0002"},
        {"an own unit 4 points from promotion", false, village, 86, 5000, "G000BB0017"},
        {"another player's unit counts too", false, humanCapital, 86, 5000, "G000BB0017"},
        {"5 points from promotion is not near", false, village, 85, 5000, "G017BB0002"},
        {"over the budget", false, village, 86, 100, ""},
        {"a soldier already of the upgraded type: that chain is left out", false, village, 86, 5000,
         "G017BB0002", true},
    };
    for (const Case& c : cases) {
        SetUp();
        SetGold(c.gold);
        if (c.noHealing) {
            ASSERT_TRUE(VisitorPlayerDelCapitalBuilding(m_heretic, kytest::Id(kGoalsHealBuilding), Map(),
                                                        kVisitorApply));
        }
        // The heretics' soldier of the type the building upgrades to leaves, unless the case keeps it.
        if (!c.keepUpgraded) {
            ASSERT_TRUE(VisitorEraseStack(kytest::Id(kUpgradedSoldierStack), Map(), kVisitorApply));
        }
        // The sample's own soldiers of that type start with no experience.
        for (iterator_omap it(Map(), CNorUnit::kType); !it.IsEnd(); it.Next()) {
            const CNorUnit* unit = GetUnit(Map(), *it.GetId());
            if (GetUnitTypeIdOf(Map(), *it.GetId()) == kytest::Id(kApprentice) && unit->GetExperience() > 0) {
                ASSERT_TRUE(VisitorChangeUnitXP(*it.GetId(), -unit->GetExperience(), Map(), kVisitorApply));
            }
        }
        if (!c.apprenticeIn.IsEmpty()) {
            const CNorvastID unit = kytest::AddUnitAt(Map(), c.apprenticeIn, kApprentice, 4);
            ASSERT_FALSE(unit.IsEmpty()) << c.what;
            ASSERT_TRUE(VisitorChangeUnitXP(unit, c.experience, Map(), kVisitorApply)) << c.what;
        }
        for (iterator_omap it(Map(), CNorUnit::kType); !it.IsEnd(); it.Next())
            if (GetUnitTypeIdOf(Map(), *it.GetId()) == kytest::Id(kApprentice))
                printf("apprentice %s xp %d\n", IdText(*it.GetId()).c_str(),
                       GetUnit(Map(), *it.GetId())->GetExperience());
        printf("upgrade choice %s\n", IdText(AiChooseUnitUpgradeBuilding(Map(), m_heretic)).c_str());
        CAiStrategic layer(Context());
        CAiCapitalList goal(Map(), m_heretic);
        layer.PrepareTurn(30, false, false);
        AiStratEvals evals;
        goal.Generate(evals, Map(), layer);
        std::vector<std::string> built;
        for (const auto& eval : evals) {
            EXPECT_TRUE(eval->GetTargetId()->IsEmpty()) << "never skipped by the memory";
            AiScoredActions actions;
            eval->MakeActions(actions, Map(), layer);
            for (const AiScoredAction& action : actions) {
                action.action->Execute(Map(), layer);
                EXPECT_EQ(action.score, Calls("CapitalBuildStruct").back().find("free") != std::string::npos
                                            ? 10000.0
                                            : 5000.0);
            }
        }
        const std::vector<std::string> calls = Calls("CapitalBuildStruct");
        if (*c.expected == 0)
            EXPECT_TRUE(calls.empty()) << c.what;
        else
            EXPECT_EQ(calls, std::vector<std::string>{Call({c.expected})}) << c.what;
    }
}

TEST_F(AiStratGoalsTest, TheLeastDefendedVillageGrowsFirst) {
    const std::vector<AiFortificationWeakness> ranking = RankFortificationsByWeakness(Map(), m_heretic);
    ASSERT_FALSE(ranking.empty());
    for (size_t index = 1; index < ranking.size(); ++index)
        EXPECT_LE(ranking[index].value, ranking[index - 1].value) << "weakest first, largest value first";
    EXPECT_EQ(ranking.back().value, 0) << "the strongest";

    // The villages that may grow (the capital never), in the ranking's order: the empty village, then
    // Emberfield with its company, then the one with the strong visitor.
    CAiStrategic layer(Context());
    CAiGrowCitiesList goal(Map(), m_heretic);
    EXPECT_EQ(Evaluations(layer, goal), (std::vector<std::string>{"S001FT000a", kEmberfield, "S001FT0008"}));

    // Played, the weakest grows first and each grows once in the turn.
    ASSERT_GE(PlayTurn(layer), 0);
    EXPECT_EQ(Calls("VillageGrow"),
              (std::vector<std::string>{Call({"S001FT000a"}), Call({kEmberfield}), Call({"S001FT0008"})}));

    // The neutral player has no villages; an empty bank grows nothing.
    CAiGrowCitiesList neutral(Map(), m_neutral);
    EXPECT_TRUE(Evaluations(layer, neutral).empty());
    SetUp();
    SetGold(0);
    CAiStrategic poor(Context());
    EXPECT_TRUE(Evaluations(poor, goal).empty());
}
