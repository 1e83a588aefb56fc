// A stack's upkeep and the goals of its condition on the sample scenario: hiring at the mercenary
// camp and from own garrisons, giving items, healing inside a fortification, and the preparation
// steps (potions, healing and revival, best equipment). The heretics act; the recording server
// changes nothing unless a test's own stand-in applies the rule.
#include "ai/AiSharedEvaluations.h"
#include "ai/AiStackList.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/Tactic/AiGoalKinds.h"
#include "ai/Tactic/AiHealItems.h"
#include "ai/Tactic/AiHireMercs.h"
#include "ai/Tactic/AiStackUpkeep.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiStackGeneric.h"
#include "ai/Tactic/CAiTactic.h"
#include "ai/tests/AiSharedFixture.h"

#include "BattleRecord/BattleRandom.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "Protocol/CmdStackMsgs.h"
#include "Rules/GroupArrangement.h"
#include "Rules/ItemRules.h"
#include "Rules/StackRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/SiteVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using kytest::Id;

namespace {

constexpr const char kUpkeepLeader[] = "G000UU0040";   // a heretic leader, 90 hit points, 30 damage
constexpr const char kUpkeepSoldier[] = "G000UU0046";  // a heretic soldier of level 1, 60 hit points
constexpr const char kUpkeepSoldier2[] = "G000UU0045"; // a heretic soldier of level 2
constexpr const char kUpkeepGuardian[] = "G000UU0042"; // its attack does 25 to all, as the orb
constexpr const char kUpkeepHealHouse[] = "G000BB0012";
constexpr const char kUpkeepTalisman[] = "G000IG0008"; // paralyses: never weaker than a leader
constexpr const char kUpkeepOrb[] = "G000IG0007";      // 25 damage to all, 250 gold
constexpr const char kUpkeepHeal50[] = "G000IG000d";
constexpr const char kUpkeepHeal150[] = "G000IG000e";
constexpr const char kUpkeepRevive[] = "G000IG000f";
constexpr const char kUpkeepBanner[] = "G000IG0005";
constexpr const char kUpkeepWeapon[] = "G000IG0003";

class UpkeepTactic : public IAiTacticInternal {
public:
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
    bool IsLeadingPlayer(const CNorvastID&) const override { return false; }
    int32_t CountArmyStacks(const INorvastObjectMap* map, const CNorvastID& player) const override {
        return AiCountArmyStacks(map, player);
    }
    int32_t GetTurn() const override { return turn; }
    bool FindStackRoute(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& target,
                        int32_t mode, int32_t stopShort, AiRouteResult& result) override {
        return FindRoute(map, blockers, finder, stack, target, mode, stopShort, result);
    }

