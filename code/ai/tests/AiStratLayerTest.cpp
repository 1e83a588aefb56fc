// The strategic layer's pass loop, memory, budget and standing orders, on the sample scenario with
// goals of the test's own that script what they produce and what their acts do.
#include "ai/AiLayers.h"
#include "ai/AiMessenger.h"
#include "ai/AiStackList.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/Strat/AiStandingOrders.h"
#include "ai/Strat/AiStratBudget.h"
#include "ai/tests/AiWorldFixture.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/Common/iterator_omap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace aiworld;

namespace {

// One scripted act: what it answers and whether it changes the map (it takes a gold piece from the
// bank while there is one).
struct StratScriptAct {
    CNorvastID target;
    CNorvastID subject;
    bool answer = true;
    bool changes = true;
};

class StratScriptAction : public CAiStratActionSimple {
public:
    StratScriptAction(int kind, const StratScriptAct& act, std::vector<std::string>* log)
        : CAiStratActionSimple(act.target), m_kind(kind), m_act(act), m_log(log) {}
    int Kind() const override { return m_kind; }
    CNorvastID GetSubjectId() const override { return m_act.subject; }
    const char* Describe() const override { return "scripted"; }
    bool Execute(INorvastObjectMap* map, IAiStratInternal& services) override {
        m_log->push_back(std::to_string(m_kind) + " " + IdText(m_target) + " " + IdText(m_act.subject));
        CCurrency bank = GetPlayer(map, *services.GetPlayerId())->GetBank();
        if (m_act.changes && bank.Get(CCurrency::kGold) > 0) {
            bank.Set(CCurrency::kGold, bank.Get(CCurrency::kGold) - 1);
            VisitorChangePlayerBank(*services.GetPlayerId(), bank, map, kVisitorApply);
        }
        return m_act.answer;
    }

private:
    int m_kind;
    StratScriptAct m_act;
    std::vector<std::string>* m_log;
};

class StratScriptEval : public IAiStratActionEval {
public:
    StratScriptEval(int kind, const StratScriptAct& act, std::vector<std::string>* log)
        : m_kind(kind), m_act(act), m_log(log) {}
    int Kind() const override { return m_kind; }
    const CNorvastID* GetTargetId() const override { return &m_act.target; }
    void MakeActions(AiScoredActions& actions, INorvastObjectMap*, IAiStratInternal&) override {
        actions.push_back({std::make_unique<StratScriptAction>(m_kind, m_act, m_log), 1.0});
    }

private:
    int m_kind;
    StratScriptAct m_act;
    std::vector<std::string>* m_log;
};

// A goal that offers the same acts in every pass.
class StratScriptList : public IAiStratActionList {
public:
    StratScriptList(int kind, int32_t share, std::vector<StratScriptAct> acts, std::vector<std::string>* log)
        : m_kind(kind), m_share(share), m_acts(std::move(acts)), m_log(log) {}
    int Kind() const override { return m_kind; }
    AiStratShare GetShare(const INorvastObjectMap*) const override { return {CPercent(m_share), false}; }
    void Generate(AiStratEvals& evals, INorvastObjectMap*, IAiStratInternal&) override {
        for (const StratScriptAct& act : m_acts)
            evals.push_back(std::make_unique<StratScriptEval>(m_kind, act, m_log));
    }

private:
    int m_kind;
    int32_t m_share;
    std::vector<StratScriptAct> m_acts;
    std::vector<std::string>* m_log;
};

class AiStratLayerTest : public AiWorldSuite {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AiWorldSuite::SetUp());
        m_messenger = std::make_unique<AiMessenger>(Map(), m_actions, m_heretic);
    }

    AiLayerContext Context(const CNorvastID& player) {
        AiLayerContext context;
        context.map = Map();
        context.player = player;
        context.actions = &m_actions;
        context.messenger = m_messenger.get();
        context.blocking = m_blocking;
        context.freeStacks = &m_free;
        context.enemyStacks = &m_enemies;
        return context;
    }
    void SetTurn(int32_t turn) { ASSERT_TRUE(VisitorInfoCurrentTurn(turn, Map(), kVisitorApply)); }
    void SetGold(const CNorvastID& player, int gold) {
        CCurrency bank = GetPlayer(Map(), player)->GetBank();
        bank.Set(CCurrency::kGold, gold);
        ASSERT_TRUE(VisitorChangePlayerBank(player, bank, Map(), kVisitorApply));
    }
    // Starts the layer's turn and steps it until it is done; the steps it took, or -1 past `bound`.
    int PlayTurn(CAiStrategic& layer, int32_t turn, int bound = 1000) {
        SetTurn(turn);
        layer.PrepareTurn(turn, false, false);
        layer.BeginTurn(turn);
        for (int steps = 0; steps <= bound; ++steps)
            if (!layer.Think()) return layer.IsDone() ? steps : -1;
        return -1;
    }
    // The layer with only the test's goals.
    std::unique_ptr<CAiStrategic> ScriptedLayer(std::vector<std::unique_ptr<StratScriptList>> lists) {
        auto layer = std::make_unique<CAiStrategic>(Context(m_heretic));
        layer->GetLists().clear();
        for (auto& list : lists)
            layer->GetLists().push_back(std::move(list));
        return layer;
    }

    std::unique_ptr<AiMessenger> m_messenger;
    std::shared_ptr<CAiBlockingStacks> m_blocking = std::make_shared<CAiBlockingStacks>();
    AiStackList m_free;
    AiStackList m_enemies;
    std::vector<std::string> m_log;
};

} // namespace

