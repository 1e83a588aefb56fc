// The two programs of the sample data set, run as the README runs them: BuildSampleData writes a
// game folder (optionally as a broken variant), LoadGlobals loads its global data step by step.
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The programs' folder of the build tree this test belongs to.
std::string Program(const std::string& name) {
    return std::string(KY_SAMPLE_PROGRAM_DIR) + "/" + name;
}

struct Outcome {
    int status;
    std::string out;
};

Outcome Start(const std::string& command) {
    Outcome run;
    run.status = kytest::RunCommand(command, &run.out);
    return run;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class SamplePrograms : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"BuildSampleData", "LoadGlobals"})
            ASSERT_TRUE(kytest::PathExists(Program(name))) << Program(name);
    }
    Outcome Build(const std::string& variant = "") {
        return Start(Program("BuildSampleData") + " " + m_game.Path() +
                     (variant.empty() ? "" : " " + variant));
    }
    Outcome Load() { return Start(Program("LoadGlobals") + " " + m_game.Path()); }

    kytest::TempDir m_game;
};

} // namespace

TEST_F(SamplePrograms, BuildAndLoadTheSampleSet) {
    Outcome built = Build();
    ASSERT_EQ(built.status, 0) << built.out;
    EXPECT_EQ(built.out, "sample data written to " + m_game.Path() + "\n");

    Outcome loaded = Load();
    EXPECT_EQ(loaded.status, 0) << loaded.out;
    // Each step is reported, with the slots it filled, in the order the steps fill them.
    const char* const expected[] = {
        "step 1 done\n  slot  0  TGlobal.dbf", "slot 31  LDthAnim.dbf   7 constants\nstep 3 done\n  slot 32",
        "step 4 done\n  slot 35  GLord.dbf",   "slot 48  GVars.dbf      82 values",
        "step 6 done\nglobal data loaded\n",
    };
    size_t at = 0;
    for (const char* part : expected) {
        size_t found = loaded.out.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << "\n" << loaded.out;
        at = found;
    }
    EXPECT_FALSE(Contains(loaded.out, "failed"));
}

// A broken variant: the message of the failing step, exit code 1, nothing of the later steps.
TEST_F(SamplePrograms, LoadReportsTheFailingStep) {
    Outcome built = Build("lres-swapped");
    ASSERT_EQ(built.status, 0) << built.out;
    EXPECT_TRUE(Contains(built.out, "with the variant lres-swapped")) << built.out;

    Outcome loaded = Load();
    EXPECT_EQ(loaded.status, 1) << loaded.out;
    EXPECT_TRUE(Contains(loaded.out, "step 1 done\n")) << loaded.out;
    const std::string failure = "step 2 failed:\nDB: Error mismatch value '2' in table 'LRes.dbf'\n";
    ASSERT_GE(loaded.out.size(), failure.size());
    EXPECT_EQ(loaded.out.substr(loaded.out.size() - failure.size()), failure) << loaded.out;
    EXPECT_FALSE(Contains(loaded.out, "global data loaded"));
}

TEST_F(SamplePrograms, BadArgumentsAreRefused) {
    struct Case {
        std::string command;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {Program("BuildSampleData"), 2, "usage: "},
        {Program("LoadGlobals"), 2, "usage: "},
        {Program("BuildSampleData") + " " + m_game.Path() + " ../Globals/LRes", 1,
         "BuildSampleData: bad variant name \"../Globals/LRes\""},
        {Program("BuildSampleData") + " " + m_game.Path() + " no-such-variant", 1,
         "BuildSampleData: cannot read "},
        // An empty game folder: the first step fails on the missing text table.
        {Program("LoadGlobals") + " " + m_game.Path(), 1, "step 1 failed:\nDB: Error opening '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Outcome run = Start(c.command);
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_TRUE(Contains(run.out, c.message)) << run.out;
    }
}