    AiOutcomeHistory history;
    AiInfluenceGrid influence;
    AiClaimedTargets claimed;
    CAiBlockingStacks blockers;
    CCurrency budget = CCurrency("G1000:R0000:Y0000:E0000:W0000");
    AiTargetFinder finder;
    AiStackList enemies, free;
    AiStackTargetPairs pairs;
    int32_t turn = 5;
};

// A role without filter that pursues the goals of the kinds given.
class UpkeepRole : public CAiStackGeneric {
public:
    UpkeepRole(const INorvastObjectMap* map, const CNorvastID& stack, std::vector<int> kinds)
        : CAiStackGeneric(map, stack, nullptr), m_kinds(std::move(kinds)) {}
    AiRoleKind Kind() const override { return AiRoleKind::kFighter; }
    void Plan(INorvastObjectMap*, IAiServerActions&, CCurrency&) override {}
    void CollectGoals(const INorvastObjectMap*, AiTacticGoals& goals) override {
        for (int kind : m_kinds)
            if (auto goal = AiMakeGoal(kind)) goals.push_back(std::move(goal));
    }

private:
    std::vector<int> m_kinds;
};

// The recording server that applies potions, healing, revival and dismissals with the rules.
class UpkeepApplyingActions : public aiworld::RecordingAiActions {
public:
    explicit UpkeepApplyingActions(INorvastObjectMap* map) : m_map(map) {}
    bool StackUsePotion(const CNorvastID& player, const CNorvastID& unit, const CNorvastID& holder,
                        const CNorvastID& potion) override {
        RecordingAiActions::StackUsePotion(player, unit, holder, potion);
        return ApplyStackUsePotion(m_map, player, unit, holder, potion, true);
    }
    bool StackReviveUnit(const CNorvastID& player, const CNorvastID& holder,
                         const CNorvastID& unit) override {
        RecordingAiActions::StackReviveUnit(player, holder, unit);
        return ApplyStackReviveUnit(m_map, unit, player);
    }
    bool StackHealUnit(const CNorvastID& player, const CNorvastID& holder, const CNorvastID& unit) override {
        RecordingAiActions::StackHealUnit(player, holder, unit);
        return ApplyStackHealUnit(m_map, unit, player);
    }
    bool StackDismissUnit(const CNorvastID& player, const CNorvastID& unit,
                          const CNorvastID& holder) override {
        RecordingAiActions::StackDismissUnit(player, unit, holder);
        return DismissUnit(m_map, unit, holder);
    }

private:
    INorvastObjectMap* m_map;
};

class AiTacticUpkeepTest : public aiworld::AiSharedSuite {
public:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AiSharedSuite::SetUp());
        for (iterator_omap it(Map(), CNorStack::kType); !it.IsEnd(); it.Next()) {
            const CNorStack* stack = GetStack(Map(), *it.GetId());
            if (stack && stack->GetOwner() == m_heretic)
                SetOrder(*it.GetId(), LOrderCategory::L_STAND, {}, false);
        }
    }
    std::string Text(const CNorvastID& id) const { return aiworld::IdText(id); }
    // A new item of the type carried by the stack.
    CNorvastID Carry(const CNorvastID& stack, const char* type) {
        EXPECT_TRUE(VisitorCreateItem(stack, Id(type), Map(), kVisitorApply)) << type;
        const CNorStack* object = GetStack(Map(), stack);
        return object && object->GetInventory().GetItemCount() > 0 ? object->GetInventory().GetItems().back()
                                                                   : CNorvastID();
    }
    // The heretics' first fortification (a town when asked), with no stack inside.
    CNorvastID HereticCity(bool town = false) {
        for (iterator_omap it(Map(), CFortification::kType); !it.IsEnd(); it.Next()) {
            const CFortification* city = GetFortification(Map(), *it.GetId());
            if (city && city->GetOwner() == m_heretic && city->GetVisitingStack().IsEmpty() &&
                (!town || city->GetCategory() != LFortCategory::L_CAPITAL))
                return city->GetId();
        }
        ADD_FAILURE() << "the heretics hold no free fortification";
        return CNorvastID();
    }
    // A heretic stack of the city's sub-race standing inside it.
    CNorvastID StackInside(const CNorvastID& city) {
        const CFortification* object = GetFortification(Map(), city);
        CKyPoint entrance;
        EXPECT_TRUE(GetFortificationEntrance(city, Map(), entrance));
        const CNorvastID stack = NewStack(kUpkeepLeader, m_heretic, CKyPoint(entrance.x + 1, entrance.y + 1));
        EXPECT_TRUE(VisitorChangeStackOwner(stack, m_heretic, object->GetSubRace(), Map(), kVisitorApply));
        EXPECT_TRUE(VisitorEnterFortification(stack, city, Map(), kVisitorApply));
        return stack;
    }
    // A unit of the type in the first place of the holder's group that takes it.
    CNorvastID Join(const CNorvastID& holder, const char* type) {
        for (int32_t place = 0; place < CNorUnitGroup::kPlaceCount; ++place) {
            const CNorvastID unit = kytest::AddUnitAt(Map(), holder, type, place);
            if (!unit.IsEmpty()) return unit;
        }
        ADD_FAILURE() << "no place takes " << type;
        return CNorvastID();
    }
    // A free cell at the distance from the cell, on its row below or above.
    CKyPoint CellAtDistance(const CKyPoint& from, int32_t distance) {
        for (const int32_t y : {from.y + distance, from.y - distance})
            for (int32_t x = from.x - distance; x <= from.x + distance; ++x)
                if (StackMayStandOn(Map(), CKyPoint(x, y), CNorvastID())) return CKyPoint(x, y);
        ADD_FAILURE() << "no free cell " << distance << " from " << from.x << "," << from.y;
        return from;
    }
    void Bank(const char* amount) {
        ASSERT_TRUE(VisitorChangePlayerBank(m_heretic, CCurrency(amount), Map(), kVisitorApply));
    }
    void HealHouse() {
        if (CheckHealingAvailable(Map(), m_heretic) != 2) return;
        ASSERT_TRUE(
            VisitorPlayerAddCapitalBuilding(m_heretic, Id(kUpkeepHealHouse), 1, false, Map(), kVisitorApply));
    }
    void Kill(const CNorvastID& unit) {
        const CNorUnit* object = GetUnit(Map(), unit);
        ASSERT_NE(object, nullptr);
        Hurt(unit, -object->GetHitPoints());
    }
    // The hit points the unit keeps.
    void LeaveHp(const CNorvastID& unit, int32_t hp) {
        const CNorUnit* object = GetUnit(Map(), unit);
        ASSERT_NE(object, nullptr);
        Hurt(unit, hp - object->GetHitPoints());
    }
    const CNorSiteMercs* Camp() {
        for (iterator_omap it(Map(), CNorSite::kType); !it.IsEnd(); it.Next())
            if (const auto* camp = dynamic_cast<const CNorSiteMercs*>(GetSite(Map(), *it.GetId())))
                return camp;
        ADD_FAILURE() << "the sample has no mercenary camp";
        return nullptr;
    }
    AiTacticEvals Generate(int kind, const CNorvastID& stack) {
        UpkeepRole role(Map(), stack, {});
        AiTacticEvals evals;
        AiMakeGoal(kind)->Generate(evals, Map(), role, m_tactic);
        return evals;
    }

    UpkeepTactic m_tactic;
};

