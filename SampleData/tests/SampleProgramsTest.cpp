// The programs of the sample data set, run as the README runs them: BuildSampleData writes a game
// folder (optionally as a broken variant) with its sample scenario file, LoadGlobals loads its
// global data step by step, LoadScenario loads a scenario file and prints its summary and its
// objects per kind, then the same for the scenario in the scenario tables, ShowRoute
// prints a route found on its map, RouteAndSpread a stack's route to an enemy city and the cells a
// spread around the capital converts, PlayStory plays the sample story on it through the visitors,
// RulesSummary prints what the rules allow each sample player.
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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
        for (const char* name : {"BuildSampleData", "LoadGlobals", "LoadScenario", "ShowRoute",
                                 "RouteAndSpread", "PlayStory", "RulesSummary"})
            ASSERT_TRUE(kytest::PathExists(Program(name))) << Program(name);
    }
    Outcome Build(const std::string& variant = "") {
        return Start(Program("BuildSampleData") + " " + m_game.Path() +
                     (variant.empty() ? "" : " " + variant));
    }
    Outcome Load() { return Start(Program("LoadGlobals") + " " + m_game.Path()); }
    Outcome LoadScenario(const std::string& file = "") {
        return Start(Program("LoadScenario") + " " + m_game.Path() + (file.empty() ? "" : " " + file));
    }
    Outcome ShowRoute(const std::string& cells = "") {
        return Start(Program("ShowRoute") + " " + m_game.Path() + (cells.empty() ? "" : " " + cells));
    }
    Outcome RouteAndSpread(const std::string& extra = "") {
        return Start(Program("RouteAndSpread") + " " + m_game.Path() + extra);
    }
    Outcome PlayStory() { return Start(Program("PlayStory") + " " + m_game.Path()); }
    Outcome RulesSummary() { return Start(Program("RulesSummary") + " " + m_game.Path()); }
    std::string SampleFile() const { return m_game / "Exports/Sample.sg"; }

    kytest::TempDir m_game;
};

} // namespace

TEST_F(SamplePrograms, BuildAndLoadTheSampleSet) {
    Outcome built = Build();
    ASSERT_EQ(built.status, 0) << built.out;
    EXPECT_EQ(built.out, "sample data written to " + m_game.Path() + "\nsample scenario written to " +
                             SampleFile() + "\nsample scenario tables written to " + m_game.Path() +
                             "/Scens\nfour-player scenario written to " + m_game.Path() + "/Scens and " +
                             m_game.Path() + "/Exports/Four.sg\n");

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

namespace {

// The summary LoadScenario prints for the sample file at `path`.
std::string SampleSummary(const std::string& path) {
    return "scenario file " + path +
           "\n"
           "  scenario   S001SC0000 (format 35)\n"
           "  name       The Kelse Fords\n"
           "  map size   48\n"
           "  races      42 L_HUMAN, 40 L_HERETIC, 38 L_NEUTRAL\n"
           "  turn       3\n"
           "  campaign   G000000000 (none)\n";
}

// The objects of the complete sample per kind, as LoadScenario prints them for the file and for the
// tables alike: the tables carry the quest log and the turn summary empty, but they carry them.
std::string SampleObjectsPerKind() {
    const std::pair<const char*, int> kinds[] = {{"CCapital", 2},
                                                 {"CNorBag", 3},
                                                 {"CNorCrystal", 4},
                                                 {"CNorDiplomacy", 1},
                                                 {"CNorEvent", 16},
                                                 {"CNorItem", 25},
                                                 {"CNorLandmark", 1},
                                                 {"CNorLocation", 5},
                                                 {"CNorMountains", 1},
                                                 {"CNorPlayer", 3},
                                                 {"CNorQuestLog", 1},
                                                 {"CNorRoad", 5},
                                                 {"CNorRod", 1},
                                                 {"CNorRuin", 3},
                                                 {"CNorSiteMage", 1},
                                                 {"CNorSiteMerchant", 2},
                                                 {"CNorSiteMercs", 1},
                                                 {"CNorSiteTrainer", 1},
                                                 {"CNorSpellCast", 1},
                                                 {"CNorSpellEffects", 1},
                                                 {"CNorStack", 26},
                                                 {"CNorStackDestroyed", 1},
                                                 {"CNorStackTemplate", 2},
                                                 {"CNorSubRace", 4},
                                                 {"CNorTalismanCharges", 1},
                                                 {"CNorTomb", 2},
                                                 {"CNorUnit", 71},
                                                 {"CNorVillage", 9},
                                                 {"CNorvastMap", 1},
                                                 {"CNorvastMapBlock", 72},
                                                 {"CNorvastMapFog", 3},
                                                 {"CNorvastPlan", 1},
                                                 {"CPlayerBuildings", 3},
                                                 {"CPlayerKnownSpells", 3},
                                                 {"CScenarioInfo", 1},
                                                 {"CTurnSummary", 1}};
    std::string text = "objects loaded: 279\n";
    for (const auto& [kind, count] : kinds) {
        char line[64];
        std::snprintf(line, sizeof line, "  %-22s %4d\n", kind, count);
        text += line;
    }
    return text;
}

} // namespace

TEST_F(SamplePrograms, LoadTheSampleScenario) {
    ASSERT_EQ(Build().status, 0);
    Outcome loaded = LoadScenario();
    EXPECT_EQ(loaded.status, 0) << loaded.out;
    EXPECT_EQ(loaded.out, SampleSummary(SampleFile()) + SampleObjectsPerKind() + "\nscenario tables " +
                              m_game.Path() + "/Scens\n  scenario   S001SC0000\n" + SampleObjectsPerKind());

    // A file given by its path; a broken one ends with the load's errors after its summary.
    std::vector<uint8_t> bytes = kytest::ReadBytes(SampleFile());
    const std::string copy = m_game / "copy.sg";
    const std::string marker = "BEGOBJECT";
    auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    ASSERT_NE(at, bytes.end());
    at[8] = 'X';
    kytest::WriteBytes(copy, bytes);
    Outcome broken = LoadScenario(copy);
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out, SampleSummary(copy) + "objects not loaded:\nCNorStreamEnvFile::BegObject\n");

    // Tables without the information of their scenarios: the file's part, then the tables' errors.
    ASSERT_EQ(std::remove((m_game / "Scens/SInfo.dbf").c_str()), 0);
    Outcome noTables = LoadScenario();
    EXPECT_EQ(noTables.status, 1);
    const std::string filePart = SampleSummary(SampleFile()) + SampleObjectsPerKind() + "\nscenario tables " +
                                 m_game.Path() + "/Scens\n  scenario   S001SC0000\nobjects not loaded:\n";
    EXPECT_EQ(noTables.out.substr(0, filePart.size()), filePart);
    EXPECT_GT(noTables.out.size(), filePart.size()) << "the tables' errors";

    bytes[16] = 30;
    kytest::WriteBytes(copy, bytes);
    Outcome refused = LoadScenario(copy);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "scenario file " + copy + ": the header is refused\n");
}

