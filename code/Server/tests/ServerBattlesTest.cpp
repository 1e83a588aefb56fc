// The server's battles on the sample scenario, with a sender that writes what goes out and runs the
// end of each battle: computer and neutral sides fight to the end inside one call, a human is asked
// and answered once, a human who leaves is replaced by the computer, a human side on automatic
// battle is not asked again, a duel, and the battlefield of the start message.
#include "Server/CServerBattles.h"
#include "Server/CEffectBattle.h"
#include "Server/EventMgr/BuildEndBattleEffects.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/IEventEffect.h"
#include "Server/tests/EffectTextFixture.h"

#include "Battle/CBatLogic.h"
#include "Battle/CBattleDriver.h"
#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyRandom.h"
#include "BattleRecord/BattleRandom.h"
#include "Protocol/CmdBattleMsgs.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/MapCellSet.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>

using namespace effecttest;
using ::testing::IsEmpty;

namespace {

constexpr CKyPoint kBattleNeutral(19, 30);
// The human stack the tests fight with.
constexpr CKyPoint kBattleHuman = kHumanRodPlanter;
constexpr char kBattleWarden[] = "G000UU00b4";
constexpr char kBattlePoisoner[] = "G000UU0061";
constexpr char kBattleBinder[] = "G000UU00b1";
constexpr char kBattleHealer[] = "G000UU0026";
// A stack modifier whose leader crosses forests.
constexpr char kForestWalk[] = "G000UM0002";

// Writes what goes out as TextSender does, keeps the records of the start messages and runs the end
// of each battle on the map.
class BattleRunSender : public TextSender {
public:
    bool SendCommand(CCommandMsg& command, bool refreshAfter) override {
        if (auto* start = dynamic_cast<CCmdBattleStartMsg*>(&command)) starts.push_back(start->battle);
        if (auto* result = dynamic_cast<CCmdBattleResultMsg*>(&command))
            results.push_back({result->result.GetCode(), result->battle.GetRound()});
        return TextSender::SendCommand(command, refreshAfter);
    }
    bool EndBattle(CBatLogic& logic, const CBattleState& state) override {
        TextSender::EndBattle(logic, state);
        ApplyEndBattleEffects(*map, *this, logic, state);
        return true;
    }

    INorvastObjectMap* map = nullptr;
    std::vector<CBattleState> starts;
    // Code and round of each result sent.
    std::vector<std::pair<int, int>> results;
};

size_t CountStarting(const Lines& lines, const std::string& prefix) {
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

class ServerBattlesTest : public EffectWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EffectWorldTest::SetUp());
        out = BattleRunSender();
        out.map = &Map();
        battles.Clear();
        random.emplace(11u);
        randomScope.reset();
        randomScope = std::make_unique<CBattleRandomScope>(*random);
        SetHuman(1, false);
        SetHuman(2, false);
    }
    void SetHuman(int counter, bool human) {
        ASSERT_TRUE(VisitorChangePlayerType(Player(counter), human, &Map(), kVisitorApply));
    }
    // The computer's choice for the unit the kept record asks about, made on a copy.
    CBattleChoice ComputerAnswer() {
        const CServerBattles::KeptChoice& kept = *battles.GetKeptChoice();
        CBattleState copy = kept.battle;
        CBatActionChoices choices;
        GetBattleActionChoices(&Map(), &copy, kept.unit, choices);
        return CComputerBattleChooser().Choose(&Map(), copy, kept.unit, choices);
    }
    // The first stack that stands inside a fortification.
    CNorvastID StackInsideAny() {
        for (iterator_omap walk(&Map(), kIdTypeStack); !walk.IsEnd(); walk.Next())
            if (const CNorStack* stack = GetStack(&Map(), *walk.GetId()); stack && stack->IsInside())
                return *walk.GetId();
        return CNorvastID();
    }
    // A neutral stack with a poisoner whose poison lasts and a binder whose paralysis lasts.
    CNorvastID PoisonerAndBinder() {
        const CNorvastID stack = kytest::CreateStackFrom(&Map(), kBattleWarden, CKyPoint(20, 4));
        EXPECT_FALSE(kytest::AddUnitAt(&Map(), stack, kBattlePoisoner, 0).IsEmpty());
        EXPECT_FALSE(kytest::AddUnitAt(&Map(), stack, kBattleBinder, 4).IsEmpty());
        // A healer keeps the battle going for some rounds.
        EXPECT_FALSE(kytest::AddUnitAt(&Map(), stack, kBattleHealer, 5).IsEmpty());
        return stack;
    }

    BattleRunSender out;
    CServerBattles battles{out};
    std::optional<FixedBattleRandom> random;
    std::unique_ptr<CBattleRandomScope> randomScope;
};