// ---- Mercenaries and garrisons ----

// A camp 20 cells away is a candidate, scored by interest, influence, distance and free places; one
// cell farther it is none, nor is one the budget cannot pay at all.
TEST_F(AiTacticUpkeepTest, CampsBeyondTwentyCellsOrTooDearAreNoCandidates) {
    const CNorSiteMercs* camp = Camp();
    ASSERT_NE(camp, nullptr);
    const CKyPoint entrance = camp->GetLastCell();
    struct Row {
        int32_t distance;
        const char* budget;
        bool candidate;
    };
    const Row rows[] = {{20, "G1000:R0000:Y0000:E0000:W0000", true},
                        {21, "G1000:R0000:Y0000:E0000:W0000", false},
                        {5, "G0001:R0000:Y0000:E0000:W0000", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.distance);
        const CKyPoint cell = CellAtDistance(entrance, row.distance);
        const CNorvastID stack = NewStack(kUpkeepLeader, m_heretic, cell);
        ASSERT_EQ(AiStackDistance(Map(), stack, entrance), row.distance);
        m_tactic.budget = CCurrency(row.budget);
        AiTacticEvals evals = Generate(kAiGoalHireMercs, stack);
        AiTacticCandidates candidates(m_tactic.history, m_tactic.turn);
        for (auto& eval : evals)
            eval->Evaluate(candidates, Map(), m_tactic);
        ASSERT_EQ(candidates.Entries().size(), row.candidate ? 1u : 0u);
        if (row.candidate) {
            const CAiAttitudes* attitudes = AiStackAttitudes(Map(), stack);
            ASSERT_NE(attitudes, nullptr);
            const double expected = (attitudes->GetInterestHireMercenaries() +
                                     m_tactic.influence.ValueAt(entrance) - 3.0 * row.distance) *
                                    AiFreePlaces(Map(), stack);
            EXPECT_DOUBLE_EQ(candidates.Entries()[0].score, expected);
            EXPECT_EQ(candidates.Entries()[0].action->Kind(), kAiGoalHireMercs);
        }
        ASSERT_TRUE(VisitorEraseStack(stack, Map(), kVisitorApply));
    }
}

// On the visit every empty place draws its own shuffle of the offer and buys the first type the
// budget can pay; the budget pays whatever the server answers. A camp all too dear buys nothing and
// the action ends interrupted.
TEST_F(AiTacticUpkeepTest, TheVisitBuysPerEmptyPlaceAndAllTooDearEndsWithTwo) {
    const CNorSiteMercs* camp = Camp();
    ASSERT_NE(camp, nullptr);
    const CKyPoint entrance = camp->GetLastCell();
    for (const bool affordable : {true, false}) {
        SCOPED_TRACE(affordable);
        m_actions.calls.clear();
        m_actions.tacticalAnswer = false;
        const CNorvastID stack = NewStack(kUpkeepLeader, m_heretic, CKyPoint(entrance.x, entrance.y + 3));
        m_tactic.budget =
            CCurrency(affordable ? "G1000:R0000:Y0000:E0000:W0000" : "G0001:R0000:Y0000:E0000:W0000");
        CAiHireMercsAction action(stack, camp->GetId(), entrance);
        ASSERT_NE(action.AdjustScore(Map(), 10.0, m_tactic), kAiNoScore);
        action.Execute(Map(), m_actions, m_tactic);
        const size_t offered = size_t(camp->SiteGoodsCount());
        const int32_t empty = AiFreePlaces(Map(), stack);
        m_random = aiworld::ScriptedAiRandom();
        CBattleRandomScope scope(m_random);
        CCmdStackVisitMsg visit;
        visit.stack = stack;
        visit.site = camp->GetId();
        action.StackVisit(visit);
        // One shuffle of the whole offer per empty place.
        std::vector<uint32_t> ranges;
        for (int32_t place = 0; place < CNorUnitGroup::kPlaceCount; ++place)
            if (GetStack(Map(), stack)->GetGroup().GetUnitIdByPosition(place).IsEmpty())
                for (uint32_t i = 1; i < offered; ++i)
                    ranges.push_back(i);
        EXPECT_EQ(m_random.ranges, ranges);
        if (affordable) {
            // The recording server adds nothing: every empty place the group could take a unit at buys.
            EXPECT_GE(m_actions.Count("SiteBuyUnit"), size_t(empty));
            // Every refused purchase was paid for all the same.
            int32_t paid = 0;
            for (const std::string& call : m_actions.calls) {
                if (call.rfind("SiteBuyUnit", 0) != 0) continue;
                const std::string type = call.substr(call.find(' ', call.find(Text(stack))) + 1, 10);
                paid += QueryIUsSoldier(FindGlobalUnitType(Id(type)))->GetEnrollCost().Get(CCurrency::kGold);
            }
            EXPECT_EQ(m_tactic.budget.Get(CCurrency::kGold), std::max(0, 1000 - paid));
        } else {
            EXPECT_EQ(m_actions.Count("SiteBuyUnit"), 0u);
        }
        // The stack is still where it was: the move's 5 stands for what the visit bought.
        EXPECT_EQ(action.GetStatus(Map()), kAiStatusInterrupted);
        ASSERT_TRUE(VisitorEraseStack(stack, Map(), kVisitorApply));
    }
}

