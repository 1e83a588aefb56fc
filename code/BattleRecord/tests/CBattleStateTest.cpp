// The battle record: its reset values, unit entries found by id, status bits, byte copies, the image
// written and read field by field, the queue and flag operations, Init over a scenario, and records
// read from a peer's bytes.
#include "BattleRecord/CBattleState.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Units made here differ in the counter alone, so BattleStateTestQueue can name them by GetCounter
// and a test can write unit 3 as 3. Counter 0 is not usable, because Entry and Slot take 0 for a
// free place.
CNorvastID BattleStateTestUnit(int counter) {
    return CNorvastID::FromParts(2, 1, kIdTypeUnit, counter);
}

// A record image built byte by byte, as a peer could send it.
struct CBattleStateTestImage {
    uint8_t bytes[CBattleState::kRecordSize] = {};
    CBattleStateTestImage() { bytes[1449] = 0x02; }
    // Writes the low width bytes of value at offset, lowest first, whatever the byte order of the
    // machine: 0x1234 at width 2 gives 34 12. Offsets are not checked. Nothing is returned, so Put
    // has to end a chain of calls.
    void Put(size_t offset, uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    // Widening to 64 bits before the shift matters: for the eighth byte the shift is 56, beyond
    // the width of an int.
    uint64_t Get(size_t offset, int width) const {
        uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value |= uint64_t{bytes[offset + i]} << (8 * i);
        return value;
    }
    // Sets just the id and the flags byte of an entry; entries are 56 bytes apart. The flags hold
    // the position in bits 0-2 and the attacker mark in bit 3, so Entry(1, 2, 5) puts unit 2 at
    // byte 56 and 5 at byte 100: a defender at position 5.
    CBattleStateTestImage& Entry(int index, int unit, int flags = 0) {
        Put(index * 56, unit ? BattleStateTestUnit(unit).GetRaw() : 0, 4);
        Put(index * 56 + 44, flags, 1);
        return *this;
    }
    // The queue begins at 1232 = 22 * 56, right behind the entries, with 8 bytes per slot: the id,
    // a one-byte count and three padding bytes. Slot(1, 3, 1) writes unit 3 at 1240 and the count
    // at 1244.
    CBattleStateTestImage& Slot(int index, int unit, int count) {
        Put(1232 + index * 8, unit ? BattleStateTestUnit(unit).GetRaw() : 0, 4);
        Put(1232 + index * 8 + 4, count, 1);
        return *this;
    }
    // ReadImage checks the buffer, not the content, so broken records come through as they are;
    // PeerRecordsStaySafeAndRepair relies on that.
    CBattleState Read() const {
        CBattleState state;
        EXPECT_TRUE(state.ReadImage(bytes, sizeof bytes));
        return state;
    }
};

CBattleStateTestImage BattleStateTestWrite(const CBattleState& state) {
    CBattleStateTestImage image;
    state.WriteImage(image.bytes);
    return image;
}

// The queue as "unit:count" texts, slot order, free slots left out.
std::vector<std::string> BattleStateTestQueue(const CBattleState& state) {
    std::vector<std::string> out;
    for (int i = 0; i < CBattleState::kQueueSlotCount; ++i) {
        const CBattleQueueSlot& slot = state.GetQueueSlot(i);
        if (!slot.unitId.IsEmpty())
            out.push_back(std::to_string(slot.unitId.GetCounter()) + ":" + std::to_string(slot.actions));
    }
    return out;
}

// The state has no entries at all. The getters fall back to a fixed answer and the setters do
// nothing, so a caller need not look the unit up first.
TEST(CBattleStateTest, UnknownUnitsAnswerFalseAndIgnoreSetters) {
    CBattleState state;
    const CNorvastID unit = CNorvastID::FromString("S001UN0001");
    EXPECT_FALSE(state.HasUnit(unit));
    EXPECT_EQ(state.FindUnit(unit), nullptr);
    EXPECT_EQ(state.FindUnit(CNorvastID()), nullptr); // free entries hold the empty id
    state.SetStatus(unit, CBattleState::kStatusDead, true);
    EXPECT_FALSE(state.HasStatus(unit, CBattleState::kStatusDead));
    EXPECT_TRUE(state.GetAttackerGroupId().IsEmpty());
    EXPECT_TRUE(state.GetDefenderGroupId().IsEmpty());
    // AddUnit without a map gives no entry.
    state.AddUnit(nullptr, unit, CNorvastID());
    EXPECT_FALSE(state.HasUnit(unit));
    // The two getters that answer true for a unit without an entry; the others answer nothing.
    EXPECT_TRUE(state.WasRevived(unit));
    EXPECT_TRUE(state.SkipsNextInitiative(unit));
    EXPECT_FALSE(state.IsUnitActive(unit));
    EXPECT_FALSE(state.IsAttackerUnit(unit));
    EXPECT_EQ(state.GetUnitHp(unit), 0);
    EXPECT_TRUE(state.GetDisablerId(unit).IsEmpty());
    state.SetUnitHp(unit, 10);
    state.QueueAppend(unit, 1); // a unit without an entry may be queued: the queue is ids only
    // One slot is in use although the unit has no entry. IsWellFormed counts such a slot as
    // broken.
    EXPECT_EQ(state.CountQueuedSlots(), 1);
}

// memcmp looks at every byte of the object, including gaps between members that a comparison of
// fields would pass over. The size check fails when a new member makes the class outgrow the
// image.
TEST(CBattleStateTest, CopyIsByteIdentical) {
    CBattleState state;
    CBattleState copy(state);
    EXPECT_EQ(sizeof(CBattleState), CBattleState::kRecordSize);
    EXPECT_EQ(std::memcmp(&state, &copy, sizeof(CBattleState)), 0);
}

TEST(CBattleStateTest, DefaultImageIsZeroButTurnStartPending) {
    // The byte at 1449 holds the opening phase in bit 0 and turn start pending in bit 1, hence the
    // 0x02.
    const CBattleStateTestImage image = BattleStateTestWrite(CBattleState());
    for (size_t i = 0; i < CBattleState::kRecordSize; ++i)
        EXPECT_EQ(image.bytes[i], i == 1449 ? 0x02 : 0x00) << "offset " << i;
}

TEST(CBattleStateTest, EmptyIdFindsNoEntryAndNoSlot) {
    // The entries and slots behind the first are free and hold the empty id, so a plain comparison
    // of ids would match them. The operations below have to turn the empty id away before they
    // search.
    CBattleState state = CBattleStateTestImage().Entry(0, 1).Slot(0, 1, 1).Read();
    EXPECT_EQ(state.FindUnit(CNorvastID()), nullptr);
    EXPECT_FALSE(state.QueueConsume(CNorvastID())); // the free slots hold the empty id
    state.QueueAddAction(CNorvastID());
    state.QueueInsertAt(CNorvastID(), 1, 0);
    state.QueueAppend(CNorvastID(), 1);
    state.RemoveUnit(CNorvastID());
    state.MarkItemUsed(CNorvastID());
    EXPECT_FALSE(state.IsItemUsed(CNorvastID()));
    EXPECT_EQ(BattleStateTestQueue(state), (std::vector<std::string>{"1:1"}));
    EXPECT_TRUE(state.HasUnit(BattleStateTestUnit(1)));
    // Two 8-byte reads joined by OR cover the four item ids at 1408 to 1423; the result is 0 only
    // if all four are empty.
    EXPECT_EQ(BattleStateTestWrite(state).Get(1408, 8) | BattleStateTestWrite(state).Get(1416, 8),
              0u); // no item recorded
}

// Every accessor writes its field at the offset of the image; the image reads back equal and writes
// the same bytes again.
TEST(CBattleStateTest, AccessorsWriteTheirFieldsAtTheirOffsets) {
    // Entry 0 is an attacker at position 3, entry 1 a defender at position 5. The unit setters
    // below write to entry 1, so a wrong distance between entries would show.
    CBattleState state = CBattleStateTestImage().Entry(0, 1, 0x08 | 3).Entry(1, 2, 5).Read();
    const CNorvastID a = BattleStateTestUnit(1);
    const CNorvastID b = BattleStateTestUnit(2);
    const CNorvastID other = BattleStateTestUnit(9);
    const size_t e1 = 56; // entry 1
    state.SetDisablerId(b, a);
    state.SetStatus(b, CBattleState::kStatusDefending, true);
    state.SetStatus(b, 63, true);
    // Saved while bits 29 and 63 are set, the copy also gets the mark in bit 31. Clearing 63
    // afterwards changes the current statuses alone, so the two words end up different.
    state.SaveStatus(b);
    state.SetStatus(b, 63, false);
    state.SetPoisonAttackId(b, other);
    state.SetFrostbiteAttackId(b, a);
    state.SetUnitHp(b, 0x1234);
    state.SetUnitXp(b, 77);
    state.SetWaited(b, true);
    state.SetSecondActionPending(b, true);
    state.SetRevived(b, true);
    state.SetSkipNextInitiative(b, true);
    state.SetUnitActive(b, false);
    // The four rounds are neighbouring single bytes: 11, 12, 13 and 14 are 0B 0C 0D 0E, which read
    // as one little-endian number is 0x0E0D0C0B.
    state.SetDisableRound(b, 11);
    state.SetPoisonRound(b, 12);
    state.SetFrostbiteRound(b, 13);
    state.SetTransformRound(b, 14);
    state.SetSummonerId(b, a);
    state.QueueAppend(a, 2);
    state.QueueAppend(b, 1);
    state.SetRound(200);
    state.SetAiPlanChecked(true);
    state.SetAiPlan(true, 2);
    state.SetAiPlan(false, 3);
    state.SetHealingRound(true);
    // Turns auto battle on as well, which is why the byte expected at 1448 has 0x40 without a call
    // to SetAutoBattle.
    state.SetResolve(true);
    state.SetOpeningPhase(true);
    state.SetLeaderOldPosition(true, 5);
    state.SetLeaderOldPosition(false, 4);
    state.SetDuel(true);
    state.MarkItemUsed(other);
    // The record has room for two result ids; the third is dropped.
    state.SetResultIds({a, b, other});
    const CBattleStateTestImage image = BattleStateTestWrite(state);
    // The table pins offset, width and value of each field. Byte 1448 is 1 + 4 + 24 + 32 + 64 +
    // 128 = 0xFD. Byte 1449 is 1 + 2 + 20 + 128 = 0x97, where the 2 is the turn-start mark from
    // the starting image. In entry 1's flags the four marks set above fill the high half, and bit
    // 3 stays clear for a defender.
    const struct {
        size_t offset;
        int width;
        uint64_t value;
    } fields[] = {
        {0, 4, a.GetRaw()},
        {44, 1, 0x08 | 3},
        {e1 + 4, 4, a.GetRaw()},
        {e1 + 8, 8, uint64_t{1} << 29},
        {e1 + 16, 8, (uint64_t{1} << 29) | (uint64_t{1} << 63) | (uint64_t{1} << 31)},
        {e1 + 24, 4, other.GetRaw()},
        {e1 + 28, 4, a.GetRaw()},
        {e1 + 40, 2, 0x1234},
        {e1 + 42, 2, 77},
        {e1 + 44, 1, 0xF0 | 5},
        {e1 + 45, 1, 1},
        {e1 + 46, 4, 0x0E0D0C0B},
        {e1 + 52, 4, a.GetRaw()},
        {1232, 4, a.GetRaw()},
        {1236, 4, 2},
        {1240, 4, b.GetRaw()},
        {1244, 4, 1},
        {1400, 4, a.GetRaw()},
        {1404, 4, b.GetRaw()},
        {1408, 4, other.GetRaw()},
        {1424, 1, 200},
        {1448, 1, 0x01 | (2 << 1) | (3 << 3) | 0x20 | 0x40 | 0x80},
        {1449, 1, 0x01 | 0x02 | (5 << 2) | (4 << 5)},
        {1450, 1, 1},
    };
    for (const auto& field : fields)
        EXPECT_EQ(image.Get(field.offset, field.width), field.value) << "offset " << field.offset;

    const CBattleState read = image.Read();
    EXPECT_TRUE(read == state);
    EXPECT_EQ(std::memcmp(BattleStateTestWrite(read).bytes, image.bytes, CBattleState::kRecordSize), 0);
    EXPECT_TRUE(read.HasSavedStatus(b));
    EXPECT_FALSE(read.IsUnitActive(b));
    EXPECT_EQ(read.GetAiPlan(true), 2);
    EXPECT_EQ(read.GetAiPlan(false), 3);
    EXPECT_EQ(read.GetLeaderOldPosition(false), 4);
    KyVector<CNorvastID> results;
    read.GetResultIds(results);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1], b);
}

