#pragma once
// The base of a test suite that plays on one world: the sample Globals, changed by the suite or not,
// written to a temporary game folder and loaded once before the suite's first test, and removed
// after its last. Every test of the suite stops at once, showing the load's message, when the load
// failed.
//
// A suite that loads the valid set derives and is done. One that changes the set first, or builds
// more on the loaded world (a scenario, players), writes its own SetUpTestSuite:
//
//     static void SetUpTestSuite() {
//         kytest::TestWorld& w = NewWorld();
//         w.Set(...);
//         LoadWorld();
//         if (WorldLoaded()) s_map = ...;
//     }
//     static void TearDownTestSuite() {
//         delete s_map;  // what stands on the world goes first
//         WorldSuite::TearDownTestSuite();
//     }
//
// The statics are shared by every suite of a test program that derives from the same base; suites
// run one after another and each creates and deletes its world in its own suite set-up and
// tear-down. `WorldSuiteOn<Base>` puts the world under a fixture of its own (a renderer, a pack
// library); `WorldSuite` stands on the plain test.
#include "GlobalData/CGlobalData.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace kytest {

template <class Base = ::testing::Test>
class WorldSuiteOn : public Base {
public:
    // The suites below name their base so, whatever fixture it stands on.
    using WorldSuite = WorldSuiteOn;

    // The valid set, loaded.
    static void SetUpTestSuite() {
        NewWorld();
        LoadWorld();
    }
    static void TearDownTestSuite() {
        delete s_world;
        s_world = nullptr;
        s_loadError.clear();
    }

protected:
    // Stops the test when the suite's world did not load. A derived SetUp calls it first, through
    // ASSERT_NO_FATAL_FAILURE so that it stops too.
    void SetUp() override {
        Base::SetUp();
        ASSERT_TRUE(s_loadError.empty()) << s_loadError;
        ASSERT_NE(GlobalDataGet(), nullptr) << "the process holds no global data";
    }

    // A new world of the valid set, not yet loaded, for the suite's changes.
    static TestWorld& NewWorld() {
        delete s_world;
        s_world = new TestWorld;
        s_loadError.clear();
        return *s_world;
    }
    // Loads the world whole; a failure keeps the load's message for every test of the suite.
    static void LoadWorld() {
        const GlobalLoadResult result = s_world->LoadAll();
        s_loadError =
            result.code != 0 ? std::string("the world does not load: ") + result.message.c_str() : "";
    }
    static bool WorldLoaded() { return s_world && s_loadError.empty() && GlobalDataGet(); }

    static inline TestWorld* s_world = nullptr;
    // Empty, or why the suite's world did not load.
    static inline std::string s_loadError;
};

using WorldSuite = WorldSuiteOn<>;

} // namespace kytest
