// Towns and capitals: what each answers from its owner's race and its size, the previous owners
// through a save, stored sizes out of bounds, validity, and the entrance functions.
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"
#include "ScenUnitFixture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CVillageInfo.h"
#include "GlobalData/TRaceType.h"
#include "ScenLib/CCapital.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastPlan.h"

#include <gtest/gtest.h>

#include <string>

using namespace scentest;
namespace us = scentest::unitsample;

namespace {

// Every test starts from a newly built world, because GoogleTest makes a fixture object for each
// test and SetUp fills its empty map. The base SetUp has to run first: the towns and capitals here
// are checked against the global data.
class CFortificationTest : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildUnitWorld(m_map);
    }
    // Finds a race in the global table by its text identifier. The cast is unchecked and a miss is
    // not reported, so pass only identifiers that the sample data holds.
    const TRaceType* Race(const char* id) {
        return static_cast<const TRaceType*>(GlobalDataGet()->GetRaces()->Find(Gid(id)));
    }

    CNorvastScenarioMap m_map{ScenarioId()};
    kytest::TempDir m_dir;
    // Keeps a pointer to m_map, so it must stay declared after it: members are destroyed in
    // reverse order, and the map then outlives its visitor.
    CTestVisitor m_visitor{&m_map};
};

} // namespace

TEST_F(CFortificationTest, ATownAnswersFromItsOwnersCityInformation) {
    CNorVillage* town = NewVillage(m_map, kHumanPlayer, CKyPoint(10, 10), 3);
    const CVillageInfo* human = Race(sample::kHumanRace)->GetCityInfo();
    ASSERT_NE(human, nullptr);
    town->SetRegenerationBonus(CPercent(50));
    const int32_t regen = human->GetRegeneration(3).Get();
    // The bonus is a share of the race's own value in integer arithmetic, multiplied before it is
    // divided: a base of 15 with 50 percent gives 15 + 750 / 100 = 22.
    EXPECT_EQ(town->GetRegeneration(&m_map), regen + regen * 50 / 100);
    EXPECT_EQ(town->GetScoutRange(&m_map), human->GetScout(3));
    EXPECT_EQ(town->GetTier(&m_map), 3);
    EXPECT_EQ(town->GetCategory(), LFortCategory::L_VILLAGE);
    KyVector<CNorvastID> protection;
    town->SetProtectionBonus(Gid(us::kStoneskin));
    town->GetProtectionModifiers(&m_map, protection);
    // The comparison depends on order: the protection of the race for this size comes first, the
    // town's own bonus after it.
    EXPECT_EQ(protection, (KyVector<CNorvastID>{human->GetProtection(3), Gid(us::kStoneskin)}));
    // A neutral owner's town uses the neutral race's information.
    CNorVillage* neutral = NewVillage(m_map, kNeutralPlayer, CKyPoint(20, 10), 2);
    const CVillageInfo* info = GlobalDataGet()->GetNeutralCityInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(neutral->GetScoutRange(&m_map), info->GetScout(2));
    EXPECT_EQ(neutral->GetRegeneration(&m_map), info->GetRegeneration(2).Get());
    // A size outside 1..5 answers nothing.
    EXPECT_FALSE(neutral->ChangeVillageSize(m_visitor, 0));
    // A change to 0 is refused but one to 6 is accepted, so 6 is the size that takes the getters
    // past the last level of the city information.
    ASSERT_TRUE(neutral->ChangeVillageSize(m_visitor, 6));
    EXPECT_EQ(neutral->GetRegeneration(&m_map), 0);
    neutral->GetProtectionModifiers(&m_map, protection);
    // The list still held two identifiers from the human town. Finding exactly one empty
    // identifier shows that the call replaces the contents and does not append to them.
    EXPECT_EQ(protection, KyVector<CNorvastID>{CNorvastID()});
}

