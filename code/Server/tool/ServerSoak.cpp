// ServerSoak <game folder> [--four] [--games <n>] [--first-seed <seed>] [--turns <n>] [--step-bound <n>]
//            [--steps-per-stack <n>]:
// plays seeded headless games, the even seeds on the sample scenario S001SC0000 of the scenario tables,
// the odd ones on the large scenario file (Exports/Large.sg, which `BuildSampleData --large` writes);
// with --four, every game on the four-player sample S004SC0000 of the scenario tables, by default to its
// end (the long winter ends it at the start of turn 80, when no race has won before). In each game a
// scripted client holds the neutral seat and ends his turns at once; every playable seat is a computer
// player. Each game sets the whole generator state (both generators' words and positions, the C
// library's seed) from its seed, printed with the game's verdict so that a failing game replays alone
// with --games 1 --first-seed <seed>, then:
//   - no hang: no computer player takes more steps in one turn (counted steps, not time) than the step
//     bound (1000) and the steps per stack (50) for each stack it owns as the turn starts: a turn moves
//     every stack of its player, often one act at a time, so the large scenario's players, with near
//     300 stacks each, need many thousand steps where the sample's need some hundred;
//   - no desync: the client's copy equals the server's model at each of his turns;
//   - at a turn the seed picks the client saves; a game started from that save re-saves it at once with
//     the save's bytes and plays on to the last turn with the same lines as the first game; that
//     re-save, reloaded and saved twice more, gives the same bytes again.
// It prints the lines of each game's turns and a verdict per game; the same seed prints the same
// lines. Exit status 1 when any game failed, 2 on bad arguments.
#include "HeadlessGameRun.h"

#include "SampleData/CSampleFourScenario.h"
#include "SampleData/SampleScenarioFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct SoakSettings {
    // Every game on the four-player sample.
    bool four = false;
    int32_t games = 100;
    uint32_t firstSeed = 1;
    int32_t turns = 8;
    int32_t stepBound = 1000;
    int32_t stepsPerStack = kHeadlessStepsPerStack;
};

// The turn under which a game's lines record that the scenario ended.
constexpr int32_t kSoakEnded = 1000;

// The lines of a game's turns.
struct SoakLines {
    std::vector<int32_t> turns;
    std::vector<std::string> lines;

    // The line of game turn `turn`, cut to what follows `from` in it; empty when there is none.
    std::string At(int32_t turn, const char* from = "") const {
        for (size_t i = 0; i < turns.size(); ++i)
            if (turns[i] == turn) {
                const size_t at = lines[i].find(from);
                return at == std::string::npos ? std::string() : lines[i].substr(at);
            }
        return {};
    }
};

