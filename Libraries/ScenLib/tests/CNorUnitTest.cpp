// Units: the modifier chain (its order through a save, removal of the outermost of two), hit points
// and experience kept in their ranges, transformation and its undo with their arithmetic, an undo
// whose saved modifier no longer applies, names, and the ordering of unit types.
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"
#include "ScenUnitFixture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUmDecorator.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TUnitModifier.h"
#include "ScenLib/CNorUnit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace scentest;
namespace us = scentest::unitsample;

namespace {

// Drives CNorUnit inside a small scenario map and checks what each change leaves behind in type,
// modifier chain, hit points, experience and name. Units usually live in the fixture's map and are
// changed through its visitor. Where saving matters, the map is written to a temporary directory
// and loaded into a second map, so the first stays as the reference. Some tests edit the saved
// bytes in between, to reach values the unit's own methods would not produce. Chains are compared
// as lists of ids, innermost first.
std::vector<CNorvastID> ModifiersOf(const CNorUnit& unit) {
    KyVector<CNorvastID> list;
    unit.CollectModifiers(list);
    return std::vector<CNorvastID>(list.begin(), list.end());
}

// Reads the hit points from the type's global record, with no unit or modifiers involved. The type
// must exist and answer the soldier query, since the result is used unchecked.
int32_t HitPointsOf(const char* type) {
    return QueryIUsSoldier(FindGlobalUnitType(Gid(type)))->GetHitPoints();
}

// A soldier modifier that applies only while its switch is on: a saved modifier that stops fitting.
class CSwitchedModifier : public CUmSoldierDecorator {
public:
    // Static, so flipping it reaches all clones at once, wherever they are held. It also outlives
    // a test: one that turns it off must turn it on again.
    static inline bool s_applies = true;
    explicit CSwitchedModifier(const CNorvastID& id) : CUmSoldierDecorator(id) {}
    // The id is all a clone needs, because the object has no state of its own and the switch is
    // read from the class.
    CUmModifier* Clone() const override { return new CSwitchedModifier(GetModifierId()); }
    // Asked again when an undo puts saved modifiers back, which is how turning the switch off
    // makes the undo fail.
    bool CanApplyToUnit(const IUsUnit* unit) const override { return s_applies && QueryIUsSoldier(unit); }
    bool IsNegative() const override { return false; }
    bool IsPositive() const override { return true; }
    bool HasElement(int) const override { return false; }
    int GetValue() const override { return 0; }
    const char* GetModifierDescription() const override { return ""; }
};

// Its record in the loaded modifiers table, added once per program.
CNorvastID SwitchedModifierId() {
    static const CNorvastID id = Gid("G000UM00f0");
    CGlobalObjectTable* modifiers = GlobalDataGet()->GetModifiers();
    // The look-up comes first so that repeated calls add no second record under the same id. The
    // record must exist before a unit is given the id, because AddModifier refuses an unknown one.
    if (!modifiers->Find(id))
        modifiers->Add(new TUnitModifier(id, LModifGroup::L_UNIT, std::make_unique<CSwitchedModifier>(id)));
    return id;
}

class CNorUnitTest : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildUnitWorld(m_map);
    }
    // Dereferences the look-up without a check, so the id must belong to a unit of m_map.
    CNorUnit& Unit(const CNorvastID& id) { return *GetUnit(&m_map, id); }

    CNorvastScenarioMap m_map{ScenarioId()};
    kytest::TempDir m_dir;
    // Takes the address of m_map and is declared after it, so the map is constructed before the
    // visitor and destroyed after it.
    CTestVisitor m_visitor{&m_map};
};

} // namespace

