// Seeded computer-versus-computer battles on the sample data, run headless to their end: the
// sample's own groups against each other, and stacks drawn by seed from the sample's unit types and
// battle items, fighting in the open, at a city (its visiting stack, then its garrison) and at a
// ruin. After every step the record keeps its invariants and no dead, hidden or absent unit is asked
// to act; every battle ends in time; afterwards no unit is summoned, displaced or transformed, the
// items used are spent as their kind says, and the scenario is valid and round-trips.
// KY_BATTLE_SOAK=<n> multiplies the number of battles of each case.
#include "Battle/CBatLogic.h"
#include "Battle/CBattleDriver.h"
#include "BattleRecord/CBatActionResult.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "GlobalData/TItemTypeList.h"
#include "KyBase/KyRandom.h"
#include "Rules/BattleStrength.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleRoundTrip.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The multiplier of every case's battles (KY_BATTLE_SOAK, at least 1).
int BattleSoakScale() {
    const char* text = std::getenv("KY_BATTLE_SOAK");
    const int scale = text ? std::atoi(text) : 1;
    return scale > 0 ? scale : 1;
}

// What a case saw, for its summary line.
struct BattleSoakTally {
    int battles = 0;
    int steps = 0;
    int rounds = 0;
    int lastRound = 0;
    std::map<int, int> codes;           // result code -> times seen
    std::map<std::string, int> winners; // "attacker", "defender", "none"
    std::vector<std::string> late;      // battles past the round limit that the rules allow, with their round
    int itemsUsed = 0;

    void Print(const char* name) const {
        std::string codeText;
        for (const auto& [code, n] : codes)
            codeText += " " + std::to_string(code) + ":" + std::to_string(n);
        std::printf(
            "[soak] %s: %d battles, %d rounds, %d steps, last round %d, attacker won %d, defender won %d, "
            "no winner %d, battle items used %d, codes%s\n",
            name, battles, rounds, steps, lastRound, winners.count("attacker") ? winners.at("attacker") : 0,
            winners.count("defender") ? winners.at("defender") : 0,
            winners.count("none") ? winners.at("none") : 0, itemsUsed, codeText.c_str());
        for (const std::string& l : late)
            std::printf("[soak] %s: past the round limit: %s\n", name, l.c_str());
    }
};

// Counts the result codes and notes the items the battle used.
class BattleSoakSender : public CBatLogic::IResultSender {
public:
    void Send(INorvastObjectMap*, CBattleState* state, const CBatActionResult& result,
              const LAttackClass&) override {
        ++codes[result.GetCode()];
        ++results;
        healingRound = healingRound || (state && state->IsHealingRound());
    }
    std::map<int, int> codes;
    int results = 0;
    // A healing round ran after one side stopped fighting; it counts as one more round.
    bool healingRound = false;
};

// The computer's choice for every unit of both sides, made after checking that the unit asked to act
// may act: it has an entry and is neither dead, hidden, retreated nor kept out.
class BattleSoakCheckingChooser : public IBattleChooser {
public:
    CBattleChoice Choose(const INorvastObjectMap* map, const CBattleState& state, const CNorvastID& unit,
                         const CBatActionChoices& choices) override {
        const CBattleUnitEntry* entry = state.FindUnit(unit);
        EXPECT_NE(entry, nullptr) << unit.ToString().c_str() << " acts without an entry";
        if (entry) {
            EXPECT_FALSE(entry->IsHidden()) << unit.ToString().c_str() << " acts while hidden";
            EXPECT_TRUE(state.IsUnitActive(unit)) << unit.ToString().c_str() << " acts while inactive";
            for (int status :
                 {CBattleState::kStatusDead, CBattleState::kStatusRetreated, CBattleState::kStatusKeptOut})
                EXPECT_FALSE(state.HasStatus(unit, status))
                    << unit.ToString().c_str() << " acts with status " << status;
        }
        EXPECT_NE(GetUnit(map, unit), nullptr)
            << unit.ToString().c_str() << " acts but is no unit of the map";
        // The computer's chooser writes the side plans of the record and takes the map the driver
        // holds for change; the driver hands a chooser read-only views of both.
        return m_computer.Choose(const_cast<INorvastObjectMap*>(map), const_cast<CBattleState&>(state), unit,
                                 choices);
    }

private:
    CComputerBattleChooser m_computer;
};

