// One turn of the heretic player on the sample scenario, played step by step through the rules: the
// checks each step asks first (mode 0) leave the saved scenario and the id counters as they were;
// each action is all or nothing (refused at any of its steps, on a copy of the scenario, it leaves
// the copy as it was); the actions then change exactly the objects the step's row names, and the
// objects stand as the step leaves them.
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/CityRules.h"
#include "Rules/ExperienceRules.h"
#include "Rules/GroupArrangement.h"
#include "Rules/ItemRules.h"
#include "Rules/SiteTradeRules.h"
#include "Rules/StackRules.h"
#include "Rules/UpkeepRules.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/CSampleStory.h"
#include "SampleData/SampleGlobalRecords.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorInventory.h"
#include "GlobalData/CLordLeaderUpg.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/LeaderUpgradeChoices.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "TestSupport/KyTestWorld/KyAllOrNothing.h"
#include "SampleFileFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {
namespace scripted_turn {

// Plays one player's turn as a table of steps run in order on a single scenario, each starting
// from what the earlier ones left. The fixture loads the sample and finds objects by map cell or
// type, and the test keeps their ids under readable names. For each step a loop compares saves
// around the checks, tries the action for refusals, applies it for real and compares the recorded
// changes with the step's row. The checks also draw ids and places that the action and the
// expectations use, so they must run first.
CNorvastID TurnGid(const char* text) {
    return CNorvastID::FromString(text);
}

std::string TurnText(const CNorvastID& id) {
    char text[CNorvastID::kTextSize];
    return id.ToString(text);
}

// Record ids as text, turned into ids by TurnGid where they are used. kSoldierType has two uses:
// it selects units already standing in the sample through UnitsOfType, and it is the type hired
// into Ashgate.
constexpr char kLeaderType[] = "G000UU0040";
constexpr char kSoldierType[] = "G000UU0043";
constexpr char kMercenaryType[] = "G000UU0061";
constexpr char kTowerSpell[] = "G000SS0003";
constexpr char kFighterHall[] = "G000BB0014";
// The build step needs this hall to stand already and to be the one building kVeteranHall
// requires.
constexpr char kVeteranHall[] = "G000BB0015";
constexpr char kMoveUpgrade[] = "G000UM0002";

// The saved scenario's bytes and the id counters.
struct TurnSnapshot {
    std::vector<uint8_t> bytes;
    // One entry per id type, in type order. A check that draws an id therefore shows here even if
    // no saved byte differs.
    std::vector<int32_t> counters;
    bool operator==(const TurnSnapshot& other) const {
        return bytes == other.bytes && counters == other.counters;
    }
};

class ScriptedTurnTest : public SampleFileFixture {
protected:
    // A fatal failure in the base SetUp returns from that function alone, so it is asked for here
    // before the sample is loaded.
    void SetUp() override {
        SampleFileFixture::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        m_map = LoadSample(error);
        ASSERT_TRUE(m_map) << error;
    }

    // Saves the scenario to the same file each time and reads the bytes back, so two snapshots can
    // be compared without knowing the objects. A failed save is reported with ADD_FAILURE because
    // gtest's ASSERT macros need a function returning void.
    TurnSnapshot Take() {
        TurnSnapshot snapshot;
        const std::string path = Dir() / "turn.sg";
        std::string error;
        if (!WriteScenarioFile(*m_map, path, error))
            ADD_FAILURE() << "the scenario cannot be saved: " << error;
        snapshot.bytes = kytest::ReadBytes(path);
        for (int type = 0; type < CNorvastID::kTypeCount; ++type)
            snapshot.counters.push_back(m_map->GetIdCounter(type));
        return snapshot;
    }

