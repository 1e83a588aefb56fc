// A save keeps the map's id counters: an object made and destroyed before the save leaves its id used,
// so the reloaded game gives its next new object the id the unbroken game gives it. A save without
// the counters (an older one) loads with counters rebuilt from its objects; broken counters refuse
// the load and leave the running game as it was.
#include "Server/tests/ServerTestKit.h"

#include "KyBase/CKyStream.h"
#include "Network2/CNetMsg.h"
#include "Protocol/RequestMsgs.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/CNorSpellCast.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackDestroyed.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/SaveSummary.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenarioFileHeader.h"
#include "ScenLib/CTurnSummary.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr uint32_t kIdCountersHost = 2;
constexpr uint32_t kIdCountersGuest = 3;
// The counters close the computer players' state: 58 counters, their count and the tag.
constexpr int32_t kIdCountersTrailer = (58 + 2) * 4;

std::vector<uint8_t> IdCountersFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

void IdCountersWriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A little-endian int of the save file at `at`.
int32_t IdCountersIntAt(const std::vector<uint8_t>& bytes, size_t at) {
    return int32_t(uint32_t(bytes.at(at)) | uint32_t(bytes.at(at + 1)) << 8 |
                   uint32_t(bytes.at(at + 2)) << 16 | uint32_t(bytes.at(at + 3)) << 24);
}

void IdCountersSetIntAt(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = uint8_t(uint32_t(value) >> (8 * i));
}

// The file offset of a field of the summary block.
size_t IdCountersBlockAt(int32_t offset) {
    return size_t(kScenarioFileHeaderSize - SaveSummary::kSize + offset);
}

class ServerSaveIdCounters : public ServerWorldSuite {
public:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ServerWorldSuite::SetUp());
        logic = StartGame();
        ASSERT_NE(logic, nullptr);
        map = logic->GetObjectMap();
        for (iterator_omap it(map, kIdTypeStack); !it.IsEnd() && stack.IsEmpty(); it.Next())
            if (GetStack(map, *it.GetId())) stack = *it.GetId();
        ASSERT_FALSE(stack.IsEmpty());
        // The newest item is made and destroyed again: only the item counter remembers it.
        gone = map->GetNextId(kIdTypeItem);
        ASSERT_TRUE(VisitorCreateItem(stack, CNorvastID::FromString("G000IG0005"), map, kVisitorApply));
        ASSERT_TRUE(VisitorDestroyItem(stack, gone, map, kVisitorApply));
        ASSERT_EQ(map->FindObject(gone), nullptr);
        ASSERT_TRUE(logic->SaveGame("Counters", 0, "", 0, kIdCountersHost));
        path = GameDir() + "/SaveGame/Counters.sg";
        for (int type = 0; type < CNorvastID::kTypeCount; ++type)
            counters.push_back(map->GetIdCounter(type));
    }

    // The new game of the sample scenario's file, or of the four-player sample's, which lacks the
    // records a game keeps of its own (the quest log, the talismans' charges).
    std::unique_ptr<CNorServerLogic> StartGame(bool four = false) {
        auto game = std::make_unique<CNorServerLogic>(nullptr, true, false, 3);
        game->SetGameFolder(GameDir());
        std::string file = SampleFile(), error;
        if (four) {
            file = GameDir() + "/Exports/CountersFour.sg";
            if (!WriteBuiltScenarioFile(CSampleScenarioBuilder::FourContent(), file, error)) return nullptr;
        }
        const bool loaded = game->LoadGame(file.c_str(), CNorvastID(), true, false);
        if (!loaded) return nullptr;
        game->OnPlayerJoined(kIdCountersHost);
        game->OnPlayerJoined(kIdCountersGuest);
        CMenusReqRaceMsg human;
        human.race = LRaceCategory::L_HUMAN;
        CMenusReqRaceMsg heretic;
        heretic.race = LRaceCategory::L_HERETIC;
        CMenusReqStartGameMsg start;
        const auto send = [&](CNetMsg& msg, uint32_t from) {
            CStreamBits stream;
            return FrameNetMsg(msg, stream) && game->DispatchRequest(stream.GetData(), from);
        };
        if (!send(human, kIdCountersHost) || !send(heretic, kIdCountersGuest) ||
            !send(start, kIdCountersHost) || !send(start, kIdCountersGuest))
            return nullptr;
        return game;
    }

    std::vector<int32_t> Counters(const CNorServerLogic& game) const {
        std::vector<int32_t> values;
        for (int type = 0; type < CNorvastID::kTypeCount; ++type)
            values.push_back(game.GetObjectMap()->GetIdCounter(type));
        return values;
    }

    std::unique_ptr<CNorServerLogic> logic;
    CNorvastScenarioMap* map = nullptr;
    CNorvastID stack, gone;
    std::string path;
    std::vector<int32_t> counters;
};

