#pragma once
// One world for a test suite: the sample Globals written to a temporary game folder and loaded
// once before the suite's first test; every test of the suite stops at once when they failed.
#include "GlobalData/CGlobalData.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <string>

class SampleWorldSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_world = new kytest::TestWorld;
        const GlobalLoadResult result = s_world->LoadAll();
        s_loadError = result.code != 0 ? result.message.c_str() : "";
    }
    static void TearDownTestSuite() {
        delete s_world;
        s_world = nullptr;
    }
    void SetUp() override { ASSERT_NE(GlobalDataGet(), nullptr) << s_loadError; }

    static inline kytest::TestWorld* s_world = nullptr;
    static inline std::string s_loadError;
};
