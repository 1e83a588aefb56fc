// The unit modifiers, dynamic upgrades, transformations and the unit generator on the loaded sample
// set: every modifier builds the decorator of its group, a modifier chain acts on a sample unit
// type, sample types generate with their dynamic upgrades, and the transforming attack finds its
// unit types by size, also through a generated attack.
#include "GlobalData/CAttackTable.h"
#include "GlobalData/CDynUpgrade.h"
#include "GlobalData/CUmAttack.h"
#include "GlobalData/CUmStack.h"
#include "GlobalData/CUmUnit.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/CUnitTransformation.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/TUnitModifier.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using kytest::Id;
using kytest::TestWorld;

class UnitModifiersOnSample : public ::testing::Test {
protected:
    void SetUp() override {
        GlobalLoadResult result = m_world.LoadAll();
        ASSERT_EQ(result.code, 0) << result.message.c_str();
        data = GlobalDataGet();
        ASSERT_NE(data, nullptr);
    }
    const IUsUnit* Generated(const char* base, int level) {
        CNorvastID id = data->GetUnitGenerator()->GetGeneratedUnitId(Id(base), level);
        EXPECT_TRUE(data->GetUnitGenerator()->GenerateUnit(id)) << base << " at " << level;
        return data->GetUnits()->Find(id);
    }

    TestWorld m_world;
    CGlobalData* data = nullptr;
};

TEST_F(UnitModifiersOnSample, EveryModifierBuildsTheDecoratorOfItsGroup) {
    const CGlobalObjectTable* modifiers = data->GetModifiers();
    ASSERT_NE(modifiers, nullptr);
    EXPECT_EQ(modifiers->Size(), m_world.Table("GModif.dbf").rows.size());
    int groups[3] = {0, 0, 0};
    for (const auto& [id, record] : *modifiers) {
        SCOPED_TRACE(id.ToString().c_str());
        const auto* modifier = dynamic_cast<const TUnitModifier*>(record);
        ASSERT_NE(modifier, nullptr);
        const CUmModifier* prototype = modifier->GetPrototype();
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->GetModifierId(), id);
        EXPECT_STRNE(prototype->GetDescription(), "");
        EXPECT_TRUE(prototype->IsPositive() || prototype->IsNegative());
        if (modifier->GetGroup() == LModifGroup::L_UNIT) {
            EXPECT_NE(dynamic_cast<const CUmUnit*>(prototype), nullptr);
            ++groups[0];
        } else if (modifier->GetGroup() == LModifGroup::L_STACK) {
            EXPECT_NE(dynamic_cast<const CUmStack*>(prototype), nullptr);
            ++groups[1];
        } else {
            EXPECT_EQ(modifier->GetGroup(), LModifGroup::L_ATTACK);
            EXPECT_NE(dynamic_cast<const CUmAttack*>(prototype), nullptr);
            ++groups[2];
        }
    }
    for (int count : groups)
        EXPECT_GE(count, 2);
}