// A broken variant: the message of the failing step, exit code 1, nothing of the later steps.
TEST_F(SamplePrograms, LoadReportsTheFailingStep) {
    ASSERT_EQ(Build().status, 0);
    Outcome built = Build("lres-swapped");
    ASSERT_EQ(built.status, 0) << built.out;
    EXPECT_EQ(built.out, "sample data written to " + m_game.Path() +
                             " with the variant lres-swapped\n"
                             "sample scenario not written: the global data does not load\n");
    // The file and the scenario tables of the earlier build are gone with its global data.
    EXPECT_FALSE(kytest::PathExists(SampleFile()));
    EXPECT_FALSE(kytest::PathExists(m_game / "Scens/SInfo.dbf"));

    Outcome loaded = Load();
    EXPECT_EQ(loaded.status, 1) << loaded.out;
    EXPECT_TRUE(Contains(loaded.out, "step 1 done\n")) << loaded.out;
    const std::string failure = "step 2 failed:\nDB: Error mismatch value '2' in table 'LRes.dbf'\n";
    ASSERT_GE(loaded.out.size(), failure.size());
    EXPECT_EQ(loaded.out.substr(loaded.out.size() - failure.size()), failure) << loaded.out;
    EXPECT_FALSE(Contains(loaded.out, "global data loaded"));

    Outcome scenario = LoadScenario();
    EXPECT_EQ(scenario.status, 1);
    EXPECT_EQ(scenario.out,
              "the global data of " + m_game.Path() +
                  "/Globals does not load:\nDB: Error mismatch value '2' in table 'LRes.dbf'\n");
}