TEST_F(CNorUnitTest, ModifiersComeBackFromASaveInTheirNesting) {
    const CNorvastID id = NewUnit(m_map, us::kSoldier);
    CNorUnit& unit = Unit(id);
    // Stoneskin raises the hit points, frailty then lowers the raised value: the order shows.
    ASSERT_TRUE(unit.AddModifier(Gid(us::kStoneskin)));
    ASSERT_TRUE(unit.AddModifier(Gid(us::kFrailty)));
    ASSERT_TRUE(unit.AddModifier(Gid(us::kKeenBlade)));
    const std::vector<CNorvastID> innermostFirst = {Gid(us::kStoneskin), Gid(us::kFrailty),
                                                    Gid(us::kKeenBlade)};
    EXPECT_EQ(ModifiersOf(unit), innermostFirst);
    const int32_t max = unit.GetHitPointMax();
    // Each percentage is truncated before it is applied: 110 * 25 / 100 gives 27, so 137; 137 * 30
    // / 100 gives 41, so 96. The third modifier leaves the hit points alone.
    EXPECT_EQ(max, (110 + 110 * 25 / 100) - (110 + 110 * 25 / 100) * 30 / 100);

    std::string errors;
    const std::string path = m_dir / "unit.sg";
    ASSERT_TRUE(SaveMap(m_map, path, &errors)) << errors;
    // A new map with the same scenario id receives the file, so what is read back cannot come from
    // the objects still held by m_map.
    CNorvastScenarioMap loaded(ScenarioId());
    ASSERT_TRUE(LoadMap(loaded, path, &errors)) << errors;
    const CNorUnit* back = GetUnit(&loaded, id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ModifiersOf(*back), innermostFirst);
    EXPECT_EQ(back->GetHitPointMax(), max);
    EXPECT_EQ(back->GetTypeId(), Gid(us::kSoldier));
}

// Units of chains shorter and longer than the few a load keeps aside, saved side by side: each comes
// back whole and in its order, untouched by its neighbours.
TEST_F(CNorUnitTest, ChainsOfEveryLengthComeBackFromASave) {
    const char* const cycle[] = {us::kStoneskin, us::kFrailty, us::kKeenBlade};
    std::vector<std::pair<CNorvastID, std::vector<CNorvastID>>> units;
    // The lengths are mixed and 0 comes again after 9, so entries left over from a long chain
    // would show on a bare unit read after it. A length of 4 gives stoneskin, frailty, keen blade
    // and stoneskin again.
    for (size_t length : {0u, 1u, 4u, 5u, 9u, 0u, 3u}) {
        const CNorvastID id = NewUnit(m_map, us::kSoldier);
        std::vector<CNorvastID> chain;
        for (size_t i = 0; i < length; ++i) {
            chain.push_back(Gid(cycle[i % 3]));
            ASSERT_TRUE(Unit(id).AddModifier(chain.back()));
        }
        units.emplace_back(id, chain);
    }
    std::string errors;
    const std::string path = m_dir / "units.sg";
    ASSERT_TRUE(SaveMap(m_map, path, &errors)) << errors;
    CNorvastScenarioMap loaded(ScenarioId());
    ASSERT_TRUE(LoadMap(loaded, path, &errors)) << errors;
    for (const auto& [id, chain] : units) {
        const CNorUnit* back = GetUnit(&loaded, id);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(ModifiersOf(*back), chain) << chain.size();
        // The originals are still in m_map, so their maxima serve as the expected values and no
        // percentages need working out for the longer chains.
        EXPECT_EQ(back->GetHitPointMax(), Unit(id).GetHitPointMax()) << chain.size();
    }
}

TEST_F(CNorUnitTest, RemovingAModifierListedTwiceTakesTheOutermost) {
    CNorUnit& unit = Unit(NewUnit(m_map, us::kSoldier));
    for (const char* modifier : {us::kStoneskin, us::kFrailty, us::kStoneskin})
        ASSERT_TRUE(unit.AddModifier(Gid(modifier)));
    // The chain is stoneskin, frailty, stoneskin. Taking the outer one leaves stoneskin, frailty;
    // taking the inner one would leave frailty, stoneskin, so the comparison below tells the two
    // apart.
    EXPECT_TRUE(unit.RemoveModifier(Gid(us::kStoneskin)));
    EXPECT_EQ(ModifiersOf(unit), (std::vector<CNorvastID>{Gid(us::kStoneskin), Gid(us::kFrailty)}));
    EXPECT_FALSE(unit.RemoveModifier(Gid(us::kKeenBlade)));
    // A stack modifier needs a leader; an unknown one is refused.
    EXPECT_FALSE(unit.AddModifier(Gid(us::kSwiftFeet)));
    EXPECT_FALSE(unit.AddModifier(Gid("G000UM00ee")));
    // None of the three refused calls may have touched the chain.
    EXPECT_EQ(ModifiersOf(unit).size(), 2u);
}