TEST(CBattleStateTest, PaddingIsIgnoredOnReadAndWrittenAsZero) {
    CBattleStateTestImage image;
    image.Entry(0, 1);
    // In entry 0 the gaps are 33-35, before the next 4-byte field, and 50-51, before the summoner
    // at 52.
    for (size_t offset : {33, 34, 35, 50, 51})
        image.bytes[offset] = 0xAB;
    // These bytes follow the count of slot 0, the round at 1424 and the duel flag at 1450.
    for (size_t offset : {1237, 1238, 1239, 1425, 1431, 1451, 1455})
        image.bytes[offset] = 0xCD;
    const CBattleStateTestImage again = BattleStateTestWrite(image.Read());
    for (size_t offset : {33, 34, 35, 50, 51, 1237, 1238, 1239, 1425, 1431, 1451, 1455})
        EXPECT_EQ(again.bytes[offset], 0) << "offset " << offset;
    CBattleState state;
    // A buffer one byte short of the record and a null buffer are refused before a field is taken
    // over.
    EXPECT_FALSE(state.ReadImage(image.bytes, CBattleState::kRecordSize - 1));
    EXPECT_FALSE(state.ReadImage(nullptr, CBattleState::kRecordSize));
    EXPECT_FALSE(state.HasUnit(BattleStateTestUnit(1))); // a refused read changes nothing
}