// A fortification whose garrison gives nothing the stack can take is no candidate: with one free
// place only a small garrison unit counts.
TEST_F(AiTacticUpkeepTest, AnOwnGarrisonIsWorthAVisitOnlyWithSomethingToTake) {
    const CNorvastID city = HereticCity(true);
    CKyPoint entrance;
    ASSERT_TRUE(GetFortificationEntrance(city, Map(), entrance));
    const CNorvastID stack = NewStack(kUpkeepLeader, m_heretic, CKyPoint(entrance.x + 4, entrance.y + 4));
    const auto candidatesFor = [&] {
        AiTacticCandidates candidates(m_tactic.history, m_tactic.turn);
        for (auto& eval : Generate(kAiGoalHireUnitTactic, stack))
            if (eval->GetTargetId() == city) eval->Evaluate(candidates, Map(), m_tactic);
        return candidates.Entries().size();
    };
    // Empty the garrison first.
    for (const CNorvastID& unit : KyVector<CNorvastID>(GetFortification(Map(), city)->GetGroup().GetUnits()))
        ASSERT_TRUE(DismissUnit(Map(), unit, city));
    EXPECT_EQ(candidatesFor(), 0u);
    // A big garrison unit and a stack with a single free place.
    ASSERT_FALSE(Join(city, "G017UU0003").IsEmpty());
    while (AiFreePlaces(Map(), stack) > 1)
        ASSERT_FALSE(Join(stack, kUpkeepSoldier).IsEmpty());
    ASSERT_EQ(AiFreePlaces(Map(), stack), 1);
    EXPECT_EQ(candidatesFor(), 0u);
    ASSERT_FALSE(Join(city, kUpkeepSoldier).IsEmpty());
    EXPECT_EQ(candidatesFor(), 1u);
}

// ---- Giving items and healing in a fortification ----

TEST_F(AiTacticUpkeepTest, AnAssistantNextToItsFighterHandsOverEveryItem) {
    const CNorvastID fighter = NewStack(kUpkeepLeader, m_heretic, CKyPoint(30, 40));
    const CNorvastID helper = NewStack(kUpkeepLeader, m_heretic, CKyPoint(At(fighter).x + 1, At(fighter).y));
    ASSERT_EQ(AiStackDistance(Map(), helper, At(fighter)), 1);
    EXPECT_TRUE(Generate(kAiGoalGiveItems, helper).empty());
    const CNorvastID a = Carry(helper, kUpkeepHeal50);
    const CNorvastID b = Carry(helper, kUpkeepBanner);
    SetOrder(helper, LOrderCategory::L_ASSIST, fighter, false);
    AiTacticEvals evals = Generate(kAiGoalGiveItems, helper);
    ASSERT_EQ(evals.size(), 1u);
    AiTacticCandidates candidates(m_tactic.history, m_tactic.turn);
    evals[0]->Evaluate(candidates, Map(), m_tactic);
    ASSERT_EQ(candidates.Entries().size(), 1u);
    EXPECT_DOUBLE_EQ(candidates.Entries()[0].score, 500.0);
    IAiTacticAction& action = *candidates.Entries()[0].action;
    action.Execute(Map(), m_actions, m_tactic);
    EXPECT_EQ(m_actions.calls.back(), "StackExchangeItem " + Text(m_heretic) + " " + Text(helper) + " " +
                                          Text(fighter) + " " + Text(a) + " " + Text(b));
    EXPECT_EQ(action.GetStatus(Map()), kAiStatusFinished);
}

