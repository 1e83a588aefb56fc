// The RunBattle program on a sample game folder: a seeded battle prints the same rounds every time,
// ends with its winner and the units' experience; --dump prints the record after every step, and
// each dump reads back into a record that writes the same bytes and agrees with the record decoder
// written in python from the record's offset table; wrong arguments end with a reason.
#include "BattleRecord/CBattleState.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string RunBattleProgram(const std::string& name) {
    return std::string(KY_SAMPLE_PROGRAM_DIR) + "/" + name;
}

struct RunBattleOutcome {
    int status;
    std::string out;
};

// The status and the text come from one run, so a failed check can show the text the program
// printed.
RunBattleOutcome RunBattleStart(const std::string& command) {
    RunBattleOutcome run;
    run.status = kytest::RunCommand(command, &run.out);
    return run;
}

// The records of a --dump output, one per step.
std::vector<std::vector<uint8_t>> RunBattleDumps(const std::string& out) {
    // A header line opens a new record and the hex lines after it fill that record, so the result
    // keeps the order of the steps.
    std::vector<std::vector<uint8_t>> dumps;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // With a start position of 0, rfind can match only at the beginning of the line, which
        // makes this a prefix test.
        if (line.rfind("record after step", 0) == 0) {
            dumps.emplace_back();
            continue;
        }
        // Hex lines before the first header have no record to go to, and dumps.back() needs one;
        // the battle's ordinary output lines are skipped here too.
        if (dumps.empty() || line.rfind("  # ", 0) != 0) continue;
        // The digits start at index 4, after the "  # " mark, and are read in pairs: "  # 0aff"
        // has length 8, so i takes 4 and 6 and gives the bytes 10 and 255. A single digit left
        // over at the end is ignored.
        for (size_t i = 4; i + 1 < line.size(); i += 2)
            dumps.back().push_back(static_cast<uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
    }
    return dumps;
}

// What the python decoder makes of each record, one block of lines per record, each block ending
// with its "padding" line.
std::vector<std::vector<std::string>> RunBattleDecoded(const std::string& text) {
    // One block is open from the start; each "padding" line is stored as the last of its block and
    // then opens the next.
    std::vector<std::vector<std::string>> records(1);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        records.back().push_back(line);
        if (line.rfind("padding ", 0) == 0) records.emplace_back();
    }
    // Drops the block still open at the end: empty after a final "padding" line, otherwise an
    // unfinished record. Each block returned therefore has at least its "padding" line, and empty
    // text gives no records.
    records.pop_back();
    return records;
}

class RunBattleTool : public ::testing::Test {
protected:
    // Every test gets its own game folder, filled by the BuildSampleData program; a failed
    // assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(kytest::PathExists(RunBattleProgram("RunBattle")));
        const RunBattleOutcome built =
            RunBattleStart(RunBattleProgram("BuildSampleData") + " " + m_game.Path());
        ASSERT_EQ(built.status, 0) << built.out;
    }
    // The arguments are appended to the command as they stand, so they can also carry a
    // redirection such as "2>&1".
    RunBattleOutcome Run(const std::string& args) {
        return RunBattleStart(RunBattleProgram("RunBattle") + " " + m_game.Path() + " " + args);
    }
    kytest::TempDir m_game;
};

} // namespace

