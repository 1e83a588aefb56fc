// The stream registry: the scenario model's classes by their written-out names, the factory and
// the name of an object's own class.
#include "ScenTestFixture.h"

#include "ScenLib/CCapital.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/CNorRoad.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorSpellCast.h"
#include "ScenLib/CNorStackDestroyed.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CNorTomb.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapBlock.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CStreamRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using namespace scentest;

namespace {

// Derives from a registered class without being registered itself.
class CDerivedInfo : public CScenarioInfo {
public:
    using CScenarioInfo::CScenarioInfo;
};

} // namespace

// The registered classes in registration order: one row per class of the list.
TEST(CStreamRegistryTest, EveryListedClassRoundTrips) {
    RegisterScenarioStreamClasses();
    struct Row {
        const char* name;
        const std::type_info& type;
    };
    const std::vector<Row> rows = {
        {".?AVCCapital@@", typeid(CCapital)},
        {".?AVCNorVillage@@", typeid(CNorVillage)},
        {".?AVCNorvastMap@@", typeid(CNorvastMap)},
        {".?AVCNorvastMapBlock@@", typeid(CNorvastMapBlock)},
        {".?AVCNorvastMapFog@@", typeid(CNorvastMapFog)},
        {".?AVCNorvastPlan@@", typeid(CNorvastPlan)},
        {".?AVCNorPlayer@@", typeid(CNorPlayer)},
        {".?AVCPlayerKnownSpells@@", typeid(CPlayerKnownSpells)},
        {".?AVCNorRoad@@", typeid(CNorRoad)},
        {".?AVCScenarioInfo@@", typeid(CScenarioInfo)},
        {".?AVCNorStack@@", typeid(CNorStack)},
        {".?AVCNorTalismanCharges@@", typeid(CNorTalismanCharges)},
        {".?AVCNorUnit@@", typeid(CNorUnit)},
        {".?AVCNorLandmark@@", typeid(CNorLandmark)},
        {".?AVCNorItem@@", typeid(CNorItem)},
        {".?AVCNorBag@@", typeid(CNorBag)},
        {".?AVCNorRuin@@", typeid(CNorRuin)},
        {".?AVCNorTomb@@", typeid(CNorTomb)},
        {".?AVCPlayerBuildings@@", typeid(CPlayerBuildings)},
        {".?AVCNorSpellEffects@@", typeid(CNorSpellEffects)},
        {".?AVCNorCrystal@@", typeid(CNorCrystal)},
        {".?AVCNorRod@@", typeid(CNorRod)},
        {".?AVCNorDiplomacy@@", typeid(CNorDiplomacy)},
        {".?AVCNorLocation@@", typeid(CNorLocation)},
        {".?AVCNorMountains@@", typeid(CNorMountains)},
        {".?AVCNorSubRace@@", typeid(CNorSubRace)},
        {".?AVCNorQuestLog@@", typeid(CNorQuestLog)},
        {".?AVCNorStackTemplate@@", typeid(CNorStackTemplate)},
        {".?AVCNorStackDestroyed@@", typeid(CNorStackDestroyed)},
        {".?AVCTurnSummary@@", typeid(CTurnSummary)},
        {".?AVCNorSiteMage@@", typeid(CNorSiteMage)},
        {".?AVCNorSiteMercs@@", typeid(CNorSiteMercs)},
        {".?AVCNorSiteMerchant@@", typeid(CNorSiteMerchant)},
        {".?AVCNorSiteTrainer@@", typeid(CNorSiteTrainer)},
        {".?AVCNorSpellCast@@", typeid(CNorSpellCast)},
        {".?AVCNorEvent@@", typeid(CNorEvent)},
    };
    // Every class of the scenario model.
    EXPECT_EQ(rows.size(), 36u);
    const CStreamRegistry& registry = CStreamRegistry::Get();
    ASSERT_GE(registry.GetCount(), static_cast<int32_t>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const CStreamRegisterBase* entry = registry.GetEntry(static_cast<int32_t>(i));
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->GetName(), rows[i].name);
        std::unique_ptr<INorScenarioObject> object;
        const CNorvastID id = ObjectId(27, 0, 9);
        ASSERT_TRUE(CreateStreamObject(rows[i].name, id, &object)) << rows[i].name;
        EXPECT_TRUE(typeid(*object) == rows[i].type) << rows[i].name;
        EXPECT_EQ(object->GetId(), id);
        b_s name;
        EXPECT_TRUE(GetStreamClassName(object.get(), name));
        EXPECT_EQ(name, b_s(rows[i].name));
    }
    EXPECT_EQ(registry.GetEntry(registry.GetCount()), nullptr);
}

TEST(CStreamRegistryTest, LookUpsThatFail) {
    std::unique_ptr<INorScenarioObject> object;
    EXPECT_FALSE(CreateStreamObject(".?AVCScenarioinfo@@", ObjectId(27, 0), &object));
    EXPECT_EQ(object, nullptr);
    EXPECT_FALSE(CreateStreamObject(nullptr, ObjectId(27, 0), &object));
    EXPECT_FALSE(CreateStreamObject(".?AVCScenarioInfo@@", ObjectId(27, 0), nullptr));

    // A result that already holds an object is left as it was.
    std::unique_ptr<INorScenarioObject> held(new CScenarioInfo(ObjectId(27, 0, 5)));
    INorScenarioObject* before = held.get();
    EXPECT_FALSE(CreateStreamObject(".?AVCScenarioInfo@@", ObjectId(27, 0), &held));
    EXPECT_EQ(held.get(), before);

    // Only an object's own class counts: neither an unregistered class nor one derived from a
    // registered class has a name.
    b_s name("x");
    CUnregisteredRecord unregistered(ObjectId(36, 1));
    EXPECT_FALSE(GetStreamClassName(&unregistered, name));
    EXPECT_TRUE(name.empty());
    CDerivedInfo derived(ObjectId(27, 0));
    EXPECT_FALSE(GetStreamClassName(&derived, name));
    EXPECT_FALSE(GetStreamClassName(nullptr, name));
}

TEST(CStreamRegistryTest, ASecondRegistrationOfANameIsRefused) {
    static const CStreamRegister<CUnregisteredRecord> impostor(".?AVCScenarioInfo@@");
    EXPECT_FALSE(StreamRegisterClass(&impostor, ".?AVCScenarioInfo@@"));
    std::unique_ptr<INorScenarioObject> object;
    ASSERT_TRUE(CreateStreamObject(".?AVCScenarioInfo@@", ObjectId(27, 0), &object));
    EXPECT_NE(dynamic_cast<CScenarioInfo*>(object.get()), nullptr);
    EXPECT_FALSE(StreamRegisterClass(nullptr, ".?AVCOther@@"));
}