TEST_F(CNorUnitTest, HitPointsAndExperienceStayInTheirRanges) {
    CNorUnit& unit = Unit(NewUnit(m_map, us::kSoldier));
    // The result says that the call was accepted, not that the whole amount was applied: a unit at
    // its maximum of 110 stays there after +500.
    EXPECT_TRUE(unit.ChangeHitPoints(m_visitor, 500));
    EXPECT_EQ(unit.GetHitPoints(), 110);
    EXPECT_TRUE(unit.ChangeExperience(m_visitor, 5000));
    EXPECT_EQ(unit.GetExperience(), QueryIUsSoldier(unit.GetType())->GetXpNext());
    EXPECT_TRUE(unit.ChangeHitPoints(m_visitor, -500));
    EXPECT_EQ(unit.GetHitPoints(), 0);
    // A dead unit stays as it is, and says so with success.
    EXPECT_TRUE(unit.ChangeHitPoints(m_visitor, 20));
    EXPECT_TRUE(unit.ChangeExperience(m_visitor, -20));
    EXPECT_EQ(unit.GetHitPoints(), 0);
    EXPECT_EQ(unit.GetExperience(), QueryIUsSoldier(unit.GetType())->GetXpNext());
    // Revive works from 0 and gives exactly 1 hit point. The unit is then alive, so the second
    // call is refused.
    EXPECT_TRUE(unit.Revive(m_visitor));
    EXPECT_EQ(unit.GetHitPoints(), 1);
    EXPECT_FALSE(unit.Revive(m_visitor));
}

TEST_F(CNorUnitTest, StoredHitPointsOutsideTheirRangeAreClamped) {
    const CNorvastID id = NewUnit(m_map, us::kSoldier);
    const std::string path = m_dir / "unit.sg";
    ASSERT_TRUE(SaveMap(m_map, path));
    // Too large a value becomes the maximum and a negative one becomes 0. Neither fails the load,
    // unlike an unusable modifier id.
    for (const auto& [stored, loaded] : {std::pair{5000, 110}, std::pair{-7, 0}}) {
        // Each round starts from the unedited file and writes its change to another one, so the
        // first edit does not carry into the second.
        std::vector<uint8_t> bytes = kytest::ReadBytes(path);
        EditIntField(bytes, "HP", stored);
        const std::string edited = m_dir / "edited.sg";
        kytest::WriteBytes(edited, bytes);
        CNorvastScenarioMap back(ScenarioId());
        std::string errors;
        ASSERT_TRUE(LoadMap(back, edited, &errors)) << errors;
        EXPECT_EQ(GetUnit(&back, id)->GetHitPoints(), loaded) << stored;
    }
}

TEST_F(CNorUnitTest, AModifierTheTypeRefusesFailsTheLoad) {
    CNorUnit& unit = Unit(NewUnit(m_map, us::kLeader));
    // A leader is used because it accepts this stack modifier, which a plain soldier refuses. The
    // file then holds a valid MODIF_ID to overwrite.
    ASSERT_TRUE(unit.AddModifier(Gid(us::kSwiftFeet)));
    const std::string path = m_dir / "unit.sg";
    ASSERT_TRUE(SaveMap(m_map, path));
    std::vector<uint8_t> bytes = kytest::ReadBytes(path);
    EditTextField(bytes, "MODIF_ID", "G000UM00ee");
    kytest::WriteBytes(path, bytes);
    CNorvastScenarioMap back(ScenarioId());
    std::string errors;
    EXPECT_FALSE(LoadMap(back, path, &errors));
    // Only this part of the error text is required; what stands around it is left open.
    EXPECT_NE(errors.find("NorUnit: Invalid modifier 'G000UM00ee', unit '" + Text(unit.GetId()) + "'"),
              std::string::npos)
        << errors;
}

