/*
 * Collects the effects of one battle step and moves the record through a stream that itself
 * decides between reading and writing. The Add methods append target entries that differ in their
 * flags and amount, and Stream passes the fields through small helpers that serve both directions
 * and stop at the first failure. The order of those helper calls is therefore the format, and
 * changing it changes what both ends must expect.
 */
#include "BattleRecord/CBatActionResult.h"

#include "KyBase/CKyStream.h"

namespace {

// Shifts build the bytes, so the form does not depend on the machine's byte order: 0x01020304
// travels as 04 03 02 01.
bool BatActionResultStreamU32(CKyStream& stream, uint32_t& value) {
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    if (!stream.Stream(bytes, 4)) return false;
    value = uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
            (uint32_t{bytes[3]} << 24);
    return true;
}

bool BatActionResultStreamI32(CKyStream& stream, int32_t& value) {
    uint32_t raw = static_cast<uint32_t>(value);
    if (!BatActionResultStreamU32(stream, raw)) return false;
    value = static_cast<int32_t>(raw);
    return true;
}

bool BatActionResultStreamId(CKyStream& stream, CNorvastID& id) {
    uint32_t raw = id.GetRaw();
    if (!BatActionResultStreamU32(stream, raw)) return false;
    id = CNorvastID::FromRaw(raw);
    return true;
}

// One byte, 0 or 1 when written; any non-zero byte reads as set.
bool BatActionResultStreamBool(CKyStream& stream, bool& value) {
    uint8_t byte = value ? 1 : 0;
    if (!stream.Stream(&byte, 1)) return false;
    value = byte != 0;
    return true;
}

bool BatActionResultStreamTarget(CKyStream& stream, CBatTargetResult& entry) {
    return BatActionResultStreamId(stream, entry.target) && BatActionResultStreamId(stream, entry.type) &&
           BatActionResultStreamBool(stream, entry.missed) &&
           BatActionResultStreamBool(stream, entry.immune) &&
           BatActionResultStreamBool(stream, entry.alwaysImmune) &&
           BatActionResultStreamI32(stream, entry.amount);
}

} // namespace

void CBatActionResult::AddMissedTarget(const CNorvastID& target, const CNorvastID& type) {
    m_targets.push_back(CBatTargetResult{target, type, true, false, false, 0});
}

// An entry can be missed and immune at once, so the caller's missed flag is kept here; the amount
// is 0 because nothing took effect.
void CBatActionResult::AddImmuneTarget(const CNorvastID& target, const CNorvastID& type, bool missed,
                                       bool alwaysImmune) {
    m_targets.push_back(CBatTargetResult{target, type, missed, true, alwaysImmune, 0});
}

void CBatActionResult::AddUnitResult(const CNorvastID& target, const CNorvastID& type, int32_t amount) {
    m_targets.push_back(CBatTargetResult{target, type, false, false, false, amount});
}

void CBatActionResult::CopyTargets(KyVector<CBatTargetResult>& list) const {
    for (const CBatTargetResult& entry : m_targets)
        list.push_back(entry);
}

bool CBatActionResult::Stream(CKyStream& stream) {
    CBatActionResult read;
    // A read fills the local record and a write takes this one, so a single chain of calls serves
    // both and a failed read never touches this object.
    CBatActionResult& fields = stream.IsReading() ? read : *this;
    int32_t count = static_cast<int32_t>(fields.m_targets.size());
    if (!BatActionResultStreamId(stream, fields.m_unit) ||
        !BatActionResultStreamBool(stream, fields.m_attackerSide) ||
        !BatActionResultStreamI32(stream, fields.m_code) ||
        !BatActionResultStreamI32(stream, fields.m_attackNumber) ||
        !BatActionResultStreamId(stream, fields.m_item) || !BatActionResultStreamI32(stream, count))
        return false;
    if (!stream.IsReading()) {
        // The entry is copied because the helpers assign back to what they are given; the stored
        // targets stay untouched.
        for (CBatTargetResult entry : m_targets)
            if (!BatActionResultStreamTarget(stream, entry)) return false;
        return true;
    }
    if (count < 0) return false;
    // Each entry is read before it is kept: a count beyond the data stops at its end.
    for (int32_t i = 0; i < count; ++i) {
        CBatTargetResult entry;
        if (!BatActionResultStreamTarget(stream, entry)) return false;
        read.m_targets.push_back(entry);
    }
    *this = read;
    return true;
}

// Order counts: the same targets in another order compare unequal. The sizes are compared first,
// which keeps the index into b in range.
bool operator==(const CBatActionResult& a, const CBatActionResult& b) {
    if (a.m_unit != b.m_unit || a.m_attackerSide != b.m_attackerSide || a.m_code != b.m_code ||
        a.m_attackNumber != b.m_attackNumber || a.m_item != b.m_item ||
        a.m_targets.size() != b.m_targets.size())
        return false;
    for (size_t i = 0; i < a.m_targets.size(); ++i)
        if (!(a.m_targets[i] == b.m_targets[i])) return false;
    return true;
}