TEST(CBattleStateTest, StatusSavedAndRestoredWithItsMark) {
    CBattleState state = CBattleStateTestImage().Entry(0, 1).Read();
    const CNorvastID unit = BattleStateTestUnit(1);
    EXPECT_FALSE(state.HasSavedStatus(unit));
    state.SetStatus(unit, CBattleState::kStatusParalyzed, true);
    state.SaveStatus(unit);
    EXPECT_TRUE(state.HasSavedStatus(unit));
    state.SetStatus(unit, CBattleState::kStatusParalyzed, false);
    state.SetStatus(unit, CBattleState::kStatusPoisoned, true);
    // Restoring replaces the whole set instead of merging: paralyzed comes back although it was
    // cleared, and poisoned, set after the save, goes.
    state.RestoreStatus(unit);
    EXPECT_FALSE(state.HasSavedStatus(unit));
    EXPECT_TRUE(state.HasStatus(unit, CBattleState::kStatusParalyzed));
    EXPECT_FALSE(state.HasStatus(unit, CBattleState::kStatusPoisoned));
    EXPECT_FALSE(state.HasStatus(unit, CBattleState::kSavedStatusHeldBit)); // the mark stays in the copy
}

TEST(CBattleStateTest, SixteenBitValuesAreClamped) {
    CBattleState state = CBattleStateTestImage().Entry(0, 1).Read();
    const CNorvastID unit = BattleStateTestUnit(1);
    // The fields are unsigned 16-bit numbers. Cut off instead of clamped, -5 would become 65531
    // and 70000 would become 4464.
    const struct {
        int value;
        int stored;
    } cases[] = {{-5, 0}, {0, 0}, {65535, 65535}, {70000, 65535}, {123, 123}};
    for (const auto& c : cases) {
        state.SetUnitXp(unit, c.value);
        state.SetUnitHp(unit, c.value);
        EXPECT_EQ(state.GetUnitXp(unit), c.stored) << c.value;
        EXPECT_EQ(state.GetUnitHp(unit), c.stored) << c.value;
    }
}