TEST_F(AiStratLayerTest, ANeutralPlayerIsDoneAtOnce) {
    CAiStrategic layer(Context(m_neutral));
    EXPECT_TRUE(layer.GetLists().empty());
    EXPECT_EQ(PlayTurn(layer, 3), 0);
    EXPECT_TRUE(m_actions.calls.empty());
}

TEST_F(AiStratLayerTest, ATargetActedOnIsSkippedForTheRestOfTheTurnAnEmptyTargetNever) {
    const CNorvastID village = kytest::Id("S001FT0001");
    std::vector<std::unique_ptr<StratScriptList>> lists;
    lists.push_back(std::make_unique<StratScriptList>(kAiGrowVillages, 100,
                                                      std::vector<StratScriptAct>{{village, {}}}, &m_log));
    lists.push_back(std::make_unique<StratScriptList>(
        kAiBuildCapital, 100, std::vector<StratScriptAct>{{CNorvastID(), {}}}, &m_log));
    auto layer = ScriptedLayer(std::move(lists));
    const std::string villageAct = "3 " + IdText(village) + " " + IdText(CNorvastID());
    const std::string capitalAct = "4 " + IdText(CNorvastID()) + " " + IdText(CNorvastID());

    // Turn 4, 3 gold: the village once, then the capital's act in every pass while it takes gold;
    // the fourth, which changes nothing, is passed over and the turn's work ends.
    SetGold(m_heretic, 3);
    EXPECT_GT(PlayTurn(*layer, 4), 0);
    EXPECT_EQ(m_log, (std::vector<std::string>{villageAct, capitalAct, capitalAct, capitalAct}));
    EXPECT_EQ(layer->GetMemory().Get(village, kAiGrowVillages), 4);

    // Turn 5: the village is acted on again.
    m_log.clear();
    SetGold(m_heretic, 1);
    EXPECT_GT(PlayTurn(*layer, 5), 0);
    EXPECT_EQ(m_log, (std::vector<std::string>{villageAct, capitalAct}));
    EXPECT_EQ(layer->GetMemory().Get(village, kAiGrowVillages), 5);
}

TEST_F(AiStratLayerTest, AnActThatFailsOrChangesNothingIsPassedOverAndTheOthersStillAct) {
    const CNorvastID first = kytest::Id("S001FT0001");
    const CNorvastID second = kytest::Id("S001FT0002");
    const CNorvastID building = kytest::Id("G000BB0001");
    std::vector<std::unique_ptr<StratScriptList>> lists;
    // Heal: refused by the server stand-in (answers false, changes nothing).
    lists.push_back(std::make_unique<StratScriptList>(
        kAiHealRevive, 100, std::vector<StratScriptAct>{{first, {}, false, false}}, &m_log));
    // Grow: acts normally.
    lists.push_back(std::make_unique<StratScriptList>(kAiGrowVillages, 100,
                                                      std::vector<StratScriptAct>{{second, {}}}, &m_log));
    // Build: answers true and changes nothing; the same target with another subject still acts.
    lists.push_back(std::make_unique<StratScriptList>(
        kAiBuildCapital, 100,
        std::vector<StratScriptAct>{{CNorvastID(), building, true, false}, {CNorvastID(), {}, true, true}},
        &m_log));
    auto layer = ScriptedLayer(std::move(lists));
    SetGold(m_heretic, 2);
    SetTurn(6);
    layer->GetMemory().Set(first, 2, kAiHealRevive);

    EXPECT_GT(PlayTurn(*layer, 6), 0);
    const std::string none = IdText(CNorvastID());
    const std::string build = "4 " + none + " " + none;
    EXPECT_EQ(m_log,
              (std::vector<std::string>{"5 " + IdText(first) + " " + none, "3 " + IdText(second) + " " + none,
                                        "4 " + none + " " + IdText(building), build, build}));
    // Each act is reported once, after it ran, with its answer.
    EXPECT_EQ(m_actions.acts,
              (std::vector<std::string>{"5 " + IdText(first) + " " + none + " scripted false",
                                        "3 " + IdText(second) + " " + none + " scripted true",
                                        "4 " + none + " " + IdText(building) + " scripted true",
                                        build + " scripted true", build + " scripted true"}));
    // The failed act left the memory and the budget as they were; the act that answered true is
    // remembered as the strategic memory says.
    EXPECT_EQ(layer->GetMemory().Get(first, kAiHealRevive), 2);
    EXPECT_EQ(layer->GetMemory().Get(second, kAiGrowVillages), 6);
    EXPECT_EQ(layer->GetBudget().Find(kAiHealRevive)->remaining,
              layer->GetBudget().Find(kAiHealRevive)->allotted);
}

