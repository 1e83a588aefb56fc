// The bytes of the large scenario: its file and the scenario tables it is written to are pinned by
// digests, so that a change in how the environments hold their streams, rows and look-ups shows
// as soon as one byte moves: the write of the built map, the write of a map loaded from it, and for
// the tables the write of a smaller scenario over it, which reuses, deletes and packs rows. Loads
// and saves repeated give the bytes of the first one back every second time.
#include "GlobalData/CGlobalData.h"
#include "KyBase/KyRandom.h"
#include "SampleData/CSampleLargeScenario.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class LargeScenarioBytesTest : public kytest::WorldSuite {};

constexpr int kLargeBytesPlots = 2 * CSampleLargeObjects::kSide / CSampleLargeObjects::kPlotSide;

// FNV-1a of some bytes; for a table, the header's date of the last update (bytes 1 to 3) is left out.
std::string LargeBytesDigest(const std::vector<uint8_t>& bytes, bool table) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (size_t i = 0; i < bytes.size(); ++i) {
        hash ^= table && i >= 1 && i <= 3 ? 0 : bytes[i];
        hash *= 0x100000001b3u;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// "<name> <digest>" per table of the folder, sorted by name.
std::vector<std::string> LargeTableDigests(const std::string& folder) {
    std::vector<std::string> digests;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".dbf")
            digests.push_back(entry.path().filename().string() + " " +
                              LargeBytesDigest(kytest::ReadBytes(entry.path().string()), true));
    std::sort(digests.begin(), digests.end());
    return digests;
}

// Writes the map to a file with the random generators in a fixed state, as every save of this test
// must hold the same header; the process's generators are put back.
std::vector<uint8_t> SaveLargeBytes(CNorvastScenarioMap& map, const std::string& path) {
    uint32_t position = 0;
    uint32_t words[kR250Words] = {};
    GetRandomState(&position, words);
    const RandomModuloState modulo = GetRandomModuloState();
    SetRandomState(7, R250StartWords());
    SetRandomModuloState({});
    std::string error;
    const bool ok = WriteScenarioFile(map, path, error);
    SetRandomState(position, words);
    SetRandomModuloState(modulo);
    EXPECT_TRUE(ok) << error;
    return ok ? kytest::ReadBytes(path) : std::vector<uint8_t>();
}

// The lines of a digest list as they stand in this file, to renew the pins when the format changes.
std::string LargeDigestList(const std::vector<std::string>& digests) {
    std::string text;
    for (const std::string& d : digests)
        text += "\"" + d + "\",\n";
    return text;
}