// One game of the soak; an empty answer when it passed, else what failed.
std::string SoakGame(const std::string& game, uint32_t seed, const SoakSettings& settings, SoakLines& first) {
    const LRaceCategory seat = LRaceCategory::L_NEUTRAL;
    const bool large = !settings.four && seed % 2 == 1;
    const char* tables = settings.four ? "S004SC0000" : "S001SC0000";
    const int32_t saveTurn = 1 + int32_t(seed % uint32_t(settings.turns - 1));
    HeadlessSeedGenerators(seed);
    // The client saves at each of his turns up to the seed's: should the scenario end before it, the
    // last save is the one reloaded. The reloaded game saves by the same rule, so both play alike.
    const auto saveNow = [&](HeadlessGame& play, const HeadlessGame::Turn& turn, const char* name,
                             std::string& path, int32_t& turnSaved) {
        if (turn.human.gameTurn > saveTurn) return;
        path = play.Save(name);
        turnSaved = turn.human.gameTurn;
    };

    // The first game; the model's records at the save.
    std::vector<std::string> savedRecords;
    std::string saved;
    int32_t savedTurn = 0;
    int32_t mostSteps = 0;
    {
        HeadlessGame play(settings.stepBound, settings.stepsPerStack);
        CNorServerBuilderFull* builder = large ? HeadlessGame::FromFile(game, LargeScenarioPath(game), true)
                                               : HeadlessGame::FromTables(game, tables);
        if (!play.Start(builder, seat)) return "crash: " + play.GetError();
        if (settings.four) play.SliceOnAndOn();
        const bool played = play.Play(settings.turns, [&](const HeadlessGame::Turn& turn) {
            first.turns.push_back(turn.human.gameTurn);
            first.lines.push_back(turn.line);
            std::printf("  %s\n", turn.line.c_str());
            saveNow(play, turn, "SoakFirst", saved, savedTurn);
            if (savedTurn == turn.human.gameTurn) savedRecords = play.LastRecords();
        });
        play.Stop();
        mostSteps = play.MaxTurnSteps();
        if (!played) return play.GetError();
        if (play.Ended()) {
            first.turns.push_back(kSoakEnded);
            first.lines.push_back("the scenario ended");
            std::printf("  the scenario ended\n");
        }
        if (saved.empty()) return "the save at turn " + std::to_string(savedTurn) + " failed";
    }

    // The game again from its save: it resumes at the saved turn and plays on alike.
    std::string resaved;
    int32_t resavedTurn = 0;
    SoakLines again;
    std::vector<std::string> reloadedRecords;
    {
        HeadlessGame play(settings.stepBound, settings.stepsPerStack);
        if (!play.Start(HeadlessGame::FromFile(game, saved, false), seat))
            return "the save does not start a game: " + play.GetError();
        if (settings.four) play.SliceOnAndOn();
        const bool played = play.Play(settings.turns, [&](const HeadlessGame::Turn& turn) {
            if (again.turns.empty()) reloadedRecords = play.LastRecords();
            again.turns.push_back(turn.human.gameTurn);
            again.lines.push_back(turn.line);
            std::string path;
            saveNow(play, turn, "SoakAgain", path, resavedTurn);
            if (resaved.empty()) resaved = path.empty() ? "-" : path;
        });
        play.Stop();
        if (mostSteps < play.MaxTurnSteps()) mostSteps = play.MaxTurnSteps();
        if (!played) return "the reloaded game: " + play.GetError();
        if (play.Ended()) {
            again.turns.push_back(kSoakEnded);
            again.lines.push_back("the scenario ended");
        }
    }
    if (again.turns.empty() || again.turns.front() != savedTurn)
        return "the reloaded game did not resume at turn " + std::to_string(savedTurn);
    if (resaved.empty() || resaved == "-") return "the reloaded game's save failed";
    // The save's own turn: the client's requests and commands differ (he entered anew), the state not.
    if (again.At(savedTurn, "  banks ") != first.At(savedTurn, "  banks "))
        return "desync: the reloaded game differs at turn " + std::to_string(savedTurn) + " in " +
               HeadlessRecordDifference(savedRecords, reloadedRecords) + ":\n    " + again.At(savedTurn) +
               "\n    " + first.At(savedTurn);
    const std::vector<int32_t> onwards(first.turns.begin() + (first.turns.end() - first.turns.begin()) -
                                           std::ptrdiff_t(again.turns.size()),
                                       first.turns.end());
    if (onwards != again.turns) return "desync: the reloaded game played other turns";
    for (size_t i = 1; i < again.turns.size(); ++i)
        if (again.At(again.turns[i]) != first.At(again.turns[i]))
            return "desync: the reloaded game played on otherwise:\n    " + again.At(again.turns[i]) +
                   "\n    " + first.At(again.turns[i]);

    // The re-save, reloaded and saved twice more, repeats its bytes.
    std::string error;
    const std::string second =
        HeadlessResave(game, resaved, seat, "SoakSecond", settings.stepBound, error, settings.stepsPerStack);
    const std::string third = second.empty()
                                  ? std::string()
                                  : HeadlessResave(game, second, seat, "SoakThird", settings.stepBound, error,
                                                   settings.stepsPerStack);
    if (third.empty()) return error;
    const std::vector<uint8_t> bytes = HeadlessFileBytes(resaved);
    if (bytes.empty() || bytes != HeadlessFileBytes(saved))
        return "desync: the re-save's bytes differ from the save";
    if (bytes != HeadlessFileBytes(third)) return "desync: reloaded and saved again, the save's bytes differ";

    std::printf(
        "game seed %u  %s  %d turns  saved at turn %d  most steps in a computer turn %d (bound %d and "
        "%d per stack): no crash, no hang, no desync\n",
        seed, large ? "Large.sg" : tables, settings.turns, savedTurn, mostSteps, settings.stepBound,
        settings.stepsPerStack);
    return {};
}