TEST(CBattleStateTest, QueueOperations) {
    // Units 1..13 in the thirteen slots, each with one action but unit 2 (two) and unit 13 (three).
    CBattleStateTestImage full;
    // No slot is free, so the cases below meet the rules for the last slot: a successful consume
    // gives it up whatever its count, and an append finds no room.
    for (int i = 0; i < CBattleState::kQueueSlotCount; ++i)
        full.Entry(i, i + 1).Slot(i, i + 1, i == 1 ? 2 : (i == 12 ? 3 : 1));
    const std::vector<std::string> fullQueue = BattleStateTestQueue(full.Read());
    // This helper and the next take the queue by value and return the changed copy, so fullQueue
    // stays the same for the next case.
    auto without = [&](std::vector<std::string> queue, const std::vector<std::string>& gone) {
        for (const std::string& text : gone)
            std::erase(queue, text);
        return queue;
    };
    auto with = [&](std::vector<std::string> queue, size_t at, const std::string& text) {
        queue[at] = text;
        return queue;
    };
    struct Case {
        const char* name;
        bool (*act)(CBattleState&);
        bool answer;
        std::vector<std::string> queue;
    };
    const Case cases[] = {
        // A count of 2 drops to 1; slot 12 is freed all the same.
        {"consume two", [](CBattleState& s) { return s.QueueConsume(BattleStateTestUnit(2)); }, true,
         with(without(fullQueue, {"13:3"}), 1, "2:1")},
        // A count of 1 closes up the queue (and the thirteenth slot is free anyway).
        {"consume one", [](CBattleState& s) { return s.QueueConsume(BattleStateTestUnit(1)); }, true,
         without(fullQueue, {"1:1"})},
        {"consume the thirteenth", [](CBattleState& s) { return s.QueueConsume(BattleStateTestUnit(13)); },
         true, without(fullQueue, {"13:3"})},
        {"consume an unqueued unit", [](CBattleState& s) { return s.QueueConsume(BattleStateTestUnit(20)); },
         false, fullQueue},
        {"append to a full queue",
         [](CBattleState& s) {
             // QueueAppend gives no answer to check, so the lambda returns the false that the case
             // expects; the queue alone tells the result.
             s.QueueAppend(BattleStateTestUnit(20), 1);
             return false;
         },
         false, fullQueue},
        {"add an action",
         [](CBattleState& s) {
             s.QueueAddAction(BattleStateTestUnit(4));
             return false;
         },
         false, with(fullQueue, 3, "4:2")},
        {"clear",
         [](CBattleState& s) {
             s.QueueClear();
             return false;
         },
         false,
         {}},
    };
    for (const Case& c : cases) {
        CBattleState state = full.Read();
        EXPECT_EQ(c.act(state), c.answer) << c.name;
        EXPECT_EQ(BattleStateTestQueue(state), c.queue) << c.name;
    }

    // Inserting drops the thirteenth slot's unit and shifts the rest.
    CBattleState state = full.Read();
    // The arguments are unit, count and slot: unit 20 with two actions lands in slot 1, units 2 to
    // 12 move back one slot, and unit 13 with its three actions is lost.
    state.QueueInsertAt(BattleStateTestUnit(20), 2, 1);
    std::vector<std::string> inserted = fullQueue;
    inserted.pop_back();
    inserted.insert(inserted.begin() + 1, "20:2");
    EXPECT_EQ(BattleStateTestQueue(state), inserted);
    // Out of range and count 0 insert nothing; appending writes the first free slot.
    state = CBattleStateTestImage().Entry(0, 1).Slot(0, 1, 1).Read();
    // Slots run from 0 to 12, so 13 and -1 are both refused.
    state.QueueInsertAt(BattleStateTestUnit(2), 1, 13);
    state.QueueInsertAt(BattleStateTestUnit(2), 1, -1);
    state.QueueInsertAt(BattleStateTestUnit(2), 0, 0);
    state.QueueAppend(BattleStateTestUnit(3), 0);
    // A count is stored in one byte, so 300 is held to 255 instead of wrapping to 44.
    state.QueueAppend(BattleStateTestUnit(3), 300);
    EXPECT_EQ(BattleStateTestQueue(state), (std::vector<std::string>{"1:1", "3:255"}));
    state.QueueAddAction(BattleStateTestUnit(3));
    EXPECT_EQ(state.GetQueueSlot(1).actions, 255); // never wraps to 0
    EXPECT_EQ(state.GetFirstQueuedUnit(), BattleStateTestUnit(1));
    KyVector<CNorvastID> queued;
    queued.push_back(BattleStateTestUnit(9));
    state.GetQueuedUnits(queued); // appends
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[2], BattleStateTestUnit(3));
}

TEST(CBattleStateTest, RemoveUnitClosesUpEntriesAndDropsEverySlot) {
    CBattleStateTestImage image;
    // Fifteen units share six positions: positions may repeat, as the IsWellFormed check below
    // confirms. Unit 14 sits in entry 13 with a neighbour behind it, so its removal has to move an
    // entry.
    for (int i = 0; i < 15; ++i)
        image.Entry(i, i + 1, i % 6);
    image.Slot(0, 14, 2).Slot(1, 3, 1).Slot(2, 14, 1).Slot(3, 5, 1);
    CBattleState state = image.Read();
    state.RemoveUnit(BattleStateTestUnit(14)); // entry 13
    EXPECT_FALSE(state.HasUnit(BattleStateTestUnit(14)));
    EXPECT_EQ(BattleStateTestQueue(state), (std::vector<std::string>{"3:1", "5:1"}));
    KyVector<CBattleUnitEntry> entries;
    state.CollectUnits(entries, false);
    ASSERT_EQ(entries.size(), 14u);
    // Unit 15 moved from entry 14 to 13 together with its fields: its position is still 14 % 6 =
    // 2.
    EXPECT_EQ(entries[13].unitId, BattleStateTestUnit(15));
    EXPECT_EQ(entries[13].GetPosition(), 14 % 6);
    EXPECT_TRUE(state.IsWellFormed());
    // A unit without an entry still loses its slots.
    state.RemoveUnit(BattleStateTestUnit(3));
    // By now neither entry nor slot is left for unit 3, and the second call changes nothing.
    state.RemoveUnit(BattleStateTestUnit(3));
    EXPECT_EQ(BattleStateTestQueue(state), (std::vector<std::string>{"5:1"}));
}

