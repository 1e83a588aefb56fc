// The action result record: its defaults, target entries in the order added, copies and its stream
// form (pinned bytes, round trip, broken data).
#include "BattleRecord/CBatActionResult.h"

#include "KyBase/CKyStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

const CNorvastID kResultTestUnit = CNorvastID::FromString("S001UN0001");
const CNorvastID kResultTestTarget = CNorvastID::FromString("S001UN0002");
const CNorvastID kResultTestOther = CNorvastID::FromString("S001UN0003");
const CNorvastID kResultTestType = CNorvastID::FromString("G000UU0020");
const CNorvastID kResultTestItem = CNorvastID::FromString("S001IM0004");

// Streams the record into a fresh bit stream and returns a copy of the written bytes, so the
// result outlives the stream. CBatActionResult::Stream is the same call for writing and reading,
// which is why the parameter is not const. A failed write is reported here as a non-fatal failure.
std::vector<uint8_t> BatResultWrite(CBatActionResult& result) {
    CStreamBits stream;
    EXPECT_TRUE(result.Stream(stream));
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// Appends the low width bytes of value, lowest byte first, so the expected bytes are built without
// CStreamBits: 45 at width 4 gives 2D 00 00 00.
void BatResultPut(std::vector<uint8_t>& out, uint32_t value, int width) {
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One missed, one immune and one hit target, as an attack on three units leaves them.
CBatActionResult BatResultThreeTargets() {
    CBatActionResult result(kResultTestUnit, true, kBatResultAttack, 2, CNorvastID());
    result.AddMissedTarget(kResultTestTarget, kResultTestType);
    result.AddImmuneTarget(kResultTestOther, kResultTestType, false, true);
    // The acting unit is also the third target: an entry may name the record's own unit.
    result.AddUnitResult(kResultTestUnit, kResultTestType, 45);
    return result;
}

TEST(CBatActionResultTest, DefaultSaysNothing) {
    const CBatActionResult result;
    EXPECT_EQ(result.GetCode(), kBatResultNothing);
    EXPECT_EQ(result.GetAttackNumber(), 0);
    EXPECT_TRUE(result.GetUnit().IsEmpty());
    EXPECT_FALSE(result.IsAttackerSide());
    EXPECT_TRUE(result.GetUsedItem().IsEmpty());
    EXPECT_EQ(result.GetTargets().size(), 0u);
}

TEST(CBatActionResultTest, TargetsKeepTheirOrderAndFlags) {
    CBatActionResult result = BatResultThreeTargets();
    result.SetUsedItem(kResultTestItem);
    EXPECT_EQ(result.GetUsedItem(), kResultTestItem);
    KyVector<CBatTargetResult> targets;
    targets.push_back(CBatTargetResult{kResultTestItem, {}, false, false, false, 1}); // appended after
    result.CopyTargets(targets);
    // One entry was there before and the record adds three, so the record's first target sits at
    // index 1.
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_EQ(targets[1], (CBatTargetResult{kResultTestTarget, kResultTestType, true, false, false, 0}));
    EXPECT_EQ(targets[2], (CBatTargetResult{kResultTestOther, kResultTestType, false, true, true, 0}));
    EXPECT_EQ(targets[3], (CBatTargetResult{kResultTestUnit, kResultTestType, false, false, false, 45}));

    // A copy owns its entries: changing the source leaves it alone.
    CBatActionResultPtr copy = std::make_unique<CBatActionResult>(result);
    result.AddUnitResult(kResultTestTarget, kResultTestType, 5);
    EXPECT_EQ(copy->GetTargets().size(), 3u);
    EXPECT_EQ(result.GetTargets().size(), 4u);
}

// The layout is 21 header bytes (unit 4, side 1, code 4, attack number 4, used item 4, target
// count 4) and then 15 bytes per target, so this record takes 21 + 3 * 15 = 66 bytes. Changing a
// width or the order breaks the pinned bytes and also the offsets used by
// BrokenStreamsFailAndLeaveTheRecord.
TEST(CBatActionResultTest, StreamFormIsPinnedAndReadsBackEqual) {
    CBatActionResult result = BatResultThreeTargets();
    result.SetUsedItem(kResultTestItem);
    std::vector<uint8_t> expected;
    BatResultPut(expected, kResultTestUnit.GetRaw(), 4);
    BatResultPut(expected, 1, 1);
    BatResultPut(expected, kBatResultAttack, 4);
    BatResultPut(expected, 2, 4);
    BatResultPut(expected, kResultTestItem.GetRaw(), 4);
    BatResultPut(expected, 3, 4);
    const struct {
        CNorvastID target;
        int missed, immune, always;
        uint32_t amount;
    } entries[] = {
        {kResultTestTarget, 1, 0, 0, 0}, {kResultTestOther, 0, 1, 1, 0}, {kResultTestUnit, 0, 0, 0, 45}};
    for (const auto& e : entries) {
        BatResultPut(expected, e.target.GetRaw(), 4);
        BatResultPut(expected, kResultTestType.GetRaw(), 4);
        BatResultPut(expected, e.missed, 1);
        BatResultPut(expected, e.immune, 1);
        BatResultPut(expected, e.always, 1);
        BatResultPut(expected, e.amount, 4);
    }
    const std::vector<uint8_t> bytes = BatResultWrite(result);
    EXPECT_EQ(bytes, expected);

    CBatActionResult read;
    CStreamBits in(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    ASSERT_TRUE(read.Stream(in));
    EXPECT_TRUE(read == result);
    EXPECT_EQ(BatResultWrite(read), bytes);
    // A negative amount survives the trip.
    CBatActionResult negative(kResultTestUnit, false, kBatResultSkip, 1, CNorvastID());
    negative.AddUnitResult(kResultTestTarget, CNorvastID(), -7);
    const std::vector<uint8_t> negativeBytes = BatResultWrite(negative);
    CStreamBits negativeIn(negativeBytes.data(), static_cast<int32_t>(negativeBytes.size()), false);
    ASSERT_TRUE(read.Stream(negativeIn));
    // read still held three targets from the first trip. Entry 0 had amount 0 there, so seeing -7
    // shows that reading replaces the list instead of appending to it.
    EXPECT_EQ(read.GetTargets()[0].amount, -7);
}

// A failing Stream must leave the record as it was, so the fields cannot be overwritten while the
// input may still turn out bad.
TEST(CBatActionResultTest, BrokenStreamsFailAndLeaveTheRecord) {
    CBatActionResult source = BatResultThreeTargets();
    const std::vector<uint8_t> good = BatResultWrite(source);
    std::vector<uint8_t> negativeCount = good;
    // The count 3 is stored as 03 00 00 00 and its highest byte comes last, so 0xFF there gives
    // 0xFF000003, below zero as a signed 32-bit number.
    negativeCount[20] = 0xFF; // the count (offsets 17..20) turns negative
    std::vector<uint8_t> hugeCount = good;
    hugeCount[20] = 0x7F; // count 0x7F000003 over three entries of data
    // Ten bytes end inside the attack number at offsets 9..12. Dropping three of the 66 bytes
    // leaves one byte of the last target's amount at offsets 62..65, so the data breaks off after
    // two complete entries.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"cut inside an entry", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"a negative count", negativeCount},
        {"a count beyond the data", hugeCount},
    };
    for (const auto& c : cases) {
        // Unit, side, code, attack number and targets all differ from the source record, so a
        // partial overwrite shows in the comparison with before.
        CBatActionResult kept(kResultTestOther, false, kBatResultPetrifyEnded, 1, CNorvastID());
        kept.AddUnitResult(kResultTestTarget, kResultTestType, 9);
        const CBatActionResult before = kept;
        CStreamBits in(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), false);
        EXPECT_FALSE(kept.Stream(in)) << c.name;
        EXPECT_TRUE(kept == before) << c.name;
    }
}

} // namespace