// The route ShowRoute prints: its start and goal, then every cell with its running cost, each cell
// beside the one before and each cost above the one before by the cell's own (1 or 2); the totals
// last. A route that cannot be found, and a map that cannot be loaded, end with the reason.
TEST_F(SamplePrograms, ShowRoutePrintsARouteOnTheSampleMap) {
    ASSERT_EQ(Build().status, 0);
    Outcome shown = ShowRoute();
    ASSERT_EQ(shown.status, 0) << shown.out;
    std::vector<std::string> lines;
    for (size_t at = 0; at < shown.out.size();) {
        const size_t end = shown.out.find('\n', at);
        ASSERT_NE(end, std::string::npos) << shown.out;
        lines.push_back(shown.out.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_GE(lines.size(), 3u) << shown.out;
    EXPECT_EQ(lines.front(), "route on the map of S001SC0000 (48 x 48) from 4:40 to 44:20");
    int x = 0, y = 0, cost = 0, px = 0, py = 0, pcost = 0, used = 0;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "  %d:%d %d%n", &x, &y, &cost, &used), 3);
        EXPECT_EQ(static_cast<size_t>(used), lines[i].size());
        if (i == 1) {
            EXPECT_EQ(x, 4);
            EXPECT_EQ(y, 40);
        } else {
            EXPECT_LE(std::max(std::abs(x - px), std::abs(y - py)), 1);
            EXPECT_TRUE(cost - pcost == 1 || cost - pcost == 2);
        }
        px = x, py = y, pcost = cost;
    }
    EXPECT_EQ(x, 44);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(lines.back(), std::to_string(lines.size() - 2) + " cells, cost " + std::to_string(cost));

    Outcome walledIn = ShowRoute("4:40 6:6"); // a mountain
    EXPECT_EQ(walledIn.status, 1);
    EXPECT_EQ(walledIn.out, "route on the map of S001SC0000 (48 x 48) from 4:40 to 6:6\nno route\n");
    Outcome usage = ShowRoute("4:40 x:6");
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(Contains(usage.out, "usage: ")) << usage.out;
    kytest::WriteBytes(SampleFile(), {'N', 'o'});
    Outcome broken = ShowRoute();
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out, "scenario file " + SampleFile() + ": the header is refused\n");
}

// What RouteAndSpread prints: the mage's route to Cinderfall, a chain of neighbouring cells with
// rising costs, this turn's stop marked on one of them and named again below, and the stack inside
// the town met there; then the four cells a spread of the human terrain from Valere's centre takes
// under T_CAPITAL 4, the first cells beyond the human land in ring order. A wrong call or a map that
// does not load ends with the reason.
TEST_F(SamplePrograms, RouteAndSpreadPrintsARouteToAnEnemyCityAndASpread) {
    ASSERT_EQ(Build().status, 0);
    Outcome shown = RouteAndSpread();
    ASSERT_EQ(shown.status, 0) << shown.out;
    std::vector<std::string> lines;
    for (size_t at = 0; at < shown.out.size();) {
        const size_t end = shown.out.find('\n', at);
        ASSERT_NE(end, std::string::npos) << shown.out;
        lines.push_back(shown.out.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_GE(lines.size(), 5u) << shown.out;
    const std::string head = "route of ";
    ASSERT_EQ(lines[0].substr(0, head.size()), head) << lines[0];
    EXPECT_TRUE(Contains(lines[0], "(stack of Aldric) to ")) << lines[0];
    const std::string town = " (fortification Cinderfall) on 34:14";
    ASSERT_TRUE(Contains(lines[0], town)) << lines[0];
    const size_t townAt = lines[0].find(" to ") + 4;
    const std::string townId = lines[0].substr(townAt, lines[0].find(town) - townAt);
    size_t i = 1;
    int x = 0, y = 0, cost = 0, px = 28, py = 16, pcost = 0, used = 0, marked = 0;
    std::string stop;
    for (; i < lines.size() && lines[i].substr(0, 2) == "  "; ++i) {
        SCOPED_TRACE(lines[i]);
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "  %d:%d %d%n", &x, &y, &cost, &used), 3);
        const std::string rest = lines[i].substr(static_cast<size_t>(used));
        if (!rest.empty()) {
            EXPECT_EQ(rest, "  <- this turn's stop");
            ++marked;
            stop = std::to_string(x) + ":" + std::to_string(y);
        }
        EXPECT_LE(std::max(std::abs(x - px), std::abs(y - py)), 1);
        EXPECT_GT(cost, pcost);
        px = x, py = y, pcost = cost;
    }
    EXPECT_EQ(marked, 1);
    ASSERT_LT(i + 1, lines.size()) << shown.out;
    EXPECT_EQ(lines[i],
              std::to_string(i - 1) + " cells, cost " + std::to_string(cost) + "; this turn's stop " + stop);
    // The town's cell gives its entrance, where the mage meets the heretic stack inside the town.
    EXPECT_EQ(stop, std::to_string(x) + ":" + std::to_string(y)) << "the mage gets there this turn";
    const std::string met = "met ";
    ASSERT_EQ(lines[i + 1].substr(0, met.size()), met) << lines[i + 1];
    EXPECT_TRUE(Contains(lines[i + 1], "(stack of Morvane, inside " + townId + ")")) << lines[i + 1];
    EXPECT_EQ(
        shown.out.substr(shown.out.find("\n\nspread")),
        "\n\nspread of L_HU around S001FT0000 (fortification Valere) from 4:14, limit T_CAPITAL 4: 4 cells\n"
        "  18:14\n  19:14\n  18:13\n  18:15\n");

    Outcome usage = RouteAndSpread(" extra");
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(Contains(usage.out, "usage: ")) << usage.out;
    kytest::WriteBytes(SampleFile(), {'N', 'o'});
    Outcome broken = RouteAndSpread();
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out, "scenario file " + SampleFile() + ": the header is refused\n");
}