// The record's invariants after a step, beyond IsWellFormed: a unit at 0 hit points is dead, the
// record's hit points are the map's, and every queued unit is alive, shown and active.
void BattleSoakCheckRecord(const INorvastObjectMap* map, const CBattleState& state) {
    ASSERT_TRUE(state.IsWellFormed());
    KyVector<CBattleUnitEntry> entries;
    state.CollectUnits(entries, false);
    for (const CBattleUnitEntry& entry : entries) {
        const std::string name = entry.unitId.ToString().c_str();
        if (entry.hitPoints == 0) {
            EXPECT_TRUE(state.HasStatus(entry.unitId, CBattleState::kStatusDead))
                << name << " at 0 hp, not dead";
        }
        if (const CNorUnit* unit = GetUnit(map, entry.unitId)) {
            EXPECT_EQ(entry.hitPoints, unit->GetHitPoints() & 0xFFFF) << name;
        }
    }
    for (int k = 0; k < state.CountQueuedSlots(); ++k) {
        const CNorvastID unit = state.GetQueueSlot(k).unitId;
        const CBattleUnitEntry* entry = state.FindUnit(unit);
        ASSERT_NE(entry, nullptr);
        EXPECT_FALSE(state.HasStatus(unit, CBattleState::kStatusDead)) << "a dead unit queued";
        EXPECT_FALSE(entry->IsHidden()) << "a hidden unit queued";
        EXPECT_TRUE(state.IsUnitActive(unit)) << "an inactive unit queued";
    }
}

// One unit as it stood before the battle.
struct BattleSoakUnitBefore {
    CNorvastID type;
    int level = 0;
    int32_t place = 0;
};

// A group's units by id, with their types and places.
std::map<CNorvastID, BattleSoakUnitBefore> BattleSoakGroupUnits(const INorvastObjectMap* map,
                                                                const CNorvastID& id) {
    std::map<CNorvastID, BattleSoakUnitBefore> units;
    const CNorUnitGroup* group = GetUnitGroupOf(map, id);
    if (!group) return units;
    for (const CNorvastID& unit : group->GetUnits()) {
        const CNorUnit* object = GetUnit(map, unit);
        const IUsSoldier* soldier =
            object ? QueryIUsSoldier(static_cast<const IUsUnit*>(object->GetType())) : nullptr;
        units[unit] = BattleSoakUnitBefore{object ? object->GetTypeId() : CNorvastID(),
                                           soldier ? soldier->GetLevel() : 0, group->GetUnitPosition(unit)};
    }
    return units;
}

// The charges of every talisman the map lists.
std::map<CNorvastID, int32_t> BattleSoakTalismanCharges(const INorvastObjectMap* map) {
    std::map<CNorvastID, int32_t> charges;
    if (const CNorTalismanCharges* list = GetTalismanCharges(map))
        for (const CTalismanCharge& entry : list->GetEntries())
            charges[entry.item] = entry.charges;
    return charges;
}

// The item's type category; null for an item the map lacks.
const LItemCategory* BattleSoakItemCategory(const CNorvastID& item,
                                            const std::map<CNorvastID, CNorvastID>& typesBefore) {
    const auto it = typesBefore.find(item);
    if (it == typesBefore.end()) return nullptr;
    const IItem* type = FindItemType(it->second);
    return type ? &type->GetCategory() : nullptr;
}

// Every object of the map passes its own validity check.
void BattleSoakCheckValid(CNorvastScenarioMap& map) {
    std::vector<CNorvastID> ids;
    for (auto it = map.Begin(), end = map.End(); !it->Equals(*end); it->Next())
        ids.push_back(*it->GetCurrentId());
    for (const CNorvastID& id : ids) {
        INorScenarioObject* object = map.FindObjectForChange(id);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->IsValid(&map)) << id.ToString().c_str() << " is not valid after the battle";
    }
}

