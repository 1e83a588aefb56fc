#pragma once
// What the tests that play on the sample scenario share: the global data loaded and the built sample
// written to a file once for the suite, and a fresh load of that file for each use.
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class SampleFileFixture : public kytest::WorldSuite {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // Stops the test when the suite's set-up failed.
    void SetUp() override;

    // The suite's temporary folder, which holds the sample as "built.sg".
    static const kytest::TempDir& Dir() { return *s_dir; }
    // A fresh load of the sample file with its change sets reset; null with the load's errors.
    static std::unique_ptr<CNorvastScenarioMap> LoadSample(std::string& error);

    // Empty, or why the suite's set-up failed (the world's load too); a suite's own set-up may add to
    // it.
    static std::string s_setUpError;

private:
    static kytest::TempDir* s_dir;
};