// The story PlayStory plays on the sample file: per step its name and the sorted identifiers it
// added, changed and erased; the count of steps last. A file that cannot be loaded ends with the
// reason.
TEST_F(SamplePrograms, PlayStoryPrintsWhatEachStepChanged) {
    ASSERT_EQ(Build().status, 0);
    Outcome played = PlayStory();
    EXPECT_EQ(played.status, 0) << played.out;
    EXPECT_EQ(played.out,
              "story on S001SC0000\n"
              "  create stack         added S001KC001b S001UN004a  changed S001PN0000\n"
              "  give it an owner     changed S001KC001b\n"
              "  move                 changed S001KC001b S001PN0000\n"
              "  enter Kelsewatch     changed S001FT0003 S001KC001b S001PN0000\n"
              "  exit Kelsewatch      changed S001FT0003 S001KC001b S001PN0000\n"
              "  create item          added S001IM001b  changed S001KC001b\n"
              "  equip item           changed S001KC001b S001UN004a\n"
              "  unequip item         changed S001KC001b S001UN004a\n"
              "  swap units           changed S001FT0000 S001KC0000 S001UN0001 S001UN0009\n"
              "  upgrade unit         changed S001FT0000 S001UN0009\n"
              "  transform unit       changed S001UN0009\n"
              "  undo transform       changed S001UN0009\n"
              "  capture village      changed S001FT0005 S001KC0004 S001MB0c20 S001MB1020 S001MP0000\n"
              "  kill stack outside   added S001BG0003 S001TB0002  changed S001BG0003 S001ET0000 S001MP0000 "
              "S001PN0000  erased S001KC0001 S001UN000a S001UN000b S001UN000c\n"
              "  record destroyed     changed S001SD0000\n"
              "  kill stack inside    changed S001FT0000 S001MP0000 S001PN0000  erased S001KC0000 S001UN0001 "
              "S001UN0007 S001UN0008\n"
              "story played: 16 steps\n");

    kytest::WriteBytes(SampleFile(), {'N', 'o'});
    Outcome broken = PlayStory();
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out, "scenario file " + SampleFile() + ": the header is refused\n");
}

namespace {

// The lines of each player's block of the rules summary, by the player's identifier.
std::map<std::string, std::vector<std::string>> SummaryBlocks(const std::string& out) {
    std::map<std::string, std::vector<std::string>> blocks;
    std::vector<std::string>* block = nullptr;
    for (size_t at = 0; at < out.size();) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        if (line.rfind("player ", 0) == 0)
            block = &blocks[line.substr(7, 10)];
        else if (line.rfind("  ", 0) != 0)
            block = nullptr;
        if (block) block->push_back(line);
    }
    return blocks;
}

// The lines of the block that start with `prefix`.
std::vector<std::string> LinesOf(const std::vector<std::string>& block, const std::string& prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : block)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

} // namespace

