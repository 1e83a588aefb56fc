// BuildSampleData [--large] <game folder> [variant]: writes the sample data set's tables into the game
// folder (Globals/*.dbf ...), changed by the named variant of SampleData/Broken when one is given,
// then loads that global data and writes the sample scenario file (Exports/Sample.sg) and the
// scenario tables with the sample scenarios (Scens/*.dbf) on it, then adds the four-player scenario to
// the tables and writes it as a file (Exports/Four.sg). A variant whose global data does not load leaves the
// game folder without a sample scenario file and without scenario tables. With
// --large it also writes the large scenario file (Exports/Large.sg). The image packs go to Imgs/; a
// variant named after a broken images folder (FacesMissing ...) breaks one pack there and leaves the
// tables valid. The interface image pack goes to Interf/Interf.ff. The capital's layer description
// and pictures go to Imgs/ (Capital.dat, Capital.ff), its sounds to Sounds/Capital.wdb; a variant
// named after a broken capital description (LongPictureName ...) breaks Capital.dat alone. The map's
// ambient sounds go to Sounds/AudioRgn.wdb, the sample video clips to Video/. The battle sounds go to
// Sounds/ (battle.wdt, battle.wdb) and the music tracks to Music/; a variant named after a broken
// battle sound container (BattleCountBeyond ...) breaks battle.wdt alone.
#include "SampleData/SampleCampaign/SampleCampaign.h"
#include "SampleData/SampleDataBuilder.h"
#include "SampleData/SampleImgs/SampleAmbientSounds.h"
#include "SampleData/SampleImgs/SampleCapital.h"
#include "SampleData/SampleImgs/SampleImgs.h"
#include "SampleData/SampleImgs/SampleInterfPack.h"
#include "SampleData/SampleImgs/SampleVideo.h"
#include "SampleData/SampleScenarioFile.h"
#include "SampleData/SampleSounds.h"

#include <algorithm>
#include <map>
#include <vector>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The image packs, with the rod, shields and flag of every race of the sample's race table, and the
// capital's description, pictures and sounds.
bool WriteImages(const std::string& game, const std::string& variant, const std::string& capitalVariant,
                 std::string& error) {
    std::map<std::string, CSampleTable> tables;
    if (!LoadSampleTables(SampleDataSourceDir(), tables, error)) return false;
    std::vector<std::string> races;
    const auto it = tables.find("Globals/Grace.dbf");
    if (it != tables.end()) {
        const int field = it->second.FieldIndex("RACE_ID");
        for (const CSampleTable::Row& row : it->second.rows)
            if (field >= 0 && static_cast<size_t>(field) < row.size()) races.push_back(row[field]);
    }
    return WriteSampleImgs(game + "/Imgs", races, variant, error) &&
           WriteSampleCapital(SampleDataSourceDir() + "/Globals/GBuild.csv", game + "/Imgs", game + "/Sounds",
                              capitalVariant, error) &&
           WriteSampleAmbientSounds(game + "/Sounds", error) &&
           WriteSampleInterfPack(game + "/Interf/Interf.ff", error) && WriteSampleVideos(game + "/Video", error);
}

} // namespace

int main(int argc, char** argv) {
    const bool large = argc > 1 && std::string(argv[1]) == "--large";
    if (large) {
        --argc;
        ++argv;
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s [--large] <game folder> [variant]\n", argv[0]);
        return 2;
    }
    const std::string game = argv[1];
    const bool variant = argc == 3;
    const std::string variantName = variant ? argv[2] : "";
    const auto& imgsVariants = SampleImgsVariants();
    const bool imgsVariant = std::any_of(imgsVariants.begin(), imgsVariants.end(),
                                         [&](const SampleImgsVariant& v) { return variantName == v.name; });
    const auto& capitalVariants = SampleCapitalVariants();
    const bool capitalVariant =
        std::find(capitalVariants.begin(), capitalVariants.end(), variantName) != capitalVariants.end();
    const auto& soundVariants = SampleSoundVariants();
    const bool soundVariant =
        std::find(soundVariants.begin(), soundVariants.end(), variantName) != soundVariants.end();
    const bool packVariant = imgsVariant || capitalVariant || soundVariant;
    std::string error;
    if (!BuildSampleGame(SampleDataSourceDir(), game, packVariant ? "" : variantName, error) ||
        !WriteImages(game, imgsVariant ? variantName : "", capitalVariant ? variantName : "", error) ||
        !WriteSampleSounds(game, soundVariant ? variantName : "", error)) {
        std::fprintf(stderr, "BuildSampleData: %s\n", error.c_str());
        return 1;
    }
    std::printf("sample data written to %s%s%s\n", game.c_str(), variant ? " with the variant " : "",
                variant ? argv[2] : "");

    const std::string sample = SampleScenarioPath(game);
    const std::string scens = SampleScensPath(game);
    const auto env = LoadGameGlobals(game, error);
    if (env && WriteSampleScenarioFile(game, error)) {
        std::printf("sample scenario written to %s\n", sample.c_str());
        // The sample custom campaign packs quests made from the sample scenario.
        if (WriteSampleScenarioTables(game, error) && WriteSampleCampaign(game, error)) {
            std::printf("sample scenario tables written to %s\n", scens.c_str());
            if (!WriteFourScenario(game, error)) {
                std::fprintf(stderr, "BuildSampleData: the four-player scenario: %s\n", error.c_str());
                return 1;
            }
            std::printf("four-player scenario written to %s and %s\n", scens.c_str(),
                        FourScenarioPath(game).c_str());
            if (!large) return 0;
            if (WriteBuiltScenarioFile(CSampleScenarioBuilder::LargeContent(), LargeScenarioPath(game),
                                       error)) {
                std::printf("large scenario written to %s\n", LargeScenarioPath(game).c_str());
                return 0;
            }
            std::fprintf(stderr, "BuildSampleData: the large scenario: %s\n", error.c_str());
            return 1;
        }
    }
    // A file or tables of an earlier build would no longer match the global data.
    std::error_code ec;
    std::filesystem::remove(sample, ec);
    std::filesystem::remove(LargeScenarioPath(game), ec);
    std::filesystem::remove(FourScenarioPath(game), ec);
    std::filesystem::remove(SampleCampaignPath(game), ec);
    RemoveSampleScenarioTables(game);
    if (variant && !env) {
        std::printf("sample scenario not written: the global data does not load\n");
        return 0;
    }
    std::fprintf(stderr, "BuildSampleData: the sample scenario: %s\n", error.c_str());
    return 1;
}