// What the writes of the tests give.
const char kLargeFile[] = "96c1a366bfd92949";
const std::vector<std::string> kLargeTables = {
    "SBag.dbf d81de8b7b8383121",     "SBuild.dbf 0727f4682297b552",   "SCSpell.dbf 4f355e18cc2eb63f",
    "SCWand.dbf 3b1fd7447ec643b5",   "SCount.dbf d1834696843a5a35",   "SCrys.dbf 61a14c6b29edaea2",
    "SEvCond.dbf 7dbfc364c7844e7c",  "SEvEffec.dbf 68aca291786c3b98", "SEvUnfog.dbf bf717ff1f902bd41",
    "SEvent.dbf 8d0e7c721e0ab70e",   "SFog.dbf 03b7dd5871387dbf",     "SFort.dbf f07158493ed88276",
    "SInfo.dbf 86cae209485eb760",    "SInventr.dbf b28a75280132a5aa", "SItem.dbf 74c4962a3059b2a4",
    "SLmark.dbf 9d679c497e1c1844",   "SLoc.dbf e8d323277be4fd45",     "SMage.dbf ab0b1d166cc0e42b",
    "SMapBlck.dbf a5d2a38f40c9b035", "SMapEl.dbf 0c868c983557d001",   "SMerch.dbf 1d5e93fdefdd6642",
    "SMercs.dbf 124e84e16311245b",   "SMounts.dbf 3f600a9289aa76be",  "SObjMap.dbf 0703b185826ae246",
    "SPlayer.dbf 52ee1107c6b10999",  "SRel.dbf 5db4a3434d01d2bd",     "SRoad.dbf a23a6f4d2ce8e3f0",
    "SRod.dbf e5d27535307b052b",     "SRuin.dbf 70c1c0da90cc3601",    "SRuinV.dbf ca74d57a82ea8a31",
    "SSEffec.dbf 1e1a0fb3a2f9b9c8",  "SSite.dbf 5ab1efc0c71d1017",    "SSiteV.dbf 009aa1e56b43dada",
    "SSpell.dbf 86b63bf1ee04e3ac",   "SStack.dbf cd1fc7bbc291812e",   "SStkDstr.dbf d2af810e48e92185",
    "SStkTemM.dbf 6f8a83d63dcfe8a3", "SStkTemp.dbf 09b3a08d0ffced39", "SSubRace.dbf 62ce076700188b3f",
    "STalisCh.dbf a1b63015272d52d1", "STomb.dbf ec13c77eb7c0f57a",    "STombE.dbf eafd573302b23131",
    "SUGroup.dbf 2322c8b931cf980d",  "SUnit.dbf 6cb8380e9e857312",    "SUnitM.dbf 6d57a2ffbba7a0ac",
    "TScen.dbf e2937173499d78f8",
};
const std::vector<std::string> kShrunkTables = {
    "SBag.dbf a46a7daa3d7cac22",     "SBuild.dbf 0727f4682297b552",   "SCSpell.dbf 61292d537935e032",
    "SCWand.dbf b3928f26424ac637",   "SCount.dbf 6b48e93696413f76",   "SCrys.dbf 68cf18a9e271268c",
    "SEvCond.dbf 08d26c15249cebd9",  "SEvEffec.dbf 968df19662fa0c0f", "SEvUnfog.dbf bf717ff1f902bd41",
    "SEvent.dbf 64d9db281f36efbf",   "SFog.dbf 03b7dd5871387dbf",     "SFort.dbf 1807d95b720aecca",
    "SInfo.dbf 86cae209485eb760",    "SInventr.dbf a419761d1119616b", "SItem.dbf 9f0a798f7694263d",
    "SLmark.dbf 9d679c497e1c1844",   "SLoc.dbf 583e6b8cc18f4ca0",     "SMage.dbf ab0b1d166cc0e42b",
    "SMapBlck.dbf 37125a9ad4616969", "SMapEl.dbf 7483ec2d75a54968",   "SMerch.dbf 1d5e93fdefdd6642",
    "SMercs.dbf 124e84e16311245b",   "SMounts.dbf 3f600a9289aa76be",  "SObjMap.dbf e96d8b64333b8c33",
    "SPlayer.dbf 52ee1107c6b10999",  "SRel.dbf 5db4a3434d01d2bd",     "SRoad.dbf 502474b1790382e6",
    "SRod.dbf 1d245a231d494960",     "SRuin.dbf dc58c4ad1c4a9e50",    "SRuinV.dbf aea4d8854bdae169",
    "SSEffec.dbf ab7689a18716ca50",  "SSite.dbf de87694b3a42dbb2",    "SSiteV.dbf 06dd56d81a059985",
    "SSpell.dbf 86b63bf1ee04e3ac",   "SStack.dbf eefae0c89a9266f2",   "SStkDstr.dbf d2af810e48e92185",
    "SStkTemM.dbf 6f8a83d63dcfe8a3", "SStkTemp.dbf c68966c1b3988c7d", "SSubRace.dbf 62ce076700188b3f",
    "STalisCh.dbf 98b682faa5ed2ae0", "STomb.dbf f99ce7043f54eda5",    "STombE.dbf eafd573302b23131",
    "SUGroup.dbf a3fc826856c17ce7",  "SUnit.dbf d26e5f2a2b42fb71",    "SUnitM.dbf aa9c57b22314b436",
    "TScen.dbf 9b2ca9c5d4b7c8cc",
};