TEST_F(CNorUnitTest, TransformationScalesHitPointsAndUndoRestores) {
    const int32_t soldierMax = HitPointsOf(us::kSoldier);  // 110
    const int32_t mageMax = HitPointsOf(us::kMageSoldier); // 50
    struct Case {
        int32_t hp;
        int32_t transformed;
        int32_t restored;
    };
    // Integer arithmetic that multiplies before it divides. 77 of 110 becomes 50 * 77 / 110 = 35
    // and returns as 35 * 110 / 50 = 77. 1 of 110 would become 50 / 110 = 0 and is raised to 1,
    // which returns as 110 / 50 = 2, so a round trip need not give back the starting value.
    const Case cases[] = {
        {77, mageMax * 77 / soldierMax, mageMax * 77 / soldierMax * soldierMax / mageMax},
        {1, 1, soldierMax / mageMax},
        // At 0 the transformed unit gets 1 hit point; an undo at 0 leaves 0.
        {0, 1, 2},
    };
    for (const Case& c : cases) {
        CNorUnit& unit = Unit(NewUnit(m_map, us::kSoldier));
        ASSERT_TRUE(unit.AddModifier(Gid(us::kKeenBlade)));
        // Experience has to be given before the hit points are set. In the last case the unit is
        // then at 0, where changes of experience are ignored, and the 30 expected after the undo
        // would be missing.
        ASSERT_TRUE(unit.ChangeExperience(m_visitor, 30));
        // ChangeHitPoints takes a difference: to get from 110 to 77 it is -33.
        unit.ChangeHitPoints(m_visitor, c.hp - unit.GetHitPoints());
        ASSERT_TRUE(unit.Transform(m_visitor, &m_map, Gid(us::kMageSoldier), false));
        EXPECT_TRUE(unit.IsTransformed());
        EXPECT_EQ(unit.GetHitPoints(), c.transformed) << c.hp;
        EXPECT_EQ(unit.GetExperience(), 0);
        EXPECT_EQ(unit.GetTypeId(), Gid(us::kMageSoldier));
        EXPECT_EQ(unit.GetOriginalType(), FindGlobalUnitType(Gid(us::kSoldier)));
        ASSERT_TRUE(unit.UndoTransform(m_visitor));
        EXPECT_FALSE(unit.IsTransformed());
        EXPECT_EQ(unit.GetHitPoints(), c.restored) << c.hp;
        EXPECT_EQ(unit.GetExperience(), 30);
        EXPECT_EQ(unit.GetTypeId(), Gid(us::kSoldier));
        EXPECT_EQ(ModifiersOf(unit), std::vector<CNorvastID>{Gid(us::kKeenBlade)});
    }
    // Undoing at 0 hit points leaves 0.
    CNorUnit& dying = Unit(NewUnit(m_map, us::kSoldier));
    ASSERT_TRUE(dying.Transform(m_visitor, &m_map, Gid(us::kMageSoldier), false));
    // Far more than the mage's 50 hit points, so the unit stands at 0 when the undo scales them.
    dying.ChangeHitPoints(m_visitor, -1000);
    ASSERT_TRUE(dying.UndoTransform(m_visitor));
    EXPECT_EQ(dying.GetHitPoints(), 0);
}

TEST_F(CNorUnitTest, KeepingHitPointsReportsTheMaximumBeforeAndLimitsExperienceByTheOldType) {
    CNorUnit& unit = Unit(NewUnit(m_map, us::kSoldier));
    // The last argument keeps the hit points: the unit stays at 110 of 110, although the mage type
    // alone has 50. With false they would be scaled to 50.
    ASSERT_TRUE(unit.Transform(m_visitor, &m_map, Gid(us::kMageSoldier), true));
    EXPECT_EQ(unit.GetHitPoints(), 110);
    EXPECT_EQ(unit.GetHitPointMax(), 110);
    EXPECT_FALSE(unit.IsTransformedNotKeepingHp());
    // The mage's experience limit lies above the soldier's: the stream keeps the soldier's.
    const int32_t soldierXp = QueryIUsSoldier(FindGlobalUnitType(Gid(us::kSoldier)))->GetXpNext();
    ASSERT_TRUE(unit.ChangeExperience(m_visitor, 100000));
    // The value must lie above the soldier's limit before the save, or the cut made on loading
    // would not show.
    ASSERT_GT(unit.GetExperience(), soldierXp);
    const CNorvastID id = unit.GetId();
    const std::string path = m_dir / "unit.sg";
    ASSERT_TRUE(SaveMap(m_map, path));
    CNorvastScenarioMap back(ScenarioId());
    std::string errors;
    ASSERT_TRUE(LoadMap(back, path, &errors)) << errors;
    const CNorUnit* loaded = GetUnit(&back, id);
    EXPECT_EQ(loaded->GetHitPointMax(), 110);
    EXPECT_EQ(loaded->GetExperience(), soldierXp);
}

