#include "ImgLib/AudioRgn/AudioRgn.h"

#include "SampleData/CSampleObjectMaker.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorSite.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

// The sound of every object of a map that has one, by the object's identifier.
std::map<std::string, std::string> AudioKindSounds(const INorvastObjectMap& map) {
    std::map<std::string, std::string> sounds;
    for (auto it = map.Begin(), end = map.End(); !it->Equals(*end); it->Next()) {
        std::unique_ptr<IAudioRegion> region(CreateAudioRegion(&map, *it->GetCurrentId()));
        if (region) sounds[it->GetCurrentId()->ToString().str()] = region->GetSoundName();
    }
    return sounds;
}

// The sound of one object; "" when it has none.
std::string AudioKindSound(const INorvastObjectMap& map, const char* id) {
    std::unique_ptr<IAudioRegion> region(CreateAudioRegion(&map, kytest::Id(id)));
    return region ? region->GetSoundName() : "";
}

class AudioRegionKindsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_world = new kytest::TestWorld(); }
    static void TearDownTestSuite() {
        delete s_world;
        s_world = nullptr;
    }
    static kytest::TestWorld* s_world;
};
kytest::TestWorld* AudioRegionKindsTest::s_world = nullptr;

// The sample's objects with a sound: capitals by their owners' races, towns, ruins, the windmill
// merchant (picture 0; the merchant of picture 1, the other of the second scenario and the camp have
// none), the mage tower, the trainer, the gold crystal (not the red and the white one) and the
// cemetery landmark.
TEST_F(AudioRegionKindsTest, SampleScenario) {
    const std::unique_ptr<CNorvastScenarioMap> map = s_world->SampleScenario();
    ASSERT_TRUE(map);
    const std::map<std::string, std::string> expected = {
        {"S001CR0000", "GOLDMINE"}, {"S001FT0000", "CAPHU"},    {"S001FT0001", "CAPHE"},
        {"S001FT0002", "CITY"},     {"S001FT0003", "CITY"},     {"S001FT0004", "CITY"},
        {"S001FT0005", "CITY"},     {"S001FT0006", "CITY"},     {"S001FT0007", "CITY"},
        {"S001FT0008", "CITY"},     {"S001FT0009", "CITY"},     {"S001FT000a", "CITY"},
        {"S001MM0000", "CEMETARY"}, {"S001RU0000", "RUIN"},     {"S001RU0001", "RUIN"},
        {"S001RU0002", "RUIN"},     {"S001SI0000", "WINDMILL"}, {"S001SI0002", "MAGICTW"},
        {"S001SI0003", "TRAINCMP"}};
    EXPECT_EQ(AudioKindSounds(*map), expected);
    // The region sits on the object: a capital of 5 x 5 cells at (2, 12).
    std::unique_ptr<IAudioRegion> capital(CreateAudioRegion(map.get(), kytest::Id("S001FT0000")));
    ASSERT_TRUE(capital);
    EXPECT_EQ(capital->GetCentreCell(), CKyPoint(4, 14));
    EXPECT_EQ(capital->GetSoundPoint(), CKyPoint(2 * 64 + 160, 12 * 32 + 80));
    EXPECT_EQ(capital->GetPriority(), 4);
    // Identifiers of other types and of missing objects give none.
    for (const char* other :
         {"S001KC0000", "S001BG0000", "S001CR0001", "S001SI0001", "S001SI0004", "S001FT00ff", "S001PL0001"})
        EXPECT_EQ(AudioKindSound(*map, other), "") << other;
}

// The four-player sample's capitals, one of each race: the dwarves' sounds as "CAPDW".
TEST_F(AudioRegionKindsTest, CapitalsOfEveryRace) {
    ASSERT_TRUE(s_world->SampleScenario());
    std::string error;
    const std::unique_ptr<CNorvastScenarioMap> map =
        CSampleScenarioBuilder(CSampleScenarioBuilder::FourContent()).Build(error);
    ASSERT_TRUE(map) << error;
    std::map<std::string, int> capitals;
    for (const auto& [id, name] : AudioKindSounds(*map))
        if (name.rfind("CAP", 0) == 0) ++capitals[name];
    EXPECT_EQ(capitals, (std::map<std::string, int>{{"CAPDW", 1}, {"CAPHE", 1}, {"CAPHU", 1}, {"CAPUN", 1}}));
}

// One change to one object of the sample, and the sound it then has.
TEST_F(AudioRegionKindsTest, ConditionsOfTheKinds) {
    struct Case {
        const char* what;
        const char* id;
        std::function<bool(CNorvastScenarioMap&, CSampleBuildVisitor&)> change;
        const char* sound;
    };
    auto landmarkType = [](const char* type) {
        return [type](CNorvastScenarioMap& map, CSampleBuildVisitor& visitor) {
            CNorLandmark* landmark = GetLandmark(&map, kytest::Id("S001MM0000"));
            return landmark && landmark->SetLandmarkType(visitor, kytest::Id(type));
        };
    };
    auto merchantPicture = [](int32_t image) {
        return [image](CNorvastScenarioMap& map, CSampleBuildVisitor&) {
            CNorSite* site = GetSite(&map, kytest::Id("S001SI0000"));
            if (site) site->SetIsoImage(image);
            return site != nullptr;
        };
    };
    auto crystalResource = [](const LResourceType& resource) {
        return [&resource](CNorvastScenarioMap& map, CSampleBuildVisitor&) {
            CNorCrystal* crystal = GetCrystal(&map, kytest::Id("S001CR0001"));
            if (crystal) crystal->SetResource(resource);
            return crystal != nullptr;
        };
    };
    const Case cases[] = {
        {"waterfall", "S001MM0000", landmarkType("G000MM0006"), "WATRFALL"},
        {"torch", "S001MM0000", landmarkType("G000MM0005"), "TORCH"},
        {"lava", "S001MM0000", landmarkType("G000MM0023"), "LAVA"},
        {"cemetery", "S001MM0000", landmarkType("G000MM0025"), "CEMETARY"},
        {"whirlpool", "S001MM0000", landmarkType("G000MM0073"), "WHIRL"},
        {"landmark without a sound", "S001MM0000", landmarkType("G000MM0002"), ""},
        {"merchant picture 1", "S001SI0000", merchantPicture(1), ""},
        {"merchant picture 2", "S001SI0000", merchantPicture(2), ""},
        {"crystal of gold", "S001CR0001", crystalResource(LResourceType::L_GOLD), "GOLDMINE"},
        {"crystal of orange", "S001CR0001", crystalResource(LResourceType::L_ORANGE), ""},
        {"capital of the neutrals", "S001FT0001",
         [](CNorvastScenarioMap& map, CSampleBuildVisitor&) {
             CFortification* capital = GetFortification(&map, kytest::Id("S001FT0001"));
             CFortification* town = GetFortification(&map, kytest::Id("S001FT0004"));
             return capital && town && capital->SetOwner(town->GetOwner(), town->GetSubRace());
         },
         "CAPDW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CNorvastScenarioMap> map = s_world->SampleScenario();
        ASSERT_TRUE(map);
        CSampleBuildVisitor visitor(map.get());
        ASSERT_TRUE(c.change(*map, visitor));
        EXPECT_EQ(AudioKindSound(*map, c.id), c.sound);
    }
}

} // namespace
