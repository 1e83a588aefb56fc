/*
 * Opens a small picture pack built from one list of names and checks which picture each battle
 * lookup hands back. The fixture loads the pack before each test, and a returned image is turned
 * back into its name, with an empty name standing for no picture. Plain lookups run through a
 * table of cases. Lookups that choose at random are checked by seeding the shared modulo
 * generator, making the expected draw, seeding it again with the same number and only then calling
 * the function, so the function's first draw must use the same range.
 */
#include "ImgLib/Images/BattleImg/BattleImages.h"

#include "ImgLib/CImageLibrary.h"
#include "ImgLibTestHelpers.h"
#include "KyBase/KyRandom.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The battle pack of the tests: told apart by their heights (PictureName).
const std::vector<std::string> kBattlePictures = {
    "CITY_0_BG",        "CITY_0_SHADOW",  "CITY_0_FG",       "CITY_1_BG",
    "CITY_1_SHADOW",    "CITY_1_FG",      "CITY_2_BG",       "CITY_2_SHADOW",
    "CITY_2_FG",        "WATER_0_BG",     "WATER_0_SHADOW",  "WATER_0_FG",
    "WATER_1_BG",       "FIBOOST1",       "FIDEFENDING",     "MRKLARGE",
    "MRKSMALL",         "MRKSMALLA",      "HEASMALL",        "HEALARGEA",
    "SELALL",           "ISELLARGE",      "INOSELALLA",      "PLYSMALL",
    "MRKCURLARGE",      "MRKEMPTYSMALL",  "EMPTYSELSMALLA",  "A",
    "UPGRADEUNS",       "UPGRADENEL",     "DEAD_HUMAN_SS01", "DEAD_HUMAN_SS02",
    "DEAD_HUMAN_SS123", "DEAD_HUMAN_LA1", "DEATH_HUMAN_S07", "DEATH_HUMAN_S09",
    "DEATH_HUMAN_L",    "PARASTILS",      "PETRSTILL",       "POISONANIMS",
    "UDOPPELL",
};

class BattleImagesTest : public kytest::WorldSuiteOn<imglibtest::PackLibraryTest> {
protected:
    // The wrappers matter because a fatal assertion inside a called function leaves only that
    // function. Without them, a failed base set-up would still go on to open the library.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WorldSuiteOn::SetUp());
        ASSERT_NO_FATAL_FAILURE(OpenLibrary({{"Battle.ff", kBattlePictures, {}}}));
    }

    // Takes ownership of the image: the lookups return a raw pointer that the caller must free,
    // and this does so once the name is known. Pass only a fresh result, not a pointer something
    // else owns.
    static std::string Name(IKyImage2* image) {
        std::unique_ptr<IKyImage2> owned(image);
        return imglibtest::PictureName(kBattlePictures, owned.get());
    }

};

