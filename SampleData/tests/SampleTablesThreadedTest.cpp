// The sample in two threads at once: one saves S001 to a file and reads it back while the other
// builds the catalog of the game folder and loads S002 from the scenario tables. Each gets its whole
// result.
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CScenarioCatalog.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Writes the scenario tables and the sample file to a temporary world, then runs two threads that
// share its folders on disk but no scenario object. The expected records come from scenarios built
// in memory before the threads start. Each thread fills result variables of its own, and the main
// thread compares them after both joins.
TEST(SampleTablesThreads, FileSaveBesideCatalogAndTableLoad) {
    kytest::TestWorld world;
    ASSERT_EQ(world.LoadAll().code, 0);
    const std::string scens = world.WriteSampleScenarioTables();
    ASSERT_FALSE(scens.empty());
    ASSERT_FALSE(world.WriteSampleScenario().empty());
    const std::string exports = world.GameDir() + "/" + kSampleExportsFolder;
    std::unique_ptr<CNorvastScenarioMap> s001 = world.SampleScenario();
    std::unique_ptr<CNorvastScenarioMap> s002 = world.SecondScenario();
    ASSERT_TRUE(s001 && s002);
    // Recorded before the threads start, because the server thread then saves from s001 itself and
    // the main thread must not read it at the same time.
    const std::vector<std::string> s001Records = ObjectRecordSet(*s001);
    const std::vector<std::string> s002Records = ObjectRecordSet(*s002);
    kytest::TempDir saves;
    const std::string path = saves / "S001.sg";

    bool saved = false;
    std::string saveError;
    std::vector<std::string> fromFile;
    // The lambda captures by reference, so its results are declared before the thread and may be
    // read only after server.join().
    std::thread server([&] {
        saved = WriteScenarioFile(*s001, path, saveError);
        CNorvastScenarioMap read(CSampleScenarioBuilder::SampleScenarioId());
        // A failed save or read leaves fromFile empty, which then differs from s001Records.
        if (saved && LoadScenarioFile(read, path, saveError)) fromFile = ObjectRecordSet(read);
    });
    std::vector<std::string> listed;
    bool loaded = false;
    std::string loadError;
    std::vector<std::string> fromTables;
    std::thread ui([&] {
        const CScenarioCatalog catalog(scens.c_str(), exports.c_str(), nullptr);
        for (int32_t i = 0; i < catalog.GetCount(); ++i) {
            const CScenarioCatalogEntry& entry = *catalog.GetEntry(i);
            listed.push_back(std::string(entry.path.empty() ? "tables " : "file ") +
                             entry.scenarioId.ToString().c_str());
        }
        CNorvastScenarioMap read(CSampleScenarioBuilder::SecondScenarioId());
        loaded = LoadScenarioTables(read, scens, loadError);
        if (loaded) fromTables = ObjectRecordSet(read);
    });
    server.join();
    ui.join();

    EXPECT_TRUE(saved) << saveError;
    EXPECT_EQ(fromFile, s001Records);
    EXPECT_TRUE(loaded) << loadError;
    EXPECT_EQ(fromTables, s002Records);
    // The catalog's order is not part of the check, so the list is sorted first.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed,
              (std::vector<std::string>{"file S001SC0000", "tables S001SC0000", "tables S002SC0000"}));
}
