// The site visits and the rod planting of the tactical layer on small fixtures in the sample
// scenario: the goals, their scores and actions, and the purchases made when the server reports a
// visit. The recording server stand-in keeps every act and changes nothing on the map.
#include "ai/AiSharedEvaluations.h"
#include "ai/AiStackList.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/Tactic/AiAttackCity.h"
#include "ai/Tactic/AiGoalKinds.h"
#include "ai/Tactic/AiPlantRod.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/AiVisitSite.h"
#include "ai/Tactic/CAiMoveStackAction.h"
#include "ai/Tactic/CAiStackGeneric.h"
#include "ai/Tactic/CAiStackWaitAction.h"
#include "ai/Tactic/CAiTactic.h"
#include "ai/tests/AiSharedFixture.h"

#include "BattleRecord/BattleRandom.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/TStrategicSpell.h"
#include "Protocol/CmdMapMsgs.h"
#include "Protocol/CmdStackMsgs.h"
#include "Rules/SiteTradeRules.h"
#include "Rules/SpellQueries.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/SiteVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitVisitors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using kytest::Id;

namespace {

constexpr const char kVisitLeader[] = "G000UU0040";    // a heretic leader
constexpr const char kVisitRodLeader[] = "G000UU0015"; // a human leader with the rod ability
constexpr const char kVisitSoldier[] = "G000UU0020";
// The temple rows are built on these prices: 460 pays for one revival and one healing, 800 for two
// revivals with nothing left.
constexpr const char kVisitHealPotion[] = "G000IG000d";   // 60 gold
constexpr const char kVisitRevivePotion[] = "G000IG000f"; // 400 gold

// Builds the currency from its text form, with the one mana figure repeated in the four places
// after the gold: VisitGold(400) gives G0400 followed by four zero entries. The buffer of 40 has
// room for the 29 characters that figures of up to four digits need.
CCurrency VisitGold(int gold, int mana = 0) {
    char text[40];
    std::snprintf(text, sizeof text, "G%04d:R%04d:Y%04d:E%04d:W%04d", gold, mana, mana, mana, mana);
    return CCurrency(text);
}

// Lets a test change an object directly, outside the game's checks.
class VisitDirectVisitor : public CScenarioVisitor {
public:
    // AddGoods wants a visitor as its first argument. This one reports success from both steps and
    // changes nothing itself, so the change is made by the method it is handed to.
    explicit VisitDirectVisitor(INorvastObjectMap* map) : CScenarioVisitor(map) {}
    bool CanApply() const override { return true; }
    bool Apply() override { return true; }
};

// Places crystals as the sample builder does, with the plan's checks.
class VisitCrystalMaker : public CSampleObjectMaker {
public:
    using CSampleObjectMaker::CSampleObjectMaker;
    // Success is judged by what Insert returns, not by the crystal built here: a null result
    // becomes an empty id, and the error text given to the maker then tells why.
    CNorvastID Crystal(const CKyPoint& cell) {
        auto* crystal = new CNorCrystal(m_map.CreateId(CNorCrystal::kType));
        // The resource matters to the scoring test, which expects the factor 1.25 for a gold
        // crystal.
        crystal->SetResource(LResourceType::L_GOLD);
        crystal->SetPosition(cell);
        CNorCrystal* placed = Insert(crystal, true);
        return placed ? placed->GetId() : CNorvastID();
    }
};

// What the tactical layer offers its goals and actions, without the layer.
class VisitTactic : public IAiTacticInternal {
public:
    // The getters hand out references to the public members below. A test can therefore change the
    // budget or record an outcome between two steps, and the goal or action sees it at its next
    // call.
    AiOutcomeHistory& GetOutcomeHistory() override { return history; }
    AiInfluenceGrid& GetInfluenceGrid() override { return influence; }
    AiClaimedTargets& GetClaimedTargets() override { return claimed; }
    CAiBlockingStacks& GetBlockingStacks() override { return blockers; }
    CCurrency& GetBudget() override { return budget; }
    AiTargetFinder& GetTargetFinder() override { return finder; }
    AiStackList& GetEnemyStacks() override { return enemies; }
    AiStackList& GetFreeStacks() override { return free; }
    AiStackTargetPairs& GetStackTargetPairs() override { return pairs; }
    void Say(const CNorvastID&, const LAiMsgCategory&) override {}
    // No player counts as leading, so nothing in these tests can depend on who is ahead.
    bool IsLeadingPlayer(const CNorvastID&) const override { return false; }
    int32_t CountArmyStacks(const INorvastObjectMap* map, const CNorvastID& player) const override {
        return AiCountArmyStacks(map, player);
    }
    int32_t GetTurn() const override { return turn; }
    // Routes are really searched, over this object's own blockers and finder. The finder has to be
    // run for the stack first, which Generate and Plant do before they call the goal.
    bool FindStackRoute(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& target,
                        int32_t mode, int32_t stopShort, AiRouteResult& result) override {
        return FindRoute(map, blockers, finder, stack, target, mode, stopShort, result);
    }