TEST(CBattleStateTest, CollectUnitsLeavesOutHiddenWhenAsked) {
    CBattleState state = CBattleStateTestImage().Entry(0, 1).Entry(1, 2).Entry(2, 3).Read();
    state.SetUnitActive(BattleStateTestUnit(2), false);
    KyVector<CBattleUnitEntry> entries;
    entries.push_back(CBattleUnitEntry()); // emptied first
    state.CollectUnits(entries, true);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].unitId, BattleStateTestUnit(3));
    state.CollectUnits(entries, false);
    EXPECT_EQ(entries.size(), 3u);
}

TEST(CBattleStateTest, NewRoundWrapsAndClearsWaitsOfUnitsTakingPart) {
    // 0x10 is the waited mark in the flags byte.
    CBattleState state = CBattleStateTestImage().Entry(0, 1, 0x10).Entry(1, 2, 0x10).Read();
    state.SetUnitActive(BattleStateTestUnit(2), false);
    // 255 is the highest round a byte can hold, so the next one is 0.
    state.SetRound(255);
    state.NewRound();
    EXPECT_EQ(state.GetRound(), 0);
    EXPECT_FALSE(state.HasWaited(BattleStateTestUnit(1)));
    EXPECT_TRUE(state.HasWaited(BattleStateTestUnit(2))); // hidden: its wait stays
}

TEST(CBattleStateTest, BattleFlagsKeepTheirNeighbours) {
    CBattleState state;
    // Setting resolve also sets auto battle, but clearing auto battle does not take resolve back.
    state.SetResolve(true);
    EXPECT_TRUE(state.IsResolve());
    EXPECT_TRUE(state.IsAutoBattle());
    state.SetAutoBattle(false);
    EXPECT_TRUE(state.IsResolve());
    state.SetAiPlan(true, 3);
    state.SetAiPlan(false, 1);
    // 5 is binary 101 and its low two bits are 01, so plan 1 is stored. Were it not cut off, the
    // third bit would fall into the defender's plan, which sits right above the attacker's.
    state.SetAiPlan(true, 5); // two bits only
    EXPECT_EQ(state.GetAiPlan(true), 1);
    EXPECT_EQ(state.GetAiPlan(false), 1);
    EXPECT_FALSE(state.IsAiPlanChecked());
    EXPECT_FALSE(state.IsHealingRound());
    // Both leader positions share a byte with the opening and turn-start marks, three bits each
    // from bit 2 and bit 5. Positions 3 and 5 give 12 + 160 = 0xAC, which a change of the
    // turn-start bit has to leave in place.
    state.SetLeaderOldPosition(true, 3);
    state.SetLeaderOldPosition(false, 5);
    state.SetTurnStartPending(false);
    EXPECT_EQ(state.GetLeaderOldPosition(true), 3);
    EXPECT_EQ(state.GetLeaderOldPosition(false), 5);
    EXPECT_FALSE(state.IsOpeningPhase());
    state.SetTurnStartPending(true);
    EXPECT_TRUE(state.IsTurnStartPending());
    EXPECT_EQ(state.GetLeaderOldPosition(true), 3);
}

TEST(CBattleStateTest, UsedItemsKeepFourInOrder) {
    CBattleState state;
    const CNorvastID items[] = {CNorvastID::FromString("S001IM0001"), CNorvastID::FromString("S001IM0002"),
                                CNorvastID::FromString("S001IM0003"), CNorvastID::FromString("S001IM0004"),
                                CNorvastID::FromString("S001IM0005")};
    state.MarkItemUsed(items[0]);
    const CBattleStateTestImage once = BattleStateTestWrite(state);
    state.MarkItemUsed(items[0]); // already there: nothing changes
    EXPECT_EQ(std::memcmp(BattleStateTestWrite(state).bytes, once.bytes, CBattleState::kRecordSize), 0);
    // Passes the first item once more and then four new ones: three fill the places behind it, and
    // the last finds none free.
    for (const CNorvastID& item : items)
        state.MarkItemUsed(item);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(state.IsItemUsed(items[i]));
    EXPECT_FALSE(state.IsItemUsed(items[4])); // a fifth item is not recorded
    EXPECT_EQ(BattleStateTestWrite(state).Get(1420, 4), items[3].GetRaw());
}