// In the mark functions an animated name is the still name plus "A". The fallback goes one way
// only: GetSlotMark(true, true) finds no MRKLARGEA and gives MRKLARGE, while a still request for
// HEALARGE gives nothing although HEALARGEA is there.
TEST_F(BattleImagesTest, MarksIconsUpgradesAndEffectsWithTheirStillFallbacks) {
    // Named variables are needed because GetFaceStatusIcon takes a pointer, with null meaning no
    // status. Index 21 is the last entry of the table, 22 the first beyond it, and 3 lies inside
    // it but has no picture in this pack.
    const int32_t boost = 0, defending = 21, past = 22, negative = -1, missing = 3;
    struct Case {
        const char* what;
        // A deferred call, so each image is made and freed within its own pass of the loop.
        std::function<IKyImage2*()> get;
        std::string name;
    };
    // GetUnitSelectionMark takes size, healer and animated. A size outside 0..2 leaves the name
    // without a stem, so only the animated suffix "A" remains, and the pack holds a picture of
    // that name to show it. GetTargetMark puts a reachable flag before the animated one, and when
    // that is false the INOSEL name wins even for a healer.
    const Case cases[] = {
        {"a picture by name", [] { return GetBattleImage("FIBOOST1"); }, "FIBOOST1"},
        {"names keep their case", [] { return GetBattleImage("fiboost1"); }, ""},
        {"first status icon", [&] { return GetFaceStatusIcon(&boost); }, "FIBOOST1"},
        {"last status icon", [&] { return GetFaceStatusIcon(&defending); }, "FIDEFENDING"},
        {"status past the table", [&] { return GetFaceStatusIcon(&past); }, ""},
        {"negative status", [&] { return GetFaceStatusIcon(&negative); }, ""},
        {"status icon the pack lacks", [&] { return GetFaceStatusIcon(&missing); }, ""},
        {"no status", [] { return GetFaceStatusIcon(nullptr); }, ""},
        {"animated slot mark falls back to the still", [] { return GetSlotMark(true, true); }, "MRKLARGE"},
        {"animated slot mark", [] { return GetSlotMark(false, true); }, "MRKSMALLA"},
        {"still slot mark", [] { return GetSlotMark(false, false); }, "MRKSMALL"},
        {"current slot mark", [] { return GetCurrentSlotMark(true, true); }, "MRKCURLARGE"},
        {"large empty slot mark", [] { return GetEmptySlotMark(true, false); }, ""},
        {"small empty slot mark", [] { return GetEmptySlotMark(false, true); }, "MRKEMPTYSMALL"},
        {"large empty selection mark", [] { return GetEmptySelectionMark(true, true); }, ""},
        {"small empty selection mark", [] { return GetEmptySelectionMark(false, true); }, "EMPTYSELSMALLA"},
        {"player mark", [] { return GetPlayerMark(false, true); }, "PLYSMALL"},
        {"healer's selection", [] { return GetUnitSelectionMark(0, true, false); }, "HEASMALL"},
        {"healer's large selection, animated only", [] { return GetUnitSelectionMark(1, true, false); }, ""},
        {"healer's large selection animated", [] { return GetUnitSelectionMark(1, true, true); },
         "HEALARGEA"},
        {"selection of all", [] { return GetUnitSelectionMark(2, false, true); }, "SELALL"},
        {"a size outside 0..2 looks up \"A\" alone", [] { return GetUnitSelectionMark(3, false, true); },
         "A"},
        {"and nothing when still", [] { return GetUnitSelectionMark(-1, false, false); }, ""},
        {"selectable target", [] { return GetTargetMark(1, false, true, false); }, "ISELLARGE"},
        {"healable target", [] { return GetTargetMark(0, true, true, true); }, "HEASMALL"},
        {"target out of reach", [] { return GetTargetMark(2, true, false, true); }, "INOSELALLA"},
        {"small undead upgrade", [] { return GetUpgradeImage(false, LRaceCategory::L_UNDEAD); },
         "UPGRADEUNS"},
        {"another race's upgrade", [] { return GetUpgradeImage(true, LRaceCategory::L_NEUTRAL_ELF); },
         "UPGRADENEL"},
        {"paralysed still, large", [] { return GetEffectAnimation(EBattleEffect::kParalysedStill, true); },
         "PARASTILS"},
        {"petrified still, large", [] { return GetEffectAnimation(EBattleEffect::kPetrifiedStill, true); },
         "PETRSTILL"},
        {"small poison", [] { return GetEffectAnimation(EBattleEffect::kPoison, false); }, "POISONANIMS"},
        {"large undoppelganger", [] { return GetEffectAnimation(EBattleEffect::kUndoppelganger, true); },
         "UDOPPELL"},
        {"an effect the pack lacks", [] { return GetEffectAnimation(EBattleEffect::kRevive, true); }, ""},
        {"an effect outside the list",
         [] { return GetEffectAnimation(static_cast<EBattleEffect>(40), true); }, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Name(c.get()), c.name) << c.what;
    // The name is a race code followed by S or L for the size. It is built without looking in the
    // pack, which has no UPGRADEHEL.
    EXPECT_EQ(GetUpgradeImageName(false, LRaceCategory::L_UNDEAD).str(), "UPGRADEUNS");
    EXPECT_EQ(GetUpgradeImageName(true, LRaceCategory::L_HERETIC).str(), "UPGRADEHEL");
}

// All three layers must carry the same variant number, so one draw has to serve background, shadow
// and foreground together.
TEST_F(BattleImagesTest, BackgroundsDrawTheirVariantFromTheModuloGenerator) {
    // The pack has CITY_0 to CITY_2 complete, hence 3 variants. WATER_1 has a background but no
    // shadow or foreground, and it must not count, hence 1.
    struct {
        int32_t place;
        uint32_t variants;
        const char* word;
    } const cases[] = {{kBattlePlaceCity, 3, "CITY"}, {kBattlePlaceWater, 1, "WATER"}};
    for (const auto& c : cases) {
        std::set<std::string> seen;
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            SeedRandomModulo(seed);
            const std::string variant = std::to_string(RandomModulo(c.variants));
            // Puts the generator back to where it stood before the expected draw; otherwise the
            // function would see the second number of the sequence.
            SeedRandomModulo(seed);
            std::unique_ptr<IKyImage2> back, shadow, front;
            GetBattleBackground(c.place, back, shadow, front);
            const std::string stem = std::string(c.word) + "_" + variant + "_";
            EXPECT_EQ(imglibtest::PictureName(kBattlePictures, back.get()), stem + "BG") << seed;
            EXPECT_EQ(imglibtest::PictureName(kBattlePictures, shadow.get()), stem + "SHADOW") << seed;
            EXPECT_EQ(imglibtest::PictureName(kBattlePictures, front.get()), stem + "FG") << seed;
            seen.insert(variant);
        }
        // Twelve seeds must between them reach every variant, so a function stuck on one city
        // picture fails here.
        EXPECT_EQ(seen.size(), c.variants) << c.word;
    }
    // A place the pack has no pictures of gives three nulls; places outside the table too, and
    // without a draw.
    SeedRandomModulo(5);
    // The first number after seed 5 serves as a probe: if a later call draws nothing, the next
    // draw after the same seed is this number again.
    const uint32_t first = RandomModulo(1000);
    for (int32_t place : {int32_t{kBattlePlaceBoat}, -1, int32_t{kBattlePlaceCount}, 1 << 30}) {
        SeedRandomModulo(5);
        // The background starts out holding a real picture, so the check also proves that the call
        // clears what the caller passed in.
        std::unique_ptr<IKyImage2> back(GetBattleImage("FIBOOST1")), shadow, front;
        GetBattleBackground(place, back, shadow, front);
        EXPECT_FALSE(back || shadow || front) << place;
        // The boat is a valid place, so whether it uses up a draw is left open; only places
        // outside the table must leave the generator alone.
        if (place != kBattlePlaceBoat) {
            EXPECT_EQ(RandomModulo(1000), first) << place;
        }
    }
}