// The worst wound ratio must reach 0.1 before a fortification is sought.
TEST_F(AiTacticUpkeepTest, AWoundRatioOfNineHundredthsNeverHeals) {
    const CNorvastID city = HereticCity();
    const CNorvastID stack = NewStack(kUpkeepLeader, m_heretic, CKyPoint(30, 40));
    ASSERT_TRUE(VisitorChangeStackOwner(stack, m_heretic, GetFortification(Map(), city)->GetSubRace(), Map(),
                                        kVisitorApply));
    const CNorvastID soldier = Join(stack, "G000UU0053"); // 100 hit points
    for (const auto& [hp, heals] : {std::pair{91, false}, std::pair{80, true}}) {
        SCOPED_TRACE(hp);
        LeaveHp(soldier, hp);
        const AiTacticEvals evals = Generate(kAiGoalHealReviveTactic, stack);
        EXPECT_EQ(
            std::any_of(evals.begin(), evals.end(), [&](const auto& e) { return e->GetTargetId() == city; }),
            heals);
    }
}

// Without a healing building the action inside gives up the dead of level 1; a unit whose dismissal
// the server refuses (the recording server changes nothing) is passed over instead of being found
// again for ever.
TEST_F(AiTacticUpkeepTest, ARefusedDismissalIsPassedOver) {
    const CNorvastID city = HereticCity();
    const CNorvastID stack = StackInside(city);
    CKyPoint entrance;
    ASSERT_TRUE(GetFortificationEntrance(city, Map(), entrance));
    const CNorvastID soldier = Join(stack, kUpkeepSoldier);
    const CNorvastID veteran = Join(stack, kUpkeepSoldier2);
    for (const CNorvastID& unit : {soldier, veteran})
        Kill(unit);
    Bank("G0000:R0000:Y0000:E0000:W0000");
    ASSERT_NE(CheckHealingAvailable(Map(), m_heretic), 0);

    // The recording server refuses every dismissal by changing nothing.
    CAiHealReviveTacticAction refused(stack, city, entrance);
    refused.Execute(Map(), m_actions, m_tactic);
    EXPECT_EQ(m_actions.calls, std::vector<std::string>{"StackDismissUnit " + Text(m_heretic) + " " +
                                                        Text(soldier) + " " + Text(stack)});
    EXPECT_EQ(refused.GetStatus(Map()), kAiStatusRunning);

    // The rules dismiss the soldier; the level-2 unit is never offered, and with no dead unit of level
    // 1 left the action is finished.
    UpkeepApplyingActions applying(Map());
    CAiHealReviveTacticAction done(stack, city, entrance);
    done.Execute(Map(), applying, m_tactic);
    EXPECT_EQ(applying.Count("StackDismissUnit"), 1u);
    EXPECT_FALSE(GetStack(Map(), stack)->GetGroup().HasUnit(soldier));
    EXPECT_TRUE(GetStack(Map(), stack)->GetGroup().HasUnit(veteran));
    EXPECT_EQ(done.GetStatus(Map()), kAiStatusFinished);
}

// With a healing building the action does nothing and reports 5 while the wounds exceed 0.1: it wins
// again on the unchanged scenario, and the layer ends the stack's turn at the repeat.
TEST_F(AiTacticUpkeepTest, AStackHealingInsideEndsItsTurn) {
    const CNorvastID city = HereticCity();
    const CNorvastID stack = StackInside(city);
    HealHouse();
    Bank("G0100:R0000:Y0000:E0000:W0000");
    ASSERT_EQ(CheckHealingAvailable(Map(), m_heretic), 0);
    LeaveHp(LeaderOf(stack), 40);
    ASSERT_GT(WorstWoundRatio(Map(), stack), 0.1);

    AiStackList free, enemies;
    AiLayerContext context;
    context.map = Map();
    context.player = m_heretic;
    context.actions = &m_actions;
    context.blocking = std::make_shared<CAiBlockingStacks>();
    context.freeStacks = &free;
    context.enemyStacks = &enemies;
    CAiTactic tactic(context);
    tactic.SetRoleFactory(
        [&](const INorvastObjectMap* map, const CNorvastID& id) -> std::unique_ptr<IAiStack> {
            if (id != stack) return nullptr;
            return std::make_unique<UpkeepRole>(map, id, std::vector<int>{kAiGoalHealReviveTactic});
        });
    SetOrder(stack, LOrderCategory::L_NORMAL, {}, false);
    tactic.BeginTurn(5);
    bool done = false;
    int steps = 0;
    for (; steps < 2000 && !done; ++steps)
        done = !tactic.Think();
    EXPECT_TRUE(done && tactic.IsDone());
    CKyPoint entrance;
    ASSERT_TRUE(GetFortificationEntrance(city, Map(), entrance));
    EXPECT_EQ(tactic.GetOutcomeHistory().Lookup(stack, city, entrance, 5), kAiStatusRunning);
    EXPECT_LT(steps, 20);
}

