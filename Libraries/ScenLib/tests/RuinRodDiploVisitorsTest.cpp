// The visitors of spell effects, ruins, rods and diplomacy: what each allows, changes and refuses.
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"

#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/SpellVisitors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace scentest;

namespace {

// The tests share one small world: a map with two players, one unit and one ruin. Each test passes
// a table of calls to ExpectChecks, which must leave the map as it was, and then applies visitors
// for real. The applied steps of a test build on one another, so their order matters.
class OtherVisitors : public ScenGlobalsTest {
protected:
    // The base SetUp runs first, before the world is built. m_ruin is set only after the insertion
    // succeeded; a failed assertion leaves SetUp early with m_ruin still at its default.
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildObjectWorld(m_map);
        m_unit = AddTestUnit(m_map, sample::kArmouredLeader);
        auto* ruin = new CNorRuin(m_map.CreateId(CNorRuin::kType));
        ASSERT_TRUE(m_map.InsertObject(ruin));
        m_ruin = ruin->GetId();
    }
    struct Case {
        const char* what;
        // The argument is the visitor mode, so that one row can be run as a check and again as an
        // apply.
        std::function<bool(int)> run;
        bool allowed;
    };
    // Mode 0 answers each case and changes nothing; a refused case is refused in mode 1 too. The
    // saved file is compared when the world can be saved, else only the changed set.
    void ExpectChecks(const std::vector<Case>& cases, bool throughFile = true) {
        // Kept as a lambda so that the same runs can be wrapped by the file comparison or by the
        // changed set test below.
        const auto runs = [&] {
            for (const Case& c : cases) {
                SCOPED_TRACE(c.what);
                EXPECT_EQ(c.run(kVisitorCheck), c.allowed);
                // An allowed case is not run in apply mode, since it would change the map, spoil
                // the comparison and alter the ground for the cases after it.
                if (!c.allowed) {
                    EXPECT_FALSE(c.run(kVisitorApply));
                }
            }
        };
        if (throughFile) {
            ExpectNothingChanges(m_map, m_dir / "scenario.sg", runs);
            return;
        }
        // Drops what was recorded before the cases ran, so that the set tested afterwards holds
        // only what the cases themselves changed.
        m_map.ResetChanges();
        runs();
        EXPECT_TRUE(m_map.GetChangedSet().empty());
    }

    CNorvastScenarioMap m_map{ScenarioId()};
    // Both identifiers are filled by SetUp, while the player identifiers below are computed
    // without looking at the map.
    CNorvastID m_unit;
    CNorvastID m_ruin;
    CNorvastID m_human = PlayerIdsOf(kHumanPlayer).player;
    CNorvastID m_dwarf = PlayerIdsOf(kDwarfPlayer).player;
    kytest::TempDir m_dir;
};

} // namespace

