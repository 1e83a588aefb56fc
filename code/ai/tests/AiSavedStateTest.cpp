// The computer player's state inside a saved game: what each version carries, in which order, the
// round trip, and counts that need more bytes than the state holds.
#include "ai/AiPlayerHandle.h"
#include "ai/AiSavedRecords.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/tests/AiWorldFixture.h"
#include "KyBase/CKyStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using aiworld::AiWorldSuite;

namespace {

// Bytes written by hand, field by field.
class AiBytes {
public:
    // Appends the value low byte first. The cast to unsigned keeps the shifts well defined for
    // negative numbers, so -1 becomes four bytes of 0xFF.
    AiBytes& Int(int32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
        return *this;
    }
    AiBytes& Id(const CNorvastID& id) { return Int(int32_t(id.GetRaw())); }
    // One record of the strategic memory.
    AiBytes& Memory(int32_t value, const CNorvastID& target, int32_t kind) {
        return Int(value).Id(target).Int(kind);
    }

    std::vector<uint8_t> bytes;
};

const CNorvastID kAiStackA = CNorvastID::FromString("S001KC0001");
const CNorvastID kAiStackB = CNorvastID::FromString("S001KC0002");
const CNorvastID kAiStackC = CNorvastID::FromString("S001KC0003");
const CNorvastID kAiTarget = CNorvastID::FromString("S001FT0001");

class AiSavedStateTest : public AiWorldSuite {
protected:
    // Each call builds a separate computer player over the same map, owned by the caller, so state
    // written from one handle can be read into another that never held it.
    std::unique_ptr<AiPlayerHandle> Handle() {
        return std::make_unique<AiPlayerHandle>(Map(), m_actions, m_heretic, nullptr);
    }
    // A failed Stream is only recorded as a test failure here; whatever bytes were produced are
    // still returned and the calling test goes on.
    static std::vector<uint8_t> Write(AiPlayerHandle& handle) {
        CStreamBits out;
        EXPECT_TRUE(handle.Stream(out, AiPlayerHandle::kSaveVersion));
        return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
    }
    // Reads the bytes with the version; whether it succeeded and everything was read.
    static bool Read(AiPlayerHandle& handle, const std::vector<uint8_t>& bytes, int32_t version,
                     bool& consumed) {
        CStreamBits in(bytes.data(), int32_t(bytes.size()), false);
        const bool read = handle.Stream(in, version);
        // Set whether or not the read succeeded, so a caller that expects a failure can ignore it.
        consumed = in.GetPosition() == in.GetSize();
        return read;
    }
};

TEST_F(AiSavedStateTest, TheStateReadsBackAndWritesTheSameBytes) {
    auto first = Handle();
    AiPlayer& ai = first->GetAiPlayer();
    ai.GetStrategic().GetMemory().Set(kAiTarget, 4, 7);
    ai.GetStrategic().GetMemory().Set(kAiStackC, 2, 1);
    ai.GetTactic().GetOutcomeHistory().Record(kAiStackA, kAiTarget, CKyPoint(3, 4), 5, 5);
    // The negative coordinate checks that signed values survive the round trip.
    ai.GetTactic().GetOutcomeHistory().Record(kAiStackB, kAiTarget, CKyPoint(-1, 9), 6, 2);
    ai.GetBlockingStacks().Insert({kAiStackA, kAiStackB, 1, 3});
    ai.GetBlockingStacks().Insert({kAiStackC, kAiStackB, 4, 5});
    // Of two blockers with the same count the newer leads; read back, it leads still.
    ai.GetBlockingStacks().Insert({kAiTarget, kAiStackA, 4, 6});
    ASSERT_EQ(ai.GetBlockingStacks().TopBlocker(), kAiTarget);
    const std::vector<uint8_t> bytes = Write(*first);
    // Memory 4 + 2 x 12, history 4 + 2 x 24, blocking 4 + 3 x 16; the operational layers save nothing.
    EXPECT_EQ(bytes.size(), size_t(28 + 52 + 52));

    auto second = Handle();
    bool consumed = false;
    ASSERT_TRUE(Read(*second, bytes, AiPlayerHandle::kSaveVersion, consumed));
    EXPECT_TRUE(consumed);
    AiPlayer& back = second->GetAiPlayer();
    EXPECT_EQ(back.GetStrategic().GetMemory().GetRecords(), ai.GetStrategic().GetMemory().GetRecords());
    EXPECT_EQ(back.GetTactic().GetOutcomeHistory().GetEntries(),
              ai.GetTactic().GetOutcomeHistory().GetEntries());
    EXPECT_EQ(back.GetBlockingStacks().GetRecords(), ai.GetBlockingStacks().GetRecords());
    // Writing again also guards the order of equal counts. Inserting the records one by one in the
    // written order would put kAiStackC ahead of kAiTarget, since a later equal count goes in
    // front.
    EXPECT_EQ(Write(*second), bytes);
}

TEST_F(AiSavedStateTest, EachVersionReadsWhatItsSavesCarry) {
    // Strategic memory, tactic history (with the legacy list before 34), blocking stacks, and for
    // 31 to 33 a second strategic block that is read and dropped.
    struct Case {
        int32_t version;
        bool legacy;
        bool secondStrategic;
    };
    // 31 and 33 are the two ends of the range with the second strategic block; 30 and 34 lie just
    // outside it, and 34 is also the first version without the legacy list.
    for (const Case& c :
         {Case{30, true, false}, Case{31, true, true}, Case{33, true, true}, Case{34, false, false}}) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        AiBytes b;
        // The saved record holds the value first, then the target and the kind, while Set takes
        // the target first. This one reads back as Get(kAiTarget, 2) == 9.
        b.Int(1).Memory(9, kAiTarget, 2);
        // One history entry of 24 bytes: 8, the stack, the target, the cell (1, 2) and the result
        // 5. The Lookup below has to give the same stack, target, cell and 8 to get the 5.
        b.Int(1).Int(8).Id(kAiStackA).Id(kAiTarget).Int(1).Int(2).Int(5);
        if (c.legacy)
            b.Int(2).Int(1).Id(kAiStackA).Id(kAiStackB).Int(2).Int(3).Id(kAiStackB).Id(kAiStackC).Int(4);
        // The smaller count (1) is written before the larger (6), so finding kAiStackC on top
        // shows that reading sorts the records and does not keep the order of the bytes.
        b.Int(2).Id(kAiStackA).Id(kAiStackB).Int(1).Int(3).Id(kAiStackC).Id(kAiStackB).Int(6).Int(8);
        // The value 77 sits under a target and kind used nowhere else, so it would show up in
        // Get(kAiStackC, 3) if this block were merged into the memory. The check of consumed shows
        // that its bytes are still read.
        if (c.secondStrategic) b.Int(1).Memory(77, kAiStackC, 3);

        auto handle = Handle();
        bool consumed = false;
        ASSERT_TRUE(Read(*handle, b.bytes, c.version, consumed));
        EXPECT_TRUE(consumed);
        AiPlayer& ai = handle->GetAiPlayer();
        EXPECT_EQ(ai.GetStrategic().GetMemory().Get(kAiTarget, 2), 9);
        EXPECT_EQ(ai.GetStrategic().GetMemory().Get(kAiStackC, 3), 0) << "the second block is dropped";
        EXPECT_EQ(ai.GetTactic().GetOutcomeHistory().Lookup(kAiStackA, kAiTarget, CKyPoint(1, 2), 8), 5);
        EXPECT_EQ(ai.GetTactic().GetLegacyList().GetEntries().size(), c.legacy ? 2u : 0u);
        // Read records take their sorted place: the larger count first.
        ASSERT_EQ(ai.GetBlockingStacks().GetRecords().size(), 2u);
        EXPECT_EQ(ai.GetBlockingStacks().TopBlocker(), kAiStackC);
        EXPECT_EQ(ai.GetBlockingStacks().CountFor(kAiStackA), 1);
    }
}