TEST_F(ServerBattlesTest, ComputerAgainstNeutralEndsInsideTheStartReachingNoClient) {
    const CNorvastID heretic = StackAt(kHereticStack);
    const CNorvastID neutral = StackAt(kBattleNeutral);
    EXPECT_TRUE(battles.StartBattle(Map(), false, heretic, neutral, false));
    ASSERT_FALSE(out.lines.empty());
    EXPECT_EQ(out.lines[0].rfind("BattleStart: " + IdText(heretic) + " against " + IdText(neutral), 0), 0u);
    const size_t results = CountStarting(out.lines, "BattleResult");
    EXPECT_GT(results, 0u);
    EXPECT_EQ(CountStarting(out.lines, "BattleResult to " + IdText(Player(2)) + ":"), results);
    EXPECT_EQ(CountStarting(out.lines, "BattleChoose"), 0u);
    EXPECT_EQ(CountStarting(out.lines, "BattleEnd: "), 1u);
    EXPECT_EQ(CountStarting(out.lines, "end battle"), 1u);
    EXPECT_FALSE(battles.GetKeptChoice());
    // The loser is gone from the map.
    EXPECT_TRUE(StackAt(kHereticStack).IsEmpty() || StackAt(kBattleNeutral).IsEmpty());
}

// Every pair of the sample's stacks in the open, seeded, all sides the computer's: each battle runs
// to its end inside its start, its results reaching only the attacker's owner.
TEST_F(ServerBattlesTest, EveryComputerBattleOfTheSampleEndsInsideItsStart) {
    std::vector<CNorvastID> stacks;
    for (iterator_omap walk(&Map(), kIdTypeStack); !walk.IsEnd(); walk.Next())
        if (const CNorStack* stack = GetStack(&Map(), *walk.GetId());
            stack && !stack->IsInside() && QueryUnitGroupOf(&Map(), *walk.GetId()) > 0)
            stacks.push_back(*walk.GetId());
    ASSERT_GE(stacks.size(), 4u);
    int fought = 0;
    for (size_t i = 0; i + 1 < stacks.size(); ++i) {
        SCOPED_TRACE(IdText(stacks[i]) + " against " + IdText(stacks[i + 1]));
        CChangeBatch batch(&Map());
        random.emplace(11u);
        out.lines.clear();
        EXPECT_TRUE(battles.StartBattle(Map(), false, stacks[i], stacks[i + 1], false));
        EXPECT_EQ(CountStarting(out.lines, "BattleChoose"), 0u);
        EXPECT_EQ(CountStarting(out.lines, "BattleEnd: "), 1u);
        EXPECT_EQ(CountStarting(out.lines, "BattleResult: "), 0u);
        EXPECT_FALSE(battles.GetKeptChoice());
        ++fought;
    }
    EXPECT_GT(fought, 0);
}

// The longest of the seeded battles between the sample's groups (a stack against a fortification
// past the battle round limit, hundreds of steps), drawn from the shared generator as those are: it
// runs from its start to its end inside the one start, every side the computer's, its results
// going to the recording sender only.
TEST_F(ServerBattlesTest, LongestSeededSampleBattleEndsInsideItsStart) {
    constexpr uint32_t kLongestSeed = 2;
    const CNorvastID attacker = CNorvastID::FromString("S001KC000e");
    const CNorvastID defender = CNorvastID::FromString("S001FT0009");
    ASSERT_NE(GetStack(&Map(), attacker), nullptr);
    ASSERT_NE(GetFortification(&Map(), defender), nullptr);
    std::vector<CNorvastID> players;
    for (iterator_omap walk(&Map(), kIdTypePlayer); !walk.IsEnd(); walk.Next())
        players.push_back(*walk.GetId());
    for (const CNorvastID& player : players)
        ASSERT_TRUE(VisitorChangePlayerType(player, false, &Map(), kVisitorApply));
    randomScope.reset();
    SetRandomState(kLongestSeed, R250StartWords());
    SeedRandomModulo(kLongestSeed);
    EXPECT_TRUE(battles.StartBattle(Map(), false, attacker, defender, false));
    EXPECT_EQ(CountStarting(out.lines, "BattleChoose"), 0u);
    EXPECT_EQ(CountStarting(out.lines, "BattleEnd: "), 1u);
    EXPECT_EQ(CountStarting(out.lines, "end battle"), 1u);
    EXPECT_FALSE(battles.GetKeptChoice());
    ASSERT_FALSE(out.results.empty());
    EXPECT_EQ(out.results.back().first, kBatResultWin);
    // It went to the battle round limit, and ended there as every computer battle does.
    const int limit = GlobalDataGet()->GetGlobalVariables()->BattleRound();
    EXPECT_GE(out.results.back().second, limit);
    EXPECT_LE(out.results.back().second, limit + 3);
}

