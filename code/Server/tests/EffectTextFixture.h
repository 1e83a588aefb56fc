#pragma once
// The world of the effect tests: the sample data loaded once per suite, a fresh sample scenario for
// every test, and a sender that writes each command it is given as one line of text with its
// addressee and key fields, so a test compares what went out with a list.
#include "Server/INorMsgSender.h"

#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <memory>
#include <string>
#include <vector>

namespace effecttest {

using Lines = std::vector<std::string>;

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

} // namespace effecttest