TEST_F(AiStratLayerTest, TheAllotmentGrowsByFivePointsPerTurnSinceTheKindLastActed) {
    struct Case {
        int32_t lastTurn;
        int gold;
    };
    // Share 40 %, bank 1000 gold, turn 23.
    for (const Case& c : {Case{20, 550}, Case{3, 1000}, Case{0, 1000}, Case{23, 400}}) {
        SetGold(m_heretic, 1000);
        AiStratMemory memory;
        if (c.lastTurn > 0) memory.Set(kytest::Id("S001FT0001"), c.lastTurn, kAiGrowVillages);
        AiStratLists lists;
        lists.push_back(
            std::make_unique<StratScriptList>(kAiGrowVillages, 40, std::vector<StratScriptAct>{}, &m_log));
        AiStratBudget budget(Map(), m_heretic);
        budget.Init(lists, memory, 23);
        ASSERT_NE(budget.Find(kAiGrowVillages), nullptr);
        EXPECT_EQ(budget.Find(kAiGrowVillages)->allotted.Get(CCurrency::kGold), c.gold) << c.lastTurn;
        CCurrency cost;
        cost.Clear();
        cost.Set(CCurrency::kGold, c.gold + 1);
        EXPECT_TRUE(budget.IsOverBudget(kAiGrowVillages, cost));
        cost.Set(CCurrency::kGold, c.gold);
        EXPECT_FALSE(budget.IsOverBudget(kAiGrowVillages, cost));
        // What the bank lost comes off the remaining amount.
        SetGold(m_heretic, 900);
        budget.Spend(kAiGrowVillages);
        EXPECT_EQ(budget.Find(kAiGrowVillages)->remaining.Get(CCurrency::kGold), c.gold - 100);
        EXPECT_TRUE(budget.IsOverBudget(kAiHireUnits, cost)) << "a kind without a record has nothing";
    }
}

TEST(AiStandingOrders, SplitOfStacksOverThreeOrders) {
    struct Case {
        int32_t n, pa, pb;
        AiOrderSplit expected;
    };
    const Case cases[] = {
        // Five nobles with A and D: 30/50/20.
        {5, 30, 50, {1, 2, 2}},
        // Up to three stacks: one each, whatever the percents.
        {1, 100, 0, {1, 0, 0}},
        {2, 100, 0, {1, 1, 0}},
        {3, 100, 0, {1, 1, 1}},
        // Above three at least one gets order b.
        {4, 100, 0, {4, 1, 0}},
        {10, 34, 33, {3, 3, 4}},
        {0, 100, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const AiOrderSplit split = AiOrderSplit::Make(c.n, c.pa, c.pb);
        EXPECT_EQ(split.a, c.expected.a) << c.n << " " << c.pa;
        EXPECT_EQ(split.b, c.expected.b) << c.n << " " << c.pa;
        EXPECT_EQ(split.c, c.expected.c) << c.n << " " << c.pa;
    }
}

TEST_F(AiStratLayerTest, OrdersAreWrittenAsAiOrdersInListOrder) {
    std::vector<CNorvastID> stacks;
    for (iterator_omap it(Map(), CNorStack::kType); !it.IsEnd(); it.Next())
        stacks.push_back(*it.GetId());
    ASSERT_GE(stacks.size(), 2u);
    stacks.resize(2);
    // Two stacks: the first keeps its order, the second gets order b.
    AiDistributeOrders(Map(), stacks, 100, 0, LOrderCategory::L_DEFEND_CITY, LOrderCategory::L_ASSIST);
    const CNorStack* first = GetStack(Map(), stacks[0]);
    const CNorStack* second = GetStack(Map(), stacks[1]);
    EXPECT_FALSE(first->GetAiOrder() == LOrderCategory::L_DEFEND_CITY);
    EXPECT_TRUE(second->GetAiOrder() == LOrderCategory::L_DEFEND_CITY);
    EXPECT_TRUE(second->GetAiOrderTarget().IsEmpty());
    EXPECT_FALSE(second->GetOrder() == LOrderCategory::L_DEFEND_CITY) << "the order itself stays";
}
