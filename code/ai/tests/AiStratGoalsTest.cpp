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
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalRecords.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "BattleRecord/BattleRandom.h"
#include "Rules/CityRules.h"
#include "Rules/GroupArrangement.h"
#include "Rules/StackRules.h"
#include "Rules/StrategicSpellRules.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/DiplomacyVisitors.h"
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
    bool StackEnrollLeader(const CNorvastID& player, const CNorvastID& leaderType, const char* name,
                           const CNorvastID& fortification, const LOrderCategory& order) override {
        RecordingAiActions::StackEnrollLeader(player, leaderType, name, fortification, order);
        return !refused.count("StackEnrollLeader") &&
               ApplyStackEnrollLeader(m_map, player, fortification, leaderType, name, order, CNorvastID());
    }
    bool StackEnrollUnit(const CNorvastID& player, const CNorvastID& unitType, const CNorvastID& stack,
                         const CNorvastID& fortification, int32_t place) override {
        RecordingAiActions::StackEnrollUnit(player, unitType, stack, fortification, place);
        return !refused.count("StackEnrollUnit") &&
               HireUnit(m_map, player, unitType, "", stack.IsEmpty() ? fortification : stack, place);
    }
    bool CapitalBuildStruct(const CNorvastID& player, const CNorvastID& building, bool free) override {
        RecordingAiActions::CapitalBuildStruct(player, building, free);
        return !refused.count("CapitalBuildStruct") && ApplyCapitalBuild(m_map, player, building, free);
    }
    bool SpellResearch(const CNorvastID& player, const CNorvastID& spell) override {
        RecordingAiActions::SpellResearch(player, spell);
        return !refused.count("SpellResearch") && ApplySpellResearch(m_map, player, spell, false);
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

TEST_F(AiStratGoalsTest, ARefusedHireBuildAndHealLeaveTheOtherGoalsActingAndTheTurnEnds) {
    // The stand-in refuses the capital's building, every heal and every leader's hire. Each is tried
    // once per act and passed over for the rest of the turn.
    m_applying->refused = {"StackEnrollLeader", "CapitalBuildStruct", "StackHealUnit"};
    // Leaders cost mana too.
    CCurrency bank;
    bank.Clear();
    for (int part = CCurrency::kGold; part <= CCurrency::kWhite; ++part)
        bank.Set(part, 5000);
    ASSERT_TRUE(VisitorChangePlayerBank(m_heretic, bank, Map(), kVisitorApply));
    CAiStrategic layer(Context());
    ASSERT_GE(PlayTurn(layer), 0);
    EXPECT_EQ(Calls("CapitalBuildStruct").size(), 1u);
    for (const char* refused : {"StackEnrollLeader", "StackHealUnit"}) {
        const std::vector<std::string> calls = Calls(refused);
        EXPECT_FALSE(calls.empty()) << refused;
        EXPECT_EQ(std::set<std::string>(calls.begin(), calls.end()).size() +
                      (refused == std::string("StackHealUnit")),
                  calls.size())
            << refused << ": once each (the fallen soldier's heal comes again after his revival)";
    }
    // The other goals acted.
    EXPECT_FALSE(Calls("StackUpgLeaders").empty());
    EXPECT_FALSE(Calls("StackEnrollUnit").empty());
    EXPECT_FALSE(Calls("VillageGrow").empty());
    EXPECT_TRUE(GetUnit(Map(), kytest::Id(kFallen))->IsAlive());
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

TEST(AiQuotaChoice, ChoicesByQuotas) {
    struct Case {
        const char* what;
        AiQuotaChoice choice;
        int expected;
    };
    const Case cases[] = {
        {"fighters 0.75 of 0.6, rod planters 0 of 0.1: a rod planter",
         {{true, true, true}, {3, 0, 1}, {0.6, 0.1, 0.3}, {0, 1, 2}},
         1},
        {"no leader at all: the first", {{true, true, true}, {0, 0, 0}, {0.6, 0.1, 0.3}, {0, 1, 2}}, 0},
        {"every quota met: the first", {{true, true, true}, {6, 1, 3}, {0.6, 0.1, 0.3}, {0, 1, 2}}, 0},
        {"only a allowed", {{true, false, false}, {9, 0, 0}, {0.1, 0.5, 0.4}, {0, 1, 2}}, 0},
        {"neither a nor b", {{false, false, true}, {0, 0, 9}, {0.5, 0.5, 0.0}, {0, 1, 2}}, 2},
        {"only b", {{false, true, false}, {0, 9, 0}, {0.5, 0.0, 0.5}, {0, 1, 2}}, 1},
        // b's 0.1 goes half to a (0.65) and half to c (0.35): c's third falls short.
        {"a disallowed share is split", {{true, false, true}, {2, 0, 1}, {0.6, 0.1, 0.3}, {0, 1, 2}}, 2},
        // a's 0.6 goes whole to c, b having none.
        {"a share of 0 takes nothing", {{false, true, true}, {0, 1, 1}, {0.6, 0.0, 0.4}, {0, 1, 2}}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.choice.Choose(), c.expected) << c.what;
}

TEST_F(AiStratGoalsTest, AHiredLeaderGetsItsAiOrderAndCountsInTheNextPass) {
    const CNorvastID village = kytest::Id("S001FT000a");
    const AiLeaderCounts before = AiLeaderCounts::Count(Map(), m_heretic);
    ASSERT_TRUE(ApplyStackEnrollLeader(Map(), m_heretic, village, kytest::Id("G000UU0040"), "Ulf",
                                       LOrderCategory::L_DEFEND_CITY, CNorvastID()));
    const AiLeaderCounts after = AiLeaderCounts::Count(Map(), m_heretic);
    EXPECT_EQ(after.defenders, before.defenders + 1);
    EXPECT_EQ(after.normalFighters, before.normalFighters);

    // A turn of hiring through the stand-in: every hire names a fortification without a visiting
    // stack, and the stack it makes carries the order as its AI order, its order staying L_NORMAL.
    SetUp();
    CAiStrategic layer(Context());
    ASSERT_GE(PlayTurn(layer), 0);
    const std::vector<std::string> hires = Calls("StackEnrollLeader");
    for (const std::string& hire : hires)
        EXPECT_EQ(hire.find(kEmberfield), std::string::npos) << "Emberfield has its company: " << hire;
    for (iterator_omap it(Map(), CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(Map(), *it.GetId());
        if (stack->GetOwner() == m_heretic) {
            EXPECT_TRUE(stack->GetOrder() == LOrderCategory::L_NORMAL) << IdText(*it.GetId());
        }
    }
}

TEST_F(AiStratGoalsTest, TheLeaderAndItsNameAreDrawnInOrder) {
    // Not assisting: the leader drawn uniformly among those of the kind the bank pays.
    {
        RecordingRandom random;
        CBattleRandomScope scope(random);
        const CNorvastID leader = AiChooseLeader(Map(), m_heretic, kAiFighter, false);
        ASSERT_FALSE(leader.IsEmpty());
        ASSERT_EQ(random.draws.size(), 1u);
        EXPECT_EQ(random.draws[0].rfind("U ", 0), 0u) << random.draws[0];
    }
    // Assisting: the most mobile, no draw.
    {
        RecordingRandom random;
        CBattleRandomScope scope(random);
        EXPECT_FALSE(AiChooseLeader(Map(), m_heretic, kAiFighter, true).IsEmpty());
        EXPECT_TRUE(random.draws.empty());
    }
    // A kind the player cannot hire, or cannot pay: none.
    SetGold(0);
    EXPECT_TRUE(AiChooseLeader(Map(), m_heretic, kAiFighter, false).IsEmpty());
    SetGold(5000);
    // The hire draws the name's start with the C runtime's generator.
    RecordingRandom random;
    CBattleRandomScope scope(random);
    CAiStrategic layer(Context());
    layer.PrepareTurn(30, false, false);
    CAiHireLeader hire(kytest::Id("S001FT000a"), kytest::Id("G000UU0040"), LOrderCategory::L_ASSIST);
    ASSERT_TRUE(hire.Execute(Map(), layer));
    ASSERT_EQ(random.draws.size(), 1u);
    EXPECT_EQ(random.draws[0].rfind("M ", 0), 0u) << random.draws[0];
    ASSERT_EQ(Calls("StackEnrollLeader").size(), 1u);
    EXPECT_NE(Calls("StackEnrollLeader")[0].find(" S001FT000a L_ASSIST "), std::string::npos)
        << Calls("StackEnrollLeader")[0];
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

namespace {

// The heretic lord may also research a summon, of level 1 here.
class AiStratResearchTest : public AiStratGoalsTest {
public:
    static void SetUpTestSuite() {
        kytest::TestWorld& world = NewWorld();
        world.Add("GSpellR.dbf",
                  {{"LORD_ID", "G000LR0007"}, {"SPELL_ID", kSummon}, {"RESEARCH", kResearchCost}});
        world.Set("GSpells.dbf", "SPELL_ID", kSummon, "LEVEL", "1");
        LoadWorld();
    }

    static constexpr const char* kSummon = "G000SS0009";
    static constexpr const char* kResearchCost = "G0100:R0000:Y0000:E0020:W0000";
    static constexpr const char* kMagicBuilding = "G000BB0013";

    // Gold and every mana.
    void FillBank() {
        CCurrency bank;
        bank.Clear();
        for (int part = CCurrency::kGold; part <= CCurrency::kWhite; ++part)
            bank.Set(part, 5000);
        ASSERT_TRUE(VisitorChangePlayerBank(m_heretic, bank, Map(), kVisitorApply));
    }
    // Research needs a magic building.
    void AddMagicBuilding() {
        ASSERT_TRUE(VisitorPlayerAddCapitalBuilding(m_heretic, kytest::Id(kMagicBuilding), 1, true, Map(),
                                                    kVisitorApply));
    }
};

} // namespace

TEST_F(AiStratResearchTest, OnMultiplesOfFiveTheLowestLevelSummonFirst) {
    struct Case {
        const char* what;
        int32_t turn;
        std::vector<const char*> known;
        std::vector<std::string> researched;
    };
    const Case cases[] = {
        {"not a multiple of 5", 31, {}, {}},
        {"level 1: the summon before the attack", 30, {}, {kSummon}},
        {"then the level-1 attack", 35, {kSummon}, {"G000SS0001"}},
        // Level 2 holds only a fog spell, which is never chosen; level 3 an attack and a lowering
        // spell already known.
        {"then the level-3 attack", 40, {kSummon, "G000SS0001"}, {"G000SS0002"}},
        {"nothing left the computer would choose", 45, {kSummon, "G000SS0001", "G000SS0002"}, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        SetTurn(c.turn);
        FillBank();
        AddMagicBuilding();
        for (const char* spell : c.known)
            ASSERT_TRUE(VisitorPlayerAddKnownSpell(m_heretic, kytest::Id(spell), 1, Map(), kVisitorApply))
                << spell;
        CAiStrategic layer(Context());
        CAiSpellResList goal(Map(), m_heretic);
        std::vector<std::string> evaluated = Evaluations(layer, goal);
        EXPECT_EQ(evaluated, c.researched) << c.what;
    }
}

TEST_F(AiStratResearchTest, AWarriorLordStopsAtTwelveSpellsAndTheSpellBankHelpsBelowSix) {
    const int32_t known =
        static_cast<int32_t>(GetKnownSpells(GetPlayer(Map(), m_heretic), Map())->GetCount());
    ASSERT_LT(known, 6);
    EXPECT_EQ(AiMaxKnownSpells(Map(), m_heretic), 12);
    CAiSpellResList goal(Map(), m_heretic);
    EXPECT_TRUE(goal.GetShare(Map()).addSpellBank);
    EXPECT_EQ(goal.GetShare(Map()).percent, CPercent(100));

    // Known spells up to 12: from 6 on the spell bank no longer helps; at 12 nothing is researched.
    CAiStrategic layer(Context());
    int32_t count = known;
    const CGlobalObjectTable* spells = GlobalDataGet()->GetSpells();
    for (auto it = spells->begin(); it != spells->end() && count < 12; ++it) {
        if (VisitorPlayerAddKnownSpell(m_heretic, it->first, 1, Map(), kVisitorApply)) ++count;
        if (count == 6) {
            EXPECT_FALSE(goal.GetShare(Map()).addSpellBank);
        }
    }
    ASSERT_EQ(count, 12);
    EXPECT_TRUE(Evaluations(layer, goal).empty());
}

namespace {

// Answers the draws from a script (0 once it runs out) and keeps each as "U n" or "M n".
class ScriptedRandom : public IBattleRandom {
public:
    explicit ScriptedRandom(std::vector<uint32_t> answers) : m_answers(std::move(answers)) {}
    uint32_t Draw(uint32_t n, bool modulo) override {
        draws.push_back(std::string(modulo ? "M " : "U ") + std::to_string(n));
        const uint32_t answer = m_next < m_answers.size() ? m_answers[m_next++] : 0;
        return n == 0 ? 0 : std::min(answer, n - 1);
    }
    std::vector<std::string> draws;

private:
    std::vector<uint32_t> m_answers;
    size_t m_next = 0;
};

// Alliances may be broken 10 turns after they were made.
class AiStratDiplomacyTest : public AiStratGoalsTest {
public:
    static void SetUpTestSuite() {
        kytest::TestWorld& world = NewWorld();
        world.Set("GVars.dbf", {}, {{"D_BKA_TURN", "10"}});
        LoadWorld();
    }

    void SetRelation(const CNorvastID& a, const CNorvastID& b, int32_t relation) {
        const CNorDiplomacy* diplomacy = GetDiplomacy(Map());
        if (diplomacy->GetRelation(GetPlayer(Map(), a)->GetRaceCategory(),
                                   GetPlayer(Map(), b)->GetRaceCategory()) != relation) {
            ASSERT_TRUE(VisitorDiploCurrent(a, b, CPercent(relation), Map(), kVisitorApply)) << relation;
        }
    }
    int32_t Fortifications(const CNorvastID& player) {
        int32_t count = 0;
        for (iterator_omap it(Map(), CFortification::kType); !it.IsEnd(); it.Next())
            count += GetFortification(Map(), *it.GetId())->GetOwner() == player ? 1 : 0;
        return count;
    }
};

} // namespace

TEST_F(AiStratDiplomacyTest, OneActPerOtherPlayerByRelationTurnAndAlliance) {
    ASSERT_GT(Fortifications(m_heretic), Fortifications(m_human)) << "the heretics are the bigger";
    struct Case {
        const char* what;
        bool heretic; // the heretic towards the humans, else the other way round
        int32_t relation;
        int32_t allianceTurn; // 0: not allied
        int32_t turn;
        std::vector<uint32_t> answers;
        std::vector<std::string> draws;
        std::vector<std::string> acts;
    };
    const Case cases[] = {
        {"relation 90 on turn 1: an offer for certain",
         true,
         90,
         0,
         1,
         {99},
         {"U 100"},
         {"offer alliance 0"}},
        {"at the neutral limit on turn 1: the hate message", true, 60, 0, 1, {}, {}, {"hate message 0"}},
        {"above the limit, no offer: the hate message and then a gift of gold",
         true,
         70,
         0,
         1,
         {99, 0, 2},
         {"U 100", "U 100", "U 3"},
         {"hate message 0", "give gold 140"}},
        {"the gift's chance is relation x 20 %", true, 70, 0, 2, {99, 14}, {"U 100", "U 100"}, {}},
        {"relation 0: no offer, no gift", true, 0, 0, 2, {}, {}, {}},
        {"allies get no gold", true, 70, 1, 2, {0, 2}, {"U 100", "U 3"}, {}},
        {"the smaller may not break before turn 16", false, 50, 5, 15, {}, {}, {}},
        {"the smaller breaks on turn 16 at a chance of 1",
         false,
         50,
         5,
         16,
         {0},
         {"U 100"},
         {"break alliance 0"}},
        {"the bigger may not break before turn 11", true, 50, 5, 10, {}, {}, {}},
        {"the bigger breaks on turn 11 at a chance of 2",
         true,
         50,
         5,
         11,
         {1},
         {"U 100"},
         {"break alliance 0"}},
    };
    for (const Case& c : cases) {
        SetUp();
        const CNorvastID self = c.heretic ? m_heretic : m_human;
        const CNorvastID other = c.heretic ? m_human : m_heretic;
        SetTurn(c.turn);
        SetRelation(self, other, c.relation);
        if (c.allianceTurn > 0) {
            ASSERT_TRUE(VisitorDiploAlliance(self, other, true, c.allianceTurn, false, Map(), kVisitorApply))
                << c.what;
        }
        AiLayerContext context = Context();
        context.player = self;
        CAiStrategic layer(context);
        layer.PrepareTurn(c.turn, false, false);
        ScriptedRandom random(c.answers);
        CBattleRandomScope scope(random);
        CAiDiplomacyEval eval(other);
        AiScoredActions actions;
        eval.MakeActions(actions, Map(), layer);
        std::vector<std::string> acts;
        for (const AiScoredAction& action : actions) {
            const auto& act = static_cast<const CAiDiploAct&>(*action.action);
            acts.push_back(std::string(act.Describe()) + " " + std::to_string(act.GetAmount()));
            EXPECT_EQ(*act.GetTargetId(), other);
        }
        EXPECT_EQ(random.draws, c.draws) << c.what;
        EXPECT_EQ(acts, c.acts) << c.what;
    }
}

TEST_F(AiStratDiplomacyTest, ActsCallTheServerAndSpeak) {
    SetTurn(1);
    CAiStrategic layer(Context());
    layer.PrepareTurn(1, false, false);
    const std::string other = IdText(m_human);
    struct Case {
        CAiDiploAct::Act act;
        std::vector<std::string> calls; // the server's calls, chat lines by their kind only
    };
    const Case cases[] = {
        {CAiDiploAct::kBreakAlliance, {"BreakAlliance", "Chat"}},
        {CAiDiploAct::kOfferAlliance, {"Chat", "ProposeAlliance"}},
        {CAiDiploAct::kHatePlayer, {"Chat"}},
        {CAiDiploAct::kItem, {"ProposeTrade"}},
        {CAiDiploAct::kGold, {"GiveResource", "Chat"}},
    };
    for (const Case& c : cases) {
        m_applying->calls.clear();
        CAiDiploAct act(c.act, m_human, CNorvastID(), CNorvastID(), 80);
        EXPECT_TRUE(act.Execute(Map(), layer));
        std::vector<std::string> names;
        for (const std::string& call : m_applying->calls)
            names.push_back(call.substr(0, call.find(' ')));
        EXPECT_EQ(names, c.calls) << act.Describe();
    }
}

TEST_F(AiStratGoalsTest, ANewLeaderIsNamedFromADrawnStartByTheTypesSex) {
    // The heretic names in order: Kaelen Smoke (male), Liriel Ember (female), Morvek Ashborn (male).
    CAiStrategic layer(Context());
    layer.PrepareTurn(30, false, false);
    ScriptedRandom random({1});
    CBattleRandomScope scope(random);
    CAiHireLeader hire(kytest::Id("S001FT000a"), kytest::Id("G000UU0040"), LOrderCategory::L_NORMAL);
    ASSERT_TRUE(hire.Execute(Map(), layer));
    ASSERT_EQ(random.draws.size(), 1u);
    ASSERT_EQ(Calls("StackEnrollLeader").size(), 1u);
    const std::string call = Calls("StackEnrollLeader")[0];
    EXPECT_EQ(call.substr(call.size() - std::string("Morvek Ashborn").size()), "Morvek Ashborn") << call;
}
