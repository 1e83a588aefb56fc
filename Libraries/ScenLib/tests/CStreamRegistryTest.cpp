// The stream registry: the scenario model's classes by their written-out names, the factory and
// the name of an object's own class.
#include "ScenTestFixture.h"

#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CStreamRegistry.h"
#include "ScenLib/ScenClassRows.h"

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

// The registry holds the rows of the class list in their order: each name makes an object of its
// row's class, whose own class answers the name back; each name is the class's, written out.
TEST(CStreamRegistryTest, EveryListedClassRoundTrips) {
    RegisterScenarioStreamClasses();
    size_t count = 0;
    const ScenClassRow* rows = GetScenClassRows(count);
    // Every class of the scenario model.
    EXPECT_EQ(count, 36u);
    const CStreamRegistry& registry = CStreamRegistry::Get();
    ASSERT_GE(registry.GetCount(), static_cast<int32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const ScenClassRow& row = rows[i];
        EXPECT_EQ(std::string(row.registeredName), std::string(".?AV") + row.className + "@@");
        const CStreamRegisterBase* entry = registry.GetEntry(static_cast<int32_t>(i));
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->GetName(), row.registeredName);
        std::unique_ptr<INorScenarioObject> object;
        const CNorvastID id = ObjectId(row.idType, 0, 9);
        ASSERT_TRUE(CreateStreamObject(row.registeredName, id, &object)) << row.className;
        const std::unique_ptr<INorScenarioObject> made = row.make(id);
        EXPECT_TRUE(typeid(*object) == typeid(*made)) << row.className;
        EXPECT_EQ(object->GetId(), id);
        b_s name;
        EXPECT_TRUE(GetStreamClassName(object.get(), name));
        EXPECT_EQ(name, b_s(row.registeredName));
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