std::unique_ptr<CNorvastScenarioMap> BuildLargeScenario(int plots) {
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> map =
        CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent(plots)).Build(error);
    EXPECT_NE(map, nullptr) << error;
    return map;
}

} // namespace

TEST_F(LargeScenarioBytesTest, TheFileKeepsItsBytesThroughALoad) {
    std::unique_ptr<CNorvastScenarioMap> large = BuildLargeScenario(kLargeBytesPlots);
    ASSERT_NE(large, nullptr);
    const std::string path = s_world->GameDir() + "/large.sg";
    const std::vector<uint8_t> saved = SaveLargeBytes(*large, path);
    EXPECT_EQ(LargeBytesDigest(saved, false), kLargeFile) << saved.size() << " bytes";

    // Loaded and saved again, three times: a load keeps the objects' order, so every save has the same bytes.
    std::vector<uint8_t> cycles[3];
    std::string from = path;
    for (int i = 0; i < 3; ++i) {
        CNorvastScenarioMap loaded(large->GetId());
        std::string error;
        ASSERT_TRUE(LoadScenarioFile(loaded, from, error)) << error;
        EXPECT_EQ(loaded.GetObjectCount(), large->GetObjectCount());
        from = s_world->GameDir() + "/again" + std::to_string(i) + ".sg";
        cycles[i] = SaveLargeBytes(loaded, from);
    }
    for (const std::vector<uint8_t>& cycle : cycles)
        EXPECT_TRUE(cycle == saved);
}

TEST_F(LargeScenarioBytesTest, TheTablesKeepTheirBytesThroughALoadAndASmallerWrite) {
    const std::string scens = s_world->WriteSampleScenarioTables();
    ASSERT_FALSE(scens.empty());
    std::unique_ptr<CNorvastScenarioMap> large = BuildLargeScenario(kLargeBytesPlots);
    ASSERT_NE(large, nullptr);
    std::string error;
    ASSERT_TRUE(WriteScenarioTables(*large, scens, error)) << error;
    const std::vector<std::string> written = LargeTableDigests(scens);
    EXPECT_EQ(written, kLargeTables) << LargeDigestList(written);

    // Read back and written again, three times: every row is reused in place, and a map read holds its
    // objects in the order of the map written, so every table keeps its bytes.
    std::vector<std::string> cycles[3];
    for (std::vector<std::string>& cycle : cycles) {
        CNorvastScenarioMap loaded(large->GetId());
        ASSERT_TRUE(LoadScenarioTables(loaded, scens, error)) << error;
        EXPECT_EQ(loaded.GetObjectCount(), large->GetObjectCount());
        ASSERT_TRUE(WriteScenarioTables(loaded, scens, error)) << error;
        cycle = LargeTableDigests(scens);
    }
    for (const std::vector<std::string>& cycle : cycles)
        EXPECT_EQ(cycle, written) << LargeDigestList(cycle);

    // Three plots over two rows of them: the rows left over are deleted and packed out.
    std::unique_ptr<CNorvastScenarioMap> small = BuildLargeScenario(3);
    ASSERT_NE(small, nullptr);
    ASSERT_TRUE(WriteScenarioTables(*small, scens, error)) << error;
    const std::vector<std::string> shrunk = LargeTableDigests(scens);
    EXPECT_EQ(shrunk, kShrunkTables) << LargeDigestList(shrunk);
    CNorvastScenarioMap reloaded(small->GetId());
    ASSERT_TRUE(LoadScenarioTables(reloaded, scens, error)) << error;
    EXPECT_EQ(reloaded.GetObjectCount(), small->GetObjectCount());
}