TEST_F(OtherVisitors, SpellEffectsCheckTheirIdsAndKeepTheModifierOnARefusedEntry) {
    const CNorvastID boost = Gid(sample::kBoostSpell);
    const CNorvastID boostModifier = Gid("G000UM0001");
    const CNorvastID potion = Gid(sample::kBoostPotion);
    // The refused add rows each differ in one argument from the call that is applied after the
    // table (m_unit, boost, m_human, boostModifier, turn 5), so a refusal can be pinned to that
    // argument. The delete row needs the list of effects to be without this entry, so the table
    // has to run before the first apply.
    ExpectChecks({
        {"a missing unit",
         [&](int m) {
             // The identifier has the right type for a unit, but the map holds no object under it.
             return VisitorAddSpellEffect(ObjectId(kIdTypeUnit, 90), boost, m_human, boostModifier, 5, &m_map,
                                          m);
         },
         false},
        {"a player as unit",
         [&](int m) { return VisitorAddSpellEffect(m_human, boost, m_human, boostModifier, 5, &m_map, m); },
         false},
        {"a caster that is no player",
         [&](int m) { return VisitorAddSpellEffect(m_unit, boost, m_unit, boostModifier, 5, &m_map, m); },
         false},
        {"an attack spell",
         [&](int m) {
             return VisitorAddSpellEffect(m_unit, Gid(sample::kAttackSpell), m_human, boostModifier, 5,
                                          &m_map, m);
         },
         false},
        {"an armour is no potion",
         [&](int m) {
             return VisitorAddSpellEffect(m_unit, Gid(sample::kArmour), m_human, boostModifier, 5, &m_map, m);
         },
         false},
        {"an unknown modifier",
         [&](int m) {
             return VisitorAddSpellEffect(m_unit, boost, m_human, Gid("G000UM00ff"), 5, &m_map, m);
         },
         false},
        {"a turn out of range",
         [&](int m) { return VisitorAddSpellEffect(m_unit, boost, m_human, boostModifier, 1000, &m_map, m); },
         false},
        {"a spell, no caster",
         [&](int m) {
             // An empty caster is accepted, whereas the row with a unit as caster is refused: the
             // caster may be absent, but if given it must be a player.
             return VisitorAddSpellEffect(m_unit, boost, CNorvastID(), boostModifier, 5, &m_map, m);
         },
         true},
        {"a boost potion",
         [&](int m) {
             // A potion goes through the same parameter as a spell; the armour row above shows
             // that other items are turned away there.
             return VisitorAddSpellEffect(m_unit, potion, m_human, Gid("G000UM0009"), 5, &m_map, m);
         },
         true},
        {"no entry to delete", [&](int m) { return VisitorDelSpellEffect(m_unit, boost, &m_map, m); }, false},
    });
    ASSERT_TRUE(VisitorAddSpellEffect(m_unit, boost, m_human, boostModifier, 5, &m_map, kVisitorApply));
    EXPECT_TRUE(UnitHasModifier(&m_map, m_unit, boostModifier));
    // The turn is 6 instead of 5 and the call is still refused, so a different turn does not make
    // room for a second entry of the same unit and spell.
    EXPECT_FALSE(VisitorAddSpellEffect(m_unit, boost, m_human, boostModifier, 6, &m_map, kVisitorCheck));
    // Run past its check, the second entry is refused after the modifier went on: it stays.
    CVisitorAddSpellEffect again(m_unit, boost, m_human, boostModifier, 6, &m_map);
    // Apply is called on the visitor object itself, so nothing has run the check that would have
    // stopped it earlier.
    EXPECT_FALSE(again.Apply());
    EXPECT_EQ(GetSpellEffects(&m_map)->GetEntries().size(), 1u);
    // This removes the entry of the first add, the only one in the list, since the refused second
    // add left none.
    ASSERT_TRUE(VisitorDelSpellEffect(m_unit, boost, &m_map, kVisitorApply));
    EXPECT_TRUE(GetSpellEffects(&m_map)->GetEntries().empty());
    EXPECT_TRUE(UnitHasModifier(&m_map, m_unit, boostModifier)); // the second copy
    // A unit that is gone still loses its entry.
    ASSERT_TRUE(VisitorAddSpellEffect(m_unit, boost, m_human, boostModifier, 5, &m_map, kVisitorApply));
    // The add just before succeeded although the unit still carried the modifier, so it is an
    // existing entry that blocks another add, not the modifier. The unit is erased only now,
    // because adding an entry needs a unit that exists.
    m_map.EraseObject(m_unit);
    EXPECT_TRUE(VisitorDelSpellEffect(m_unit, boost, &m_map, kVisitorApply));
    EXPECT_TRUE(GetSpellEffects(&m_map)->GetEntries().empty());
}

// The looter is a single value that has to be cleared before another player can take it, while
// visiters are recorded apart from it. The steps after the table follow one ruin through set,
// refused change, clearing and a visit.
TEST_F(OtherVisitors, RuinLooterAndVisiters) {
    // Both visitors check both identifiers: the first must be a ruin and the second a player, so a
    // unit is refused in either place.
    ExpectChecks({
        {"a missing ruin",
         [&](int m) { return VisitorChangeRuinLootState(ObjectId(CNorRuin::kType, 50), m_human, &m_map, m); },
         false},
        {"a unit as ruin", [&](int m) { return VisitorChangeRuinLootState(m_unit, m_human, &m_map, m); },
         false},
        {"a looter that is no player",
         [&](int m) { return VisitorChangeRuinLootState(m_ruin, m_unit, &m_map, m); }, false},
        {"a looter", [&](int m) { return VisitorChangeRuinLootState(m_ruin, m_human, &m_map, m); }, true},
        {"a visiter that is no player",
         [&](int m) { return VisitorRuinAddVisiter(m_ruin, m_unit, &m_map, m); }, false},
        {"visit a unit", [&](int m) { return VisitorRuinAddVisiter(m_unit, m_human, &m_map, m); }, false},
        {"a visiter", [&](int m) { return VisitorRuinAddVisiter(m_ruin, m_human, &m_map, m); }, true},
    });
    ASSERT_TRUE(VisitorChangeRuinLootState(m_ruin, m_human, &m_map, kVisitorApply));
    // The ruin already has a looter, so another player is refused and m_human stays recorded.
    EXPECT_FALSE(VisitorChangeRuinLootState(m_ruin, m_dwarf, &m_map, kVisitorApply));
    EXPECT_EQ(GetRuin(&m_map, m_ruin)->GetLooter(), m_human);
    // An empty identifier clears the looter. Clearing a ruin that has none succeeds as well, which
    // the repeated call shows.
    EXPECT_TRUE(VisitorChangeRuinLootState(m_ruin, CNorvastID(), &m_map, kVisitorApply));
    EXPECT_TRUE(VisitorChangeRuinLootState(m_ruin, CNorvastID(), &m_map, kVisitorApply));
    EXPECT_TRUE(GetRuin(&m_map, m_ruin)->GetLooter().IsEmpty());
    // The ruin has no looter at this point, and the visit is still recorded.
    EXPECT_TRUE(VisitorRuinAddVisiter(m_ruin, m_dwarf, &m_map, kVisitorApply));
    EXPECT_TRUE(GetRuin(&m_map, m_ruin)->HasVisiter(m_dwarf));
}