TEST_F(UnitModifiersOnSample, ChainOfSampleModifiersOnASampleSoldier) {
    IUsUnit* type = data->GetUnits()->Find(Id("G000UU0020"));
    ASSERT_NE(type, nullptr);
    const IUsSoldier* plain = QueryIUsSoldier(type);
    CPercent armor;
    const int baseArmor = plain->GetArmor(armor).Get();
    const int baseDamage = plain->GetAttack()->GetQtyDamage();

    IUsUnit* outer = type;
    for (const char* id : {"G000UM0001", "G000UM0005", "G000UM0004"}) {
        const auto* modifier = dynamic_cast<const TUnitModifier*>(data->GetModifiers()->Find(Id(id)));
        ASSERT_NE(modifier, nullptr);
        ASSERT_TRUE(modifier->CanApplyToUnit(outer)) << id;
        CUmModifier::AddToChain(outer, modifier->CreateModifier());
    }
    // The stack modifier does not fit a soldier.
    const auto* swift = dynamic_cast<const TUnitModifier*>(data->GetModifiers()->Find(Id("G000UM0002")));
    EXPECT_FALSE(swift->CanApplyToUnit(outer));

    const IUsSoldier* soldier = QueryIUsSoldier(outer);
    // 110 +25% = 137, then -30% = 137 - 41 = 96.
    EXPECT_EQ(soldier->GetHitPoints(), 96);
    // Armour +20, then -10, each layer within 0..90.
    EXPECT_EQ(soldier->GetArmor(armor).Get(), std::clamp(std::clamp(baseArmor + 20, 0, 90) - 10, 0, 90));
    EXPECT_EQ(soldier->GetImmunityBySource(LAttackSource::L_FIRE), LImmuneCat::L_ONCE);
    EXPECT_EQ(soldier->GetAttack()->GetQtyDamage(), std::min(300, baseDamage + baseDamage * 20 / 100));
    EXPECT_EQ(outer->GetId(), Id("G000UU0020"));
    EXPECT_TRUE(CUmModifier::RemoveFromChain(outer, Id("G000UM0001")));
    EXPECT_EQ(QueryIUsSoldier(outer)->GetHitPoints(), 110 - 33);
    CUmModifier::DeleteChain(outer);
    EXPECT_EQ(outer, type);
}

TEST_F(UnitModifiersOnSample, SampleTypesGenerateWithTheirDynamicUpgrades) {
    ASSERT_NE(data->GetDynUpgrades(), nullptr);
    EXPECT_EQ(data->GetDynUpgrades()->Size(), m_world.Table("GDynUpgr.dbf").rows.size());
    // A soldier of level 1 that switches upgrades at level 5: at level 7 the first applies four
    // times (10 hit points each), the second twice (5 each).
    const IUsUnit* soldier = Generated("G000UU0020", 7);
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(QueryIUsSoldier(soldier)->GetLevel(), 7);
    EXPECT_EQ(QueryIUsSoldier(soldier)->GetHitPoints(), 110 + 4 * 10 + 2 * 5);
    EXPECT_EQ(CastToIUsRacialSoldier(soldier)->GetPrevId(),
              data->GetUnitGenerator()->GetGeneratedUnitId(Id("G000UU0020"), 6));
    EXPECT_EQ(data->GetUnitGenerator()->GetBaseTypeId(soldier->GetId()), Id("G000UU0020"));
    // A leader of level 1 with the upgrade switch at level 10, at level 3.
    const IUsUnit* leader = Generated("G000UU0010", 3);
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(QueryIUsSoldier(leader)->GetHitPoints(), 150 + 2 * 15);
    EXPECT_EQ(QueryIUsStackLeader(leader)->GetMovement(), 20 + 2 * 2);
    EXPECT_NE(CastToIUsLeader(leader), nullptr);
}

TEST_F(UnitModifiersOnSample, TransformingAttackFindsUnitTypesBySize) {
    const CUnitTransformTable* transformations = data->GetTransformations();
    ASSERT_NE(transformations, nullptr);
    using Ids = std::vector<CNorvastID>;
    Ids small, big;
    transformations->GetTransformations(Id("G000AA0018"), true, small);
    transformations->GetTransformations(Id("G000AA0018"), false, big);
    EXPECT_EQ(small, (Ids{Id("G000UU0023"), Id("G000UU0025")}));
    EXPECT_EQ(big, (Ids{Id("G000UU0028")}));

    // A generated type of the soldier whose first attack transforms: its attack copy stands for it.
    const IUsUnit* generated = Generated("G000UU0046", 2);
    ASSERT_NE(generated, nullptr);
    const IAttack* copy = QueryIUsSoldier(generated)->GetAttack();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetId().GetType(), 15);
    Ids throughCopy;
    transformations->GetTransformations(copy->GetId(), true, throughCopy);
    EXPECT_EQ(throughCopy, small);
}

} // namespace