TEST_F(CFortificationTest, ACapitalAnswersFromItsOwnersRace) {
    CCapital* capital = NewCapital(m_map, kHumanPlayer, CKyPoint(0, 0));
    const TRaceType* human = Race(sample::kHumanRace);
    EXPECT_EQ(capital->GetCategory(), LFortCategory::L_CAPITAL);
    EXPECT_EQ(capital->GetRegeneration(&m_map), human->GetRegeneration().Get());
    // A capital has no size to set, so its tier and scouting range are expected as plain numbers,
    // while regeneration, income and protection are read from the race.
    EXPECT_EQ(capital->GetTier(&m_map), 6);
    EXPECT_EQ(capital->GetScoutRange(&m_map), 6);
    EXPECT_EQ(capital->GetOwnerRaceIncome(&m_map), human->GetIncome());
    KyVector<CNorvastID> protection;
    capital->GetProtectionModifiers(&m_map, protection);
    EXPECT_EQ(protection, KyVector<CNorvastID>{human->GetProtection()});
    EXPECT_EQ(GetPlayerCapital(PlayerIdsOf(kHumanPlayer).player, &m_map), capital);
    EXPECT_EQ(GetPlayerCapital(PlayerIdsOf(kDwarfPlayer).player, &m_map), nullptr);
    EXPECT_EQ(FindCapitalOfRace(LRaceCategory::L_HUMAN, &m_map), capital);
    // The sub-race changes alone: the owner must be the same player afterwards and the capital
    // still valid.
    EXPECT_TRUE(capital->SetSubRace(m_visitor, ObjectId(kIdTypeSubRace, 1)));
    EXPECT_EQ(capital->GetOwner(), PlayerIdsOf(kHumanPlayer).player);
    EXPECT_TRUE(capital->IsValid(&m_map));
}

TEST_F(CFortificationTest, OnlyThePlayableRacesSurviveAsPreviousOwners) {
    CNorVillage* town = NewVillage(m_map, kHumanPlayer, CKyPoint(10, 10), 3);
    // The last argument chooses between adding (true) and removing (false). The neutral race is
    // accepted here too; it is the trip through the file that drops it.
    for (const LRaceCategory* race :
         {&LRaceCategory::L_DWARF, &LRaceCategory::L_NEUTRAL, &LRaceCategory::L_HUMAN})
        EXPECT_TRUE(town->ChangePreviousOwner(m_visitor, *race, true));
    // Adding a race that is already listed changes nothing and returns false.
    EXPECT_FALSE(town->ChangePreviousOwner(m_visitor, LRaceCategory::L_HUMAN, true));
    const std::string path = m_dir / "town.sg";
    std::string errors;
    ASSERT_TRUE(SaveMap(m_map, path, &errors)) << errors;
    CNorvastScenarioMap back(ScenarioId());
    ASSERT_TRUE(LoadMap(back, path, &errors)) << errors;
    const auto* loaded = dynamic_cast<const CNorVillage*>(GetFortification(&back, town->GetId()));
    ASSERT_NE(loaded, nullptr);
    // The races went in as dwarf, neutral, human. They come back without the neutral one and with
    // the human first, so the order of insertion does not survive a save.
    EXPECT_EQ(loaded->GetPreviousOwners(),
              (KyVector<LRaceCategory>{LRaceCategory::L_HUMAN, LRaceCategory::L_DWARF}));
    // Removing a race that was never added returns false, just as adding one twice does.
    EXPECT_FALSE(town->ChangePreviousOwner(m_visitor, LRaceCategory::L_UNDEAD, false));
    EXPECT_TRUE(town->ChangePreviousOwner(m_visitor, LRaceCategory::L_DWARF, false));
    EXPECT_FALSE(town->HasPreviousOwner(LRaceCategory::L_DWARF));
}