TEST_F(CNorUnitTest, AnUndoWhoseSavedModifierNoLongerAppliesChangesNothing) {
    CNorUnit& unit = Unit(NewUnit(m_map, us::kSoldier));
    // Set explicitly because the switch is static and keeps its value from one test to the next.
    CSwitchedModifier::s_applies = true;
    ASSERT_TRUE(unit.AddModifier(SwitchedModifierId()));
    ASSERT_TRUE(unit.AddModifier(Gid(us::kKeenBlade)));
    ASSERT_TRUE(unit.Transform(m_visitor, &m_map, Gid(us::kMageSoldier), false));
    // Taken after the transformation, so the refused calls are measured against the transformed
    // unit and not against the soldier it was.
    const int32_t hp = unit.GetHitPoints();
    const std::vector<CNorvastID> chain = ModifiersOf(unit);

    // While the switch is off the checks are EXPECT and not ASSERT: a failing ASSERT would leave
    // the test before the switch is on again, and later tests would find it off.
    CSwitchedModifier::s_applies = false;
    EXPECT_FALSE(unit.UndoTransform(m_visitor));
    // A second transformation must undo the first: it is refused too.
    EXPECT_FALSE(unit.Transform(m_visitor, &m_map, Gid(us::kArcher), false));
    CSwitchedModifier::s_applies = true;

    EXPECT_TRUE(unit.IsTransformed());
    EXPECT_EQ(unit.GetTypeId(), Gid(us::kMageSoldier));
    EXPECT_EQ(unit.GetHitPoints(), hp);
    EXPECT_EQ(ModifiersOf(unit), chain);
    EXPECT_EQ(unit.GetTypeBeforeTransform(), Gid(us::kSoldier));
    // Keen blade would still apply, yet it stays saved too: the refused undo has not restored a
    // part of the list.
    EXPECT_EQ(unit.GetSavedModifiers().size(), 2u);
    // Once it fits again the undo goes through.
    EXPECT_TRUE(unit.UndoTransform(m_visitor));
    EXPECT_EQ(ModifiersOf(unit), (std::vector<CNorvastID>{SwitchedModifierId(), Gid(us::kKeenBlade)}));
}

TEST_F(CNorUnitTest, UpgradeKeepsTheModifiersAndOverlayCopiesTheOtherUnit) {
    CNorUnit& unit = Unit(NewUnit(m_map, us::kSoldier));
    ASSERT_TRUE(unit.AddModifier(Gid(us::kStoneskin)));
    // Some experience is needed to show that the upgrade sets it back to 0.
    ASSERT_TRUE(unit.ChangeExperience(m_visitor, 10));
    // A type of another record class is refused.
    EXPECT_FALSE(unit.Upgrade(m_visitor, Gid(us::kLeader)));
    ASSERT_TRUE(unit.Upgrade(m_visitor, Gid(us::kSoldier2)));
    EXPECT_EQ(unit.GetTypeId(), Gid(us::kSoldier2));
    // The upgraded unit has the full hit points of its new type with stoneskin counted in: 150 *
    // 25 / 100 gives 37, so 187.
    EXPECT_EQ(unit.GetHitPoints(), 150 + 150 * 25 / 100);
    EXPECT_EQ(unit.GetExperience(), 0);

    // Starts as another type with no modifiers added, so that the matches below can only come from
    // Overlay.
    CNorUnit& copy = Unit(NewUnit(m_map, us::kArcher));
    EXPECT_FALSE(copy.Overlay(nullptr));
    ASSERT_TRUE(copy.Overlay(&unit));
    EXPECT_EQ(copy.GetTypeId(), Gid(us::kSoldier2));
    EXPECT_EQ(ModifiersOf(copy), ModifiersOf(unit));
    EXPECT_EQ(copy.GetHitPoints(), unit.GetHitPoints());
    EXPECT_EQ(copy.GetCreationTurn().Get(), 1);
}

TEST_F(CNorUnitTest, NamesAreKeptByStackLeadersOnly) {
    CNorUnit& leader = Unit(NewUnit(m_map, us::kLeader));
    CNorUnit& soldier = Unit(NewUnit(m_map, us::kSoldier));
    // The longest name accepted has 30 characters; one more is refused.
    const std::string thirty(30, 'n');
    const std::string thirtyOne(31, 'n');
    EXPECT_FALSE(leader.ChangeName(m_visitor, thirtyOne.c_str()));
    EXPECT_FALSE(leader.ChangeName(m_visitor, nullptr));
    EXPECT_TRUE(leader.ChangeName(m_visitor, thirty.c_str()));
    EXPECT_EQ(std::string(leader.GetName()), thirty);
    // For a unit that is no leader the call succeeds but keeps nothing, and GetName goes on
    // returning the name of the type. The length is checked all the same, as the last call shows.
    EXPECT_TRUE(soldier.ChangeName(m_visitor, "Brave"));
    EXPECT_EQ(std::string(soldier.GetName()), QueryIUsSoldier(soldier.GetType())->GetName());
    EXPECT_FALSE(soldier.ChangeName(m_visitor, thirtyOne.c_str()));
}

