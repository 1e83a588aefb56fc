// Imported leaders on the sample scenario: a store is kept only for a leader within the game data's
// bounds, and the placement creates him in the capital, making room in its stack, or changes
// nothing at all.
#include "Server/CImportLeaderStore.h"
#include "Server/tests/EffectTextFixture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IUsUnit.h"
#include "Protocol/LobbyMsgs.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace effecttest;

namespace {

// The tests equip the banner in slot 0, the talisman in slot 2 and the armor in slot 4. The boots
// serve only to try a slot number outside the range.
constexpr char kImportBanner[] = "G000IG0005";
constexpr char kImportTalisman[] = "G000IG0008";
constexpr char kImportArmor[] = "G000IG0001";
constexpr char kImportBoots[] = "G000IG0006";
// Leader abilities of the human lord, and a modifier no lord offers.
constexpr char kImportAbility[] = "G000UM0001";
constexpr char kImportAbility2[] = "G000UM0005";

// Callers use the result without a check, so `type` must name a soldier type of the loaded game
// data.
const IUsSoldier* ImportSoldier(const char* type) {
    return QueryIUsSoldier(FindGlobalUnitType(IdOf(type)));
}

// Read from the game data, so the cases built on it stay at the limit when the data changes.
int32_t ImportMaxCharges() {
    return GlobalDataGet()->GetGlobalVariables()->TalismanCharges();
}

// Supplies a leader that the store accepts, for tests to alter, and access to the human capital.
// The capital is looked up anew on each call, so the result follows `m_map` even after a test has
// replaced the scenario.
class ImportLeaderStoreTest : public EffectWorldTest {
protected:
    // Other tests depend on these values: the banner is items[0], slots 2 and 6 are left free, and
    // the room of 2 decides how many units stay with the leader in ImportRoomTest.
    CImportLeaderMsg ValidLeader() const {
        CImportLeaderMsg msg;
        msg.present = true;
        msg.name = "Aldric the Bold";
        msg.race = LRaceCategory::L_HUMAN;
        msg.baseType = IdOf(kHumanLeader);
        // Counted from the type's own level, so it stays above the lower bound whatever level the
        // data gives the type.
        msg.level = ImportSoldier(kHumanLeader)->GetLevel() + 2;
        msg.experience = 17;
        msg.room = 2;
        msg.upgrades = {IdOf(kImportAbility), IdOf(kImportAbility2)};
        msg.items.push_back({0, IdOf(kImportBanner), 0});
        msg.items.push_back({4, IdOf(kImportArmor), 0});
        msg.battleCount = 4;
        msg.upgradeCount = 1;
        return msg;
    }
    const CFortification* Capital() const {
        return GetFortification(m_map.get(), FortificationAt(kHumanCapital));
    }
    CNorvastID CapitalId() const { return FortificationAt(kHumanCapital); }
};

// Each case starts from a fresh valid leader and makes one change. The valid leader and one with
// values at their limits must be accepted first; otherwise a FromMessage that refused everything
// would pass the whole table.
TEST_F(ImportLeaderStoreTest, EveryBoundRefusesItsStore) {
    struct Case {
        const char* what;
        std::function<void(CImportLeaderMsg&)> change;
    };
    const std::vector<Case> cases = {
        {"no leader", [](CImportLeaderMsg& m) { m.present = false; }},
        {"an unknown type", [](CImportLeaderMsg& m) { m.baseType = IdOf("G000UU0fff"); }},
        {"a soldier type", [](CImportLeaderMsg& m) { m.baseType = IdOf(kHumanSoldier); }},
        {"a level below the type's", [](CImportLeaderMsg& m) { m.level = 0; }},
        {"a level past the generator's", [](CImportLeaderMsg& m) { m.level = 100000; }},
        {"negative experience", [](CImportLeaderMsg& m) { m.experience = -1; }},
        {"experience past the next level",
         [](CImportLeaderMsg& m) {
             // The limit belongs to the type generated for the leader's level, not to baseType, so
             // that type has to be found first. If its GetXpNext were 100, the message would carry
             // 101.
             const CNorvastID type =
                 GlobalDataGet()->GetUnitGenerator()->GetGeneratedUnitId(m.baseType, m.level);
             m.experience = QueryIUsSoldier(FindGlobalUnitType(type))->GetXpNext() + 1;
         }},
        {"a negative allowance", [](CImportLeaderMsg& m) { m.room = -1; }},
        {"an allowance above 5", [](CImportLeaderMsg& m) { m.room = 6; }},
        {"a modifier no lord offers", [](CImportLeaderMsg& m) { m.upgrades.push_back(IdOf(kSlowing)); }},
        {"an unknown upgrade", [](CImportLeaderMsg& m) { m.upgrades.push_back(IdOf("G000UM0fff")); }},
        {"an ability twice", [](CImportLeaderMsg& m) { m.upgrades.push_back(IdOf(kImportAbility)); }},
        {"slot -1", [](CImportLeaderMsg& m) { m.items[0].slot = -1; }},
        {"slot 7",
         [](CImportLeaderMsg& m) {
             m.items.push_back({7, IdOf(kImportBoots), 0});
         }},
        {"two items in one slot",
         [](CImportLeaderMsg& m) {
             // The banner fits slot 0, but the valid leader already has one there, so only the
             // repeated slot is wrong.
             m.items.push_back({0, IdOf(kImportBanner), 0});
         }},
        {"an unknown item",
         [](CImportLeaderMsg& m) {
             // Slot 6 is free in the valid leader, so the unknown type is the only reason left for
             // a refusal.
             m.items.push_back({6, IdOf("G000IG0fff"), 0});
         }},
        {"an item its slot does not take",
         [](CImportLeaderMsg& m) {
             // Slot 6 is free here too, and the same armor is accepted in slot 4, so the refusal
             // has to come from the pairing of item and slot.
             m.items.push_back({6, IdOf(kImportArmor), 0});
         }},
        {"charges past the talisman's",
         [](CImportLeaderMsg& m) { m.items[1].charges = ImportMaxCharges() + 1; }},
        {"negative charges",
         [](CImportLeaderMsg& m) {
             // The edge leader below is accepted with this talisman in slot 2, which leaves the -1
             // as the only thing wrong.
             m.items.push_back({2, IdOf(kImportTalisman), -1});
         }},
        {"charges on a banner", [](CImportLeaderMsg& m) { m.items[0].charges = 1; }},
        {"a negative battle count", [](CImportLeaderMsg& m) { m.battleCount = -1; }},
        {"a negative upgrade count", [](CImportLeaderMsg& m) { m.upgradeCount = -1; }},
        {"a name past its field",
         [](CImportLeaderMsg& m) { m.name = std::string(size_t(CNorUnit::kMaxNameLength) + 1, 'a'); }},
    };
    std::string error;
    ASSERT_NE(CImportLeaderStore::FromMessage(ValidLeader(), error), nullptr) << error;
    // Sits on the accepted side of several limits: room 5 where 6 is refused, experience 0 where
    // -1 is, and a name of exactly kMaxNameLength characters where one more is too long.
    CImportLeaderMsg edge = ValidLeader();
    edge.room = 5;
    edge.experience = 0;
    edge.items.push_back({2, IdOf(kImportTalisman), ImportMaxCharges()});
    edge.name = std::string(size_t(CNorUnit::kMaxNameLength), 'z');
    EXPECT_NE(CImportLeaderStore::FromMessage(edge, error), nullptr) << error;
    for (const Case& c : cases) {
        // Adds the case's description to a failure message, since all cases share the same two
        // checks.
        SCOPED_TRACE(c.what);
        CImportLeaderMsg msg = ValidLeader();
        c.change(msg);
        EXPECT_EQ(CImportLeaderStore::FromMessage(msg, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

// With the visiting stack erased, Place has nothing to join and must create a stack. The checks
// then follow the message's data into the map: name, experience, battle count, abilities and
// items.
TEST_F(ImportLeaderStoreTest, ALeaderWithoutACapitalStackGetsAStackOfHisOwn) {
    std::string error;
    auto store = CImportLeaderStore::FromMessage(ValidLeader(), error);
    ASSERT_NE(store, nullptr) << error;
    const CNorvastID old = Capital()->GetVisitingStack();
    if (!old.IsEmpty()) {
        ASSERT_TRUE(VisitorEraseStack(old, m_map.get(), kVisitorApply));
    }
    // Copied before Place runs; a reference to the group's own list would change along with it,
    // and the last check would compare the list with itself.
    const std::vector<CNorvastID> garrison(Capital()->GetGroup().GetUnits().begin(),
                                           Capital()->GetGroup().GetUnits().end());
    ASSERT_TRUE(store->Place(Player(1), *m_map));

    const CNorStack* stack = GetStack(m_map.get(), Capital()->GetVisitingStack());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetOwner(), Player(1));
    EXPECT_EQ(stack->GetGroup().GetUnitCount(), 1);
    const CNorUnit* leader = GetUnit(m_map.get(), stack->GetLeader());
    ASSERT_NE(leader, nullptr);
    // Compared with the store's LeaderType and not with the message's baseType, because the
    // message asks for a level two above that type's own.
    EXPECT_EQ(leader->GetTypeId(), store->LeaderType());
    EXPECT_STREQ(leader->GetName(), "Aldric the Bold");
    EXPECT_EQ(leader->GetExperience(), 17);
    EXPECT_EQ(stack->GetBattleCount(), 4);
    EXPECT_EQ(stack->GetCreationLevel(), 1);
    KyVector<CNorvastID> modifiers;
    // Each ability is searched for in the whole collection, so modifiers from other sources and
    // their order do not matter.
    ASSERT_TRUE(leader->CollectModifiers(modifiers));
    for (const char* ability : {kImportAbility, kImportAbility2})
        EXPECT_NE(std::find(modifiers.begin(), modifiers.end(), IdOf(ability)), modifiers.end()) << ability;
    const CNorItem* banner = GetItem(m_map.get(), stack->GetSlot(0));
    const CNorItem* armor = GetItem(m_map.get(), stack->GetSlot(4));
    ASSERT_NE(banner, nullptr);
    ASSERT_NE(armor, nullptr);
    EXPECT_EQ(banner->GetItemType(), IdOf(kImportBanner));
    EXPECT_EQ(armor->GetItemType(), IdOf(kImportArmor));
    // Nothing else moved.
    EXPECT_EQ(std::vector<CNorvastID>(Capital()->GetGroup().GetUnits().begin(),
                                      Capital()->GetGroup().GetUnits().end()),
              garrison);
}

// The capital's stack of a leader and five soldiers, and a garrison with one free place; the
// experience of each unit as given (the leader's first, then the soldiers', then the garrison's).
class ImportRoomTest : public ImportLeaderStoreTest {
protected:
    // Must run before a test uses `stack`, and again after `m_map` is replaced. `stackXp` needs
    // six values, the leader's first, and `garrisonXp` one for each garrison soldier, which makes
    // five. The checks return from this method only, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void BuildCapital(const std::vector<int32_t>& stackXp, const std::vector<int32_t>& garrisonXp) {
        const CNorvastID old = Capital()->GetVisitingStack();
        if (!old.IsEmpty()) {
            ASSERT_TRUE(VisitorEraseStack(old, m_map.get(), kVisitorApply));
        }
        ASSERT_TRUE(VisitorCreateStackInside(IdOf(kHumanLeader), CapitalId(), 1, m_map.get(), kVisitorApply));
        stack = Capital()->GetVisitingStack();
        // The limit is raised before the filling, so that the stack can take five soldiers beside
        // its leader.
        ASSERT_TRUE(VisitorForceUnitMax(stack, CNorUnitGroup::kPlaceCount, m_map.get(), kVisitorApply));
        // Puts a soldier in each empty place as long as capacity remains. The capacity is asked
        // for again at each place because every soldier added uses some of it. A failed check
        // leaves only the lambda, hence the wrappers around both calls.
        const auto fill = [&](const CNorvastID& holder, const CNorUnitGroup& group) {
            for (int32_t place = 0; place < CNorUnitGroup::kPlaceCount; ++place)
                if (group.GetUnitIdByPosition(place).IsEmpty() && group.FreeCapacity(m_map.get()) > 0) {
                    // The address tells the garrison from the stack: the garrison stops with one
                    // place still free, while the stack is filled up.
                    if (&group == &Capital()->GetGroup() && group.FreeCapacity(m_map.get()) == 1) break;
                    ASSERT_TRUE(VisitorAddUnitToGroup(IdOf(kHumanSoldier), holder, place, 1, false,
                                                      m_map.get(), kVisitorApply));
                }
        };
        // The garrison holds soldiers only: its guardian never leaves.
        ASSERT_TRUE(ClearUnitGroup(CapitalId(), Capital()->GetGroup(), m_map.get()));
        ASSERT_NO_FATAL_FAILURE(fill(stack, GetStack(m_map.get(), stack)->GetGroup()));
        ASSERT_NO_FATAL_FAILURE(fill(CapitalId(), Capital()->GetGroup()));
        ASSERT_EQ(GetStack(m_map.get(), stack)->GetGroup().GetUnitCount(), 6);
        ASSERT_EQ(Capital()->GetGroup().FreeCapacity(m_map.get()), 1);
        // Ties the length of the list to the garrison, so that the values below match the units
        // one to one.
        ASSERT_EQ(Capital()->GetGroup().GetUnitCount(), int32_t(garrisonXp.size()));
        // The leader first, then the soldiers in list order.
        std::vector<CNorvastID> units = {GetStack(m_map.get(), stack)->GetLeader()};
        // The leader may stand anywhere in the group's list. He was put in front above and is
        // skipped here, so stackXp[0] is his in any case.
        for (const CNorvastID& unit : GetStack(m_map.get(), stack)->GetGroup().GetUnits())
            if (unit != units.front()) units.push_back(unit);
        // `at` throws if the list is shorter than the stack, instead of reading past its end.
        for (size_t i = 0; i < units.size(); ++i)
            ASSERT_TRUE(VisitorChangeUnitXP(units[i], stackXp.at(i), m_map.get(), kVisitorApply));
        const KyVector<CNorvastID>& garrison = Capital()->GetGroup().GetUnits();
        for (size_t i = 0; i < garrison.size(); ++i)
            ASSERT_TRUE(VisitorChangeUnitXP(garrison[i], garrisonXp.at(i), m_map.get(), kVisitorApply));
    }
    // The units of both groups with experience 0.
    std::vector<CNorvastID> Unseasoned() const {
        // Zero marks the units a test expects to lose, so the lists given to BuildCapital choose
        // them. Call this before Place, while those units still exist.
        std::vector<CNorvastID> ids;
        // The casts give both entries the same pointer type, which a braced list in a range-based
        // for needs.
        for (const CNorUnitGroup* group :
             {static_cast<const CNorUnitGroup*>(&GetStack(m_map.get(), stack)->GetGroup()),
              static_cast<const CNorUnitGroup*>(&Capital()->GetGroup())})
            for (const CNorvastID& unit : group->GetUnits())
                if (GetUnit(m_map.get(), unit)->GetExperience() == 0) ids.push_back(unit);
        return ids;
    }

    // The capital's visiting stack, set by BuildCapital and valid only for the map it was built
    // in.
    CNorvastID stack;
};

// Six units, an allowance of 2 and one free garrison place: the two least experienced units of
// both groups leave the game, and the stack keeps the new leader and two units.
TEST_F(ImportRoomTest, TheLeastExperiencedLeaveAndTheRestMoveToTheGarrison) {
    struct Case {
        const char* what;
        std::vector<int32_t> stackXp;
        std::vector<int32_t> garrisonXp;
    };
    // The zeros choose who has to go, two in each case. The leader has 9 in both, so his removal
    // is not part of this test; in the second case the zeros are not adjacent, so taking
    // neighbouring units would not pass.
    const Case cases[] = {
        {"both from the garrison", {9, 5, 5, 5, 5, 5}, {0, 0, 7, 7, 7}},
        {"both from the stack", {9, 0, 5, 5, 0, 5}, {7, 7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Place changes the map, so each case needs a new scenario, and the capital has to be
        // built again in it.
        m_map = s_world->SampleScenario();
        ASSERT_NO_FATAL_FAILURE(BuildCapital(c.stackXp, c.garrisonXp));
        // Only the ids are kept, so they can still be looked up after the units are gone, when the
        // lookup must give null.
        const std::vector<CNorvastID> leaving = Unseasoned();
        ASSERT_EQ(leaving.size(), 2u);
        std::string error;
        auto store = CImportLeaderStore::FromMessage(ValidLeader(), error);
        ASSERT_NE(store, nullptr) << error;
        ASSERT_TRUE(store->Place(Player(1), *m_map));
        for (const CNorvastID& unit : leaving)
            EXPECT_EQ(GetUnit(m_map.get(), unit), nullptr);
        const CNorStack* held = GetStack(m_map.get(), Capital()->GetVisitingStack());
        ASSERT_NE(held, nullptr);
        // The new leader and the two units his room of 2 allows.
        EXPECT_EQ(held->GetGroup().GetUnitCount(), 3);
        EXPECT_EQ(Capital()->GetGroup().GetUnitCount(), 6);
        EXPECT_STREQ(GetUnit(m_map.get(), held->GetLeader())->GetName(), "Aldric the Bold");
    }
}

// A removal the stack refuses (its living leader among the least experienced, while others stay
// with him) fails the placement before anything is kept.
TEST_F(ImportRoomTest, APlacementBoundToFailLeavesTheCapitalAsItWas) {
    // The two zeros belong to the stack's leader and to one garrison soldier, so these two are the
    // least experienced. Five soldiers would remain with the leader, which is why his removal is
    // refused.
    ASSERT_NO_FATAL_FAILURE(BuildCapital({0, 5, 5, 5, 5, 5}, {0, 7, 7, 7, 7}));
    std::string error;
    auto store = CImportLeaderStore::FromMessage(ValidLeader(), error);
    ASSERT_NE(store, nullptr) << error;
    // Taken after BuildCapital, so that any difference comes from Place. The records cover the
    // map's objects and not just the capital, so a garrison soldier removed before the refusal
    // would show up.
    const std::vector<std::string> before = ObjectRecordSet(*m_map);
    EXPECT_FALSE(store->Place(Player(1), *m_map));
    EXPECT_EQ(ObjectRecordSet(*m_map), before);
}

// A heretic leader, whose type may use talismans, keeps the charges his imported talisman carried;
// with none given it has a new talisman's charges.
TEST_F(ImportLeaderStoreTest, AnImportedTalismanKeepsItsCharges) {
    constexpr char kTalismanLeader[] = "G000UU0040";
    // Read once from the first scenario; each case reloads the same sample, where the id names the
    // same capital.
    const CNorvastID capitalId = FortificationAt(kHereticCapital);
    // Keeps the second case meaningful. With a maximum of 1 it would give 0 charges, which stands
    // for none given and yields a full talisman, while the table would expect 0.
    ASSERT_GE(ImportMaxCharges(), 2);
    const struct {
        int32_t given;
        int32_t kept;
    } cases[] = {{1, 1}, {ImportMaxCharges() - 1, ImportMaxCharges() - 1}, {0, ImportMaxCharges()}};
    for (const auto& c : cases) {
        SCOPED_TRACE("charges " + std::to_string(c.given));
        m_map = s_world->SampleScenario();
        // Fields not set here keep the message's defaults, so the leader brings no upgrades and
        // only the talisman.
        CImportLeaderMsg msg;
        msg.present = true;
        msg.name = "Morwen";
        msg.race = LRaceCategory::L_HERETIC;
        msg.baseType = IdOf(kTalismanLeader);
        msg.level = ImportSoldier(kTalismanLeader)->GetLevel();
        msg.items.push_back({2, IdOf(kImportTalisman), c.given});
        std::string error;
        auto store = CImportLeaderStore::FromMessage(msg, error);
        ASSERT_NE(store, nullptr) << error;
        ASSERT_TRUE(store->Place(Player(2), *m_map));
        const CFortification* capital = GetFortification(m_map.get(), capitalId);
        ASSERT_NE(capital, nullptr);
        const CNorStack* stack = GetStack(m_map.get(), capital->GetVisitingStack());
        ASSERT_NE(stack, nullptr);
        const CNorvastID talismanId = stack->GetSlot(2);
        const CNorItem* talisman = GetItem(m_map.get(), talismanId);
        ASSERT_NE(talisman, nullptr);
        EXPECT_EQ(talisman->GetItemType(), IdOf(kImportTalisman));
        // The charges are kept in one object of the map under the item's id, not in the item
        // itself.
        const CNorTalismanCharges* held = GetTalismanCharges(m_map.get());
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->GetTalismanCharge(talismanId), c.kept);
    }
}

// A scenario item in the slot is taken off (it stays in the inventory) for the imported one.
TEST_F(ImportRoomTest, AnItemInTheSlotMakesWayForTheImportedOne) {
    // The least experienced units are both in the garrison, so the stack and its leader do not
    // stand in the way of the placement.
    ASSERT_NO_FATAL_FAILURE(BuildCapital({9, 5, 5, 5, 5, 5}, {0, 0, 7, 7, 7}));
    const CNorvastID stackId = stack;
    ASSERT_TRUE(VisitorCreateItem(stackId, IdOf(kImportArmor), m_map.get(), kVisitorApply));
    // The new item is taken to be the last one in the inventory.
    const CNorvastID scenarioArmor = GetStack(m_map.get(), stackId)->GetInventory().GetItems().back();
    // Slot 4 is the one the valid leader's armor asks for, which creates the conflict.
    ASSERT_TRUE(VisitorEquipItem(stackId, scenarioArmor, 4, m_map.get(), kVisitorApply));
    std::string error;
    CImportLeaderMsg msg = ValidLeader();
    auto store = CImportLeaderStore::FromMessage(msg, error);
    ASSERT_NE(store, nullptr) << error;
    ASSERT_TRUE(store->Place(Player(1), *m_map));
    const CNorStack* held = GetStack(m_map.get(), stackId);
    const CNorvastID worn = held->GetSlot(4);
    // Both armors are of the same type, so only the ids can show that the imported one has
    // replaced the other.
    EXPECT_NE(worn, scenarioArmor);
    EXPECT_EQ(GetItem(m_map.get(), worn)->GetItemType(), IdOf(kImportArmor));
    const KyVector<CNorvastID>& inventory = held->GetInventory().GetItems();
    EXPECT_NE(std::find(inventory.begin(), inventory.end(), scenarioArmor), inventory.end());
}

} // namespace