TEST_F(ServerBattlesTest, HumanIsAskedAndAnsweredOnceUntilTheEnd) {
    SetHuman(1, true);
    const CNorvastID human = StackAt(kBattleHuman);
    const CNorvastID neutral = StackAt(kBattleNeutral);
    ASSERT_EQ(GetStack(&Map(), human)->GetOwner(), Player(1));
    EXPECT_TRUE(battles.StartBattle(Map(), false, human, neutral, false));
    int answers = 0;
    while (battles.GetKeptChoice() && answers < 2000) {
        const CServerBattles::KeptChoice kept = *battles.GetKeptChoice();
        ASSERT_EQ(out.lines.back(), "BattleChoose to " + IdText(Player(1)) + ": " + IdText(kept.unit));
        EXPECT_EQ(kept.player, Player(1));
        EXPECT_EQ(kept.unit, CBatLogic(&Map(), const_cast<CBattleState*>(&kept.battle)).GetCurrentUnit());
        ASSERT_NE(battles.GetTrustedBattle(Player(1)), nullptr);
        EXPECT_TRUE(*battles.GetTrustedBattle(Player(1)) == kept.battle);
        // Nobody else may answer.
        out.lines.clear();
        const CBattleChoice answer = ComputerAnswer();
        EXPECT_EQ(battles.GetTrustedBattle(Player(2)), nullptr);
        EXPECT_FALSE(battles.Act(Map(), Player(2), answer.kind, answer.target, answer.owner));
        EXPECT_THAT(out.lines, IsEmpty());
        EXPECT_TRUE(battles.Act(Map(), Player(1), answer.kind, answer.target, answer.owner));
        ++answers;
        // Results of a battle with a human side go to everybody.
        EXPECT_EQ(CountStarting(out.lines, "BattleResult to"), 0u);
    }
    EXPECT_GT(answers, 0);
    EXPECT_FALSE(battles.GetKeptChoice());
    EXPECT_EQ(CountStarting(out.lines, "BattleEnd: "), 1u);
    EXPECT_EQ(CountStarting(out.lines, "end battle"), 1u);
    // A late answer is refused.
    out.lines.clear();
    EXPECT_FALSE(battles.Act(Map(), Player(1), kBatActionDefend, human, human));
    EXPECT_THAT(out.lines, IsEmpty());
}

TEST_F(ServerBattlesTest, HumanLeavingMidBattleLetsTheComputerFinishIt) {
    SetHuman(1, true);
    const CNorvastID human = StackAt(kBattleHuman);
    EXPECT_TRUE(battles.StartBattle(Map(), false, human, StackAt(kBattleNeutral), false));
    ASSERT_TRUE(battles.GetKeptChoice());
    EXPECT_FALSE(battles.OnPlayerLeft(Map(), Player(2)));
    // The server makes the seat a computer player's before the battle goes on.
    SetHuman(1, false);
    out.lines.clear();
    EXPECT_TRUE(battles.OnPlayerLeft(Map(), Player(1)));
    EXPECT_FALSE(battles.GetKeptChoice());
    EXPECT_EQ(CountStarting(out.lines, "BattleChoose"), 0u);
    EXPECT_EQ(CountStarting(out.lines, "end battle"), 1u);
}

TEST_F(ServerBattlesTest, HumanSideOnAutomaticBattleIsNotAskedAgainAndTicksStillCome) {
    SetHuman(1, true);
    const CNorvastID human = StackAt(kBattleHuman);
    const CNorvastID enemy = PoisonerAndBinder();
    EXPECT_TRUE(battles.StartBattle(Map(), false, human, enemy, false));
    ASSERT_TRUE(battles.GetKeptChoice());
    const CNorvastID unit = battles.GetKeptChoice()->unit;
    out.lines.clear();
    out.results.clear();
    EXPECT_TRUE(battles.Act(Map(), Player(1), kBatActionAutoBattle, unit, unit));
    EXPECT_FALSE(battles.GetKeptChoice());
    EXPECT_EQ(CountStarting(out.lines, "BattleChoose"), 0u);
    EXPECT_EQ(CountStarting(out.lines, "end battle"), 1u);
    std::set<int> poisonRounds;
    for (const auto& [code, round] : out.results)
        if (code == kBatResultPoison) poisonRounds.insert(round);
    // The round effects still come: the lasting poison ticks while the battle runs by itself.
    EXPECT_GE(poisonRounds.size(), 1u);
    // The battle ran on by itself over more than one round.
    ASSERT_FALSE(out.results.empty());
    EXPECT_GT(out.results.back().second, out.results.front().second);
}

