// The save summary stand-in: every field at its offset, texts cut to their fields, and the random
// generators' state carried to a restored game.
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"

#include "KyBase/KyRandom.h"
#include "PlatformBase/KyByteOrder.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/SaveSummary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace scentest;

namespace {

// Reads a text field of the given size. The last byte must be zero, so a field holds at most size
// - 1 characters; strnlen keeps the read inside the field even if that zero is absent. The check
// is an EXPECT because an ASSERT cannot be used in a function that returns a value.
std::string TextAt(const SaveSummary& block, int32_t offset, int32_t size) {
    const char* text = reinterpret_cast<const char*>(block.Data() + offset);
    EXPECT_EQ(block.Data()[offset + size - 1], 0) << "a text ends with its zero inside its field";
    return std::string(text, strnlen(text, static_cast<size_t>(size)));
}

// Fields lie at unaligned offsets such as 557, so the value is put together from little-endian
// bytes rather than read through an int32_t pointer.
int32_t IntAt(const SaveSummary& block, int32_t offset) {
    return static_cast<int32_t>(ky::GetLe32(block.Data() + offset));
}

} // namespace

class SaveSummaryTest : public ScenGlobalsTest {};

// The offsets are written out as numbers instead of taken from SaveSummary's constants, so a field
// that moves in the layout fails here even if writer and readers move together.
TEST_F(SaveSummaryTest, EveryFieldAtItsOffset) {
    CScenarioInfoData data;
    data.description = std::string(300, 'd').c_str();
    data.creator = "A creator of 25 letters!!";
    // One character too many for a field of 256 bytes, which keeps 255 and the zero; the
    // description above overshoots by far more.
    data.name = std::string(256, 'n').c_str();
    data.sourceM = true;
    data.mapSize = 120;
    data.gameDifficulty = LDifficultyLevel::L_HARD;
    data.scenarioDifficulty = LDifficultyLevel::L_EASY;
    data.currentTurn = TurnValue(321);
    data.campaign = CNorvastID::FromString("C004CC0002");
    data.races = {LRaceCategory::L_DWARF, LRaceCategory::L_HERETIC, LRaceCategory::L_NEUTRAL};
    data.suggestedLevel = 3;
    const CScenarioInfo info(ObjectId(27, 0), data);
    KyVector<SaveSummaryPlayer> players;
    players.push_back({b_s("First"), 41, 7, 2});
    players.push_back({b_s(std::string(300, 'p').c_str()), 40, 8, 3});

    SaveSummary block;
    // Every byte starts as 0xCD, so a field, a text's end or an unused entry that the fill leaves
    // untouched does not pass for zero.
    std::memset(block.Data(), 0xCD, SaveSummary::kSize);
    FillSaveSummary(block, info, players, 77);

    EXPECT_EQ(TextAt(block, 0, 256), std::string(255, 'd'));
    // The field has 21 bytes, so 20 of the 25 characters remain.
    EXPECT_EQ(TextAt(block, 256, 21), "A creator of 25 lett");
    EXPECT_EQ(block.Data()[277], 1);
    EXPECT_EQ(TextAt(block, 278, 256), std::string(255, 'n'));
    EXPECT_EQ(IntAt(block, 534), 120);
    EXPECT_EQ(IntAt(block, 538), LDifficultyLevel::L_HARD.GetValue());
    EXPECT_EQ(ky::GetLe16(block.Data() + 542), 321);
    EXPECT_EQ(ky::GetLe16(block.Data() + 544), 0);
    EXPECT_EQ(TextAt(block, 546, 11), "C004CC0002");
    EXPECT_EQ(IntAt(block, 557), 3);
    EXPECT_EQ(IntAt(block, 561), LRaceCategory::L_DWARF.GetValue());
    EXPECT_EQ(IntAt(block, 565), LRaceCategory::L_HERETIC.GetValue());
    EXPECT_EQ(IntAt(block, 569), LRaceCategory::L_NEUTRAL.GetValue());
    // The list has three races, at 561, 565 and 569; the slot after the last one must be zero.
    EXPECT_EQ(IntAt(block, 573), 0);
    EXPECT_EQ(IntAt(block, 613), 3);
    // Two player entries, the others zero.
    EXPECT_EQ(block.Data()[617], 1);
    EXPECT_EQ(TextAt(block, 618, 256), "First");
    // An entry is a flag byte, a name of 256 bytes and three 32-bit values, 1 + 256 + 12 = 269
    // bytes. The values therefore start at +257, and the second entry starts at 617 + 269 = 886.
    EXPECT_EQ(IntAt(block, 617 + 257), 41);
    EXPECT_EQ(IntAt(block, 617 + 261), 7);
    EXPECT_EQ(IntAt(block, 617 + 265), 2);
    EXPECT_EQ(block.Data()[886], 1);
    EXPECT_EQ(TextAt(block, 887, 256), std::string(255, 'p'));
    EXPECT_EQ(IntAt(block, 886 + 265), 3);
    // The two unused entries take 2 * 269 = 538 bytes, from 1155 up to 1693, where the random
    // state begins.
    EXPECT_EQ(std::vector<uint8_t>(block.Data() + 1155, block.Data() + 1693), std::vector<uint8_t>(538, 0));
    uint32_t position = 0;
    uint32_t words[kR250Words];
    // The state is read after the block was filled. This works because nothing in between draws a
    // number; a draw added above would make the comparison fail.
    GetRandomState(&position, words);
    EXPECT_EQ(IntAt(block, 1693), static_cast<int32_t>(position));
    EXPECT_EQ(IntAt(block, 1697), static_cast<int32_t>(words[0]));
    // The last of 250 words; the table takes 1000 bytes from 1697, which puts the next field at
    // 2697.
    EXPECT_EQ(IntAt(block, 1697 + 4 * 249), static_cast<int32_t>(words[249]));
    EXPECT_EQ(IntAt(block, 2697), 77);

    // The readers give the same fields back.
    EXPECT_EQ(block.GetCreator(), b_s("A creator of 25 lett"));
    EXPECT_EQ(block.GetCampaign(), b_s("C004CC0002"));
    EXPECT_EQ(block.GetRace(2), LRaceCategory::L_NEUTRAL.GetValue());
    SaveSummaryPlayer player;
    EXPECT_TRUE(block.GetPlayer(0, player));
    EXPECT_EQ(player.name, b_s("First"));
    // Entries count from 0, so 2 is the first unused one, and the reader reports that by returning
    // false.
    EXPECT_FALSE(block.GetPlayer(2, player));
    EXPECT_EQ(block.GetServerDataLength(), 77);
}