// A peer's record breaks the invariants; every operation stays safe and ends, and Repair restores them.
TEST(CBattleStateTest, PeerRecordsStaySafeAndRepair) {
    // All images go through the same checks, so a new kind of broken record needs just one more
    // case. The name matters: "random" exempts a case from the check that it is broken at the
    // start.
    struct Case {
        const char* name;
        CBattleStateTestImage image;
    };
    std::vector<Case> cases;
    cases.push_back({"duplicate ids", CBattleStateTestImage().Entry(0, 1).Entry(1, 1, 0x08).Slot(0, 1, 1)});
    // The three position bits can hold 6 and 7, though positions run from 0 to 5.
    cases.push_back({"positions 6 and 7", CBattleStateTestImage().Entry(0, 1, 6).Entry(1, 2, 7).Entry(2, 3)});
    cases.push_back({"a hole among entries", CBattleStateTestImage().Entry(1, 1).Entry(5, 2)});
    cases.push_back({"count 0", CBattleStateTestImage().Entry(0, 1).Slot(0, 1, 0).Slot(1, 1, 1)});
    cases.push_back(
        {"a slot without an entry", CBattleStateTestImage().Entry(0, 1).Slot(0, 2, 1).Slot(1, 1, 2)});
    cases.push_back({"a hole in the queue", CBattleStateTestImage().Entry(0, 1).Slot(4, 1, 1)});
    CBattleStateTestImage statuses;
    // The statuses of entry 0 start at byte 8, so this sets all 64 status bits. Put returns
    // nothing, hence the named image instead of a chain inside push_back.
    statuses.Entry(0, 1).Put(8, ~uint64_t{0}, 8);
    cases.push_back({"statuses above 30", statuses});
    CBattleStateTestImage duel;
    // With all bits of this byte set, both old leader positions read 7, above the highest
    // position, 5.
    duel.bytes[1449] = 0xFF;
    cases.push_back({"duel positions 7", duel});
    // Seeded random images: every byte drawn, then ids made valid so entries and slots match.
    std::mt19937 random(2026);
    // mt19937 gives the same numbers on every platform for one seed, so an image that fails comes
    // back on the next run.
    for (int n = 0; n < 50; ++n) {
        CBattleStateTestImage image;
        for (uint8_t& byte : image.bytes)
            byte = static_cast<uint8_t>(random());
        // About a third of the entries stay free and the rest share six unit ids, so holes and
        // duplicates are common. Slots draw from eight ids, so units 7 and 8 can be queued but
        // have no entry.
        for (int i = 0; i < CBattleState::kUnitEntryCount; ++i)
            image.Put(i * 56, random() % 3 ? BattleStateTestUnit(1 + random() % 6).GetRaw() : 0, 4);
        for (int i = 0; i < CBattleState::kQueueSlotCount; ++i)
            image.Put(1232 + i * 8, random() % 3 ? BattleStateTestUnit(1 + random() % 8).GetRaw() : 0, 4);
        cases.push_back({"random", image});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBattleState state = c.image.Read();
        // The copy is mended, while the broken state itself is kept for the plain operations
        // further down.
        CBattleState repaired = state;
        repaired.Repair();
        EXPECT_TRUE(repaired.IsWellFormed());
        // Repair returns whether it changed something, so a second call on a mended record answers
        // false.
        EXPECT_FALSE(repaired.Repair()); // nothing left to mend
        // A random image might come out well formed by chance, so being broken is not asked of it.
        if (std::string(c.name) != "random") {
            EXPECT_FALSE(state.IsWellFormed());
        }
        // Accessors and queue work on the broken record end.
        KyVector<CBattleUnitEntry> entries;
        state.CollectUnits(entries, false);
        // Ids 1 to 8 cover the units used by the cases, so no slot may be left after this loop.
        // One unit can stand in several slots: RemoveUnit has to clear them all, or the
        // QueueConsume after it would still find one.
        for (int unit = 1; unit <= 8; ++unit) {
            const CNorvastID id = BattleStateTestUnit(unit);
            state.SetStatus(id, 40, true);
            state.QueueAddAction(id);
            state.RemoveUnit(id);
            EXPECT_FALSE(state.QueueConsume(id));
        }
        EXPECT_EQ(state.CountQueuedSlots(), 0);
        state.NewRound();
    }
    // What Repair keeps: the first of duplicates, packed entries, slots of entered units with counts.
    CBattleState dup = CBattleStateTestImage()
                           .Entry(0, 1)
                           .Entry(1, 1, 0x08)
                           .Entry(2, 2, 7)
                           .Entry(4, 3, 1)
                           .Slot(0, 2, 1)
                           .Slot(1, 1, 0)
                           .Slot(3, 3, 2)
                           .Read();
    // Unit 1 stays from entry 0 and its attacker duplicate goes, unit 2 goes for position 7, and
    // unit 3 moves from entry 4 to 1. Slot 0 falls with unit 2 and slot 1 for its count of 0, so
    // unit 3 moves to the front with its two actions.
    EXPECT_TRUE(dup.Repair());
    KyVector<CBattleUnitEntry> kept;
    dup.CollectUnits(kept, false);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_FALSE(kept[0].IsAttacker());
    EXPECT_EQ(kept[1].unitId, BattleStateTestUnit(3));
    EXPECT_EQ(BattleStateTestQueue(dup), (std::vector<std::string>{"3:2"}));
}

TEST(CBattleStateTest, WardIndexesFollowTheListOrder) {
    // A constant of no table (unresolved), whatever the tables hold, takes source bit 0 and has no
    // class ward.
    EXPECT_EQ(CBattleState::ClassWardIndex(LAttackClass()), -1);
    EXPECT_EQ(CBattleState::SourceWardIndex(LAttackSource()), 0);
}

// Init, AddUnit and the wards over the sample scenario with two stacks made for the test.
class CBattleStateWorldTest : public kytest::WorldSuite {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
        m_map = s_world->SampleScenario();
        ASSERT_NE(m_map, nullptr);
    }
    // The stack is created first and its owner changed afterwards through the visitor, because
    // Init takes the player ids from the owners of the stacks. An empty id is handed on for the
    // caller to notice.
    CNorvastID NewStack(const CKyPoint& near, const char* owner, const char* subRace) {
        const CNorvastID id = kytest::CreateStackFrom(m_map.get(), "G000UU0010", near);
        if (!id.IsEmpty()) {
            EXPECT_TRUE(VisitorChangeStackOwner(id, kytest::Id(owner), kytest::Id(subRace), m_map.get(),
                                                kVisitorApply));
        }
        return id;
    }
    CNorvastID AddSoldier(const CNorvastID& holder, int32_t place) {
        const CNorvastID unit = kytest::AddUnitAt(m_map.get(), holder, "G000UU0020", place);
        EXPECT_FALSE(unit.IsEmpty());
        return unit;
    }

    std::unique_ptr<CNorvastScenarioMap> m_map;
};