TEST_F(BattleImagesTest, DeadBodiesAndDeathAnimationsOfAUnitType) {
    // G000UU0020 is a small human soldier, G000UU0028 a big one.
    std::set<std::string> bodies;
    // Only the two-digit names SS01 and SS02 take part. DEAD_HUMAN_SS123 is in the pack too, but
    // the draw is expected to be over 2, with 0 giving SS01 and 1 giving SS02.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SeedRandomModulo(seed);
        const uint32_t expected = RandomModulo(2);
        SeedRandomModulo(seed);
        const std::string body = Name(GetDeadBodyImage(kytest::Id("G000UU0020"), true));
        EXPECT_EQ(body, expected == 0 ? "DEAD_HUMAN_SS01" : "DEAD_HUMAN_SS02") << seed;
        bodies.insert(body);
    }
    EXPECT_EQ(bodies.size(), 2u);
    // The big soldier has a single picture, found with the flag false. With it true there is none,
    // and the lookup does not fall back to the other kind.
    EXPECT_EQ(Name(GetDeadBodyImage(kytest::Id("G000UU0028"), false)), "DEAD_HUMAN_LA1");
    EXPECT_EQ(Name(GetDeadBodyImage(kytest::Id("G000UU0028"), true)), "");
    EXPECT_EQ(Name(GetDeadBodyImage(kytest::Id("G000UU7777"), true)), "");

    // The number comes from the digits that end the picture's name, so S07 gives 7. No seed is set
    // here, because the first matching name is taken rather than a random one.
    struct {
        const char* type;
        std::string name;
        int32_t number;
    } const deaths[] = {
        {"G000UU0020", "DEATH_HUMAN_S07", 7}, // the first of two
        {"G000UU0028", "DEATH_HUMAN_L", 0},   // no digits at the end
        {"G000UU7777", "", -5},               // unknown type: the number stays
    };
    for (const auto& d : deaths) {
        // Starting from -5 tells "set to 0" apart from "left untouched", which is the difference
        // between the second and the third case.
        int32_t number = -5;
        EXPECT_EQ(Name(GetDeathAnimation(kytest::Id(d.type), &number)), d.name) << d.type;
        EXPECT_EQ(number, d.number) << d.type;
    }
}

} // namespace