TEST_F(AiSavedStateTest, ACountBeyondTheBytesHeldFails) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    AiBytes memory;
    // Two records are announced and one is given, so the second lacks its 12 bytes.
    memory.Int(2).Memory(1, kAiTarget, 1);
    AiBytes history;
    // An empty memory, then a history count whose entries would need 24,000,000 bytes when none
    // follow.
    history.Int(0).Int(1000000);
    AiBytes blocking;
    // Three blocking records need 48 bytes after the count; only 16 are there.
    blocking.Int(0).Int(0).Int(3).Id(kAiStackA).Id(kAiStackB).Int(1).Int(1);
    AiBytes negative;
    negative.Int(-1);
    AiBytes cut;
    // Both earlier sections are empty and the blocking count itself is missing, which must fail
    // and not pass for an empty section.
    cut.Int(0).Int(0);
    for (const Case& c :
         {Case{"memory", memory.bytes}, Case{"history", history.bytes}, Case{"blocking", blocking.bytes},
          Case{"negative", negative.bytes}, Case{"cut short", cut.bytes}}) {
        SCOPED_TRACE(c.name);
        auto handle = Handle();
        bool consumed = false;
        // The bytes above are laid out for version 34. Before it the legacy list follows the
        // history, so the third count would be taken for that list's.
        EXPECT_FALSE(Read(*handle, c.bytes, 34, consumed));
    }
}

