#pragma once
// The world of the effect tests: the sample data loaded once per suite, a fresh sample scenario for
// every test, and a sender that writes each command it is given as one line of text with its
// addressee and key fields, so a test compares what went out with a list.
#include "Server/INorMsgSender.h"

#include "BattleRecord/BattleRandom.h"

#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace effecttest {

using Lines = std::vector<std::string>;

// Places and types of the sample scenario the effect tests play on.
inline constexpr CKyPoint kHereticStack(33, 24);
inline constexpr CKyPoint kHereticBag(34, 25);
inline constexpr CKyPoint kInvisibleScout(38, 12);
inline constexpr CKyPoint kHumanRodPlanter(14, 12);
inline constexpr CKyPoint kHumanCapital(2, 12);
inline constexpr CKyPoint kHereticCapital(40, 30);
inline constexpr CKyPoint kMillbrook(10, 2);
inline constexpr CKyPoint kKelsewatch(10, 20);
inline constexpr CKyPoint kGreyhaven(42, 42);
inline constexpr CKyPoint kSampleRuin(24, 10);
inline constexpr char kHumanLeader[] = "G000UU0011";
inline constexpr char kHumanSoldier[] = "G000UU0020";
inline constexpr char kHumanArcher[] = "G000UU0023";
inline constexpr char kHumanNoble[] = "G000UU0016";
inline constexpr char kHereticNoble[] = "G000UU0041";
inline constexpr char kSummonLeader[] = "G000UU0001";
inline constexpr char kIllusionLeader[] = "G000UU0002";
inline constexpr char kStoneskin[] = "G000UM0001";
// A quarter less movement.
inline constexpr char kSlowing[] = "G000UM0008";

// The identifier written as `text`.
inline CNorvastID IdOf(const char* text) {
    return CNorvastID::FromString(text);
}

std::string IdText(const CNorvastID& id);
std::string CellText(const CKyPoint& cell);

// Writes "refresh", and for a command "<class> [to <player>]: <fields>".
class TextSender : public INorMsgSender {
public:
    bool SendRefresh() override;
    bool SendTo(CCommandMsg& command, const CNorvastID& player, bool refreshAfter) override;
    bool SendCommand(CCommandMsg& command, bool refreshAfter) override;
    bool StartBattle(bool duel, const CNorvastID& attacker, const CNorvastID& defender) override;
    bool EndBattle(CBatLogic& logic, const CBattleState& state) override;
    bool SetDelayedEnd(bool delayed) override;
    bool ScenarioWon(const CNorvastID& winner) override;
    bool CheckScenarioEnd() override;
    bool IsTurnSummaryOn() const override { return summaryOn; }

    Lines lines;
    bool summaryOn = false;
};

// The command as the sender writes it.
std::string DescribeCommand(const CCommandMsg& command);

class EffectWorldTest : public kytest::WorldSuite {
protected:
    void SetUp() override;

    INorvastObjectMap& Map() { return *m_map; }
    CNorvastScenarioMap& ScenarioMap() { return *m_map; }
    // "S001PL<counter>": 1 human, 2 heretic, 3 neutral.
    CNorvastID Player(int counter) const;
    // The sub-race of the player.
    CNorvastID SubRaceOf(int counter) const;
    // The stack standing on the cell (or inside the fortification whose entrance it is); empty when none.
    CNorvastID StackAt(const CKyPoint& cell) const;
    // The fortification that covers the cell; empty when none.
    CNorvastID FortificationAt(const CKyPoint& cell) const;
    // The stack template of the name.
    CNorvastID TemplateNamed(const char* name) const;
    // A free cell of the map at or after `from`, row by row, on which the leader type may stand.
    CKyPoint FreeCellFrom(const CKyPoint& from, const char* leaderType) const;

    std::unique_ptr<CNorvastScenarioMap> m_map;
    TextSender sender;
};

// Every battle draw from a fixed sequence started at the seed, whatever ran before on the thread.
class FixedBattleRandom : public IBattleRandom {
public:
    explicit FixedBattleRandom(uint32_t seed) : m_state(seed) {}
    uint32_t Draw(uint32_t n, bool) override {
        m_state = m_state * 1103515245u + 12345u;
        return n ? (m_state >> 8) % n : 0;
    }

private:
    uint32_t m_state;
};

// Applies the effects of a battle's end on the map through the sender, in order, until one refuses.
void ApplyEndBattleEffects(INorvastObjectMap& map, INorMsgSender& sender, CBatLogic& logic,
                           const CBattleState& state);

} // namespace effecttest
