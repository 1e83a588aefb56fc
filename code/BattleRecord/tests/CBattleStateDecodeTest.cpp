// Battle records dumped after every step of a scripted sequence read back equal, write the same bytes
// again and agree, field by field, with an outside decoder written in python from the offset table.
#include "BattleRecord/CBattleState.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// The record as the decoder prints it, taken from the record's accessors and entries.
std::string BattleStateDecodeDescribe(const CBattleState& state) {
    // Builds the text that battle_state_decode.py must print for the same record. Wording, field
    // order and number formats are a contract with that script: a change on one side needs the
    // same change on the other.
    std::string out;
    char line[512];
    KyVector<CBattleUnitEntry> entries;
    state.CollectUnits(entries, false);
    for (size_t i = 0; i < entries.size(); ++i) {
        const CBattleUnitEntry& e = entries[i];
        const CNorvastID& u = e.unitId;
        // Ids are printed as raw numbers. Some fields come from the collected entry and the others
        // from getters that take the unit id, so the lookup by id is checked along with the stored
        // values.
        std::snprintf(
            line, sizeof line,
            "entry %zu unit=%u disabler=%u status=%llu saved=%llu poison=%u frostbite=%u "
            "sourceWards=%u classWards=%u hp=%d xp=%d flags=%u hidden=%u disableRound=%d "
            "poisonRound=%d frostbiteRound=%d transformRound=%d summoner=%u\n",
            i, u.GetRaw(), state.GetDisablerId(u).GetRaw(), static_cast<unsigned long long>(e.status),
            static_cast<unsigned long long>(e.savedStatus), state.GetPoisonAttackId(u).GetRaw(),
            state.GetFrostbiteAttackId(u).GetRaw(), e.sourceWards, e.classWards, state.GetUnitHp(u),
            state.GetUnitXp(u), e.flags, e.hidden, state.GetDisableRound(u), state.GetPoisonRound(u),
            state.GetFrostbiteRound(u), state.GetTransformRound(u), state.GetSummonerId(u).GetRaw());
        out += line;
    }
    for (int i = 0; i < CBattleState::kQueueSlotCount; ++i) {
        const CBattleQueueSlot& slot = state.GetQueueSlot(i);
        // Free slots are left out but the slot number is printed, so a gap or a shift in the queue
        // still makes the texts differ.
        if (slot.unitId.IsEmpty()) continue;
        std::snprintf(line, sizeof line, "slot %d unit=%u actions=%u\n", i, slot.unitId.GetRaw(),
                      slot.actions);
        out += line;
    }
    std::snprintf(line, sizeof line, "groups %u %u owners %u %u\n", state.GetAttackerGroupId().GetRaw(),
                  state.GetDefenderGroupId().GetRaw(), state.GetAttackerPlayerId().GetRaw(),
                  state.GetDefenderPlayerId().GetRaw());
    out += line;
    for (bool attacker : {true, false}) {
        out += attacker ? "attacker positions" : "defender positions";
        for (int i = 0; i < CBattleState::kPositionCount; ++i)
            out += " " + std::to_string(state.GetPositionUnitId(attacker, i).GetRaw());
        out += "\n";
    }
    KyVector<CNorvastID> results;
    state.GetResultIds(results);
    out += "results";
    for (size_t i = 0; i < CBattleState::kResultIdCount; ++i)
        out += " " + std::to_string(i < results.size() ? results[i].GetRaw() : 0);
    out += "\nitems";
    // The used items are read back from the image's own bytes in the decoder; here through IsItemUsed.
    uint8_t image[CBattleState::kRecordSize];
    state.WriteImage(image);
    for (int i = 0; i < CBattleState::kUsedItemCount; ++i) {
        uint32_t raw = 0;
        for (int b = 0; b < 4; ++b)
            raw |= uint32_t{image[1408 + 4 * i + b]} << (8 * b);
        // Places are 4-byte little-endian ids from offset 1408 on. Raw 0 marks a free place, for
        // which IsItemUsed answers false, so it has to be let through here.
        EXPECT_TRUE(raw == 0 || state.IsItemUsed(CNorvastID::FromRaw(raw)));
        out += " " + std::to_string(raw);
    }
    // Rebuilds the byte at offset 1448 from the getters: bit 0 plan checked, bits 1-2 the
    // attacker's plan, bits 3-4 the defender's, then healing, auto battle and resolve. Plans 1 and
    // 2 add 1 << 1 | 2 << 3 = 18.
    const int flagsA = (state.IsAiPlanChecked() ? 1 : 0) | (state.GetAiPlan(true) << 1) |
                       (state.GetAiPlan(false) << 3) | (state.IsHealingRound() ? 0x20 : 0) |
                       (state.IsAutoBattle() ? 0x40 : 0) | (state.IsResolve() ? 0x80 : 0);
    // The byte at 1449 has two single bits and then three bits per leader position. Attacker 4 and
    // defender 1 add 4 << 2 | 1 << 5 = 48.
    const int flagsB = (state.IsOpeningPhase() ? 1 : 0) | (state.IsTurnStartPending() ? 2 : 0) |
                       (state.GetLeaderOldPosition(true) << 2) | (state.GetLeaderOldPosition(false) << 5);
    // %.17g prints enough digits to tell two different doubles apart, so a strength that lost its
    // last bit is noticed. The padding text is fixed because the record writes its padding as
    // zero.
    std::snprintf(line, sizeof line, "\nround %d strengths %.17g %.17g flags %d %d %d\npadding zero\n",
                  state.GetRound(), state.GetStrength(true), state.GetStrength(false), flagsA, flagsB,
                  state.IsDuel() ? 1 : 0);
    out += line;
    return out;
}