// The rules summary: a block per player with its race, its income, what it may hire (names and
// costs from the unit records), build and research, and its noble's actions against a city of a
// player of another race, every amount in the game's text form; the same output on every run.
TEST_F(SamplePrograms, RulesSummaryPrintsWhatEachPlayerMayDo) {
    ASSERT_EQ(Build().status, 0);
    Outcome summary = RulesSummary();
    ASSERT_EQ(summary.status, 0) << summary.out;
    EXPECT_EQ(summary.out.rfind("rules summary of S001SC0000, turn ", 0), 0u) << summary.out;
    EXPECT_EQ(RulesSummary().out, summary.out) << "deterministic";
    const std::string moneyText = "G[0-9]{4}:R[0-9]{4}:Y[0-9]{4}:E[0-9]{4}:W[0-9]{4}";
    const std::regex money(moneyText);
    const std::regex invalidMoney("INVALID|\\?"); // a missing record or an invalid amount
    EXPECT_FALSE(std::regex_search(summary.out, invalidMoney)) << summary.out;

    const auto blocks = SummaryBlocks(summary.out);
    EXPECT_TRUE(Contains(summary.out, "\nplayers: " + std::to_string(blocks.size()) + "\n")) << summary.out;
    const std::vector<std::string>& human = blocks.at("S001PL0001");
    const std::vector<std::string>& heretic = blocks.at("S001PL0002");
    const std::vector<std::string>& neutral = blocks.at("S001PL0003");
    EXPECT_TRUE(Contains(human[0], ", race L_HUMAN The Vessari Realm, bank ")) << human[0];
    EXPECT_TRUE(Contains(heretic[0], ", race L_HERETIC ")) << heretic[0];

    // Income: the human's capital and crystals bring gold; a neutral player earns nothing.
    ASSERT_EQ(LinesOf(human, "  income    ").size(), 1u);
    std::smatch found;
    const std::string humanIncome = LinesOf(human, "  income    ")[0];
    ASSERT_TRUE(std::regex_search(humanIncome, found, money)) << humanIncome;
    EXPECT_NE(found.str().substr(0, 5), "G0000") << humanIncome;
    EXPECT_EQ(LinesOf(neutral, "  income    "),
              std::vector<std::string>{"  income    G0000:R0000:Y0000:E0000:W0000"});

    // Hiring with the records' names and enrol costs; the noble only with a guild, soldiers of level
    // 1 from the capital; a neutral player without a capital hires no soldiers.
    const std::vector<std::string> leaders = LinesOf(human, "  leader    ");
    ASSERT_FALSE(leaders.empty());
    EXPECT_EQ(leaders[0], "  leader    G000UU0010 Tide Captain               G0150:R0000:Y0000:E0000:W0000");
    EXPECT_EQ(LinesOf(heretic, "  unit      G000UU0043 ").size(), 1u);
    EXPECT_TRUE(Contains(LinesOf(heretic, "  unit      G000UU0043 ")[0], " Zealot Blade "));
    EXPECT_EQ(LinesOf(neutral, "  unit      "), std::vector<std::string>{"  unit      none: no capital"});

    // Buildings with their costs and check codes; research with the lord's research cost.
    for (const auto& [player, block] : blocks)
        for (const std::string& line : LinesOf(block, "  building  G")) {
            SCOPED_TRACE(line);
            EXPECT_TRUE(std::regex_search(line, std::regex(" " + moneyText + " check (0|3|6|9|10)$")));
        }
    // The heretic owns the temple; the citadel that needs its hall is still to build.
    EXPECT_TRUE(LinesOf(heretic, "  building  G000BB0012 ").empty());
    EXPECT_FALSE(LinesOf(heretic, "  building  G000BB0015 Ash Citadel ").empty());
    const std::vector<std::string> spells = LinesOf(human, "  spell     G000SS0006 ");
    ASSERT_EQ(spells.size(), 1u);
    EXPECT_EQ(spells[0], "  spell     G000SS0006 Swift March                G0080:R0000:Y0000:E0000:W0016");

    // The noble against the other race's capital: every action that target offers, with a chance.
    EXPECT_EQ(LinesOf(human, "  noble     "),
              std::vector<std::string>{"  noble     against S001FT0001, capital of S001PL0002"});
    EXPECT_EQ(LinesOf(heretic, "  noble     "),
              std::vector<std::string>{"  noble     against S001FT0000, capital of S001PL0001"});
    for (const auto& [player, block] : blocks) {
        SCOPED_TRACE(player);
        const std::vector<std::string> actions = LinesOf(block, "  action    ");
        EXPECT_FALSE(LinesOf(actions, "  action    L_SPY ").empty());
        EXPECT_FALSE(LinesOf(actions, "  action    L_POISON_CITY ").empty());
        for (const std::string& line : actions)
            EXPECT_TRUE(std::regex_match(line, std::regex("  action    L_[A-Z_]+ +(open|closed) +chance "
                                                          "([0-9]|[1-9][0-9]|100)")))
                << line;
    }

    kytest::WriteBytes(SampleFile(), {'N', 'o'});
    Outcome broken = RulesSummary();
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out, "scenario file " + SampleFile() + ": the header is refused\n");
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
        {Program("LoadScenario"), 2, "usage: "},
        {Program("ShowRoute"), 2, "usage: "},
        {Program("PlayStory"), 2, "usage: "},
        {Program("PlayStory") + " " + m_game.Path() + " 1", 2, "usage: "},
        {Program("RulesSummary"), 2, "usage: "},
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