TEST_F(OtherVisitors, RodsArePlantedOnlyOnFreePlainAwayFromCities) {
    MapPointSet changed;
    // The forest cell has to exist before the table runs, since its row expects a refusal at (5,
    // 5). The set of changed cells is an output of the call and is not looked at here.
    ASSERT_TRUE(
        VisitorMapGround(LGroundCategory::L_FOREST, {CKyPoint(5, 5)}, &changed, &m_map, kVisitorApply));
    auto* village = new CNorVillage(m_map.CreateId(CNorVillage::kType));
    // Position and owner are set before the village enters the map and the plan, so that it is
    // registered with its final place. Its owner is the dwarf player, while the rods in the table
    // are planted for the human player.
    village->SetPosition(CKyPoint(20, 20));
    village->SetOwner(m_dwarf, ObjectId(kIdTypeSubRace, kDwarfPlayer));
    ASSERT_TRUE(m_map.InsertObject(village));
    AddToPlan(m_map, *village);
    // The position is the first cell, so the last one lies size - 1 further on both axes: a
    // village of size 4 at (20, 20) would end at (23, 23), and the cell diagonally past it would
    // be (24, 24).
    const CKyPoint villageLast =
        village->GetPosition() + CKyPoint(village->GetSize() - 1, village->GetSize() - 1);
    // Around the village a ring one cell wide is refused, corners included: (19, 19) touches its
    // first cell diagonally, whereas (18, 20) leaves column 19 free and is allowed. The closing
    // false selects the comparison by changed set instead of the saved file.
    ExpectChecks(
        {
            {"a unit as owner", [&](int m) { return VisitorCreateRod(m_unit, CKyPoint(8, 8), &m_map, m); },
             false},
            {"outside the map", [&](int m) { return VisitorCreateRod(m_human, CKyPoint(48, 8), &m_map, m); },
             false},
            {"forest", [&](int m) { return VisitorCreateRod(m_human, CKyPoint(5, 5), &m_map, m); }, false},
            {"on the village", [&](int m) { return VisitorCreateRod(m_human, CKyPoint(20, 20), &m_map, m); },
             false},
            {"beside the village",
             [&](int m) { return VisitorCreateRod(m_human, CKyPoint(19, 19), &m_map, m); }, false},
            {"diagonal past its last cell",
             [&](int m) { return VisitorCreateRod(m_human, villageLast + CKyPoint(1, 1), &m_map, m); },
             false},
            {"two cells away", [&](int m) { return VisitorCreateRod(m_human, CKyPoint(18, 20), &m_map, m); },
             true},
            {"destroy a missing rod",
             [&](int m) { return VisitorDestroyRod(ObjectId(CNorRod::kType, 9), &m_map, m); }, false},
            {"destroy a ruin", [&](int m) { return VisitorDestroyRod(m_ruin, &m_map, m); }, false},
        },
        false);
    ASSERT_TRUE(VisitorCreateRod(m_human, CKyPoint(8, 8), &m_map, kVisitorApply));
    KyVector<CNorvastID> at;
    // The visitor answers only whether it succeeded, so the new rod's identifier is looked up
    // through the plan at its cell.
    ASSERT_TRUE(GetNorvastPlan(&m_map)->GetObjectsAt(at, CKyPoint(8, 8)));
    // Must be an assertion that ends the test, because front() on an empty vector is undefined.
    ASSERT_EQ(at.size(), 1u);
    const CNorvastID rod = at.front();
    ASSERT_NE(GetRod(&m_map, rod), nullptr);
    EXPECT_EQ(GetRod(&m_map, rod)->GetOwner(), m_human);
    EXPECT_TRUE(GetRod(&m_map, rod)->IsValid(&m_map));
    // A second rod on the same cell: the rod covers it.
    EXPECT_FALSE(VisitorCreateRod(m_dwarf, CKyPoint(8, 8), &m_map, kVisitorCheck));
    ASSERT_TRUE(VisitorDestroyRod(rod, &m_map, kVisitorApply));
    EXPECT_EQ(GetRod(&m_map, rod), nullptr);
    // The vector still holds the rod from the first lookup, so finding it empty shows both that
    // the rod left the plan and that the lookup clears old content. An empty cell is a successful
    // lookup, not a failure.
    ASSERT_TRUE(GetNorvastPlan(&m_map)->GetObjectsAt(at, CKyPoint(8, 8)));
    EXPECT_TRUE(at.empty());
}