// Healers against healers: no side can end the battle. The wild folk's healers, under a leader who
// fell, attack the human town Millbrook, whose garrison is a healer: the wild folk never retreat,
// a town's garrison cannot, and a human side on automatic battle is spared the round limit. The
// server's loop ends the battle at its step bound as the round limit would: the attackers retreat,
// inside the human's answer, and the town keeps its garrison.
TEST_F(ServerBattlesTest, AnEndlessAutomaticBattleEndsAtTheStepBoundWithTheAttackersRetreating) {
    SetHuman(1, true);
    const CNorvastID town = FortificationAt(kMillbrook);
    ASSERT_FALSE(town.IsEmpty());
    ASSERT_EQ(GetFortification(&Map(), town)->GetOwner(), Player(1));
    ASSERT_FALSE(kytest::AddUnitAt(&Map(), town, kBattleHealer, 0).IsEmpty());
    const CNorvastID wild = kytest::CreateStackFrom(&Map(), kBattleWarden, CKyPoint(20, 4));
    ASSERT_FALSE(wild.IsEmpty());
    for (int32_t place : {1, 5})
        ASSERT_FALSE(kytest::AddUnitAt(&Map(), wild, kBattleHealer, place).IsEmpty());
    const CNorUnit* leader = GetUnit(&Map(), GetStack(&Map(), wild)->GetLeader());
    ASSERT_TRUE(VisitorChangeUnitHP(leader->GetId(), -leader->GetHitPoints(), &Map(), kVisitorApply));
    ASSERT_TRUE(VisitorChangeStackOwner(wild, Player(3), SubRaceOf(3), &Map(), kVisitorApply));

    EXPECT_TRUE(battles.StartBattle(Map(), false, wild, town, false));
    ASSERT_TRUE(battles.GetKeptChoice());
    const CNorvastID unit = battles.GetKeptChoice()->unit;
    out.lines.clear();
    out.results.clear();
    EXPECT_TRUE(battles.Act(Map(), Player(1), kBatActionAutoBattle, unit, unit));
    EXPECT_FALSE(battles.GetKeptChoice());
    EXPECT_EQ(CountStarting(out.lines, "BattleEnd: " + IdText(town)), 1u);
    EXPECT_EQ(CountStarting(out.lines, "end battle"), 1u);
    // The attackers' last turns are their retreats.
    ASSERT_GE(out.results.size(), 3u);
    EXPECT_EQ(out.results.back().first, kBatResultWin);
    EXPECT_EQ(out.results[out.results.size() - 2].first, kBatResultLeft);
    EXPECT_NE(GetStack(&Map(), wild), nullptr) << "the attackers left alive";
    EXPECT_EQ(GetUnitGroupOf(&Map(), town)->GetUnits().size(), 1u);
}

TEST_F(ServerBattlesTest, DuelKeepsAllButTheLeadersOutAndPutsThemBack) {
    const CNorvastID heretic = StackAt(kHereticStack);
    const CNorvastID human = StackAt(kBattleHuman);
    // The heretic's leader stands away from the duel's place before the battle.
    const CNorStack* stack = GetStack(&Map(), heretic);
    const int32_t leaderAt = stack->GetGroup().GetUnitPosition(stack->GetLeader());
    if (leaderAt == 2) {
        ASSERT_TRUE(VisitorSwapUnitPosition(2, heretic, 0, heretic, &Map(), kVisitorApply));
    }
    const int32_t hereticOld = GetStack(&Map(), heretic)->GetGroup().GetUnitPosition(stack->GetLeader());
    ASSERT_NE(hereticOld, 2);
    const CNorvastID hereticLeader = stack->GetLeader();

    EXPECT_TRUE(battles.StartBattle(Map(), true, heretic, human, false));
    ASSERT_EQ(out.starts.size(), 1u);
    const CBattleState& start = out.starts[0];
    EXPECT_TRUE(start.IsDuel());
    EXPECT_EQ(start.GetLeaderOldPosition(true), hereticOld);
    EXPECT_EQ(start.GetPositionUnitId(true, 2), hereticLeader);
    for (const CNorvastID& group : {heretic, human}) {
        const CNorStack* side = GetStack(&Map(), group);
        const CNorvastID leader = side ? side->GetLeader() : CNorvastID();
        KyVector<CBattleUnitEntry> entries;
        start.CollectUnits(entries, false);
        for (const CBattleUnitEntry& entry : entries)
            if (entry.IsAttacker() == (group == heretic) && side) {
                EXPECT_EQ(start.HasStatus(entry.unitId, CBattleState::kStatusKeptOut),
                          entry.unitId != leader);
            }
    }
    EXPECT_EQ(CountStarting(out.lines, "end battle"), 1u);
    // The leader of a side still on the map is back where it stood.
    if (const CNorStack* after = GetStack(&Map(), heretic); after && after->GetLeader() == hereticLeader) {
        EXPECT_EQ(after->GetGroup().GetUnitPosition(hereticLeader), hereticOld);
    }
}