// Whether the create-stack visitor takes the type as the leader of a new stack somewhere near the
// cells the drawn stacks use.
bool BattleSoakCanLeadStack(CNorvastScenarioMap* probe, const CNorvastID& type) {
    if (!probe) return false;
    for (int32_t y = 30; y < 40; ++y)
        for (int32_t x = 2; x < 12; ++x)
            if (VisitorCreateStack(type, CKyPoint(x, y), 0, probe, kVisitorCheck)) return true;
    return false;
}

class BattleSoakTest : public kytest::WorldSuite {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(kytest::WorldSuite::SetUp());
        m_limit = GlobalDataGet()->GetGlobalVariables()->BattleRound();
        m_scens = s_world->WriteSampleScenarioTables();
        ASSERT_FALSE(m_scens.empty());
    }

    // Runs one battle on `map` with the shared generator seeded, checking after every step and
    // after the end. `roundTrip` also writes and reads back the scenario afterwards.
    void Fight(CNorvastScenarioMap& map, const CNorvastID& attacker, const CNorvastID& defender,
               uint32_t seed, bool roundTrip) {
        SCOPED_TRACE(std::string(attacker.ToString().c_str()) + " against " + defender.ToString().c_str() +
                     ", seed " + std::to_string(seed));
        const auto attackers = BattleSoakGroupUnits(&map, attacker);
        const auto defenders = BattleSoakGroupUnits(&map, defender);
        const auto charges = BattleSoakTalismanCharges(&map);
        std::map<CNorvastID, CNorvastID> itemTypes;
        for (iterator_omap it(&map, kIdTypeItem); !it.IsEnd(); it.Next())
            if (const CNorItem* item = GetItem(&map, *it.GetId()))
                itemTypes[*it.GetId()] = item->GetItemType();

        // Both sources the battle draws from: R250 and the modulo generator (forms). The whole state
        // of each is set, so a battle draws the same whatever ran before it.
        SetRandomState(seed, R250StartWords());
        SeedRandomModulo(seed);
        CBattleState state;
        state.Init(&map, attacker, defender, EstimateBattleSideStrength);
        BattleSoakSender sender;
        BattleSoakCheckingChooser chooser;
        CBattleDriver driver(&map, state, chooser, sender);
        bool over = false;
        int steps = 0;
        for (; steps < 20000 && !over && !HasFatalFailure(); ++steps) {
            const int before = sender.results;
            over = driver.Step();
            BattleSoakCheckRecord(&map, state);
            // A step that sent nothing ran an action the engine refused: the chooser asked for
            // something the choices do not offer.
            ASSERT_GT(sender.results, before) << "step " << steps << ": the engine refused the chosen action";
        }
        ASSERT_TRUE(over) << "the battle did not end after " << steps << " steps";

        ++m_tally.battles;
        m_tally.steps += steps;
        m_tally.rounds += state.GetRound();
        if (state.GetRound() > m_tally.lastRound) m_tally.lastRound = state.GetRound();
        for (const auto& [code, n] : sender.codes)
            m_tally.codes[code] += n;
        const CNorvastID winner = CBatLogic(&map, &state).GetWinnerGroupId();
        ++m_tally.winners[winner == attacker ? "attacker" : winner == defender ? "defender" : "none"];
        if (state.GetRound() > m_limit + 2 + (sender.healingRound ? 1 : 0)) {
            // Allowed only when an attacker that was retreating lies disabled.
            bool disabledRetreat = false;
            for (const auto& [unit, before] : attackers)
                disabledRetreat |= state.HasStatus(unit, CBattleState::kStatusRetreating) &&
                                   (state.HasStatus(unit, CBattleState::kStatusParalyzed) ||
                                    state.HasStatus(unit, CBattleState::kStatusPetrified));
            EXPECT_TRUE(disabledRetreat) << "ended in round " << state.GetRound();
            m_tally.late.push_back(std::string(attacker.ToString().c_str()) + " against " +
                                   defender.ToString().c_str() + ", seed " + std::to_string(seed) +
                                   ": round " + std::to_string(state.GetRound()));
        }

        // Every unit back in its group on its place, none added, none transformed or drained.
        for (const auto& [group, before] :
             {std::make_pair(attacker, attackers), std::make_pair(defender, defenders)}) {
            const auto after = BattleSoakGroupUnits(&map, group);
            for (const auto& [unit, was] : after) {
                const std::string name = unit.ToString().c_str();
                EXPECT_TRUE(before.count(unit)) << name << " joined the group in the battle (summoned?)";
                const CNorUnit* object = GetUnit(&map, unit);
                ASSERT_NE(object, nullptr) << name;
                EXPECT_FALSE(object->IsTransformed()) << name << " stays transformed";
            }
            for (const auto& [unit, was] : before) {
                const std::string name = unit.ToString().c_str();
                const auto it = after.find(unit);
                if (GetUnitGroupOf(&map, group) == nullptr) break; // the group went as a whole
                ASSERT_TRUE(it != after.end()) << name << " is no longer in its group";
                EXPECT_EQ(it->second.place, was.place) << name << " left its place";
                // A unit may rise a level with the experience of the battle, never fall one.
                if (it->second.type != was.type) {
                    EXPECT_GT(it->second.level, was.level) << name << " changed its type";
                }
            }
        }

        // Orbs and potions used are gone; a talisman used lost one charge, and went with its last.
        const auto chargesAfter = BattleSoakTalismanCharges(&map);
        // Used is what the record marked: an item thrown only at immune targets is not spent.
        std::set<CNorvastID> used;
        for (const auto& [item, type] : itemTypes)
            if (state.IsItemUsed(item)) used.insert(item);
        for (const CNorvastID& item : used) {
            const std::string name = item.ToString().c_str();
            const LItemCategory* category = BattleSoakItemCategory(item, itemTypes);
            ASSERT_NE(category, nullptr) << name << " was no item before the battle";
            if (*category == LItemCategory::L_TALISMAN) {
                ASSERT_TRUE(charges.count(item)) << name;
                const int32_t left = charges.at(item) - 1;
                if (left < 1) {
                    EXPECT_EQ(GetItem(&map, item), nullptr) << name << " kept with no charge";
                } else {
                    ASSERT_TRUE(chargesAfter.count(item)) << name;
                    EXPECT_EQ(chargesAfter.at(item), left) << name;
                }
            } else {
                EXPECT_EQ(GetItem(&map, item), nullptr) << name << " used but kept";
            }
        }
        m_tally.itemsUsed += static_cast<int>(used.size());

        // As the server does after a battle: a stack left without a living unit is killed by the
        // winner; then the scenario must be valid.
        for (const CNorvastID& group : {attacker, defender}) {
            const CNorStack* stack = GetStack(&map, group);
            if (!stack || CountLivingUnits(&map, &stack->GetGroup()) > 0) continue;
            const CNorvastID killerStack = GetStack(&map, winner) ? winner : CNorvastID();
            EXPECT_TRUE(VisitorKillStack(group, killerStack, GetOwnerIdOf(&map, winner), 1, 1, 1, &map,
                                         kVisitorApply))
                << group.ToString().c_str();
        }
        BattleSoakCheckValid(map);
        if (roundTrip) {
            std::string error;
            EXPECT_TRUE(CheckRoundTrips(map, m_scens, error)) << error;
        }
    }

    // A stack drawn from the sample's types on the first free cell from `from`: a leader, up to five
    // other units on drawn places, and two battle items the leader tries to equip.
    CNorvastID DrawStack(CNorvastScenarioMap& map, std::mt19937& draw, const CKyPoint& from) {
        const std::vector<CNorvastID>& leaders = Types(true);
        const CNorvastID stack =
            kytest::CreateStackFrom(&map, leaders[draw() % leaders.size()].ToString().c_str(), from);
        if (stack.IsEmpty()) return stack;
        FillGroup(map, draw, stack);
        const std::vector<CNorvastID>& items = BattleItems();
        for (int32_t slot : {CNorStack::kSlotBattle1, CNorStack::kSlotBattle2}) {
            if (draw() % 4 == 0) continue;
            const CNorvastID item = map.GetNextId(kIdTypeItem);
            if (VisitorCreateItem(stack, items[draw() % items.size()], &map, kVisitorApply))
                VisitorEquipItem(stack, item, slot, &map, kVisitorApply);
        }
        return stack;
    }

    // Drawn units on the free places of a group (the add-unit visitor refuses what does not fit).
    void FillGroup(CNorvastScenarioMap& map, std::mt19937& draw, const CNorvastID& holder) {
        const std::vector<CNorvastID>& units = Types(false);
        for (int32_t place = 0; place < 6; ++place)
            if (draw() % 3 != 0)
                kytest::AddUnitAt(&map, holder, units[draw() % units.size()].ToString().c_str(), place);
    }

    // The sample's unit types: the stack leaders, or every other type of level 1 or more.
    static const std::vector<CNorvastID>& Types(bool leaders) {
        static std::vector<CNorvastID> lists[2];
        std::vector<CNorvastID>& list = lists[leaders ? 1 : 0];
        if (list.empty()) {
            std::string error;
            const std::unique_ptr<CNorvastScenarioMap> probe = CSampleScenarioBuilder().Build(error);
            const CUnitTypeTable* table = GlobalDataGet()->GetUnits();
            for (int i = 0; i < table->GetCount(); ++i) {
                const IUsUnit* type = table->FindByIndex(i);
                if (!type) continue;
                const bool leader = QueryIUsStackLeader(type) != nullptr;
                if (leader != leaders || (!leader && !QueryIUsSoldier(type))) continue;
                // A leader that cannot lead a new stack (a noble, a higher level) is left out.
                if (leader && !BattleSoakCanLeadStack(probe.get(), type->GetId())) continue;
                list.push_back(type->GetId());
            }
        }
        return list;
    }

    // The sample's item types a leader uses in battle: orbs, talismans, potions.
    static const std::vector<CNorvastID>& BattleItems() {
        static std::vector<CNorvastID> list;
        if (list.empty())
            for (const auto& [id, item] : *GlobalDataGet()->GetItemTypes()) {
                const LItemCategory& c = item->GetCategory();
                if (c == LItemCategory::L_ORB || c == LItemCategory::L_TALISMAN ||
                    c == LItemCategory::L_POTION_HEAL || c == LItemCategory::L_POTION_REVIVE ||
                    c == LItemCategory::L_POTION_BOOST)
                    list.push_back(id);
            }
        return list;
    }

    void Summary(const char* name) { m_tally.Print(name); }

    int m_limit = 0;
    std::string m_scens;
    BattleSoakTally m_tally;
};