// Collects dumps and the text expected for them: a Dump adds one file path and one description,
// and Decode runs the script once over the files in that order, so the two stay in step.
class CBattleStateDecodeTest : public kytest::WorldSuite {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
        // Without a working python3 at this path the tests are skipped, not failed. The check runs
        // before the map is made, so a skipped test leaves m_map null.
        if (kytest::RunCommand("/usr/bin/python3 -c 'import struct' >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no /usr/bin/python3";
        m_map = s_world->SampleScenario();
        ASSERT_NE(m_map, nullptr);
    }
    CNorvastID NewStack(const CKyPoint& near, int soldiers) {
        const CNorvastID id = kytest::CreateStackFrom(m_map.get(), "G000UU0010", near);
        // A failed stack creation gives the empty id and no soldiers;
        // EveryStepAgreesWithTheDecoder notices it through its check on the number of entries.
        for (int place = 0; !id.IsEmpty() && place < soldiers; ++place)
            EXPECT_FALSE(kytest::AddUnitAt(m_map.get(), id, "G000UU0020", place).IsEmpty());
        return id;
    }
    // Dumps the record, checks the read-back and the rewrite, and keeps the expected text.
    void Dump(const CBattleState& state, const std::string& step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(state.IsWellFormed());
        uint8_t image[CBattleState::kRecordSize];
        state.WriteImage(image);
        CBattleState read;
        // A refused read ends this helper but not the test. Path and text are then both left out,
        // so the files still match the expected text.
        ASSERT_TRUE(read.ReadImage(image, sizeof image));
        EXPECT_TRUE(read == state);
        uint8_t again[CBattleState::kRecordSize];
        read.WriteImage(again);
        EXPECT_EQ(std::vector<uint8_t>(image, image + sizeof image),
                  std::vector<uint8_t>(again, again + sizeof again));
        // The number of paths so far names the file, so dumps do not overwrite each other as long
        // as m_paths is not cleared in between.
        const std::string path = m_dir / ("step" + std::to_string(m_paths.size()) + ".bin");
        kytest::WriteBytes(path, std::vector<uint8_t>(image, image + sizeof image));
        m_paths.push_back(path);
        m_expected += BattleStateDecodeDescribe(state);
    }
    std::string Decode() {
        std::string command =
            "/usr/bin/python3 " + kytest::SourceDir() + "/code/BattleRecord/tests/battle_state_decode.py";
        for (const std::string& path : m_paths)
            command += " " + path;
        std::string out;
        EXPECT_EQ(kytest::RunCommand(command, &out), 0) << out;
        return out;
    }

    std::unique_ptr<CNorvastScenarioMap> m_map;
    kytest::TempDir m_dir;
    std::vector<std::string> m_paths;
    std::string m_expected;
};

double BattleStateDecodeEstimate(const INorvastObjectMap*, const CNorvastID&, bool attackerSide,
                                 const CNorUnitGroup*, int enemyCount, const CBattleState*) {
    // 1e300 / 3 is beyond the range of a float and needs 17 digits to print exactly, so a narrower
    // type or a shorter format on either side would show.
    return attackerSide ? 0.1 * enemyCount : 1e300 / 3;
}

TEST_F(CBattleStateDecodeTest, EveryStepAgreesWithTheDecoder) {
    const CNorvastID attacker = NewStack(CKyPoint(2, 40), 2);
    const CNorvastID defender = NewStack(CKyPoint(12, 40), 1);
    CBattleState state;
    state.Init(m_map.get(), attacker, defender, &BattleStateDecodeEstimate);
    Dump(state, "init");
    KyVector<CBattleUnitEntry> entries;
    state.CollectUnits(entries, false);
    // The steps use entries 0, 1, 2 and the last as four different units, which needs at least
    // four entries.
    ASSERT_GE(entries.size(), 4u);
    const CNorvastID first = entries[0].unitId;
    const CNorvastID second = entries[1].unitId;
    const CNorvastID last = entries[entries.size() - 1].unitId;
    const CNorvastID item = CNorvastID::FromString("S001IM0002");

    // The steps run in this order on one state, and a step starts from what the one before left:
    // "turn" consumes from the queue that "queue" filled. The lambdas hold references to state,
    // entries and the ids, which therefore have to outlive the loop.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"queue",
         [&] {
             state.SetOpeningPhase(true);
             state.NewRound();
             for (size_t i = 0; i < entries.size(); ++i)
                 state.QueueAppend(entries[i].unitId, 1 + static_cast<int>(i % 2));
         }},
        {"statuses and wards",
         [&] {
             state.SetOpeningPhase(false);
             state.SetStatus(second, CBattleState::kStatusPoisoned, true);
             state.SetPoisonAttackId(second, kytest::Id("G000AA0004"));
             state.SetPoisonRound(second, 1);
             state.SetFrostbiteAttackId(first, kytest::Id("G000AA0005"));
             state.SetFrostbiteRound(first, 2);
             state.MarkClassWardUsed(last, LAttackClass::L_DAMAGE);
             state.MarkSourceWardUsed(last, LAttackSource::L_FIRE);
             state.SetDisablerId(first, last);
             state.SetDisableRound(first, 3);
             state.SetTransformRound(last, 4);
         }},
        {"turn",
         [&] {
             // first was queued with one action, so this frees its slot and the rest move up.
             // second is then put in front with two actions while its old slot remains, which
             // leaves one unit in two slots.
             state.QueueConsume(first);
             state.SetWaited(second, true);
             state.QueueInsertAt(second, 2, 0);
             state.SetSecondActionPending(second, true);
             state.SetTurnStartPending(false);
         }},
        {"values",
         [&] {
             state.SetUnitHp(first, 1);
             state.SetUnitXp(last, 300);
             state.SaveStatus(second);
             state.SetStatus(second, CBattleState::kStatusDefending, true);
             state.SetUnitActive(last, false);
             state.SetSummonerId(last, first);
             state.SetRevived(first, true);
             state.SetSkipNextInitiative(second, true);
         }},
        {"battle-wide",
         [&] {
             state.RemoveUnit(entries[2].unitId);
             state.MarkItemUsed(item);
             state.SetResultIds({attacker, CNorvastID()});
             state.SetAiPlanChecked(true);
             state.SetAiPlan(true, 1);
             state.SetAiPlan(false, 2);
             state.SetHealingRound(true);
             state.SetResolve(true);
             state.SetDuel(true);
             state.SetLeaderOldPosition(true, 4);
             state.SetLeaderOldPosition(false, 1);
             // The round is stored in one byte, so the NewRound after 255 gives 0.
             state.SetRound(255);
             state.NewRound();
         }},
        {"reset", [&] { state.Reset(); }},
    };
    for (const auto& [name, step] : steps) {
        step();
        Dump(state, name);
    }
    // Seven dumps, the one after Init and one per step, go through a single decoder run.
    EXPECT_EQ(Decode(), m_expected);
}