// What the estimator saw during one call. entries is counted inside the call, because battle
// points to a state that goes on changing afterwards.
struct CBattleStateEstimateCall {
    CNorvastID group;
    bool attackerSide;
    const CNorUnitGroup* unitGroup;
    int enemyCount;
    const CBattleState* battle;
    int entries;
};
// The estimator is a plain function with no data of its own, so its calls are recorded here; the
// test clears the list before the Init it examines.
std::vector<CBattleStateEstimateCall> g_battleStateEstimates;

double BattleStateTestEstimate(const INorvastObjectMap*, const CNorvastID& group, bool attackerSide,
                               const CNorUnitGroup* unitGroup, int enemyCount, const CBattleState* battle) {
    KyVector<CBattleUnitEntry> entries;
    battle->CollectUnits(entries, false);
    g_battleStateEstimates.push_back(
        {group, attackerSide, unitGroup, enemyCount, battle, static_cast<int>(entries.size())});
    // Different values per side reveal a swap, and both are exact in binary, so the strengths can
    // be compared with EXPECT_EQ.
    return attackerSide ? 10.5 : 20.25;
}

TEST_F(CBattleStateWorldTest, InitEntersBothGroupsFromTheirLastUnit) {
    const CNorvastID attacker = NewStack(CKyPoint(2, 40), "S001PL0001", "S001SR0001");
    const CNorvastID defender = NewStack(CKyPoint(10, 40), "S001PL0002", "S001SR0002");
    const CNorvastID a0 = AddSoldier(attacker, 0);
    const CNorvastID a5 = AddSoldier(attacker, 5);
    const CNorvastID d1 = AddSoldier(defender, 1);
    ASSERT_FALSE(a0.IsEmpty() || a5.IsEmpty() || d1.IsEmpty());
    // The damage is done before Init, so d1 enters the battle dead. It still gets an entry but is
    // left out of the enemy count.
    ASSERT_TRUE(VisitorChangeUnitHP(d1, -100000, m_map.get(), kVisitorApply));
    const CNorUnitGroup* attackers = GetUnitGroupOf(m_map.get(), attacker);
    const CNorUnitGroup* defenders = GetUnitGroupOf(m_map.get(), defender);

    g_battleStateEstimates.clear();
    CBattleState state;
    // Set beforehand to show that Init starts the record over: the flag is gone afterwards.
    state.SetDuel(true);
    state.Init(m_map.get(), attacker, defender, &BattleStateTestEstimate);
    EXPECT_EQ(state.GetAttackerGroupId(), attacker);
    EXPECT_EQ(state.GetDefenderPlayerId(), kytest::Id("S001PL0002"));
    EXPECT_EQ(state.GetAttackerPlayerId(), kytest::Id("S001PL0001"));
    EXPECT_FALSE(state.IsDuel());
    EXPECT_TRUE(state.IsWellFormed());

    KyVector<CBattleUnitEntry> entries;
    state.CollectUnits(entries, false);
    const KyVector<CNorvastID>& attackerList = attackers->GetUnits();
    const KyVector<CNorvastID>& defenderList = defenders->GetUnits();
    ASSERT_EQ(entries.size(), attackerList.size() + defenderList.size());
    for (size_t i = 0; i < attackerList.size(); ++i) {
        const CBattleUnitEntry& entry = entries[i];
        // Init walks the group backwards: of three units, entry 0 is the one at list place 2 and
        // entry 2 the one at list place 0.
        EXPECT_EQ(entry.unitId, attackerList[attackerList.size() - 1 - i]) << i;
        EXPECT_TRUE(entry.IsAttacker());
        EXPECT_EQ(entry.GetPosition(), attackers->GetUnitPosition(entry.unitId));
        // A new entry names the unit itself as its disabler, not the empty id.
        EXPECT_EQ(entry.disablerId, entry.unitId);
    }
    for (size_t i = 0; i < defenderList.size(); ++i) {
        const CBattleUnitEntry& entry = entries[attackerList.size() + i];
        EXPECT_EQ(entry.unitId, defenderList[defenderList.size() - 1 - i]) << i;
        EXPECT_FALSE(entry.IsAttacker());
    }
    // Dead before the battle: death counted and dead.
    EXPECT_EQ(state.FindUnit(d1)->status,
              (1u << CBattleState::kStatusDeathCounted) | (1u << CBattleState::kStatusDead));
    EXPECT_EQ(state.FindUnit(a5)->status, 0u);
    EXPECT_EQ(state.GetUnitHp(a5), GetUnit(m_map.get(), a5)->GetHitPoints());
    for (int i = 0; i < CBattleState::kPositionCount; ++i) {
        EXPECT_EQ(state.GetPositionUnitId(true, i), attackers->GetUnitIdByPosition(i)) << i;
        EXPECT_EQ(state.GetPositionUnitId(false, i), defenders->GetUnitIdByPosition(i)) << i;
    }
    EXPECT_EQ(state.GetPositionUnitId(true, 0), a0);
    // Position 6 is one past the last and answers with the empty id.
    EXPECT_TRUE(state.GetPositionUnitId(true, 6).IsEmpty());

    // The estimate: attacker first, each with the other group's living units and the whole record.
    ASSERT_EQ(g_battleStateEstimates.size(), 2u);
    EXPECT_EQ(g_battleStateEstimates[0].group, attacker);
    EXPECT_TRUE(g_battleStateEstimates[0].attackerSide);
    EXPECT_EQ(g_battleStateEstimates[0].unitGroup, attackers);
    // d1 is dead and does not count, hence one less than the defender's list. The attacker's list
    // counts in full in the second call.
    EXPECT_EQ(g_battleStateEstimates[0].enemyCount, static_cast<int>(defenderList.size()) - 1);
    EXPECT_EQ(g_battleStateEstimates[0].battle, &state);
    // Both groups are already entered when the first estimate runs, so an estimator can look at
    // either side.
    EXPECT_EQ(g_battleStateEstimates[0].entries, static_cast<int>(entries.size()));
    EXPECT_EQ(g_battleStateEstimates[1].group, defender);
    EXPECT_FALSE(g_battleStateEstimates[1].attackerSide);
    EXPECT_EQ(g_battleStateEstimates[1].enemyCount, static_cast<int>(attackerList.size()));
    EXPECT_EQ(state.GetStrength(true), 10.5);
    EXPECT_EQ(state.GetStrength(false), 20.25);

    // Reset keeps the owners only.
    state.Reset();
    EXPECT_EQ(state.GetAttackerPlayerId(), kytest::Id("S001PL0001"));
    EXPECT_EQ(state.GetDefenderPlayerId(), kytest::Id("S001PL0002"));
    EXPECT_TRUE(state.GetAttackerGroupId().IsEmpty());
    EXPECT_FALSE(state.HasUnit(a0));

    // Without an estimator both strengths stay 0; a summoned unit joins the defender's side.
    state.Init(m_map.get(), attacker, defender, nullptr);
    EXPECT_EQ(state.GetStrength(true), 0.0);
    EXPECT_EQ(state.GetStrength(false), 0.0);
    const CNorvastID d3 = AddSoldier(defender, 3);
    // The group passed here decides the side of the new entry; its position is the unit's place in
    // that group.
    state.AddUnit(m_map.get(), d3, defender);
    ASSERT_TRUE(state.HasUnit(d3));
    EXPECT_FALSE(state.IsAttackerUnit(d3));
    EXPECT_EQ(state.FindUnit(d3)->GetPosition(), 3);
    KyVector<CBattleUnitEntry> joined;
    state.CollectUnits(joined, false);
    ASSERT_EQ(joined.size(), entries.size() + 1);
    EXPECT_EQ(joined[entries.size()].unitId, d3); // the first free entry
    const CBattleState before = state;
    // Naming the other group does not move the unit to that side: the entry is left as it was.
    state.AddUnit(m_map.get(), d3, attacker); // already entered
    EXPECT_TRUE(state == before);

    // Groups the map lacks give an empty battle, not a crash.
    state.Init(m_map.get(), kytest::Id("S001ST0999"), kytest::Id("S001UN0001"), &BattleStateTestEstimate);
    EXPECT_EQ(state.CountQueuedSlots(), 0);
    state.CollectUnits(entries, false);
    EXPECT_EQ(entries.size(), 0u);
}