    // Compares the cell with the fortification's own position, so another cell that the building
    // may cover finds nothing. Without a match the default id comes back, which the test rules out
    // with IsEmpty.
    CNorvastID FortAt(const CKyPoint& cell) {
        for (iterator_omap it(m_map.get(), kIdTypeFortification); !it.IsEnd(); it.Next())
            if (const CFortification* fort = GetFortification(m_map.get(), *it.GetId());
                fort && fort->GetPosition() == cell)
                return fort->GetId();
        return CNorvastID();
    }
    // Finds a site of whatever kind stands at the cell. The merchant, the camp, the tower and the
    // trainer all come through here, and the kind is not checked.
    CNorvastID SiteAt(const CKyPoint& cell) {
        for (iterator_omap it(m_map.get(), CNorSite::kType); !it.IsEnd(); it.Next())
            if (const CNorSite* site = GetSite(m_map.get(), *it.GetId()); site && site->GetPosition() == cell)
                return site->GetId();
        return CNorvastID();
    }
    CNorvastID BagAt(const CKyPoint& cell) {
        for (iterator_omap it(m_map.get(), CNorBag::kType); !it.IsEnd(); it.Next())
            if (const CNorBag* bag = GetBag(m_map.get(), *it.GetId()); bag && bag->GetPosition() == cell)
                return bag->GetId();
        return CNorvastID();
    }
    // The first item of the type the stack's inventory lists.
    CNorvastID ItemOfType(const CNorvastID& stack, const char* type) {
        // A missing stack gives the same default id as a stack without such an item, so one
        // IsEmpty assertion covers both.
        const CNorStack* object = GetStack(m_map.get(), stack);
        if (!object) return CNorvastID();
        for (const CNorvastID& item : object->GetInventory().GetItems())
            if (const CNorItem* found = GetItem(m_map.get(), item);
                found && found->GetItemType() == TurnGid(type))
                return item;
        return CNorvastID();
    }
    // The units of the holder's group of the type, in group order.
    std::vector<CNorvastID> UnitsOfType(const CNorvastID& holder, const char* type) {
        // The holder may be a stack or a fortification, and one without a group gives an empty
        // list. Callers assert the size before they index the result.
        std::vector<CNorvastID> units;
        const CNorUnitGroup* group = GetGroupOfStackOrFort(m_map.get(), holder);
        if (!group) return units;
        // Dead units are listed too: the company's second soldier is found this way although he
        // has fallen.
        for (const CNorvastID& unit : group->GetUnits())
            if (const CNorUnit* found = GetUnit(m_map.get(), unit);
                found && found->GetTypeId() == TurnGid(type))
                units.push_back(unit);
        return units;
    }
    // FindItem gives an index, so 0 already means found. A null stack carries nothing.
    bool Carries(const CNorStack* stack, const CNorvastID& item) {
        return stack && stack->GetInventory().FindItem(item) >= 0;
    }
    // The test keeps ids across the steps and looks objects up again through these helpers, so no
    // pointer to a scenario object is held over an action that may change or erase it.
    const CNorUnit* Unit(const CNorvastID& id) { return GetUnit(m_map.get(), id); }
    const CNorStack* Stack(const CNorvastID& id) { return GetStack(m_map.get(), id); }
    const CNorPlayer* Player(const CNorvastID& id) { return GetPlayer(m_map.get(), id); }
    // Gives -1 when the holder has no group. The steps take any place from 0 up as proof that the
    // unit stands in that group.
    int32_t PlaceOf(const CNorvastID& holder, const CNorvastID& unit) {
        const CNorUnitGroup* group = GetGroupOfStackOrFort(m_map.get(), holder);
        return group ? group->GetUnitPosition(unit) : -1;
    }

    std::unique_ptr<CNorvastScenarioMap> m_map;
};

// The ids of a change set as sorted texts, each named when the turn knows it.
std::string Described(const std::set<std::string>& texts, const std::map<std::string, std::string>& names) {
    // The set orders by id text and not by name, so equal sets give equal texts. An id without a
    // name stays as it is: with only the first of two ids named player, the result is "{player
    // S001UN0007}" if that is the second. An empty set gives "{}".
    std::string all;
    for (const std::string& text : texts) {
        const auto named = names.find(text);
        all += (all.empty() ? "" : " ") + (named == names.end() ? text : named->second);
    }
    return "{" + all + "}";
}

// Accepts the vectors of a step's row as well as the map's own change sets. Going through a set
// drops order and duplicates, so a row may list its ids in any order.
template <class Ids>
std::set<std::string> TextsOf(const Ids& ids) {
    std::set<std::string> texts;
    for (const CNorvastID& id : ids)
        texts.insert(TurnText(id));
    return texts;
}

} // namespace scripted_turn
} // namespace

using scripted_turn::ScriptedTurnTest;