bool SoakNumber(const char* text, int64_t low, int64_t high, int64_t& value) {
    char* end = nullptr;
    errno = 0;
    const long long read = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || read < low || read > high) return false;
    value = read;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const char* usage =
        "usage: %s <game folder> [--four] [--games <n>] [--first-seed <seed>] [--turns <3..99>] "
        "[--step-bound <n>] [--steps-per-stack <n>]\n"
        "  a computer turn may take the step bound's steps (1000) and the steps per stack (50) for each\n"
        "  stack its player owns as the turn starts; more is a hang\n";
    if (argc < 2) {
        std::fprintf(stderr, usage, argv[0]);
        return 2;
    }
    const std::string game = argv[1];
    SoakSettings settings;
    bool turnsGiven = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--four") == 0) {
            settings.four = true;
            continue;
        }
        int64_t value = 0;
        const bool has = i + 1 < argc;
        bool read = false;
        if (has && std::strcmp(argv[i], "--games") == 0 && SoakNumber(argv[i + 1], 1, 1000000, value)) {
            settings.games = int32_t(value);
            read = true;
        } else if (has && std::strcmp(argv[i], "--first-seed") == 0 &&
                   SoakNumber(argv[i + 1], 0, UINT32_MAX, value)) {
            settings.firstSeed = uint32_t(value);
            read = true;
        } else if (has && std::strcmp(argv[i], "--turns") == 0 && SoakNumber(argv[i + 1], 3, 99, value)) {
            settings.turns = int32_t(value);
            read = turnsGiven = true;
        } else if (has && std::strcmp(argv[i], "--step-bound") == 0 &&
                   SoakNumber(argv[i + 1], 1, 1000000000, value)) {
            settings.stepBound = int32_t(value);
            read = true;
        } else if (has && std::strcmp(argv[i], "--steps-per-stack") == 0 &&
                   SoakNumber(argv[i + 1], 0, 1000000, value)) {
            settings.stepsPerStack = int32_t(value);
            read = true;
        }
        if (!read) {
            std::fprintf(stderr, "ServerSoak: bad argument '%s'\n", argv[i]);
            std::fprintf(stderr, usage, argv[0]);
            return 2;
        }
        ++i;
    }
    // The four-player game goes to its end unless told otherwise.
    if (settings.four && !turnsGiven) settings.turns = CSampleFourObjects::kLastTurn;
    std::string error;
    auto env = LoadGameGlobals(game, error);
    if (!env) {
        std::printf("the global data of %s/Globals does not load:\n%s\n", game.c_str(), error.c_str());
        return 1;
    }
    if (!settings.four && (settings.games > 1 || settings.firstSeed % 2 == 1)) {
        if (!std::filesystem::exists(LargeScenarioPath(game))) {
            std::printf("no large scenario at %s: run BuildSampleData --large first\n",
                        LargeScenarioPath(game).c_str());
            return 1;
        }
    }
    std::printf(
        "== soak: %d seeded headless games%s from seed %u, %d turns each, a computer turn bound to %d "
        "steps and %d per stack its player owns\n",
        settings.games, settings.four ? " of four computer players on S004SC0000" : "", settings.firstSeed,
        settings.turns, settings.stepBound, settings.stepsPerStack);
    int32_t failed = 0;
    for (int32_t i = 0; i < settings.games; ++i) {
        const uint32_t seed = settings.firstSeed + uint32_t(i);
        SoakLines lines;
        const std::string fault = SoakGame(game, seed, settings, lines);
        if (fault.empty()) continue;
        ++failed;
        std::printf("game seed %u FAILED: %s\n", seed, fault.c_str());
    }
    std::printf("soak: %d games, %d failed\n", settings.games, failed);
    return failed == 0 ? 0 : 1;
}