// A ward's bit is the place of the class or source in its enumeration's list. The value could not
// serve as the bit number: 318 lies far outside the 32-bit class ward word.
TEST_F(CBattleStateWorldTest, WardBitsComeFromTheListPlace) {
    ASSERT_EQ(LAttackClass::L_DAMAGE.GetValue(), 318); // the sample table's value, far from bit 2
    const struct {
        const LAttackClass& attackClass;
        int bit;
    } classes[] = {{LAttackClass::L_PARALYZE, 0},
                   {LAttackClass::L_DAMAGE, 2},
                   {LAttackClass::L_DRAIN_OVERFLOW, 12},
                   {LAttackClass::L_TRANSFORM_OTHER, 19}};
    const struct {
        const LAttackSource& source;
        int bit;
    } sources[] = {{LAttackSource::L_WEAPON, 0}, {LAttackSource::L_FIRE, 4}, {LAttackSource::L_EARTH, 7}};
    for (const auto& c : classes) {
        CBattleState state = CBattleStateTestImage().Entry(0, 1).Read();
        state.MarkClassWardUsed(BattleStateTestUnit(1), c.attackClass);
        EXPECT_EQ(state.FindUnit(BattleStateTestUnit(1))->classWards, uint32_t{1} << c.bit) << c.bit;
        EXPECT_TRUE(state.IsClassWardUsed(BattleStateTestUnit(1), c.attackClass));
    }
    for (const auto& s : sources) {
        CBattleState state = CBattleStateTestImage().Entry(0, 1).Read();
        EXPECT_FALSE(state.IsSourceWardUsed(BattleStateTestUnit(1), s.source));
        state.MarkSourceWardUsed(BattleStateTestUnit(1), s.source);
        EXPECT_EQ(state.FindUnit(BattleStateTestUnit(1))->sourceWards, 1u << s.bit) << s.bit;
    }
    // Every class keeps the bit of its place in the enumeration's list, as saved records hold it.
    for (int place = 0; place < LAttackClass::kBuiltInCount; ++place)
        EXPECT_EQ(CBattleState::ClassWardIndex(
                      LAttackClass::L_DAMAGE.GetTable()->FindByText(LAttackClass::BuiltInText(place))),
                  place)
            << LAttackClass::BuiltInText(place);
    // A class without a row (a value no constant holds) has no ward: it never shares another's bit.
    const LAttackClass unknown(LAttackClass::L_DAMAGE.GetTable(), 9999);
    EXPECT_EQ(CBattleState::ClassWardIndex(unknown), -1);
    CBattleState state = CBattleStateTestImage().Entry(0, 1).Read();
    state.MarkClassWardUsed(BattleStateTestUnit(1), unknown);
    // The index of -1 has to be caught before shifting; the mark is dropped and the question below
    // answers false.
    EXPECT_EQ(state.FindUnit(BattleStateTestUnit(1))->classWards, 0u);
    EXPECT_FALSE(state.IsClassWardUsed(BattleStateTestUnit(1), unknown));
}

} // namespace