TEST_F(ServerSaveIdCounters, TheReloadedGameNamesItsNextObjectsAsTheSavedOne) {
    CNorServerLogic reloaded(nullptr, true, false, 3);
    reloaded.SetGameFolder(GameDir());
    ASSERT_TRUE(reloaded.LoadGame(path.c_str(), CNorvastID(), false, false));
    EXPECT_EQ(Counters(reloaded), counters);
    // Both games make their next item under the same id, past the destroyed one.
    CNorvastScenarioMap* again = reloaded.GetObjectMap();
    const CNorvastID next = map->GetNextId(kIdTypeItem);
    EXPECT_NE(next, gone);
    ASSERT_TRUE(VisitorCreateItem(stack, CNorvastID::FromString("G000IG0005"), map, kVisitorApply));
    ASSERT_TRUE(VisitorCreateItem(stack, CNorvastID::FromString("G000IG0005"), again, kVisitorApply));
    EXPECT_NE(map->FindObject(next), nullptr);
    EXPECT_NE(again->FindObject(next), nullptr);
    EXPECT_EQ(again->FindObject(gone), nullptr);
    // Saved again before the host enters (the loaded state is written as it was read), the counters
    // are written once more.
    reloaded.OnPlayerJoined(kIdCountersHost);
    ASSERT_TRUE(reloaded.GetAiHandles().empty());
    ASSERT_TRUE(reloaded.SaveGame("CountersAgain", 0, "", 0, kIdCountersHost));
    CNorServerLogic third(nullptr, true, false, 3);
    third.SetGameFolder(GameDir());
    ASSERT_TRUE(
        third.LoadGame((GameDir() + "/SaveGame/CountersAgain.sg").c_str(), CNorvastID(), false, false));
    EXPECT_EQ(Counters(third), Counters(reloaded));
}

// The records a game makes when its scenario lacks them (the quest log, the turn summary, ...) are
// counted as a load of its save counts them: a counter never names a present record, and the save of
// the new game and the save of the game reloaded from it carry the same counters.
TEST_F(ServerSaveIdCounters, TheRecordsMadeAtTheStartAreCountedAsTheReloadCountsThem) {
    for (const bool four : {false, true}) {
        SCOPED_TRACE(four ? "the four-player sample" : "the sample");
        std::unique_ptr<CNorServerLogic> game = StartGame(four);
        ASSERT_NE(game, nullptr);
        CNorvastScenarioMap* started = game->GetObjectMap();
        const CNorvastID id = started->GetId();
        for (const CNorvastID& record :
             {GetQuestLogId(id), GetTurnSummaryId(id), GetStackDestroyedId(id), GetSpellEffectsId(id),
              GetSpellCastId(id), GetTalismanChargesId(id)}) {
            SCOPED_TRACE(record.ToString().c_str());
            ASSERT_NE(started->FindObject(record), nullptr);
            EXPECT_GT(started->GetIdCounter(record.GetType()), int32_t(record.GetCounter()));
        }
        ASSERT_TRUE(game->SaveGame("CountersStart", 0, "", 0, kIdCountersHost));
        CNorServerLogic reloaded(nullptr, true, false, 3);
        reloaded.SetGameFolder(GameDir());
        ASSERT_TRUE(reloaded.LoadGame((GameDir() + "/SaveGame/CountersStart.sg").c_str(), CNorvastID(), false,
                                      false));
        EXPECT_EQ(Counters(reloaded), Counters(*game));
    }
}

TEST_F(ServerSaveIdCounters, ASaveWithoutTheCountersRebuildsThemAndBrokenOnesAreRefused) {
    const std::vector<uint8_t> bytes = IdCountersFileBytes(path);
    const int32_t length = IdCountersIntAt(bytes, IdCountersBlockAt(SaveSummary::kServerDataLength));
    ASSERT_GT(length, kIdCountersTrailer);
    const size_t end = size_t(kScenarioFileHeaderSize + length);
    ASSERT_EQ(IdCountersIntAt(bytes, end - 4), 0x54434449);
    const size_t countAt = end - 8;
    ASSERT_EQ(IdCountersIntAt(bytes, countAt), CNorvastID::kTypeCount);

    // Without the counters: those of the objects present, the destroyed item's id free again.
    std::vector<uint8_t> older = bytes;
    older.erase(older.begin() + std::ptrdiff_t(end - size_t(kIdCountersTrailer)),
                older.begin() + std::ptrdiff_t(end));
    IdCountersSetIntAt(older, IdCountersBlockAt(SaveSummary::kServerDataLength), length - kIdCountersTrailer);
    const std::string olderPath = GameDir() + "/SaveGame/CountersOlder.sg";
    IdCountersWriteFile(olderPath, older);
    CNorServerLogic rebuilt(nullptr, true, false, 3);
    rebuilt.SetGameFolder(GameDir());
    ASSERT_TRUE(rebuilt.LoadGame(olderPath.c_str(), CNorvastID(), false, false));
    EXPECT_EQ(rebuilt.GetObjectMap()->GetNextId(kIdTypeItem), gone);

    const struct {
        const char* what;
        size_t at;
        int32_t value;
    } cases[] = {
        {"no counters", countAt, 0},
        {"more counters than id types", countAt, CNorvastID::kTypeCount + 1},
        {"more counters than the state holds", countAt, length},
        {"a negative counter", countAt - 4, -1},
    };
    const std::vector<std::string> records = ObjectRecordSet(*map);
    const std::string badPath = GameDir() + "/SaveGame/CountersBad.sg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = bytes;
        IdCountersSetIntAt(bad, c.at, c.value);
        IdCountersWriteFile(badPath, bad);
        EXPECT_FALSE(logic->LoadGame(badPath.c_str(), CNorvastID(), false, false));
        ASSERT_EQ(logic->GetObjectMap(), map);
        EXPECT_EQ(ObjectRecordSet(*map), records);
        EXPECT_EQ(Counters(*logic), counters);
    }
}

} // namespace