// The visitors are given players, but the relations are read back by race. Values are written with
// the players in one order and read with the races in the other, which shows that a pair shares
// one value.
TEST_F(OtherVisitors, DiplomacyBetweenTheRacesOfTwoPlayers) {
    const LRaceCategory human = GetPlayer(&m_map, m_human)->GetRaceCategory();
    const LRaceCategory dwarf = GetPlayer(&m_map, m_dwarf)->GetRaceCategory();
    // The accepted range includes both ends: 0 and 100 pass, -1 and 101 do not.
    ExpectChecks({
        {"a player with itself",
         [&](int m) { return VisitorDiploCurrent(m_human, m_human, CPercent(50), &m_map, m); }, false},
        {"a unit as player",
         [&](int m) { return VisitorDiploCurrent(m_human, m_unit, CPercent(50), &m_map, m); }, false},
        {"a missing player",
         [&](int m) { return VisitorDiploPrevious(PlayerIdsOf(9).player, m_dwarf, CPercent(5), &m_map, m); },
         false},
        {"101", [&](int m) { return VisitorDiploCurrent(m_human, m_dwarf, CPercent(101), &m_map, m); },
         false},
        {"-1", [&](int m) { return VisitorDiploPrevious(m_human, m_dwarf, CPercent(-1), &m_map, m); }, false},
        {"100", [&](int m) { return VisitorDiploCurrent(m_human, m_dwarf, CPercent(100), &m_map, m); }, true},
        {"0", [&](int m) { return VisitorDiploPrevious(m_dwarf, m_human, CPercent(0), &m_map, m); }, true},
        {"both alliance flags pass the check",
         [&](int m) {
             // The visitor is called in check mode only. ExpectChecks does not apply an allowed
             // row, and the differing answer in apply mode is tested after the table.
             return m == kVisitorCheck && VisitorDiploAlliance(m_human, m_dwarf, true, 3, true, &m_map, m);
         },
         true},
    });
    // With both flags set the check passes but the apply is refused, so here a passed check does
    // not promise a successful apply.
    EXPECT_FALSE(VisitorDiploAlliance(m_human, m_dwarf, true, 3, true, &m_map, kVisitorApply));
    ASSERT_TRUE(VisitorDiploCurrent(m_dwarf, m_human, CPercent(70), &m_map, kVisitorApply));
    ASSERT_TRUE(VisitorDiploPrevious(m_human, m_dwarf, CPercent(20), &m_map, kVisitorApply));
    // The turn is wider than 16 bits on purpose: 0x12345 is read back as 0x2345, its low 16 bits
    // (74565 becomes 9029).
    ASSERT_TRUE(VisitorDiploAlliance(m_human, m_dwarf, true, 0x12345, false, &m_map, kVisitorApply));
    const CNorDiplomacy* diplomacy = GetDiplomacy(&m_map);
    // Written as dwarf to human and read as human to dwarf. The alliance made in between has left
    // both relation values alone.
    EXPECT_EQ(diplomacy->GetRelation(human, dwarf), 70);
    EXPECT_EQ(diplomacy->GetPreviousRelation(dwarf, human), 20);
    EXPECT_TRUE(diplomacy->GetAlliance(human, dwarf));
    EXPECT_EQ(diplomacy->GetAllianceTurn(human, dwarf), 0x2345);
}