TEST_F(RunBattleTool, ASeededBattlePrintsItsRoundsWinnerAndExperience) {
    const RunBattleOutcome first = Run("7 S001KC000b S001KC000c");
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_NE(first.out.find("round 1\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(" code 0 attack 1 class L_DAMAGE"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(" code 14 "), std::string::npos) << first.out;
    // The text stops before the last digit, which both groups' identifiers share up to there, so
    // either side may win.
    EXPECT_NE(first.out.find("winner S001KC000"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(" experience "), std::string::npos) << first.out;
    // The second run uses the same folder, so anything the first one left there that alters a
    // battle would show up here as well.
    EXPECT_EQ(Run("7 S001KC000b S001KC000c").out, first.out);

    const RunBattleOutcome dumped = Run("7 S001KC000b S001KC000c --dump");
    ASSERT_EQ(dumped.status, 0) << dumped.out;
    const std::vector<std::vector<uint8_t>> dumps = RunBattleDumps(dumped.out);
    // Also keeps the loops over the dumps from passing with nothing to check.
    ASSERT_GE(dumps.size(), 2u);
    for (const std::vector<uint8_t>& dump : dumps) {
        ASSERT_EQ(dump.size(), CBattleState::kRecordSize);
        CBattleState state;
        ASSERT_TRUE(state.ReadImage(dump.data(), dump.size()));
        EXPECT_TRUE(state.IsWellFormed());
        // The buffer starts uninitialised, so WriteImage has to fill every byte itself, padding
        // included, for the comparison to hold.
        uint8_t again[CBattleState::kRecordSize];
        state.WriteImage(again);
        EXPECT_EQ(std::vector<uint8_t>(again, again + sizeof again), dump);
    }

    // The outside decoder reads every step's record as the record itself does: its groups and
    // owners, its round, each entry's hit points, and zero padding.
    if (!kytest::HavePython("struct")) GTEST_SKIP() << "no /usr/bin/python3";
    std::string paths;
    for (size_t i = 0; i < dumps.size(); ++i) {
        const std::string path = m_game / ("step" + std::to_string(i) + ".bin");
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the decoder opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(dumps[i].data()),
                   static_cast<std::streamsize>(dumps[i].size()));
        // Each path brings its own leading space, so the list can follow the script's name
        // directly.
        paths += " " + path;
    }
    std::string decoded;
    ASSERT_EQ(kytest::RunCommand("/usr/bin/python3 " + kytest::SourceDir() +
                                     "/code/BattleRecord/tests/battle_state_decode.py" + paths,
                                 &decoded),
              0)
        << decoded;
    const std::vector<std::vector<std::string>> records = RunBattleDecoded(decoded);
    // The decoder got the files in step order, so records[i] belongs to dumps[i]; equal counts are
    // required before the loop below indexes both.
    ASSERT_EQ(records.size(), dumps.size()) << decoded;
    for (size_t i = 0; i < dumps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        CBattleState state;
        ASSERT_TRUE(state.ReadImage(dumps[i].data(), dumps[i].size()));
        // Four 32-bit numbers of up to ten digits and the words between them take at most 57
        // characters.
        char expected[160];
        std::snprintf(expected, sizeof expected, "groups %u %u owners %u %u",
                      state.GetAttackerGroupId().GetRaw(), state.GetDefenderGroupId().GetRaw(),
                      state.GetAttackerPlayerId().GetRaw(), state.GetDefenderPlayerId().GetRaw());
        int entries = 0;
        bool groups = false, round = false;
        for (const std::string& line : records[i]) {
            unsigned unit = 0;
            int hp = -1;
            // Skipped fields (%*) don't count, so 2 means that both unit and hp were read. The
            // skip before hp stops at the first letter h, so a field containing an h between the
            // two would make the line go uncounted.
            if (std::sscanf(line.c_str(), "entry %*d unit=%u %*[^h]hp=%d", &unit, &hp) == 2) {
                ++entries;
                EXPECT_EQ(hp, state.GetUnitHp(CNorvastID::FromRaw(unit))) << line;
            }
            groups = groups || line == expected;
            // The space after the number keeps round 1 from matching a line of round 12.
            round = round || line.rfind("round " + std::to_string(state.GetRound()) + " ", 0) == 0;
        }
        EXPECT_GT(entries, 0);
        EXPECT_TRUE(groups) << expected;
        EXPECT_TRUE(round);
        EXPECT_EQ(records[i].back(), "padding zero");
    }
}

TEST_F(RunBattleTool, WrongArgumentsEndWithAReason) {
    struct Case {
        const char* args;
        int status;
        const char* says;
    };
    // Status 2 goes with arguments that don't have the expected form, such as a missing group, a
    // seed or count with a stray letter, an unknown option or a count of 0; status 1 goes with
    // well-formed ones that name the same group twice or a group that does not exist.
    const Case cases[] = {
        {"7 S001KC0001", 2, "usage"},
        {"x7 S001KC000b S001KC000c", 2, "usage"},
        {"7 S001KC000b S001KC000c --verbose", 2, "usage"},
        {"7 S001KC0001 S001KC0001", 1, "cannot fight itself"},
        {"7 S001KC0001 S001KC00ff", 1, "S001KC00ff is no unit group"},
        {"--summary 0", 2, "usage"},
        {"--summary 12x", 2, "usage"},
    };
    for (const Case& c : cases) {
        // The error stream is joined to the output, so the reason is found whichever of the two it
        // is written to.
        const RunBattleOutcome run = Run(std::string(c.args) + " 2>&1");
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << "\n" << run.out;
    }
}

TEST_F(RunBattleTool, TheSummaryCountsEverySiteAndRepeatsItself) {
    // Ten battles over four sites give two each, and the two left over go to the first two sites.
    const RunBattleOutcome first = Run("--summary 10");
    ASSERT_EQ(first.status, 0) << first.out;
    // Ten battles over four sites: three, three, two and two; the winners add up.
    for (const char* line :
         {"S001KC000b against S001KC000c: 3 battles", "S001KC000e against S001KC000f: 3 battles",
          "S001KC0011 against S001FT0009: 2 battles", "S001KC0012 against S001RU0002: 2 battles"})
        EXPECT_NE(first.out.find(line), std::string::npos) << line << "\n" << first.out;
    std::istringstream lines(first.out);
    std::string line;
    int sites = 0;
    while (std::getline(lines, line)) {
        int battles = 0, attacker = 0, defender = 0;
        // Parsing starts at the colon because the group names before it vary; ": 3 battles,
        // attacker won 2, defender won 1" fills all three numbers, and lines of another shape are
        // passed over.
        const size_t at = line.find(": ");
        if (at == std::string::npos ||
            std::sscanf(line.c_str() + at, ": %d battles, attacker won %d, defender won %d", &battles,
                        &attacker, &defender) != 3)
            continue;
        ++sites;
        // Holds only if each battle of the site ended with a winner.
        EXPECT_EQ(attacker + defender, battles) << line;
    }
    // Without this count, a change in the wording of the lines would let the loop above pass
    // without checking a single sum.
    EXPECT_EQ(sites, 4) << first.out;
    // The match runs over the line break, so at least one class must be listed directly under the
    // heading.
    EXPECT_NE(first.out.find("attack classes that acted:\n  L_"), std::string::npos) << first.out;
    EXPECT_EQ(Run("--summary 10").out, first.out);
}