// One suite per case, so that the cases run side by side.
class BattleSoakSampleGroupsTest : public BattleSoakTest {
protected:
    // Every pair of the sample's own groups, the attacker a stack, for the seeds `first` and on,
    // `count` of them (times the multiplier).
    void FightEveryPair(uint32_t first, int count) {
        std::unique_ptr<CNorvastScenarioMap> probe = s_world->SampleScenario();
        ASSERT_NE(probe, nullptr);
        const std::vector<CNorvastID> stacks = kytest::ComputerBattleGroups(probe.get(), {kIdTypeStack});
        std::vector<CNorvastID> groups = stacks;
        for (int type : {kIdTypeFortification, kIdTypeRuin})
            for (const CNorvastID& id : kytest::ComputerBattleGroups(probe.get(), {type}))
                groups.push_back(id);
        ASSERT_GE(stacks.size(), 2u);
        const uint32_t last = first + static_cast<uint32_t>(count * BattleSoakScale()) - 1;
        int fought = 0;
        for (uint32_t seed = first; seed <= last && !HasFatalFailure(); ++seed)
            for (const CNorvastID& attacker : stacks)
                for (const CNorvastID& defender : groups) {
                    if (attacker == defender || HasFatalFailure()) continue;
                    std::unique_ptr<CNorvastScenarioMap> map = s_world->SampleScenario();
                    ASSERT_NE(map, nullptr);
                    // Writing and reading the scenario back costs more than the battle: every 25th.
                    Fight(*map, attacker, defender, seed, fought++ % 25 == 0);
                }
        Summary("sample groups");
    }
};
class BattleSoakSampleGroupsMoreTest : public BattleSoakSampleGroupsTest {};
class BattleSoakOpenTest : public BattleSoakTest {};
class BattleSoakCityTest : public BattleSoakTest {};
class BattleSoakRuinTest : public BattleSoakTest {};

