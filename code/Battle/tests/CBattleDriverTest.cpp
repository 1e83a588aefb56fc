// Who chooses in a driven battle: the computer for the sides no human plays, the human's chooser for
// a human side.
#include "BattleFlowFixture.h"

#include "KyBase/KyRandom.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/UnitGroupHolders.h"

#include <set>

namespace battletest {
namespace {

// Defends, and remembers for whom it was asked.
class DriverAskedChooser : public IBattleChooser {
public:
    CBattleChoice Choose(const INorvastObjectMap*, const CBattleState&, const CNorvastID& unit,
                         const CBatActionChoices&) override {
        asked.insert(unit.GetRaw());
        CBattleChoice choice;
        choice.target = unit;
        choice.owner = unit;
        return choice;
    }
    std::set<uint32_t> asked;
};

CNorvastID DriverUnitAt(const INorvastObjectMap* map, const CNorvastID& holder, int position) {
    const CNorUnitGroup* group = GetUnitGroupOf(map, holder);
    return group ? group->GetUnitIdByPosition(position) : CNorvastID();
}

TEST_F(BattleFlowTest, DriverAsksTheHumanOnlyForItsOwnUnits) {
    m_scope.reset();
    SeedRandom(7);
    const CNorvastID human = NewStack(kLeader, CKyPoint(2, 30));
    AddUnit(human, kPlain, 0);
    MakeHuman(human);
    const CNorvastID computer = NewStack(kLeader, CKyPoint(6, 30));
    AddUnit(computer, kPlain, 0);
    Start(human, computer);
    DriverAskedChooser chooser;
    CBattleDriver driver(m_map.get(), m_state, m_sender, &chooser);
    bool over = false;
    for (int step = 0; step < 5000 && !over && !HasFailure(); ++step) {
        over = driver.Step();
        CheckInvariants("after a step");
    }
    EXPECT_TRUE(over);
    EXPECT_EQ(chooser.asked,
              (std::set<uint32_t>{Leader(human).GetRaw(), DriverUnitAt(m_map.get(), human, 0).GetRaw()}));
    // The computer's side attacked on its own.
    bool computerAttacked = false;
    for (const RecordedResult& result : m_sender.results)
        if (!result.attackerSide && !result.targets.empty()) computerAttacked = true;
    EXPECT_TRUE(computerAttacked);
}

} // namespace
} // namespace battletest