// A peer's padding bytes are seen by the decoder, and the record writes them back as zero.
TEST_F(CBattleStateDecodeTest, PaddingIsWrittenAsZero) {
    uint8_t image[CBattleState::kRecordSize] = {};
    // This is the turn-start-pending bit, which a fresh record has set too; apart from the padding
    // the other bytes are zero.
    image[1449] = 0x02;
    for (size_t offset : {33u, 50u, 1237u, 1425u, 1455u})
        image[offset] = 0x5A;
    const std::string peer = m_dir / "peer.bin";
    kytest::WriteBytes(peer, std::vector<uint8_t>(image, image + sizeof image));
    m_paths.push_back(peer);
    const std::string decoded = Decode();
    // The byte set at 1455 is expected as 1451, the first byte of the padding behind the duel
    // flag; the other four offsets are themselves the first bytes of their gaps.
    EXPECT_NE(decoded.find("padding 33 50 1237 1425 1451\n"), std::string::npos) << decoded;
    CBattleState state;
    ASSERT_TRUE(state.ReadImage(image, sizeof image));
    // The next Decode must see the rewritten file alone: the peer file never went through Dump, so
    // m_expected has no text for it.
    m_paths.clear();
    Dump(state, "rewritten");
    EXPECT_EQ(Decode(), m_expected);
}

} // namespace