// A game restored from the block and the header's modulo state draws the numbers of the game that
// was saved, from both generators.
TEST_F(SaveSummaryTest, TheRestoredGeneratorsDrawTheSavedNumbers) {
    // Draws from both generators in turn. 300 rounds outrun the 250 words of the saved table, so a
    // wrong word near its end would show too.
    auto draws = [] {
        std::vector<uint32_t> drawn;
        for (int i = 0; i < 300; ++i) {
            drawn.push_back(RandomUniform(1000));
            drawn.push_back(RandomModulo(1000));
        }
        return drawn;
    };
    // The draws after seeding move both generators on, so that a restore which merely went back to
    // a fresh start would not give the saved numbers.
    SeedRandomModulo(12);
    for (int i = 0; i < 17; ++i) {
        RandomUniform(1000);
        RandomModulo(1000);
    }
    SaveSummary block;
    FillSaveSummary(block, CScenarioInfo(ObjectId(27, 0)), {}, 0);
    // The block does not carry this generator's state, so it is kept beside it. Both states must
    // be taken before draws() runs, since drawing advances them.
    const RandomModuloState modulo = GetRandomModuloState();
    const std::vector<uint32_t> saved = draws();

    ASSERT_TRUE(RestoreRandomState(block, modulo));
    EXPECT_EQ(draws(), saved);

    // A block whose words are all zero is refused and both generators go on as they were.
    SaveSummary zero;
    uint32_t before[kR250Words];
    uint32_t position = 0;
    GetRandomState(&position, before);
    const RandomModuloState moduloBefore = GetRandomModuloState();
    // The modulo state passed here is a usable one from before the draws. If it were set before
    // the block's words were looked at, the last comparison would find the second generator
    // changed.
    EXPECT_FALSE(RestoreRandomState(zero, modulo));
    uint32_t after[kR250Words];
    uint32_t positionAfter = 0;
    GetRandomState(&positionAfter, after);
    EXPECT_EQ(positionAfter, position);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    EXPECT_EQ(GetRandomModuloState(), moduloBefore);
}