    AiOutcomeHistory history;
    AiInfluenceGrid influence;
    AiClaimedTargets claimed;
    CAiBlockingStacks blockers;
    // This is the tactical budget, separate from the player's bank. The temple and trainer tests
    // vary this one, while the rod test varies the bank and leaves this at 5000.
    CCurrency budget = VisitGold(5000, 5000);
    AiTargetFinder finder;
    AiStackList enemies, free;
    AiStackTargetPairs pairs;
    // The same turn goes to the candidate list and to the recorded outcomes, so that an outcome
    // recorded by a test counts as one of the current turn.
    int32_t turn = 5;
};

// A role over the map without a filter; its goals come from the test.
class VisitRole : public CAiStackGeneric {
public:
    VisitRole(const INorvastObjectMap* map, const CNorvastID& stack) : CAiStackGeneric(map, stack, nullptr) {}
    AiRoleKind Kind() const override { return AiRoleKind::kFighter; }
    // Planning and goal collection stay empty because the tests make one goal by its kind and call
    // its Generate directly.
    void Plan(INorvastObjectMap*, IAiServerActions&, CCurrency&) override {}
    void CollectGoals(const INorvastObjectMap*, AiTacticGoals&) override {}
    // Evaluations are appended in the order they are proposed. Tests that look at evals.front()
    // rely on this.
    void AddEvaluation(AiTacticEvals& evals, std::unique_ptr<IAiTacticActionEval> eval) override {
        evals.push_back(std::move(eval));
    }
    void AddGoal(AiTacticGoals& goals, std::unique_ptr<IAiTacticActionComposed> goal) override {
        goals.push_back(std::move(goal));
    }
};

// Holds the sample's three kinds of site and the path the tests take: Generate lets a goal propose
// evaluations, Candidates scores those of one site, and the chosen action is then executed against
// the recording server and told of the visit by hand.
class AiSiteVisitRodTest : public aiworld::AiSharedSuite {
public:
    // Tests with a table of rows call this again at the start of a row to get the fixture's
    // starting state back. It does not touch m_tactic, so the budget and the outcome history carry
    // over from one row to the next unless the test sets them.
    void SetUp() override {
        // A fatal failure in a called function ends just that function. The wrapper makes it end
        // this one too, before the map is used.
        ASSERT_NO_FATAL_FAILURE(AiSharedSuite::SetUp());
        // The class of a site tells its kind. If the sample held several of one kind, the last one
        // met would be kept.
        for (iterator_omap it(Map(), kIdTypeSite); !it.IsEnd(); it.Next()) {
            const INorScenarioObject* site = Map()->FindObject(*it.GetId());
            if (dynamic_cast<const CNorSiteMerchant*>(site)) m_merchant = *it.GetId();
            if (dynamic_cast<const CNorSiteMage*>(site)) m_tower = *it.GetId();
            if (dynamic_cast<const CNorSiteTrainer*>(site)) m_trainer = *it.GetId();
        }
        // Helpers below use these ids without checking them again, so the test stops here when one
        // of the three is not found.
        ASSERT_FALSE(m_merchant.IsEmpty() || m_tower.IsEmpty() || m_trainer.IsEmpty());
        // The mission flag decides which goal takes the site: without it the merchant goal does,
        // with it the temple goal. The temple tests switch it on after SetUp.
        Merchant()->SetMission(false);
        Bank(m_heretic, 5000, 5000);
    }
    CKyPoint Entrance(const CNorvastID& site) { return GetSite(Map(), site)->GetLastCell(); }
    // A heretic stack `distance` cells right of the site's entrance (a free cell near there).
    CNorvastID StackBeside(const CNorvastID& site, int32_t distance, const char* leader = kVisitLeader) {
        // The offset runs along x alone, so a distance of 1 stands right beside the entrance,
        // where the mage, merchant and temple goals offer their visit action. The tests use 3 or 4
        // for the walk from afar.
        const CKyPoint entrance = Entrance(site);
        return NewStack(leader, m_heretic, CKyPoint(entrance.x + distance, entrance.y));
    }
    // The amount replaces what the bank held, which the rod test needs for its row with an empty
    // bank. With mana left out, the four mana entries become 0.
    void Bank(const CNorvastID& player, int gold, int mana = 0) {
        ASSERT_TRUE(VisitorChangePlayerBank(player, VisitGold(gold, mana), Map(), kVisitorApply));
    }
    // A player without a record of known spells counts as knowing none.
    int32_t Known(const CNorvastID& player) {
        const CPlayerKnownSpells* known = GetKnownSpells(GetPlayer(Map(), player), Map());
        return known ? int32_t(known->GetCount()) : 0;
    }
    // Spells of the global data that the tower does not sell and the player does not know.
    std::vector<CNorvastID> SpellsOffTower(const CNorvastID& player) {
        std::vector<CNorvastID> spells;
        // SetUp has made sure that the tower exists, so the cast is not checked here.
        const auto* tower = dynamic_cast<const CNorSiteMage*>(GetSite(Map(), m_tower));
        const CPlayerKnownSpells* known = GetKnownSpells(GetPlayer(Map(), player), Map());
        // Tries the ids with the hexadecimal numbers 0001 to 003f and keeps those the global data
        // has.
        for (int n = 1; n < 64; ++n) {
            char text[16];
            std::snprintf(text, sizeof text, "G000SS%04x", n);
            const CNorvastID spell = Id(text);
            // Spells the tower sells are left out, so that teaching one to the heretics does not
            // shrink the list of what they can buy there.
            if (!FindStrategicSpell(spell) || tower->FindSpell(spell) != tower->SiteGoodsEnd()) continue;
            if (known && known->IsKnown(spell)) continue;
            spells.push_back(spell);
        }
        return spells;
    }
    // Takes the first spell of the list, the one with the lowest number, so that repeated runs
    // teach the same spells. The list is built anew for each call and therefore leaves out what
    // was learnt before.
    void Learn(const CNorvastID& player) {
        const std::vector<CNorvastID> spells = SpellsOffTower(player);
        ASSERT_FALSE(spells.empty()) << "no spell left to learn";
        ASSERT_TRUE(VisitorPlayerAddKnownSpell(player, spells.front(), 1, Map(), kVisitorApply));
    }
    // Teaches the players spells off the tower until the heretics' spell gap is `gap`.
    void SpellGap(int32_t gap) {
        // A spell learnt by the heretics lowers the gap and one learnt by the others raises it. Of
        // the other two, the player who knows fewer learns next, humans first on a tie, so both
        // grow together. The limit of 40 rounds ends the loop even when Learn fails, since its
        // assertion leaves just Learn.
        for (int guard = 0; guard < 40 && AiSpellGap(Map(), m_heretic) != gap; ++guard) {
            if (AiSpellGap(Map(), m_heretic) > gap)
                Learn(m_heretic);
            else
                Learn(Known(m_human) <= Known(m_neutral) ? m_human : m_neutral);
        }
        ASSERT_EQ(AiSpellGap(Map(), m_heretic), gap);
    }
    // The role lives just for this call, while the evaluations are scored after it, so they must
    // not hold on to the role.
    std::vector<std::unique_ptr<IAiTacticActionEval>> Generate(int kind, const CNorvastID& stack) {
        VisitRole role(Map(), stack);
        // Has to come before the goal's Generate: the routes the goal asks for are answered from
        // this finder, which must have been run for the same stack.
        m_tactic.finder.Run(Map(), stack, false, {});
        AiTacticEvals evals;
        AiMakeGoal(kind)->Generate(evals, Map(), role, m_tactic);
        return evals;
    }
    // The candidates of the evaluation of the site among the goal's, scored.
    std::vector<AiTacticCandidate> Candidates(int kind, const CNorvastID& stack, const CNorvastID& site) {
        // An empty result has two possible causes: the goal proposed nothing for the site, or its
        // evaluation added no candidate when scored. Tests that need to tell them apart call
        // Generate.
        std::vector<AiTacticCandidate> out;
        AiTacticCandidates candidates(m_tactic.history, m_tactic.turn);
        for (auto& eval : Generate(kind, stack))
            if (eval->GetTargetId() == site) eval->Evaluate(candidates, Map(), m_tactic);
        // The entries are moved out because the list holding them ends with this function, while
        // the tests go on to execute the actions.
        for (auto& entry : candidates.Entries())
            out.push_back(std::move(entry));
        return out;
    }
    // Searching backwards from position 0 can match at the very start alone, so this is a test for
    // a prefix.
    size_t CountCalls(const std::string& prefix) const {
        return size_t(std::count_if(m_actions.calls.begin(), m_actions.calls.end(),
                                    [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
    }
    // The action executed, then told of the stack's visit of its site.
    void ExecuteAndVisit(IAiTacticAction& action) {
        // The order is that of a turn: the score is adjusted, the action sends its move, and the
        // visit is reported afterwards. The recording server answers nothing, so without the
        // message made here the action would not learn that the stack has arrived.
        EXPECT_NE(action.AdjustScore(Map(), 1.0, m_tactic), kAiNoScore);
        action.Execute(Map(), m_actions, m_tactic);
        CCmdStackVisitMsg visit;
        visit.stack = action.GetStackId();
        visit.site = action.GetTargetId();
        action.GetReaction().StackVisit(visit);
    }
    // Looked up on the current map at each call, since a row that runs SetUp again must not work
    // with a pointer from before. The result is null if the id is not a merchant's.
    CNorSiteMerchant* Merchant() {
        return dynamic_cast<CNorSiteMerchant*>(GetSiteForChange(Map(), m_merchant));
    }
    // Empties the merchant and stocks it with the goods given.
    void Stock(const std::vector<std::pair<const char*, int32_t>>& goods) {
        // The types are copied before anything is deleted, because deleting changes the goods that
        // the loop runs over. A good with a count of 3 is entered three times, once for each
        // deletion.
        std::vector<CNorvastID> types;
        for (auto it = Merchant()->SiteGoodsBegin(); it != Merchant()->SiteGoodsEnd(); ++it)
            for (int32_t n = 0; n < it->count; ++n)
                types.push_back(it->itemType);
        for (const CNorvastID& type : types)
            ASSERT_TRUE(VisitorMerchantDelItem(m_merchant, type, Map(), kVisitorApply));
        // An empty list adds nothing, so Stock({}) leaves the merchant without goods.
        for (const auto& [type, count] : goods)
            ASSERT_TRUE(VisitorMerchantAddItem(m_merchant, Id(type), count, Map(), kVisitorApply)) << type;
    }

    VisitTactic m_tactic;
    CNorvastID m_merchant, m_tower, m_trainer;
};

// ---- Mage towers ----

TEST_F(AiSiteVisitRodTest, TheSpellGapDecidesTheTowerVisitAndHowManySpellsAreBought) {
    // The number bought is the gap, but at least 1 once the visit is made: -2 gives 1 and 2 gives
    // 2. A gap of 0 ends before any action exists.
    struct Row {
        const char* what;
        int32_t gap;
        bool scored;
    };
    const Row rows[] = {
        {"a gap below 0 still sends the stack and buys one spell", -2, true},
        {"no gap, no visit", 0, false},
        {"a gap of 2 buys two", 2, true},
    };
    for (const Row& row : rows) {
        SetUp();
        const CNorvastID own = StackBeside(m_tower, 1);
        ASSERT_EQ(AiStackDistance(Map(), own, Entrance(m_tower)), 1) << row.what;
        ASSERT_NO_FATAL_FAILURE(SpellGap(row.gap));
        // Counted before the action runs, because buying lowers the budget this depends on. The
        // count is also the length of the shuffled list checked at the end of the row.
        const size_t buyable = AiBuyableSpells(Map(), m_tower, m_heretic, m_tactic.budget).size();
        // The row with a gap of 2 could not show two purchases if fewer spells were on sale.
        ASSERT_GE(buyable, 2u) << "the sample tower sells too few spells";
        auto candidates = Candidates(kAiGoalVisitMage, own, m_tower);
        ASSERT_EQ(candidates.size(), row.scored ? 1u : 0u) << row.what;
        if (!row.scored) continue;
        IAiTacticAction& action = *candidates.front().action;
        ASSERT_NE(dynamic_cast<CAiVisitMageAction*>(&action), nullptr) << row.what;
        m_actions.calls.clear();
        // The random source is renewed and put in place after the scoring, so the ranges recorded
        // belong to this row's execution and visit alone.
        m_random = aiworld::ScriptedAiRandom();
        CBattleRandomScope scope(m_random);
        const CCurrency before = m_tactic.budget;
        ASSERT_NE(action.AdjustScore(Map(), 1.0, m_tactic), kAiNoScore) << row.what;
        action.Execute(Map(), m_actions, m_tactic);
        // The move alone does not finish a mage visit. The status changes once the reaction has
        // received the message for this stack and this site.
        EXPECT_EQ(action.GetStatus(Map()), kAiStatusInterrupted) << "walking: " << row.what;
        CCmdStackVisitMsg visit;
        visit.stack = own;
        visit.site = m_tower;
        action.GetReaction().StackVisit(visit);
        EXPECT_EQ(action.GetStatus(Map()), kAiStatusFinished) << row.what;
        const size_t bought = size_t(std::max(row.gap, 1));
        EXPECT_EQ(CountCalls("SiteBuySpell"), bought) << row.what;
        // The shuffle draws 0..i-1 for i = 1 .. n - 1.
        std::vector<uint32_t> ranges;
        // With 4 spells to buy, the expected ranges are 1, 2 and 3. The whole list is shuffled
        // even when a single spell is bought from it.
        for (uint32_t i = 1; i < buyable; ++i)
            ranges.push_back(i);
        EXPECT_EQ(m_random.ranges, ranges) << row.what;
        // The action charges its purchases to the tactical budget itself, as the recording server
        // takes no money.
        EXPECT_TRUE(m_tactic.budget.IsLess(before)) << row.what;
    }
}

TEST_F(AiSiteVisitRodTest, ATowerBesideAStackWithoutMovesGivesNothingAndAFarOneAWalk) {
    // A gap of 0 would rule out a visit on its own, so a gap of 1 makes the distance and the
    // missing moves the reason for the results below.
    ASSERT_NO_FATAL_FAILURE(SpellGap(1));
    const CNorvastID near = StackBeside(m_tower, 1);
    const CNorvastID far = StackBeside(m_tower, 4);
    auto walk = Candidates(kAiGoalVisitMage, far, m_tower);
    ASSERT_EQ(walk.size(), 1u);
    EXPECT_EQ(walk.front().action->Kind(), kAiGoalVisitMage);
    // The walk has the same kind as the visit, so the class is what tells them apart.
    EXPECT_EQ(dynamic_cast<CAiVisitSiteAction*>(walk.front().action.get()), nullptr);
    // The 1000 is taken from the stack's moves, not added to them; the next check confirms that 0
    // are left.
    ASSERT_TRUE(VisitorChangeStackMoveAllowance(near, 1000, Map(), kVisitorApply));
    ASSERT_EQ(GetStack(Map(), near)->GetMove(), 0);
    EXPECT_TRUE(Candidates(kAiGoalVisitMage, near, m_tower).empty());
    // A captured owner proposes no visit at all.
    ASSERT_TRUE(VisitorPlayerCapturedBy(m_heretic, m_human, Map(), kVisitorApply));
    // Asks Generate and not Candidates, which shows that the goal stops before it proposes any
    // site at all.
    EXPECT_TRUE(Generate(kAiGoalVisitMage, far).empty());
}

// ---- Merchants ----

TEST_F(AiSiteVisitRodTest, AMerchantDrawsFromEveryPieceAndFillsTheFreePlacesOnly) {
    const CNorvastID own = StackBeside(m_merchant, 1);
    // Leader and soldier make two units, and the number of items a stack may carry is held against
    // its units, so two places are free.
    AddUnit(own, kVisitSoldier, 2);
    ASSERT_NO_FATAL_FAILURE(Stock({{kVisitHealPotion, 3}}));
    auto candidates = Candidates(kAiGoalVisitMerchant, own, m_merchant);
    ASSERT_EQ(candidates.size(), 1u);
    m_random = aiworld::ScriptedAiRandom();
    CBattleRandomScope scope(m_random);
    ExecuteAndVisit(*candidates.front().action);
    // Two free places: two draws, from 3 pieces, then from the 2 left.
    EXPECT_EQ(m_random.ranges, (std::vector<uint32_t>{3, 2}));
    EXPECT_EQ(CountCalls("SiteBuyItem"), 2u);
    EXPECT_EQ(candidates.front().action->GetStatus(Map()), kAiStatusFinished);

    // As many items as units: no merchant visit.
    ASSERT_TRUE(VisitorCreateItem(own, Id(kVisitHealPotion), Map(), kVisitorApply));
    ASSERT_TRUE(VisitorCreateItem(own, Id(kVisitHealPotion), Map(), kVisitorApply));
    EXPECT_TRUE(Candidates(kAiGoalVisitMerchant, own, m_merchant).empty());
}

TEST_F(AiSiteVisitRodTest, GoodsOfTypesTheGlobalDataLacksArePassedOver) {
    // The leader alone gives one free place, hence a single draw and a single purchase below.
    const CNorvastID own = StackBeside(m_merchant, 1);
    ASSERT_NO_FATAL_FAILURE(Stock({{kVisitHealPotion, 1}}));
    // A good the tables do not know, as a broken save may hold it.
    CNorSiteMerchant* merchant = Merchant();
    ASSERT_TRUE(merchant->AddGoods(VisitDirectVisitor(Map()), Id("G000IG0fff"), 2));
    auto candidates = Candidates(kAiGoalVisitMerchant, own, m_merchant);
    ASSERT_EQ(candidates.size(), 1u);
    m_random = aiworld::ScriptedAiRandom();
    CBattleRandomScope scope(m_random);
    ExecuteAndVisit(*candidates.front().action);
    // The pool holds the one known potion. With the two unknown pieces counted in, the range would
    // be 3.
    EXPECT_EQ(m_random.ranges, (std::vector<uint32_t>{1}));
    ASSERT_EQ(CountCalls("SiteBuyItem"), 1u);
    EXPECT_NE(m_actions.calls.back().find(aiworld::IdText(Id(kVisitHealPotion))), std::string::npos);

    // Only unknown goods: nothing to buy, no visit.
    ASSERT_NO_FATAL_FAILURE(Stock({}));
    // Stock has just cleared the merchant, the unknown pieces of the first part included, so they
    // are put back here without any known good beside them.
    ASSERT_TRUE(Merchant()->AddGoods(VisitDirectVisitor(Map()), Id("G000IG0fff"), 2));
    EXPECT_TRUE(Candidates(kAiGoalVisitMerchant, own, m_merchant).empty());
}

// ---- Temples ----

TEST_F(AiSiteVisitRodTest, ATempleRevivesWhatItCanPayThenHealsTheWoundedWhileAffordable) {
    // Two soldiers are dead and one is wounded. With 460, the first revival leaves 60, too little
    // for the second, and the healing takes the rest. With 400 nothing is left after one revival.
    // With 800 both dead are revived and the wounded soldier gets nothing.
    struct Row {
        const char* what;
        int budget;
        std::vector<std::string> bought; // item types, in order
    };
    const std::string revive = aiworld::IdText(Id(kVisitRevivePotion));
    const std::string heal = aiworld::IdText(Id(kVisitHealPotion));
    const Row rows[] = {
        {"money for one revival and one healing", 460, {revive, heal}},
        {"money for one revival only", 400, {revive}},
        {"money for two revivals", 800, {revive, revive}},
    };
    for (const Row& row : rows) {
        SetUp();
        Merchant()->SetMission(true);
        // Five of each is more than the three units can use, so money and not stock sets the
        // limit.
        ASSERT_NO_FATAL_FAILURE(Stock({{kVisitRevivePotion, 5}, {kVisitHealPotion, 5}}));
        const CNorvastID own = StackBeside(m_merchant, 1);
        const CNorvastID a = AddUnit(own, kVisitSoldier, 0);
        const CNorvastID b = AddUnit(own, kVisitSoldier, 2);
        const CNorvastID c = AddUnit(own, kVisitSoldier, 4);
        // An empty id would mean that a soldier was not added, and the counts expected above would
        // no longer hold.
        ASSERT_FALSE(a.IsEmpty() || b.IsEmpty() || c.IsEmpty()) << row.what;
        // Hurt takes a signed change, so the negated hit points bring the first two soldiers to 0.
        // The third loses half, rounded down, and stays alive but wounded.
        Hurt(a, -GetUnit(Map(), a)->GetHitPoints());
        Hurt(b, -GetUnit(Map(), b)->GetHitPoints());
        Hurt(c, -GetUnit(Map(), c)->GetHitPoints() / 2);
        ASSERT_FALSE(GetUnit(Map(), a)->IsAlive());
        // Set in each row because SetUp leaves m_tactic alone. The bank still holds 5000, so this
        // budget is what limits the purchases.
        m_tactic.budget = VisitGold(row.budget);
        auto candidates = Candidates(kAiGoalVisitTemple, own, m_merchant);
        ASSERT_EQ(candidates.size(), 1u) << row.what;
        IAiTacticAction& action = *candidates.front().action;
        ASSERT_NE(dynamic_cast<CAiVisitTempleAction*>(&action), nullptr) << row.what;
        m_actions.calls.clear();
        ASSERT_NE(action.AdjustScore(Map(), 1.0, m_tactic), kAiNoScore) << row.what;
        action.Execute(Map(), m_actions, m_tactic);
        // Unlike the mage visit, this action counts as finished right after Execute. Its reaction
        // must still act on the visit message that follows, since the purchases come from there.
        EXPECT_EQ(action.GetStatus(Map()), kAiStatusFinished) << "after its first step: " << row.what;
        CCmdStackVisitMsg visit;
        visit.stack = own;
        visit.site = m_merchant;
        action.GetReaction().StackVisit(visit);
        std::vector<std::string> bought;
        // Cuts the ten characters of the item type out of the call, which ends with three more.
        // Order is kept, so the comparison also proves that revivals come before healing.
        for (const std::string& call : m_actions.calls)
            if (call.rfind("SiteBuyItem", 0) == 0) bought.push_back(call.substr(call.size() - 13, 10));
        EXPECT_EQ(bought, row.bought) << row.what;
    }
}

TEST_F(AiSiteVisitRodTest, ATempleWaitsForAWorstWoundOfThreeTenths) {
    Merchant()->SetMission(true);
    ASSERT_NO_FATAL_FAILURE(Stock({{kVisitHealPotion, 5}}));
    const CNorvastID own = StackBeside(m_merchant, 3);
    const CNorvastID unit = AddUnit(own, kVisitSoldier, 2);
    const int32_t hp = GetUnit(Map(), unit)->GetHitPoints();
    // Two equal losses of a fifth, each rounded down, lead from about 0.2 to about 0.4 and so pass
    // the limit of 0.3 between them. The assertions on the ratio guard against hit points for
    // which rounding would spoil this.
    Hurt(unit, -(hp * 2 / 10));
    ASSERT_LT(WorstWoundRatio(Map(), own), 0.3);
    EXPECT_TRUE(Candidates(kAiGoalVisitTemple, own, m_merchant).empty());
    Hurt(unit, -(hp * 2 / 10));
    ASSERT_GE(WorstWoundRatio(Map(), own), 0.3);
    auto candidates = Candidates(kAiGoalVisitTemple, own, m_merchant);
    ASSERT_EQ(candidates.size(), 1u);
    // Not beside the temple: a plain walk, as the merchant goal ignores a mission merchant.
    EXPECT_EQ(dynamic_cast<CAiVisitSiteAction*>(candidates.front().action.get()), nullptr);
    EXPECT_TRUE(Candidates(kAiGoalVisitMerchant, own, m_merchant).empty());
}

// ---- Trainers ----

TEST_F(AiSiteVisitRodTest, ATrainerIsPaidWithoutAnAffordabilityTestAndTheBudgetStopsAtZero) {
    // Four cells away, where the mage goal would give a plain walk.
    const CNorvastID own = StackBeside(m_trainer, 4);
    Bank(m_heretic, 5000);
    auto candidates = Candidates(kAiGoalVisitTrainer, own, m_trainer);
    ASSERT_EQ(candidates.size(), 1u);
    IAiTacticAction& action = *candidates.front().action;
    // Always the visit action, even from afar; finished from its first step on.
    ASSERT_NE(dynamic_cast<CAiVisitTrainerAction*>(&action), nullptr);
    m_actions.calls.clear();
    // Lowered after the candidate was made with the full budget. The single gold piece does not
    // cover the training, yet the unit is trained and the budget ends at 0 instead of going
    // negative.
    m_tactic.budget = VisitGold(1);
    ExecuteAndVisit(action);
    // The route ends beside the trainer; the move is asked to stop on its entrance, where the
    // server makes the visit.
    const CKyPoint entrance = Entrance(m_trainer);
    ASSERT_FALSE(m_actions.calls.empty());
    // The space after the second coordinate belongs to the prefix; without it a y of 12 would also
    // match 120.
    EXPECT_EQ(m_actions.calls.front().rfind("StackMove " + aiworld::IdText(own) + " " +
                                                std::to_string(entrance.x) + " " +
                                                std::to_string(entrance.y) + " ",
                                            0),
              0u)
        << m_actions.calls.front();
    EXPECT_EQ(action.GetStatus(Map()), kAiStatusFinished);
    EXPECT_EQ(CountCalls("SiteTrainUnit"), 1u);
    EXPECT_EQ(m_tactic.budget.Get(CCurrency::kGold), 0);

    // A budget below one step's cost proposes no trainer.
    m_tactic.budget = VisitGold(0);
    // Here the cost does count: it is compared when the goal proposes the visit, not when the unit
    // is trained.
    EXPECT_TRUE(Generate(kAiGoalVisitTrainer, own).empty());
}

// ---- Rods ----

class AiPlantRodTest : public AiSiteVisitRodTest {
public:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AiSiteVisitRodTest::SetUp());
        m_planter = NewStack(kVisitRodLeader, m_heretic, CKyPoint(30, 40));
        // Read back from the map, and the tests place their crystals and rods relative to it, so
        // they follow the stack wherever it was really put.
        m_start = At(m_planter);
        Bank(m_heretic, 5000, 5000);
    }
    // A crystal on plain ground with its eight neighbours plain too.
    CNorvastID Crystal(const CKyPoint& cell) {
        // The rod goes on a neighbour of the crystal, so all nine cells are made plain; otherwise
        // the sample's terrain could rule out the planting cells that the tests expect.
        KyVector<CKyPoint> cells;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                cells.push_back(CKyPoint(cell.x + dx, cell.y + dy));
        MapPointSet changed;
        EXPECT_TRUE(VisitorMapGround(LGroundCategory::L_PLAIN, cells, &changed, Map(), kVisitorApply));
        EXPECT_TRUE(VisitorMapTerrain(LTerrainCategory::L_NE, cells, &changed, Map(), kVisitorApply));
        std::string error;
        VisitCrystalMaker maker(*m_map, error);
        const CNorvastID crystal = maker.Crystal(cell);
        // A fatal assertion is not possible in a function that returns a value, so the failure is
        // noted here and callers check the id themselves.
        EXPECT_FALSE(crystal.IsEmpty()) << error;
        return crystal;
    }
    std::vector<std::unique_ptr<IAiTacticActionEval>> Plant() {
        VisitRole role(Map(), m_planter);
        m_tactic.finder.Run(Map(), m_planter, false, {});
        AiTacticEvals evals;
        AiMakeGoal(kAiGoalPlantRod)->Generate(evals, Map(), role, m_tactic);
        return evals;
    }

    CNorvastID m_planter;
    CKyPoint m_start;
};

TEST_F(AiPlantRodTest, ACrystalWithAForeignRodGivesRodAttacksAndNothingWithTheLeaderDead) {
    const CNorvastID crystal = Crystal(CKyPoint(m_start.x + 6, m_start.y));
    ASSERT_FALSE(crystal.IsEmpty());
    // One cell to the left of the crystal, between it and the planter, so the rod is a direct
    // neighbour of the crystal.
    const CKyPoint rodCell(m_start.x + 5, m_start.y);
    ASSERT_TRUE(VisitorCreateRod(m_human, rodCell, Map(), kVisitorApply));
    // The sample's own crystals nearby give their plantings beside.
    auto rodEvals = [&] {
        std::vector<CKyPoint> attacks;
        size_t plantings = 0;
        for (const auto& eval : Plant()) {
            if (eval->Kind() == kAiGoalAttackRod) attacks.push_back(eval->GetTargetPosition());
            // Plantings at other crystals are allowed; just this one, with the human rod beside
            // it, must have none.
            if (eval->GetTargetId() == crystal) ++plantings;
        }
        EXPECT_EQ(plantings, 0u) << "no planting beside a foreign rod";
        return attacks;
    };
    EXPECT_EQ(rodEvals(), std::vector<CKyPoint>{rodCell});
    // Killing the leader leaves the map otherwise unchanged, so the rod attack disappears for that
    // reason alone.
    Hurt(LeaderOf(m_planter), -GetUnit(Map(), LeaderOf(m_planter))->GetHitPoints());
    ASSERT_FALSE(GetStack(Map(), m_planter)->IsLeaderAlive());
    EXPECT_TRUE(rodEvals().empty());
}

TEST_F(AiPlantRodTest, APlantingCellBesideTheStackEndsTheCrystalSearch) {
    // Two cells away, so the crystal's left-hand neighbours touch the planter. The far crystal is
    // there to show that the search stops: without the early end it could give a second
    // evaluation.
    const CNorvastID nearCrystal = Crystal(CKyPoint(m_start.x + 2, m_start.y));
    const CNorvastID farCrystal = Crystal(CKyPoint(m_start.x, m_start.y + 6));
    ASSERT_FALSE(nearCrystal.IsEmpty() || farCrystal.IsEmpty());
    auto evals = Plant();
    ASSERT_EQ(evals.size(), 1u);
    EXPECT_EQ(evals.front()->GetTargetId(), nearCrystal);
    const CKyPoint cell = evals.front()->GetTargetPosition();
    EXPECT_EQ(AiStackDistance(Map(), m_planter, cell), 1);
    // The first of the nearest neighbours in neighbour order: the one above-left of the crystal.
    EXPECT_EQ(cell, CKyPoint(m_start.x + 1, m_start.y - 1));
}

TEST_F(AiPlantRodTest, BesideThePlantingCellARodIsPlantedOrWaitedForWhenUnpaid) {
    const CNorvastID crystal = Crystal(CKyPoint(m_start.x + 2, m_start.y));
    ASSERT_FALSE(crystal.IsEmpty());
    struct Row {
        const char* what;
        int bank;
        bool plants;
    };
    const Row rows[] = {
        {"a paid rod is planted", 5000, true},
        {"a rod the bank cannot pay is waited for", 0, false},
    };
    for (const Row& row : rows) {
        // Changes the bank while m_tactic.budget stays as it was, so the bank decides between
        // planting and waiting. The first row plants nothing on the map, so the second finds the
        // same crystal free.
        Bank(m_heretic, row.bank, row.bank);
        auto evals = Plant();
        ASSERT_EQ(evals.size(), 1u) << row.what;
        AiTacticCandidates candidates(m_tactic.history, m_tactic.turn);
        evals.front()->Evaluate(candidates, Map(), m_tactic);
        ASSERT_EQ(candidates.Entries().size(), 1u) << row.what;
        IAiTacticAction& action = *candidates.Entries().front().action;
        // The wait carries the kind of the planting goal, so the kind alone does not show whether
        // a rod will be planted.
        EXPECT_EQ(action.Kind(), kAiGoalPlantRod) << row.what;
        if (!row.plants) {
            EXPECT_NE(dynamic_cast<CAiStackWaitAction*>(&action), nullptr) << row.what;
            continue;
        }
        ASSERT_NE(dynamic_cast<CAiPlantRodAction*>(&action), nullptr) << row.what;
        m_actions.calls.clear();
        action.Execute(Map(), m_actions, m_tactic);
        const CKyPoint cell = action.GetTargetPosition();
        // The whole list is compared: the stack already stands beside the cell, so no move may
        // come before the drop.
        EXPECT_EQ(m_actions.calls,
                  (std::vector<std::string>{"LeaderDropRod " + aiworld::IdText(m_planter) + " " +
                                            std::to_string(cell.x) + " " + std::to_string(cell.y)}));
        EXPECT_EQ(action.GetStatus(Map()), kAiStatusInterrupted);
        // The right stack with the wrong cell: the reaction has to compare both before it takes
        // the rod as its own.
        CCmdDropRodMsg other;
        other.stack = m_planter;
        other.cell = CKyPoint(cell.x + 1, cell.y + 1);
        action.GetReaction().DropRod(other);
        EXPECT_EQ(action.GetStatus(Map()), kAiStatusInterrupted) << "another cell";
        CCmdDropRodMsg dropped;
        dropped.stack = m_planter;
        dropped.cell = cell;
        action.GetReaction().DropRod(dropped);
        EXPECT_EQ(action.GetStatus(Map()), kAiStatusFinished);
    }
}

TEST_F(AiPlantRodTest, AGoldCrystalScoresAQuarterMoreAndARunningOutcomeAnother) {
    const CNorvastID crystal = Crystal(CKyPoint(m_start.x + 4, m_start.y));
    auto evals = Plant();
    ASSERT_FALSE(evals.empty());
    ASSERT_EQ(evals.front()->GetTargetId(), crystal);
    auto* eval = dynamic_cast<CAiPlantRodActionEval*>(evals.front().get());
    ASSERT_NE(eval, nullptr);
    const CAiAttitudes* attitudes = AiStackAttitudes(Map(), m_planter);
    ASSERT_NE(attitudes, nullptr);
    // The interest falls by 3 for each of the 4 cells to the crystal, then the gold factor
    // applies. An interest of 50 would give (50 - 12) * 1.25 = 47.5.
    const double base = (attitudes->GetInterestPlantRods() - 3.0 * 4) * 1.25;
    EXPECT_DOUBLE_EQ(eval->Score(Map(), m_tactic), base);
    m_tactic.history.Record(m_planter, crystal, eval->GetTargetPosition(), m_tactic.turn, kAiStatusRunning);
    EXPECT_DOUBLE_EQ(eval->Score(Map(), m_tactic), base * 1.25);
    // The newer outcome takes the place of the running one for the same stack, target and turn.
    // The factor 0.5 applies to the base, not to the score already raised by 1.25.
    m_tactic.history.Record(m_planter, crystal, eval->GetTargetPosition(), m_tactic.turn, kAiStatusRetreated);
    EXPECT_DOUBLE_EQ(eval->Score(Map(), m_tactic), base * 0.5);
}

} // namespace