// The sample's groups against each other, in two suites of seeds that run side by side.
TEST_F(BattleSoakSampleGroupsTest, SampleGroupsAgainstEachOther) {
    FightEveryPair(1, 2);
}
TEST_F(BattleSoakSampleGroupsMoreTest, SampleGroupsAgainstEachOtherWithLaterSeeds) {
    FightEveryPair(3, 2);
}

// Two drawn stacks in the open.
TEST_F(BattleSoakOpenTest, DrawnStacksInTheOpen) {
    const int battles = 300 * BattleSoakScale();
    for (uint32_t seed = 1; seed <= static_cast<uint32_t>(battles) && !HasFatalFailure(); ++seed) {
        std::mt19937 draw(seed);
        std::unique_ptr<CNorvastScenarioMap> map = s_world->SampleScenario();
        ASSERT_NE(map, nullptr);
        const CNorvastID a = DrawStack(*map, draw, CKyPoint(2, 30));
        const CNorvastID d = DrawStack(*map, draw, CKyPoint(6, 30));
        ASSERT_FALSE(a.IsEmpty() || d.IsEmpty());
        Fight(*map, a, d, seed, seed % 50 == 1);
    }
    Summary("drawn stacks in the open");
}

// A drawn stack against a city no human owns (a human side has no round limit): first the stack
// visiting it, then its garrison, filled up with drawn units.
TEST_F(BattleSoakCityTest, DrawnStacksAtACity) {
    std::unique_ptr<CNorvastScenarioMap> probe = s_world->SampleScenario();
    ASSERT_NE(probe, nullptr);
    std::vector<std::pair<CNorvastID, CNorvastID>> cities; // fortification, visiting stack
    for (iterator_omap it(probe.get(), kIdTypeFortification); !it.IsEnd(); it.Next())
        if (const CFortification* city = GetFortification(probe.get(), *it.GetId()))
            if (!city->GetVisitingStack().IsEmpty() && !IsHumanPlayer(city->GetOwner(), probe.get()))
                cities.emplace_back(*it.GetId(), city->GetVisitingStack());
    ASSERT_FALSE(cities.empty()) << "the sample has no city of a computer player with a visiting stack";
    const int battles = 150 * BattleSoakScale();
    for (uint32_t seed = 1; seed <= static_cast<uint32_t>(battles) && !HasFatalFailure(); ++seed) {
        std::mt19937 draw(seed);
        const auto& [city, visitor] = cities[seed % cities.size()];
        std::unique_ptr<CNorvastScenarioMap> map = s_world->SampleScenario();
        ASSERT_NE(map, nullptr);
        const CNorvastID a = DrawStack(*map, draw, CKyPoint(2, 30));
        ASSERT_FALSE(a.IsEmpty());
        FillGroup(*map, draw, city);
        Fight(*map, a, visitor, seed, seed % 50 == 1);
        if (CountLivingUnits(map.get(), GetUnitGroupOf(map.get(), a)) > 0 &&
            CountLivingUnits(map.get(), GetUnitGroupOf(map.get(), city)) > 0)
            Fight(*map, a, city, seed, seed % 50 == 1);
    }
    Summary("drawn stacks at a city");
}

// A drawn stack against each ruin's guards.
TEST_F(BattleSoakRuinTest, DrawnStacksAtARuin) {
    std::unique_ptr<CNorvastScenarioMap> probe = s_world->SampleScenario();
    ASSERT_NE(probe, nullptr);
    const std::vector<CNorvastID> ruins = kytest::ComputerBattleGroups(probe.get(), {kIdTypeRuin});
    ASSERT_FALSE(ruins.empty()) << "the sample has no guarded ruin";
    const int battles = 150 * BattleSoakScale();
    for (uint32_t seed = 1; seed <= static_cast<uint32_t>(battles) && !HasFatalFailure(); ++seed) {
        std::mt19937 draw(seed);
        std::unique_ptr<CNorvastScenarioMap> map = s_world->SampleScenario();
        ASSERT_NE(map, nullptr);
        const CNorvastID a = DrawStack(*map, draw, CKyPoint(2, 30));
        ASSERT_FALSE(a.IsEmpty());
        Fight(*map, a, ruins[seed % ruins.size()], seed, seed % 50 == 1);
    }
    Summary("drawn stacks at a ruin");
}

} // namespace