// ---- The preparation steps ----

// A dead unit drinks a revive potion, a living one below three quarters of its hit points a heal
// potion; two dead units and one revive potion revive one.
TEST_F(AiTacticUpkeepTest, PotionsGoToTheDeadAndToUnitsBelowThreeQuarters) {
    struct Row {
        int32_t hp; // of the 60-point soldier
        bool drinks;
    };
    for (const Row& row : {Row{44, true}, Row{45, false}}) {
        SCOPED_TRACE(row.hp);
        m_actions.calls.clear();
        const CNorvastID stack = NewStack(kUpkeepLeader, m_heretic, CKyPoint(30, 40));
        const CNorvastID soldier = Join(stack, kUpkeepSoldier);
        const CNorvastID heal = Carry(stack, kUpkeepHeal50);
        LeaveHp(soldier, row.hp);
        AiUpkeepPotions(Map(), m_actions, stack);
        const std::vector<std::string> expected =
            row.drinks ? std::vector<std::string>{"StackUsePotion " + Text(m_heretic) + " " + Text(soldier) +
                                                  " " + Text(stack) + " " + Text(heal)}
                       : std::vector<std::string>{};
        EXPECT_EQ(m_actions.calls, expected);
        ASSERT_TRUE(VisitorEraseStack(stack, Map(), kVisitorApply));
    }

    // Two dead, one wounded, one revive and one heal potion: the rules take each potion as it is drunk.
    const CNorvastID stack = NewStack(kUpkeepLeader, m_heretic, CKyPoint(30, 40));
    const CNorvastID first = Join(stack, kUpkeepSoldier);
    const CNorvastID second = Join(stack, kUpkeepSoldier);
    const CNorvastID hurt = Join(stack, kUpkeepSoldier);
    Kill(first);
    Kill(second);
    LeaveHp(hurt, 10);
    const CNorvastID revive = Carry(stack, kUpkeepRevive);
    const CNorvastID heal = Carry(stack, kUpkeepHeal50);
    UpkeepApplyingActions applying(Map());
    AiUpkeepPotions(Map(), applying, stack);
    EXPECT_EQ(
        applying.calls,
        (std::vector<std::string>{
            "StackUsePotion " + Text(m_heretic) + " " + Text(first) + " " + Text(stack) + " " + Text(revive),
            "StackUsePotion " + Text(m_heretic) + " " + Text(hurt) + " " + Text(stack) + " " + Text(heal)}));
    EXPECT_TRUE(GetUnit(Map(), first)->IsAlive());
    EXPECT_FALSE(GetUnit(Map(), second)->IsAlive());
}

// Inside a fortification with a healing building the money pays for one revival of two; the wounded
// unit is healed with what is left; the budget loses each cost.
TEST_F(AiTacticUpkeepTest, MoneyForOneRevivalRevivesOneAndHealsWithTheRest) {
    const CNorvastID city = HereticCity();
    const CNorvastID stack = StackInside(city);
    HealHouse();
    const CNorvastID first = Join(stack, kUpkeepSoldier);
    const CNorvastID second = Join(stack, kUpkeepSoldier);
    const CNorvastID hurt = Join(stack, kUpkeepSoldier);
    Kill(first);
    Kill(second);
    LeaveHp(hurt, 50);
    const int32_t revive = GetReviveCostGold(Map(), first);
    ASSERT_GT(revive, 0);
    Bank(("G" + std::to_string(10000 + revive + 4).substr(1) + ":R0000:Y0000:E0000:W0000").c_str());
    CCurrency budget("G0200:R0000:Y0000:E0000:W0000");
    UpkeepApplyingActions applying(Map());
    AiUpkeepHealRevive(Map(), applying, stack, budget);
    ASSERT_FALSE(applying.calls.empty());
    EXPECT_EQ(applying.calls[0],
              "StackReviveUnit " + Text(m_heretic) + " " + Text(stack) + " " + Text(first));
    EXPECT_EQ(applying.Count("StackReviveUnit"), 1u);
    EXPECT_GE(applying.Count("StackHealUnit"), 1u);
    EXPECT_TRUE(GetUnit(Map(), first)->IsAlive());
    EXPECT_FALSE(GetUnit(Map(), second)->IsAlive());
    // The four gold left went on healing at one gold a point; the budget lost both.
    EXPECT_EQ(GetPlayer(Map(), m_heretic)->GetBank().Get(CCurrency::kGold), 0);
    EXPECT_EQ(budget.Get(CCurrency::kGold), 200 - revive - 4);
}

