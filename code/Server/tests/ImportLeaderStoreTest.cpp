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
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace effecttest;

namespace {

constexpr char kImportBanner[] = "G000IG0005";
constexpr char kImportTalisman[] = "G000IG0008";
constexpr char kImportArmor[] = "G000IG0001";
constexpr char kImportBoots[] = "G000IG0006";
// Leader abilities of the human lord, and a modifier no lord offers.
constexpr char kImportAbility[] = "G000UM0001";
constexpr char kImportAbility2[] = "G000UM0005";

const IUsSoldier* ImportSoldier(const char* type) {
    return QueryIUsSoldier(FindGlobalUnitType(IdOf(type)));
}

int32_t ImportMaxCharges() {
    return GlobalDataGet()->GetGlobalVariables()->TalismanCharges();
}

class ImportLeaderStoreTest : public EffectWorldTest {
protected:
    CImportLeaderMsg ValidLeader() const {
        CImportLeaderMsg msg;
        msg.present = true;
        msg.name = "Aldric the Bold";
        msg.race = LRaceCategory::L_HUMAN;
        msg.baseType = IdOf(kHumanLeader);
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
             m.items.push_back({0, IdOf(kImportBanner), 0});
         }},
        {"an unknown item",
         [](CImportLeaderMsg& m) {
             m.items.push_back({6, IdOf("G000IG0fff"), 0});
         }},
        {"an item its slot does not take",
         [](CImportLeaderMsg& m) {
             m.items.push_back({6, IdOf(kImportArmor), 0});
         }},
        {"charges past the talisman's",
         [](CImportLeaderMsg& m) { m.items[1].charges = ImportMaxCharges() + 1; }},
        {"negative charges",
         [](CImportLeaderMsg& m) {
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
    CImportLeaderMsg edge = ValidLeader();
    edge.room = 5;
    edge.experience = 0;
    edge.items.push_back({2, IdOf(kImportTalisman), ImportMaxCharges()});
    edge.name = std::string(size_t(CNorUnit::kMaxNameLength), 'z');
    EXPECT_NE(CImportLeaderStore::FromMessage(edge, error), nullptr) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImportLeaderMsg msg = ValidLeader();
        c.change(msg);
        EXPECT_EQ(CImportLeaderStore::FromMessage(msg, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(ImportLeaderStoreTest, ALeaderWithoutACapitalStackGetsAStackOfHisOwn) {
    std::string error;
    auto store = CImportLeaderStore::FromMessage(ValidLeader(), error);
    ASSERT_NE(store, nullptr) << error;
    const CNorvastID old = Capital()->GetVisitingStack();
    if (!old.IsEmpty()) {
        ASSERT_TRUE(VisitorEraseStack(old, m_map.get(), kVisitorApply));
    }
    const std::vector<CNorvastID> garrison(Capital()->GetGroup().GetUnits().begin(),
                                           Capital()->GetGroup().GetUnits().end());
    ASSERT_TRUE(store->Place(Player(1), *m_map));

    const CNorStack* stack = GetStack(m_map.get(), Capital()->GetVisitingStack());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetOwner(), Player(1));
    EXPECT_EQ(stack->GetGroup().GetUnitCount(), 1);
    const CNorUnit* leader = GetUnit(m_map.get(), stack->GetLeader());
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(leader->GetTypeId(), store->LeaderType());
    EXPECT_STREQ(leader->GetName(), "Aldric the Bold");
    EXPECT_EQ(leader->GetExperience(), 17);
    EXPECT_EQ(stack->GetBattleCount(), 4);
    EXPECT_EQ(stack->GetCreationLevel(), 1);
    KyVector<CNorvastID> modifiers;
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

} // namespace