TEST_F(ServerBattlesTest, BattlefieldByWhatStandsAtTheDefendersCell) {
    const CNorvastID heretic = StackAt(kHereticStack);
    const CNorvastID human = StackAt(kBattleHuman);
    const CKyPoint cell = GetStackPosition(&Map(), human);
    struct Case {
        const char* what;
        LTerrainCategory terrain;
        bool water;
        int32_t kind;
    } cases[] = {
        {"human land", LTerrainCategory::L_HU, false, kBattlefieldHuman},
        {"heretic land", LTerrainCategory::L_HE, false, kBattlefieldElf},
        {"undead land", LTerrainCategory::L_UN, false, kBattlefieldUndead},
        {"dwarf land", LTerrainCategory::L_DW, false, kBattlefieldDwarf},
        {"neutral land", LTerrainCategory::L_NE, false, kBattlefieldOther},
        {"water", LTerrainCategory::L_NE, true, kBattlefieldWater},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapPointSet changed;
        const KyVector<CKyPoint> cells = {cell};
        ASSERT_TRUE(VisitorMapTerrain(c.terrain, cells, &changed, &Map(), kVisitorApply));
        ASSERT_TRUE(VisitorMapGround(c.water ? LGroundCategory::L_WATER : LGroundCategory::L_PLAIN, cells,
                                     &changed, &Map(), kVisitorApply));
        EXPECT_EQ(GetServerBattlefieldKind(Map(), heretic, human), c.kind);
    }
    // Two leaders that cross plain and water, given forest by a stack modifier: water of all grounds,
    // unless one of them stands in a fortification.
    const CNorvastID walkers[2] = {kytest::CreateStackFrom(&Map(), kHumanLeader, CKyPoint(20, 4)),
                                   kytest::CreateStackFrom(&Map(), kHumanLeader, CKyPoint(20, 6))};
    const CNorvastID inside = StackInsideAny();
    ASSERT_EQ(GetUnit(&Map(), GetStack(&Map(), inside)->GetLeader())->GetTypeId(), IdOf(kHumanLeader));
    for (const CNorvastID& walker : {walkers[0], walkers[1], inside}) {
        CNorUnit* leader = GetUnitForChange(&Map(), GetStack(&Map(), walker)->GetLeader());
        ASSERT_NE(leader, nullptr);
        ASSERT_TRUE(leader->AddModifier(IdOf(kForestWalk)));
    }
    MapPointSet changed;
    const KyVector<CKyPoint> water = {GetStackPosition(&Map(), walkers[1])};
    ASSERT_TRUE(VisitorMapGround(LGroundCategory::L_WATER, water, &changed, &Map(), kVisitorApply));
    EXPECT_EQ(GetServerBattlefieldKind(Map(), walkers[0], walkers[1]), kBattlefieldWaterAll);
    EXPECT_EQ(GetServerBattlefieldKind(Map(), heretic, walkers[1]), kBattlefieldWater);
    EXPECT_EQ(GetServerBattlefieldKind(Map(), inside, walkers[1]), kBattlefieldWater);
    EXPECT_EQ(GetServerBattlefieldKind(Map(), heretic, FortificationAt(kKelsewatch)), kBattlefieldCity);
    CKyPoint vault(16, 38);
    EXPECT_EQ(
        GetServerBattlefieldKind(Map(), heretic, GetNorvastPlan(&Map())->GetObjectAt(vault, kIdTypeRuin)),
        kBattlefieldRuin);
}

} // namespace