TEST(AiRecordsTest, TheOutcomeHistoryKeepsOneEntryPerTargetAndPurgesOldOrFinishedOnes) {
    AiOutcomeHistory history;
    history.Record(kAiStackA, kAiTarget, CKyPoint(1, 1), 5, 5);
    // Same stack, target and cell as before: the new pair (6, 2) replaces (5, 5), and a Lookup
    // with 5 then finds nothing and returns 0.
    history.Record(kAiStackA, kAiTarget, CKyPoint(1, 1), 6, 2);
    EXPECT_EQ(history.GetEntries().size(), 1u);
    EXPECT_EQ(history.Lookup(kAiStackA, kAiTarget, CKyPoint(1, 1), 6), 2);
    EXPECT_EQ(history.Lookup(kAiStackA, kAiTarget, CKyPoint(1, 1), 5), 0);
    history.Record(kAiStackB, kAiTarget, CKyPoint(1, 1), 5, 5);
    history.Record(kAiStackC, kAiTarget, CKyPoint(1, 1), 7, 1);
    // Only the entry (6, 2) of kAiStackA stays. The one of kAiStackB goes for its age, 5 against
    // 7, and the one of kAiStackC, recorded at 7 itself, goes for its result of 1.
    history.Purge(7);
    EXPECT_EQ(history.GetEntries().size(), 1u);
    EXPECT_EQ(history.Lookup(kAiStackA, kAiTarget, CKyPoint(1, 1), 6), 2);

    AiOutcomeHistory empty;
    CStreamBits out;
    ASSERT_TRUE(empty.Stream(out));
    // An empty history still writes its count, a zero of four bytes, which the reader needs to
    // find the next section.
    EXPECT_EQ(out.GetSize(), 4);
}

TEST(AiRecordsTest, BlockersStayOrderedByCountAndForgetRemovesOne) {
    CAiBlockingStacks blocking;
    EXPECT_TRUE(blocking.TopBlocker().IsEmpty());
    EXPECT_EQ(blocking.CountFor(kAiStackA), 0);
    blocking.Insert({kAiStackA, kAiStackB, 2, 1});
    blocking.Insert({kAiStackB, kAiStackC, 1, 1});
    // An equal count goes before the older record.
    blocking.Insert({kAiStackC, kAiStackB, 2, 2});
    ASSERT_EQ(blocking.GetRecords().size(), 3u);
    EXPECT_EQ(blocking.GetRecords()[0].blocker, kAiStackC);
    EXPECT_EQ(blocking.GetRecords()[1].blocker, kAiStackA);
    EXPECT_EQ(blocking.GetRecords()[2].blocker, kAiStackB);
    blocking.Forget(kAiStackC);
    EXPECT_EQ(blocking.TopBlocker(), kAiStackA);
    EXPECT_EQ(blocking.CountFor(kAiStackC), 0);
}

TEST(AiRecordsTest, StrategicMemoryReplacesByTargetAndKind) {
    AiStratMemory memory;
    memory.Set(kAiTarget, 3, 1);
    memory.Set(kAiTarget, 5, 1);
    memory.Set(kAiTarget, 9, 2);
    memory.Set(kAiStackA, 4, 1);
    // Four calls leave three records: the second replaces 3 by 5 under kind 1, while kind 2 of the
    // same target is a record of its own.
    EXPECT_EQ(memory.GetRecords().size(), 3u);
    EXPECT_EQ(memory.Get(kAiTarget, 1), 5);
    EXPECT_EQ(memory.Get(kAiStackB, 1), 0);
    // The maximum is taken within one kind: 5 and 4 compete, and the 9 of kind 2 does not count. A
    // kind without records gives 0.
    EXPECT_EQ(memory.MaxValue(1), 5);
    EXPECT_EQ(memory.MaxValue(3), 0);
}

} // namespace