// The player entries of a scenario's block come from the players the caller names, the first
// named in entry 0, at most four.
TEST_F(SaveSummaryTest, PlayerEntriesFromTheNamedPlayers) {
    CNorvastScenarioMap map(ScenarioId());
    BuildPlayerWorld(map);
    // Two more players besides those of the built world, so that the table can name five, one more
    // than a block holds.
    for (int counter : {4, 5}) {
        CNorPlayerData d;
        d.name = ("Extra " + std::to_string(counter)).c_str();
        // Race and lord are given as identifiers, while the block stores category values; the
        // entry for player 4 below expects L_HERETIC and L_DIPLOMAT from these two.
        d.race = Gid("G000RR0003");
        d.lord = Gid("G000LR0009");
        d.face = counter - 4;
        AddPlayer(map, counter, d);
    }
    // Keeps the order of the counters, which is the order the entries are expected in. A counter
    // without a player, such as 9, still yields an identifier.
    auto named = [](std::initializer_list<int> counters) {
        KyVector<CNorvastID> ids;
        for (int counter : counters)
            ids.push_back(PlayerIdsOf(counter).player);
        return ids;
    };
    struct Entry {
        std::string name;
        // Bound to the category constants, which outlive the test. A temporary category must not
        // be used here, as it would be gone by the time the entry is copied into a case.
        const LRaceCategory& race;
        const LLordCategory& lord;
        int32_t face;
    };
    const Entry dwarf{"Brunhild", LRaceCategory::L_DWARF, LLordCategory::L_WARRIOR, 3};
    const Entry human{"Aldric", LRaceCategory::L_HUMAN, LLordCategory::L_MAGE, 2};
    const Entry neutral{"Wilds", LRaceCategory::L_NEUTRAL, LLordCategory::L_MAGE, 0};
    const Entry extra4{"Extra 4", LRaceCategory::L_HERETIC, LLordCategory::L_DIPLOMAT, 0};
    struct Case {
        const char* what;
        KyVector<CNorvastID> players;
        // Kept apart from the entries because an unknown player turns the answer to false while
        // the remaining players are still written.
        bool answer;
        std::vector<Entry> entries;
    };
    // Dropping the fifth player is no failure, and neither is naming nobody. An unknown identifier
    // leaves no gap: the human player named after it moves up to entry 0.
    const std::vector<Case> cases = {
        {"the saving player first", named({kDwarfPlayer, kHumanPlayer}), true, {dwarf, human}},
        {"one player", named({kNeutralPlayer}), true, {neutral}},
        {"at most four",
         named({kHumanPlayer, kDwarfPlayer, kNeutralPlayer, 4, 5}),
         true,
         {human, dwarf, neutral, extra4}},
        {"an identifier of no player is left out", named({9, kHumanPlayer}), false, {human}},
        {"nobody", {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveSummary block;
        EXPECT_EQ(FillSaveSummary(block, map, c.players, 12), c.answer);
        // The scenario's own fields are expected in every case, including the one whose answer is
        // false.
        EXPECT_EQ(block.GetName(), b_s("Three Crowns"));
        EXPECT_EQ(block.GetCurrentTurn(), 7);
        EXPECT_EQ(block.GetServerDataLength(), 12);
        for (int32_t i = 0; i < SaveSummary::kMaxPlayers; ++i) {
            SaveSummaryPlayer player;
            const bool used = block.GetPlayer(i, player);
            // Ends the test on a mismatch, which also keeps the index into c.entries below within
            // its bounds.
            ASSERT_EQ(used, static_cast<size_t>(i) < c.entries.size()) << i;
            if (!used) {
                // Reads the raw bytes, because GetPlayer only tells that an entry is unused, not
                // that it was left zero. With the offsets of the first test, entry 2 starts at 617
                // + 2 * 269 = 1155.
                const uint8_t* at = block.Data() + SaveSummary::kPlayers + SaveSummary::kPlayerSize * i;
                EXPECT_EQ(std::vector<uint8_t>(at, at + SaveSummary::kPlayerSize),
                          std::vector<uint8_t>(SaveSummary::kPlayerSize, 0))
                    << i;
                continue;
            }
            const Entry& e = c.entries[static_cast<size_t>(i)];
            EXPECT_EQ(player.name, b_s(e.name.c_str())) << i;
            EXPECT_EQ(player.race, e.race.GetValue()) << i;
            EXPECT_EQ(player.lord, e.lord.GetValue()) << i;
            EXPECT_EQ(player.face, e.face) << i;
        }
    }

    // Without a scenario information only the server data's length is filled.
    ASSERT_TRUE(map.EraseObject(CScenarioInfo::MakeId(map.GetId())));
    SaveSummary block;
    // The old content must be wiped even though the fill fails, so the block starts out full of
    // 0xCD.
    std::memset(block.Data(), 0xCD, SaveSummary::kSize);
    EXPECT_FALSE(FillSaveSummary(block, map, named({kHumanPlayer}), 12));
    // A new block with just the length set is compared over its full size, so neither the named
    // player nor the random state may have been written.
    SaveSummary expected;
    expected.SetServerDataLength(12);
    EXPECT_EQ(std::vector<uint8_t>(block.Data(), block.Data() + SaveSummary::kSize),
              std::vector<uint8_t>(expected.Data(), expected.Data() + SaveSummary::kSize));
}
