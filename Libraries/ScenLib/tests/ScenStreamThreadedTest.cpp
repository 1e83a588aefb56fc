// The tables of the scenario model that the server thread and the user-interface thread both reach
// first: each is built once, whole, whichever thread comes first.
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/CStreamRegistry.h"

#include <gtest/gtest.h>

#include <thread>

TEST(CStreamCountTypesThreads, FirstUseFromTwoThreads) {
    const char* seen[2] = {};
    std::thread a([&] { seen[0] = CStreamCountTypes::Get().GetName(23); });
    std::thread b([&] { seen[1] = CStreamCountTypes::Get().GetName(23); });
    a.join();
    b.join();
    EXPECT_STREQ(seen[0], "TURNSUMMARY_ENTRIES");
    EXPECT_STREQ(seen[1], "TURNSUMMARY_ENTRIES");
}

TEST(CStreamRegistryThreads, FirstUseFromTwoThreads) {
    const CStreamRegisterBase* seen[2] = {};
    std::thread a([&] { seen[0] = CStreamRegistry::Get().Find(".?AVCScenarioInfo@@"); });
    std::thread b([&] { seen[1] = CStreamRegistry::Get().Find(".?AVCScenarioInfo@@"); });
    a.join();
    b.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
}
