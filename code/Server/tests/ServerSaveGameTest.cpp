// Where a save goes, which summary blocks a load trusts and the turn position a save records.
#include "KyBase/KyRandom.h"
#include "ScenLib/SaveSummary.h"
#include "Server/ServerSaveGame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Three table-driven tests pin down pure helpers of saving and loading, with no server or file
// involved. Each row holds an input and its expected result, and the row is printed on failure so
// a broken case can be found. The path helper drops everything up to the last slash or backslash,
// cuts the last extension and adds ".sg"; an empty name gives an empty path. The other two tests
// cover the summary block check and the turn position arithmetic.
TEST(ServerSaveFilePath, OnlyTheFileNamePartLandsInTheSaveFolder) {
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"C:\\Games\\MySave.dat", "saves/MySave.sg"},
        {"MySave", "saves/MySave.sg"},
        {"My.Save.sg", "saves/My.Save.sg"},
        {"../../etc/passwd", "saves/passwd.sg"},
        {"..\\..\\Windows\\Up", "saves/Up.sg"},
        {"/tmp/elsewhere/Abs.x", "saves/Abs.sg"},
        {"mixed/dir\\Name.y", "saves/Name.sg"},
        // ".." keeps its first dot as the name: a file inside the folder.
        {"..", "saves/..sg"},
        {"a/..", "saves/..sg"},
        // No file name at all: nothing is saved.
        {"", ""},
        {"dir/", ""},
        {"dir\\", ""},
        {".sg", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveFilePath("saves", c.name), c.path) << c.name;
    // A zero inside a name from the network ends it.
    EXPECT_EQ(SaveFilePath("saves", std::string("Ok\0/../../x", 11)), "saves/Ok.sg");
}

// Limits are tested from both sides: 13 races pass and 14 fail, random position 249 passes and 250
// fails. A text field must hold a zero within its own size, so a description filled to one byte
// short still passes on its untouched last byte.
TEST(ServerSaveSummaryCheck, RefusesBlocksALoadCannotTrust) {
    // Writes no terminating zero, so filling a whole field leaves its text unterminated.
    const auto fill = [](uint8_t* at, int32_t size) { std::memset(at, 'x', size_t(size)); };
    const struct {
        const char* what;
        std::function<void(SaveSummary&)> change;
        bool good;
    } cases[] = {
        {"zero block", [](SaveSummary&) {}, true},
        {"13 races", [](SaveSummary& b) { b.SetInt(SaveSummary::kRaceCount, 13); }, true},
        {"14 races", [](SaveSummary& b) { b.SetInt(SaveSummary::kRaceCount, 14); }, false},
        {"negative races", [](SaveSummary& b) { b.SetInt(SaveSummary::kRaceCount, -1); }, false},
        {"description filled", [&](SaveSummary& b) { fill(b.Data(), SaveSummary::kDescriptionSize); }, false},
        {"description to 255", [&](SaveSummary& b) { fill(b.Data(), SaveSummary::kDescriptionSize - 1); },
         true},
        {"creator filled",
         [&](SaveSummary& b) { fill(b.Data() + SaveSummary::kCreator, SaveSummary::kCreatorSize); }, false},
        {"name filled", [&](SaveSummary& b) { fill(b.Data() + SaveSummary::kName, SaveSummary::kNameSize); },
         false},
        {"campaign filled",
         [&](SaveSummary& b) { fill(b.Data() + SaveSummary::kCampaign, SaveSummary::kCampaignSize); }, false},
        {"used record's name filled",
         [&](SaveSummary& b) {
             const int32_t at = SaveSummary::kPlayers + 2 * SaveSummary::kPlayerSize;
             // A non-zero first byte marks the record as used. The next case leaves it zero, and
             // the same unterminated name is then accepted.
             b.Data()[at] = 1;
             fill(b.Data() + at + SaveSummary::kPlayerName, SaveSummary::kPlayerNameSize);
         },
         false},
        {"unused record's name filled",
         [&](SaveSummary& b) {
             const int32_t at = SaveSummary::kPlayers + 3 * SaveSummary::kPlayerSize;
             fill(b.Data() + at + SaveSummary::kPlayerName, SaveSummary::kPlayerNameSize);
         },
         true},
        {"random position 249", [](SaveSummary& b) { b.SetInt(SaveSummary::kRandomPosition, 249); }, true},
        {"random position 250", [](SaveSummary& b) { b.SetInt(SaveSummary::kRandomPosition, 250); }, false},
        {"random position -1", [](SaveSummary& b) { b.SetInt(SaveSummary::kRandomPosition, -1); }, false},
    };
    for (const auto& c : cases) {
        // A fresh block for each case keeps one change from leaking into the next.
        SaveSummary block;
        c.change(block);
        std::string why;
        EXPECT_EQ(CheckSaveSummary(block, why), c.good) << c.what;
        // A refusal must give a reason and an accepted block must leave it empty.
        EXPECT_EQ(why.empty(), c.good) << c.what << ": " << why;
    }
}

TEST(ServerSaveTurnPosition, CountsTheLoadedOffsetModuloTheSeats) {
    const struct {
        // The expected position is (index + offset) % seats: 4 + 2 = 6 with 5 seats gives 1. An
        // index of -1 with offset 0 stays -1, as C++ remainders keep the dividend's sign, and zero
        // seats must give 0 rather than divide by zero.
        int32_t index, offset, seats;
        int16_t position;
    } cases[] = {
        {2, 0, 5, 2},                  // the third player to move
        {2, 2, 5, 4},                  // saved again after a load with offset 2
        {4, 2, 5, 1},  {-1, 0, 5, -1}, // before anyone's turn
        {-1, 2, 5, 1}, {0, 0, 0, 0},   // no seats
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveTurnPosition(c.index, c.offset, c.seats), c.position)
            << c.index << " " << c.offset << " " << c.seats;
}

} // namespace