TEST_F(ScriptedTurnTest, OneHereticTurnChangesExactlyWhatEachStepTouches) {
    using namespace scripted_turn;
    CNorvastScenarioMap& map = *m_map;
    // The same scenario through the interface the rules take. An action must work on the map it is
    // given and not on this one, because ExpectAllOrNothing also runs it on copies.
    INorvastObjectMap* omap = &map;
    const CNorvastID scenario = map.GetId();
    const CNorvastID player = CSampleScenarioBuilder::PlayerId(scenario, 2);
    ASSERT_TRUE(Player(player));
    const CNorvastID buildings = Player(player)->GetBuildingsId();
    const CNorvastID knownSpells = Player(player)->GetKnownSpellsId();
    const CNorvastID fog = Player(player)->GetFogId();

    // The objects of the turn, found by where they stand.
    const CNorvastID ashgate = FortAt(CKyPoint(40, 30));
    const CNorvastID greyhaven = FortAt(CKyPoint(42, 42));
    const CNorvastID emberfield = FortAt(CKyPoint(43, 16));
    const CNorvastID field = CSampleStory::StackOn(map, CKyPoint(33, 24));
    const CNorvastID mourners = CSampleStory::StackOn(map, CKyPoint(46, 12));
    // The invisible scout: its MOVE is reset at the upkeep as every heretic stack's.
    const CNorvastID scout = CSampleStory::StackOn(map, CKyPoint(38, 12));
    // The field stack stands at (33, 24), so the bag lies one cell further on both axes, which
    // makes it the diagonal neighbour that the bag step needs.
    const CNorvastID bag = BagAt(CKyPoint(34, 25));
    // No step moves a stack to a site. The field stack at (33, 24) trades with the merchant at (2,
    // 44), so the site rules called below have to accept a stack that stands elsewhere.
    const CNorvastID merchant = SiteAt(CKyPoint(2, 44));
    const CNorvastID camp = SiteAt(CKyPoint(44, 2));
    const CNorvastID tower = SiteAt(CKyPoint(14, 44));
    const CNorvastID trainer = SiteAt(CKyPoint(45, 24));
    ASSERT_FALSE(ashgate.IsEmpty() || greyhaven.IsEmpty() || emberfield.IsEmpty() || field.IsEmpty() ||
                 mourners.IsEmpty() || scout.IsEmpty() || bag.IsEmpty() || merchant.IsEmpty() ||
                 camp.IsEmpty() || tower.IsEmpty() || trainer.IsEmpty());
    const CNorvastID company = GetFortification(omap, emberfield)->GetVisitingStack();
    ASSERT_TRUE(Stack(company));
    // The legion's two battle stacks: one in the field, one inside Gravemoor.
    const CNorvastID vanguard = CSampleStory::StackOn(map, CKyPoint(8, 36));
    const CNorvastID gravemoor = FortAt(CKyPoint(8, 26));
    ASSERT_FALSE(vanguard.IsEmpty() || gravemoor.IsEmpty());
    const CNorvastID watch = GetFortification(omap, gravemoor)->GetVisitingStack();
    ASSERT_TRUE(Stack(watch));
    // Its three stacks at the battle-action sites: in the open, beside Thornwick, beside a ruin.
    const CNorvastID host = CSampleStory::StackOn(map, CKyPoint(12, 40));
    const CNorvastID raiders = CSampleStory::StackOn(map, CKyPoint(6, 37));
    const CNorvastID delvers = CSampleStory::StackOn(map, CKyPoint(15, 39));
    ASSERT_FALSE(host.IsEmpty() || raiders.IsEmpty() || delvers.IsEmpty());
    // The beast it summoned on turn 3, in the open north of Cinderfall.
    const CNorvastID beast = CSampleStory::StackOn(map, CKyPoint(38, 6));
    ASSERT_FALSE(beast.IsEmpty());
    // Its rod breaker in the human lands.
    const CNorvastID breaker = CSampleStory::StackOn(map, CKyPoint(16, 16));
    ASSERT_FALSE(breaker.IsEmpty());
    // The step that grows the village reads GetSize through this same cast without a null check,
    // so a fortification of another class must stop the test here.
    ASSERT_TRUE(dynamic_cast<const CNorVillage*>(GetFortification(omap, emberfield)));
    // The hired leader's stack becomes Greyhaven's visitor in the second step, so that place has
    // to be free.
    EXPECT_TRUE(GetFortification(omap, greyhaven)->GetVisitingStack().IsEmpty());

    const CNorvastID companyLeader = Stack(company)->GetLeader();
    const std::vector<CNorvastID> companySoldiers = UnitsOfType(company, kSoldierType);
    ASSERT_EQ(companySoldiers.size(), 2u);
    // The two soldiers have the same type and are told apart by group order alone. The assertions
    // below pin which is which, since healing needs a living unit with points missing and reviving
    // a dead one.
    const CNorvastID wounded = companySoldiers[0];
    const CNorvastID dead = companySoldiers[1];
    ASSERT_TRUE(Unit(wounded)->IsAlive());
    ASSERT_LT(Unit(wounded)->GetHitPoints(), Unit(wounded)->GetHitPointMax());
    ASSERT_FALSE(Unit(dead)->IsAlive());
    // The upgrade step spends this one and expects 0 to be left.
    ASSERT_EQ(Stack(company)->GetUpgradeCount(), 1);
    const std::vector<CNorvastID> garrison = UnitsOfType(emberfield, kSoldierType);
    ASSERT_EQ(garrison.size(), 2u);
    const CNorvastID fieldLeader = Stack(field)->GetLeader();
    const std::vector<CNorvastID> fieldSoldiers = UnitsOfType(field, kSoldierType);
    ASSERT_EQ(fieldSoldiers.size(), 1u);
    const CNorvastID fieldSoldier = fieldSoldiers[0];
    // Both items sit in the same slot of different stacks. The equip step moves heavy onto the
    // field stack and expects light to come back into the company's slot.
    const CNorvastID heavy = Stack(company)->GetEquippedItem(CNorStack::kSlotArtifact2);
    const CNorvastID light = Stack(field)->GetEquippedItem(CNorStack::kSlotArtifact2);
    ASSERT_FALSE(heavy.IsEmpty() || light.IsEmpty());
    const CNorvastID potion = ItemOfType(field, kSampleBoostPotion);
    const CNorvastID wand = ItemOfType(field, kSampleWand);
    ASSERT_FALSE(potion.IsEmpty() || wand.IsEmpty());
    const CNorvastID mournersLeader = Stack(mourners)->GetLeader();
    // The fallen leader must still have his banner equipped, as the upkeep is expected to empty
    // the slot and leave the banner in the inventory.
    ASSERT_FALSE(Stack(mourners)->IsLeaderAlive());
    const CNorvastID fallenBanner = Stack(mourners)->GetEquippedItem(CNorStack::kSlotBanner);
    ASSERT_FALSE(fallenBanner.IsEmpty());
    // With exactly one item in the bag, its id is enough to follow what the bag step hands over.
    // It is read now because that step erases the bag.
    ASSERT_EQ(GetBag(omap, bag)->GetInventory().GetItems().size(), 1u);
    const CNorvastID bagPotion = GetBag(omap, bag)->GetInventory().GetItems()[0];
    const CNorvastID plan = GetNorvastPlanId(scenario);

    // What the steps make, read before they run.
    CNorvastID newStack, newLeader, newUnit, boughtItem, mercenary;
    // Set by the checks and read by the other lambdas of the step, which capture by reference. The
    // value -1 says that no place has been found yet.
    int32_t hirePlace = -1, mercPlace = -1;

    std::map<std::string, std::string> names;
    // A later call for the same id replaces its name. The checks call this again for ids that are
    // drawn during the turn.
    const auto name = [&](const CNorvastID& id, const char* text) { names[TurnText(id)] = text; };
    name(player, "player");
    name(buildings, "buildings");
    name(knownSpells, "knownSpells");
    name(fog, "fog");
    name(ashgate, "ashgate");
    name(greyhaven, "greyhaven");
    name(emberfield, "emberfield");
    name(field, "field");
    name(mourners, "mourners");
    name(scout, "scout");
    name(vanguard, "vanguard");
    name(watch, "watch");
    name(host, "host");
    name(raiders, "raiders");
    name(delvers, "delvers");
    name(beast, "beast");
    name(breaker, "breaker");
    name(mournersLeader, "mournersLeader");
    name(fallenBanner, "fallenBanner");
    name(bag, "bag");
    name(bagPotion, "bagPotion");
    name(merchant, "merchant");
    name(camp, "camp");
    name(tower, "tower");
    name(trainer, "trainer");
    name(company, "company");
    name(companyLeader, "companyLeader");
    name(wounded, "wounded");
    name(dead, "dead");
    name(garrison[0], "garrison0");
    name(garrison[1], "garrison1");
    name(fieldLeader, "fieldLeader");
    name(fieldSoldier, "fieldSoldier");
    name(heavy, "heavy");
    name(light, "light");
    name(potion, "potion");
    name(wand, "wand");
    name(plan, "plan");
    const CNorvastID effects = GetSpellEffectsId(scenario);
    name(effects, "effects");
    // Units that already have a name keep it, and the rest of Ashgate's garrison share one. The
    // name matters only in failure texts, since no row lists a guardian.
    for (const CNorvastID& unit : GetFortification(omap, ashgate)->GetGroup().GetUnits())
        if (names.find(TurnText(unit)) == names.end()) name(unit, "guardian");
    CNorvastID fieldBig;
    // Picks the unit that is neither the leader nor the soldier; if there were several, the last
    // would win. The equip step lists it among the changed units.
    for (const CNorvastID& unit : Stack(field)->GetGroup().GetUnits())
        if (unit != fieldLeader && unit != fieldSoldier) fieldBig = unit;
    name(fieldBig, "fieldBig");
    // The stack in rioting Cinderfall and the fallen leader's soldier.
    const CNorvastID rioters = GetFortification(omap, FortAt(CKyPoint(34, 14)))->GetVisitingStack();
    ASSERT_TRUE(Stack(rioters));
    name(rioters, "rioters");
    const std::vector<CNorvastID> mournersSoldiers = UnitsOfType(mourners, kSoldierType);
    ASSERT_EQ(mournersSoldiers.size(), 1u);
    const CNorvastID mournersSoldier = mournersSoldiers[0];
    name(mournersSoldier, "mournersSoldier");

    // The three lists are independent, so one id may stand in two of them: hiring a leader reports
    // newStack and newLeader as added and as changed, while hiring a unit reports newUnit as added
    // only.
    struct Changes {
        std::vector<CNorvastID> added, changed, erased;
    };
    // The rows fill this struct by position, so the order of the members counts, and a new one
    // belongs at the end with a default. The changes are a function because some ids in them are
    // known only once the step's checks have run.
    struct Step {
        const char* name;
        std::function<void()> checks;                   // mode 0: the scenario stays as it was
        std::function<bool(INorvastObjectMap*)> action; // mode 1, on the map given
        std::function<Changes()> changes;
        std::function<void()> after;
        // The action answers true whatever its steps answer (each unit healed on its own, a bank
        // change after the healing not checked): no refusal fails it.
        bool answersTrue = false;
    };

    // The warrior lord's bonus: the wounded soldier heals its type's REGEN and REGEN_LWAR more.
    const int32_t woundedBefore = Unit(wounded)->GetHitPoints();
    const CGlobalData* globals = GlobalDataGet();
    ASSERT_TRUE(globals && globals->GetGlobalVariables());
    // The bonus must be above zero, or the upkeep step could not tell whether it was applied.
    const int32_t warriorBonus = globals->GetGlobalVariables()->WarriorRegeneration().Get();
    ASSERT_GT(warriorBonus, 0);
    const IUsSoldier* soldierType = QueryIUsSoldier(Unit(wounded)->GetType());
    ASSERT_TRUE(soldierType);
    // The two percentages are added first and taken from the maximum once: a regeneration of 5 and
    // a bonus of 15 at a maximum of 90 give 20 percent, which is 18. The step expects exactly this
    // gain, with no cap at the maximum, so the soldier must be missing at least that many points.
    const int32_t upkeepHeal =
        CPercent(soldierType->GetRegen().Get() + warriorBonus).Of(Unit(wounded)->GetHitPointMax());

    CCurrency bankBefore;
    int32_t moveBefore = 0;
    // The order of the rows matters. The upkeep gives the wounded soldier part of his points and
    // the heal step the rest, and the soldier revived in the fifth row is the one moved into
    // Emberfield in the sixth.
    const std::vector<Step> steps = {
        {"turn upkeep", [] {}, [&](INorvastObjectMap* m) { return ApplyPlayerTurnUpkeep(m, player); },
         [&]() -> Changes {
             // The dead soldier is left out, as the upkeep does not heal him. The banner is left
             // out too: moving it from the slot to the inventory changes the mourners' stack and
             // not the item.
             return {{},
                     {field, rioters, company, mourners, scout, vanguard, watch, host, raiders, delvers,
                      beast, breaker, fieldLeader, companyLeader, wounded, mournersLeader, mournersSoldier},
                     {}};
         },
         [&] {
             EXPECT_EQ(Unit(wounded)->GetHitPoints(), woundedBefore + upkeepHeal);
             EXPECT_FALSE(Unit(dead)->IsAlive());
             EXPECT_TRUE(Stack(mourners)->GetEquippedItem(CNorStack::kSlotBanner).IsEmpty());
             EXPECT_TRUE(Carries(Stack(mourners), fallenBanner));
         },
         true},
        {"hire a leader",
         [&] {
             EXPECT_EQ(CheckEnrollLeader(omap, player, TurnGid(kLeaderType)), 0);
             // Foretells the ids the action will give out, so that they can be named and expected.
             // Asking must not advance the counters, which the snapshot after the checks compares.
             newStack = map.GetNextId(kIdTypeStack);
             newLeader = map.GetNextId(kIdTypeUnit);
             name(newStack, "newStack");
             name(newLeader, "newLeader");
         },
         [&](INorvastObjectMap* m) {
             return ApplyStackEnrollLeader(m, player, greyhaven, TurnGid(kLeaderType), "Varn",
                                           LOrderCategory::L_NORMAL, CNorvastID());
         },
         [&]() -> Changes {
             return {{newStack, newLeader}, {greyhaven, newStack, player, plan, newLeader}, {}};
         },
         [&] {
             EXPECT_EQ(GetFortification(omap, greyhaven)->GetVisitingStack(), newStack);
             EXPECT_EQ(Stack(newStack)->GetLeader(), newLeader);
         }},
        {"hire a unit",
         [&] {
             // Tries places 0 to 5 and keeps the first one accepted: if 0 and 1 are refused and 2
             // is allowed, hirePlace becomes 2 and the loop ends. The action then hires into that
             // place.
             for (int32_t place = 0; place < 6 && hirePlace < 0; ++place)
                 if (CheckEnrollUnit(omap, player, TurnGid(kSoldierType), ashgate, place) == 0)
                     hirePlace = place;
             EXPECT_GE(hirePlace, 0);
             newUnit = map.GetNextId(kIdTypeUnit);
             name(newUnit, "newUnit");
         },
         [&](INorvastObjectMap* m) {
             return HireUnit(m, player, TurnGid(kSoldierType), "", ashgate, hirePlace);
         },
         [&]() -> Changes {
             return {{newUnit}, {ashgate, player}, {}};
         },
         [&] { EXPECT_EQ(PlaceOf(ashgate, newUnit), hirePlace); }},
        {"heal",
         [&] {
             // These checks also ask about the revival, whose own row has none. Here and in the
             // other checks compared with 0, that result means allowed.
             EXPECT_EQ(CheckHealingAvailable(omap, player), 0);
             EXPECT_EQ(CheckHealUnit(omap, wounded, player), 0);
             EXPECT_EQ(CheckReviveUnit(omap, dead, player), 0);
         },
         [&](INorvastObjectMap* m) { return ApplyStackHealUnit(m, wounded, player); },
         [&]() -> Changes {
             return {{}, {player, wounded}, {}};
         },
         [&] { EXPECT_EQ(Unit(wounded)->GetHitPoints(), Unit(wounded)->GetHitPointMax()); }, true},
        {"revive", [] {}, [&](INorvastObjectMap* m) { return ApplyStackReviveUnit(m, dead, player); },
         [&]() -> Changes {
             return {{}, {player, dead}, {}};
         },
         [&] { EXPECT_TRUE(Unit(dead)->IsAlive()); }, true},
        {"swap a garrison unit into the stack",
         [&] {
             EXPECT_EQ(CheckSwapUnits(omap, emberfield, PlaceOf(emberfield, garrison[0]), company,
                                      PlaceOf(company, dead)),
                       0);
         },
         [&](INorvastObjectMap* m) {
             // The places are read from the scenario under test even when the action runs on a
             // copy. They agree because the copy is tried before the real swap. The unit called
             // dead is alive again by now.
             return SwapUnitPositions(m, emberfield, PlaceOf(emberfield, garrison[0]), company,
                                      PlaceOf(company, dead));
         },
         [&]() -> Changes {
             // The units themselves are not listed: a place belongs to the group, so the swap
             // shows on the two holders alone.
             return {{}, {emberfield, company}, {}};
         },
         [&] {
             EXPECT_GE(PlaceOf(company, garrison[0]), 0);
             EXPECT_GE(PlaceOf(emberfield, dead), 0);
         }},
        {"equip over the armour",
         [&] { EXPECT_EQ(CheckEquipItem(omap, heavy, field, CNorStack::kSlotArtifact2, true), 0); },
         [&](INorvastObjectMap* m) {
             return ApplyStackEquipItem(m, company, field, heavy, CNorStack::kSlotArtifact2, true);
         },
         [&]() -> Changes {
             return {{}, {field, company, fieldLeader, fieldBig, fieldSoldier, companyLeader}, {}};
         },
         [&] {
             EXPECT_EQ(Stack(field)->GetEquippedItem(CNorStack::kSlotArtifact2), heavy);
             EXPECT_EQ(Stack(company)->GetEquippedItem(CNorStack::kSlotArtifact2), light);
         }},
        {"drink a potion", [&] { EXPECT_EQ(CheckUsePotion(omap, fieldSoldier, field, potion), 0); },
         [&](INorvastObjectMap* m) {
             return ApplyStackUsePotion(m, player, fieldSoldier, field, potion, true);
         },
         [&]() -> Changes {
             // The potion is erased as an object and not just dropped from the inventory, and the
             // scenario's spell effects change along with the unit that drank it.
             return {{}, {effects, field, fieldSoldier}, {potion}};
         },
         [&] { EXPECT_FALSE(GetItem(omap, potion)); }},
        {"take a bag from a diagonal cell", [] {},
         [&](INorvastObjectMap* m) { return ApplyTakeBag(m, field, bag); },
         [&]() -> Changes {
             // The potion from the bag is not listed, because the item stays as it is and only the
             // inventory holding its id differs. The plan changes as the bag leaves the map.
             return {{}, {field, plan}, {bag}};
         },
         [&] {
             EXPECT_FALSE(GetBag(omap, bag));
             EXPECT_TRUE(Carries(Stack(field), bagPotion));
         }},
        {"buy at the merchant",
         [&] {
             EXPECT_TRUE(CanBuyItem(omap, merchant, field, TurnGid(kSampleHealPotion)));
             EXPECT_EQ(CheckItemGold(omap, TurnGid(kSampleHealPotion), player), 0);
             // Asked here for the next row, which sells the wand and has no checks of its own.
             EXPECT_TRUE(CanSellItem(omap, merchant, field, wand));
             boughtItem = map.GetNextId(kIdTypeItem);
             name(boughtItem, "boughtItem");
             bankBefore = Player(player)->GetBank();
         },
         [&](INorvastObjectMap* m) {
             return ApplySiteBuyItem(m, merchant, field, TurnGid(kSampleHealPotion), -1);
         },
         [&]() -> Changes {
             return {{boughtItem}, {field, player, merchant}, {}};
         },
         [&] { EXPECT_TRUE(Carries(Stack(field), boughtItem)); }},
        {"sell to the merchant", [] {},
         [&](INorvastObjectMap* m) { return ApplySiteSellItem(m, merchant, field, wand); },
         [&]() -> Changes {
             // Unlike the purchase, the sale leaves the merchant unchanged: the wand is erased and
             // does not join the goods.
             return {{}, {field, player}, {wand}};
         },
         [&] { EXPECT_FALSE(GetItem(omap, wand)); }},
        {"hire a mercenary",
         [&] {
             EXPECT_TRUE(CheckBuyMercenary(omap, camp, company, TurnGid(kMercenaryType)));
             // The visitor runs in check mode, so it answers whether the place would do without
             // adding the unit. The first place that fits is kept for the action.
             for (int32_t place = 0; place < 6 && mercPlace < 0; ++place)
                 if (VisitorAddUnitToGroup(TurnGid(kMercenaryType), company, place, 3, false, omap,
                                           kVisitorCheck))
                     mercPlace = place;
             EXPECT_GE(mercPlace, 0);
             mercenary = map.GetNextId(kIdTypeUnit);
             name(mercenary, "mercenary");
         },
         [&](INorvastObjectMap* m) {
             return ApplySiteBuyUnit(m, camp, company, TurnGid(kMercenaryType), mercPlace);
         },
         [&]() -> Changes {
             // The camp is not listed, so a hire that touched the site would fail here.
             return {{mercenary}, {company, player}, {}};
         },
         [&] { EXPECT_EQ(PlaceOf(company, mercenary), mercPlace); }},
        {"buy a spell", [&] { EXPECT_EQ(CheckBuySpell(omap, tower, player, TurnGid(kTowerSpell)), 0); },
         [&](INorvastObjectMap* m) { return ApplySiteBuySpell(m, tower, player, TurnGid(kTowerSpell)); },
         [&]() -> Changes {
             // Known spells are an object of their own beside the player, so the purchase shows on
             // both, and on the tower.
             return {{}, {knownSpells, player, tower}, {}};
         },
         [] {}},
        {"train", [&] { EXPECT_EQ(CheckTrainUnit(omap, player, fieldSoldier), 0); },
         [&](INorvastObjectMap* m) { return ApplySiteTrainUnit(m, trainer, fieldSoldier); },
         [&]() -> Changes {
             return {{}, {player, fieldSoldier}, {}};
         },
         [] {}},
        {"grow a village", [&] { EXPECT_EQ(CheckGrowCity(omap, player, emberfield), 0); },
         [&](INorvastObjectMap* m) { return ApplyGrowCity(m, player, emberfield); },
         [&]() -> Changes {
             // The player's fog is an object of its own and changes together with the village.
             return {{}, {fog, emberfield, player}, {}};
         },
         [&] {
             EXPECT_EQ(dynamic_cast<const CNorVillage*>(GetFortification(omap, emberfield))->GetSize(), 3);
         }},
        {"build along a required chain",
         [&] {
             KyVector<CNorvastID> chain;
             CollectRequiredChain(chain, TurnGid(kVeteranHall));
             // The chain holds what must stand first and not the wanted building itself, hence one
             // entry. The assertion leaves this lambda before chain[0] could be read from an empty
             // list.
             ASSERT_EQ(chain.size(), 1u);
             EXPECT_EQ(chain[0], TurnGid(kFighterHall));
             EXPECT_TRUE(PlayerHasBuilding(omap, player, TurnGid(kFighterHall)));
             EXPECT_EQ(CheckCapitalBuild(omap, player, TurnGid(kVeteranHall), false), 0);
         },
         [&](INorvastObjectMap* m) { return ApplyCapitalBuild(m, player, TurnGid(kVeteranHall), false); },
         [&]() -> Changes {
             return {{}, {buildings, player}, {}};
         },
         [&] { EXPECT_TRUE(PlayerHasBuilding(omap, player, TurnGid(kVeteranHall))); }},
        {"spend an upgrade with the move element",
         [&] {
             KyVector<const LeaderUpgrade*> choices;
             EXPECT_TRUE(CollectLeaderUpgradeChoices(omap, choices, companyLeader, player));
             bool offered = false;
             for (const LeaderUpgrade* choice : choices)
                 offered = offered || (choice && choice->modifier == TurnGid(kMoveUpgrade));
             EXPECT_TRUE(offered);
             // Read before the action, as the expected value is worked out from it afterwards.
             moveBefore = Stack(company)->GetLeaderValue(omap);
         },
         [&](INorvastObjectMap* m) { return ApplyStackUpgLeaders(m, company, TurnGid(kMoveUpgrade)); },
         [&]() -> Changes {
             return {{}, {company, companyLeader}, {}};
         },
         [&] {
             EXPECT_EQ(Stack(company)->GetUpgradeCount(), 0);
             // The upgrade adds half of the old value, rounded down by the integer division: 25
             // becomes 25 + 12 = 37. The next line asks that the stack's current MOVE is raised to
             // the new value as well.
             EXPECT_EQ(Stack(company)->GetLeaderValue(omap), moveBefore + moveBefore / 2);
             EXPECT_EQ(Stack(company)->GetMove(), Stack(company)->GetLeaderValue(omap));
         }},
        {"reinforce from the garrison", [] {},
         [&](INorvastObjectMap* m) { return ReinforceStackFromGarrison(m, company, emberfield); },
         [&]() -> Changes {
             return {{}, {emberfield, company}, {}};
         },
         [] {}, true},
        {"collect the income",
         [&] {
             bankBefore = Player(player)->GetBank();
             EXPECT_TRUE(VisitorChangePlayerBank(player, GetPlayerIncome(omap, player), omap, kVisitorCheck));
         },
         [&](INorvastObjectMap* m) {
             // The income is worked out from the map given, so a trial on a copy uses that copy's
             // own state.
             return VisitorChangePlayerBank(player, GetPlayerIncome(m, player), m, kVisitorApply);
         },
         [&]() -> Changes {
             return {{}, {player}, {}};
         },
         [] {}},
    };

    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Take(); // a save sorts some lists in place: the snapshot is the save after one
        const TurnSnapshot before = Take();
        step.checks();
        EXPECT_TRUE(Take() == before) << "the checks changed the scenario";
        // Has to run before the real action, while the scenario is still as the action will find
        // it. The action is called more than once in this way, so it must write nothing outside
        // the map it gets.
        kytest::ExpectAllOrNothing(map, step.action, step.answersTrue);
        // Forgets what was recorded up to here, so the three sets below hold this step's changes
        // alone.
        map.ResetChanges();
        // A refused action ends the test, because the later steps build on its result.
        ASSERT_TRUE(step.action(omap));
        const Changes expected = step.changes();
        // Compared as texts so that a failure prints readable names. These are expectations and
        // not assertions, so one run shows all three lists.
        EXPECT_EQ(Described(TextsOf(map.GetAddedSet()), names), Described(TextsOf(expected.added), names))
            << "added";
        EXPECT_EQ(Described(TextsOf(map.GetChangedSet()), names), Described(TextsOf(expected.changed), names))
            << "changed";
        EXPECT_EQ(Described(TextsOf(map.GetErasedSet()), names), Described(TextsOf(expected.erased), names))
            << "erased";
        step.after();
    }
}