// The item score of each situation of the table.
TEST_F(AiTacticUpkeepTest, TheItemScoreTable) {
    const CNorvastID holder = NewStack(kUpkeepLeader, m_heretic, CKyPoint(30, 40));
    const CNorvastID talisman = Carry(holder, kUpkeepTalisman);
    const CNorvastID orb = Carry(holder, kUpkeepOrb);
    const CNorvastID heal = Carry(holder, kUpkeepHeal50);
    const CNorvastID revive = Carry(holder, kUpkeepRevive);
    const CNorvastID banner = Carry(holder, kUpkeepBanner);
    const CNorvastID weapon = Carry(holder, kUpkeepWeapon);
    const IUsUnit* leader = FindGlobalUnitType(Id(kUpkeepLeader));
    const IUsUnit* strong = FindGlobalUnitType(Id(kUpkeepGuardian)); // matches the orb's damage
    const int32_t talismanGold = FindItemType(Id(kUpkeepTalisman))->GetValue().Get(CCurrency::kGold);
    const int32_t orbGold = FindItemType(Id(kUpkeepOrb))->GetValue().Get(CCurrency::kGold);
    const LItemCategory& potion = LItemCategory::L_POTION_REVIVE;
    const LItemCategory& charm = LItemCategory::L_TALISMAN;
    const int32_t b1 = CNorStack::kSlotBattle1;
    const int32_t b2 = CNorStack::kSlotBattle2;
    struct Row {
        const char* what;
        CNorvastID item;
        int32_t slot;
        const IUsUnit* leader;
        const LItemCategory* battle1;
        int32_t score;
    };
    const Row rows[] = {
        {"no item", CNorvastID(), b1, leader, nullptr, 0},
        {"banner slot", banner, CNorStack::kSlotBanner, leader, nullptr, 1},
        {"boots slot takes anything", talisman, CNorStack::kSlotBoots, leader, nullptr, 1},
        {"a weapon in a battle slot", weapon, b1, leader, nullptr, 0},
        {"talisman", talisman, b1, leader, nullptr, talismanGold + 40000},
        {"orb", orb, b1, leader, nullptr, orbGold + 30000},
        {"orb weaker than the leader", orb, b1, strong, nullptr, 0},
        {"heal potion", heal, b1, leader, nullptr, 50 + 20000},
        {"revive potion", revive, b1, leader, nullptr, 10000},
        {"second slot alone scores as the first", talisman, b2, leader, nullptr, talismanGold + 40000},
        {"heal beside a potion", heal, b2, leader, &potion, 50 + 40000},
        {"revive beside a potion", revive, b2, leader, &potion, 30000},
        {"talisman beside a potion", talisman, b2, leader, &potion, 0},
        {"heal beside a talisman", heal, b2, leader, &charm, 50 + 40000},
        {"revive beside a talisman", revive, b2, leader, &charm, 30000},
        {"talisman beside a talisman", talisman, b2, leader, &charm, talismanGold + 20000},
        {"orb beside a talisman", orb, b2, leader, &charm, orbGold + 10000},
        {"weaker orb beside a talisman", orb, b2, strong, &charm, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AiItemScore(Map(), row.item, row.slot, row.leader, row.battle1), row.score) << row.what;
}

// The best item of each slot is put on; equal scores keep the first in inventory order; the second
// battle slot stays empty while the first is.
TEST_F(AiTacticUpkeepTest, TheBestEquipmentFillsTheBattleSlotsInOrder) {
    struct Row {
        const char* what;
        std::vector<const char*> items;
        std::vector<std::pair<int, int32_t>> equips; // (index of the item, slot)
    };
    const Row rows[] = {
        {"the larger potion first", {kUpkeepHeal50, kUpkeepHeal150}, {{1, 2}, {0, 3}}},
        {"equal potions in inventory order", {kUpkeepHeal50, kUpkeepHeal50}, {{0, 2}, {1, 3}}},
        {"nothing for the first battle slot, nothing for the second", {kUpkeepWeapon}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_actions.calls.clear();
        const CNorvastID stack = NewStack(kUpkeepLeader, m_heretic, CKyPoint(30, 40));
        std::vector<CNorvastID> items;
        for (const char* type : row.items)
            items.push_back(Carry(stack, type));
        AiUpkeepEquipBest(Map(), m_actions, stack);
        std::vector<std::string> expected;
        for (const auto& [index, slot] : row.equips)
            expected.push_back("StackEquipItem " + Text(m_heretic) + " " + Text(stack) + " " + Text(stack) +
                               " " + Text(items[size_t(index)]) + " " + std::to_string(slot) + " 1");
        std::vector<std::string> battle;
        for (const std::string& call : m_actions.calls)
            if (call.size() > 4 &&
                (call.substr(call.size() - 4) == " 2 1" || call.substr(call.size() - 4) == " 3 1"))
                battle.push_back(call);
        EXPECT_EQ(battle, expected);
        ASSERT_TRUE(VisitorEraseStack(stack, Map(), kVisitorApply));
    }
}

// The field step runs each time the stack is chosen: a group the rules would arrange differently is
// sent to the server, one that stands as they would arrange it is not; inside a fortification the
// stack and the garrison are always sent together.
TEST_F(AiTacticUpkeepTest, TheFieldStepReordersOnlyAGroupTheRulesWouldChange) {
    const CNorvastID stack = NewStack(kUpkeepLeader, m_heretic, CKyPoint(30, 40));
    Join(stack, kUpkeepSoldier);
    Join(stack, "G000UU0043");
    ASSERT_TRUE(ArrangeGroup(Map(), stack, true));
    AiUpkeepReorder(Map(), m_actions, stack);
    EXPECT_EQ(m_actions.Count("StackReorder"), 0u);
    // The first unit moves to another place: the rules would arrange the group again.
    const CNorUnitGroup& group = GetStack(Map(), stack)->GetGroup();
    const int32_t from = group.GetUnitPosition(group.GetUnits()[0]);
    int32_t to = 0;
    while (to == from || !group.GetUnitIdByPosition(to).IsEmpty())
        ++to;
    ASSERT_TRUE(SwapUnitPositions(Map(), stack, from, stack, to));
    AiUpkeepReorder(Map(), m_actions, stack);
    EXPECT_EQ(m_actions.calls,
              std::vector<std::string>{"StackReorder " + Text(m_heretic) + " " + Text(stack)});

    const CNorvastID city = HereticCity();
    const CNorvastID inside = StackInside(city);
    AiUpkeepReorder(Map(), m_actions, inside);
    EXPECT_EQ(m_actions.calls.back(),
              "StackReorderGarrison " + Text(m_heretic) + " " + Text(inside) + " " + Text(city));
}

// An offer naming a type the global data lacks takes its place in the shuffle but is never bought,
// nor does it make a camp affordable.
TEST_F(AiTacticUpkeepTest, AnOfferOfAnUnknownTypeIsPassedOver) {
    const CNorSiteMercs* known = Camp();
    ASSERT_NE(known, nullptr);
    auto* camp = dynamic_cast<CNorSiteMercs*>(GetSite(Map(), known->GetId()));
    const CNorvastID unknown = Id("G000UU0fff");
    ASSERT_EQ(FindGlobalUnitType(unknown), nullptr);
    camp->AddMerc(unknown, false);
    const CKyPoint entrance = camp->GetLastCell();
    const CNorvastID stack = NewStack(kUpkeepLeader, m_heretic, CKyPoint(entrance.x, entrance.y + 3));
    CAiHireMercsAction action(stack, camp->GetId(), entrance);
    action.Execute(Map(), m_actions, m_tactic);
    m_actions.calls.clear();
    m_random = aiworld::ScriptedAiRandom();
    CBattleRandomScope scope(m_random);
    EXPECT_GE(action.BuyUnits(), 1);
    EXPECT_FALSE(m_random.ranges.empty());
    for (const std::string& call : m_actions.calls)
        EXPECT_EQ(call.find(Text(unknown)), std::string::npos) << call;

    // A camp that offers nothing else is no candidate.
    while (camp->SiteGoodsCount() > 1)
        for (auto it = camp->SiteGoodsBegin(); it != camp->SiteGoodsEnd(); ++it)
            if (it->unitType != unknown) {
                ASSERT_TRUE(VisitorMercDelUnit(camp->GetId(), it->unitType, Map(), kVisitorApply));
                break;
            }
    ASSERT_EQ(camp->SiteGoodsCount(), 1);
    EXPECT_TRUE(Generate(kAiGoalHireMercs, stack).empty());
}

} // namespace