TEST_F(CNorUnitTest, InitializeRefusesABadTurnOrAnUnknownType) {
    CNorUnit unit(ObjectId(CNorUnit::kType, 200));
    // A turn of 1000 is refused while -1 is accepted below. After both refusals the type is still
    // null, and the same object can be initialized afterwards.
    EXPECT_FALSE(unit.Initialize(&m_map, Gid(us::kSoldier), 1000));
    EXPECT_FALSE(unit.Initialize(&m_map, Gid("G000UU00ff"), 0));
    EXPECT_EQ(unit.GetType(), nullptr);
    EXPECT_TRUE(unit.Initialize(&m_map, Gid(us::kSoldier), -1));
}

TEST_F(CNorUnitTest, UnitTypesOrderByNameThenLevel) {
    const IUsSoldier* a = QueryIUsSoldier(FindGlobalUnitType(Gid(us::kSoldier)));
    const IUsSoldier* b = QueryIUsSoldier(FindGlobalUnitType(Gid(us::kArcher)));
    // Computed from the names in the loaded records, so the expectation does not depend on what
    // those names say.
    const bool aFirst = std::string(a->GetName()) < std::string(b->GetName());
    EXPECT_EQ(OrderUnitTypesByNameAndLevel(Gid(us::kSoldier), Gid(us::kArcher)), aFirst);
    EXPECT_EQ(OrderUnitTypesByNameAndLevel(Gid(us::kArcher), Gid(us::kSoldier)), !aFirst);
    // A type does not come before itself, as a strict ordering for sorting requires. An unknown id
    // on either side gives false as well.
    EXPECT_FALSE(OrderUnitTypesByNameAndLevel(Gid(us::kSoldier), Gid(us::kSoldier)));
    EXPECT_FALSE(OrderUnitTypesByNameAndLevel(Gid(us::kSoldier), Gid("G000UU00ff")));
    EXPECT_FALSE(OrderUnitTypesByNameAndLevel(Gid("G000UU00ff"), Gid(us::kSoldier)));
}

TEST_F(CNorUnitTest, FlagsTellBoostsLoweringsAndPotions) {
    struct Case {
        const char* modifier; // of a boost spell, a lowering spell, a boosting potion, or nothing
        bool boosted;
        bool lowered;
        bool potion;
    };
    const Case cases[] = {
        {us::kStoneskin, true, false, false},
        {us::kFrailty, false, true, false},
        {"G000UM0009", false, false, true},
        {us::kKeenBlade, false, false, false},
    };
    for (const Case& c : cases) {
        const CNorvastID id = NewUnit(m_map, us::kSoldier);
        ASSERT_TRUE(Unit(id).AddModifier(Gid(c.modifier))) << c.modifier;
        bool boosted = false, lowered = false, potion = false;
        EXPECT_TRUE(GetUnitFlags3(&m_map, id, boosted, lowered, potion));
        EXPECT_EQ(boosted, c.boosted) << c.modifier;
        EXPECT_EQ(lowered, c.lowered) << c.modifier;
        EXPECT_EQ(potion, c.potion) << c.modifier;
        // A dead unit shows none.
        Unit(id).ChangeHitPoints(m_visitor, -10000);
        // The variables still hold the answers for the living unit, so this also shows that the
        // call overwrites them.
        EXPECT_TRUE(GetUnitFlags3(&m_map, id, boosted, lowered, potion));
        EXPECT_FALSE(boosted || lowered || potion) << c.modifier;
    }
    // They start as true to make the clearing visible: for an id that is no unit's the call
    // returns false, but still sets all three to false.
    bool boosted = true, lowered = true, potion = true;
    EXPECT_FALSE(GetUnitFlags3(&m_map, PlayerIdsOf(kHumanPlayer).player, boosted, lowered, potion));
    EXPECT_FALSE(boosted || lowered || potion);
}