TEST_F(CFortificationTest, AStoredSizeOutOfBoundsStopsTheLoad) {
    NewVillage(m_map, kHumanPlayer, CKyPoint(10, 10), 3);
    const std::string path = m_dir / "town.sg";
    ASSERT_TRUE(SaveMap(m_map, path));
    // These are the nearest values on either side of the permitted 1 to 5.
    for (int32_t size : {0, 6}) {
        // Read afresh on each pass, so that each damaged file differs from the good save in this
        // one field only.
        std::vector<uint8_t> bytes = kytest::ReadBytes(path);
        // The town's SIZE follows its GROWTH_T; the map has a field of that name too.
        const size_t at = Find(bytes, "SIZE", Find(bytes, "GROWTH_T", 2743));
        // Without this stop a failed search would go on to write: npos + 4 wraps round to 3, and
        // the loop would overwrite bytes near the start of the file.
        ASSERT_NE(at, std::string::npos);
        // The value begins right after the four letters of the tag and is stored lowest byte
        // first, so 6 becomes 06 00 00 00.
        for (size_t i = 0; i < 4; ++i)
            bytes[at + 4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(size) >> (8 * i));
        kytest::WriteBytes(m_dir / "bad.sg", bytes);
        CNorvastScenarioMap back(ScenarioId());
        std::string errors;
        EXPECT_FALSE(LoadMap(back, m_dir / "bad.sg", &errors));
        EXPECT_NE(
            errors.find("Scenario: Value '" + std::to_string(size) + "' from 'SIZE' is out of bound [+1:+5]"),
            std::string::npos)
            << errors;
    }
}

TEST_F(CFortificationTest, ValidityAndTheEntrance) {
    CNorVillage* town = NewVillage(m_map, kHumanPlayer, CKyPoint(10, 10), 3);
    // An empty garrison is valid.
    EXPECT_TRUE(town->IsValid(&m_map));
    EXPECT_TRUE(m_map.RebuildIdCounters());
    town->SetOwner(CNorvastID(), CNorvastID());
    EXPECT_FALSE(town->IsValid(&m_map));
    town->SetOwner(PlayerIdsOf(kHumanPlayer).player, ObjectId(kIdTypeSubRace, 2)); // the dwarves' sub-race
    EXPECT_FALSE(town->IsValid(&m_map));
    // Puts the valid state back and confirms it, so that the removal from the plan below is the
    // one reason for the next failure.
    town->SetOwner(PlayerIdsOf(kHumanPlayer).player, ObjectId(kIdTypeSubRace, 1));
    EXPECT_TRUE(town->IsValid(&m_map));
    ASSERT_TRUE(GetNorvastPlanForChange(&m_map)->RemoveElement(town, false));
    EXPECT_FALSE(town->IsValid(&m_map));

    CKyPoint entrance;
    // The town is no longer in the plan, yet its entrance is still found: its position (10, 10)
    // plus 3 on both axes.
    ASSERT_TRUE(GetFortificationEntrance(town->GetId(), &m_map, entrance));
    EXPECT_EQ(entrance, CKyPoint(13, 13));
    // A player's identifier names no fortification. The call fails and also resets the output to
    // (0, 0), so a caller cannot go on with the previous point.
    EXPECT_FALSE(GetFortificationEntrance(PlayerIdsOf(kHumanPlayer).player, &m_map, entrance));
    EXPECT_EQ(entrance, CKyPoint(0, 0));
    // Touching the entrance is not enough to belong to its area: (14, 14) is next to (13, 13) and
    // still outside.
    for (const auto& [cell, inArea] :
         {std::pair{CKyPoint(12, 12), true}, std::pair{CKyPoint(13, 12), true},
          std::pair{CKyPoint(11, 13), false}, std::pair{CKyPoint(14, 14), false}})
        EXPECT_EQ(IsEntranceAreaCell(town->GetId(), cell, &m_map), inArea) << cell.x << "," << cell.y;
    KyVector<CKyPoint> around;
    CollectEntranceNeighbours(around, CKyPoint(13, 13));
    // Five of the eight neighbours are expected, in this order. The three left out are (12, 12),
    // (13, 12) and (12, 13), whose offsets from the entrance add up to less than zero.
    EXPECT_EQ(around, (KyVector<CKyPoint>{CKyPoint(14, 14), CKyPoint(13, 14), CKyPoint(14, 13),
                                          CKyPoint(12, 14), CKyPoint(14, 12)}));
    EXPECT_FALSE(IsVillageInRiot(town));
    town->SetRiotTurn(TurnValue(4));
    EXPECT_TRUE(IsVillageInRiot(town));
}
