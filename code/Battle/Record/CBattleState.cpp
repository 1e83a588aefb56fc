/*
 * Keeps the battle record: a fixed-size block of unit entries, turn queue, group and position ids,
 * and flags. Entries are found by a linear scan for the unit id, and the status methods go through
 * that lookup, so an unknown unit reads as having no status and ignores writes. Reset comes first,
 * then the groups are set, then units are added, because AddUnit compares against the attacker
 * group already stored.
 */
#include "Battle/Record/CBattleState.h"

#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/UnitGroupHolders.h"

#include <type_traits>

// The record is copied whole into and out of the battle messages: its layout is the wire layout.
struct CBattleStateLayout {
    static_assert(sizeof(CNorvastID) == 4 && std::is_trivially_copyable_v<CNorvastID>);
    static_assert(sizeof(CBattleUnitEntry) == 56 && std::is_standard_layout_v<CBattleUnitEntry>);
    static_assert(offsetof(CBattleUnitEntry, status) == 8 && offsetof(CBattleUnitEntry, savedStatus) == 16);
    static_assert(offsetof(CBattleUnitEntry, poisonAttackId) == 24 &&
                  offsetof(CBattleUnitEntry, sourceWards) == 32);
    static_assert(offsetof(CBattleUnitEntry, classWards) == 36 &&
                  offsetof(CBattleUnitEntry, hitPoints) == 40);
    static_assert(offsetof(CBattleUnitEntry, flags) == 44 && offsetof(CBattleUnitEntry, disableRound) == 46);
    static_assert(offsetof(CBattleUnitEntry, transformRound) == 49 &&
                  offsetof(CBattleUnitEntry, summonerId) == 52);
    static_assert(sizeof(CBattleQueueSlot) == 8);
    // Trivially copyable allows the raw copy, and standard layout makes the offsets well defined;
    // a virtual method or a std::string member would break these checks.
    static_assert(std::is_standard_layout_v<CBattleState> && std::is_trivially_copyable_v<CBattleState>);
    static_assert(sizeof(CBattleState) == CBattleState::kRecordSize);
    // The 104 bytes from 1232 to 1336 leave room for 13 queue slots of 8 bytes.
    static_assert(offsetof(CBattleState, m_queue) == 1232 && offsetof(CBattleState, m_attackerGroup) == 1336);
    // Each side has 24 bytes, room for six ids of 4 bytes, so a larger kPositionCount would shift
    // everything behind it.
    static_assert(offsetof(CBattleState, m_attackerPositions) == 1352 &&
                  offsetof(CBattleState, m_defenderPositions) == 1376);
    static_assert(offsetof(CBattleState, m_resultIds) == 1400 && offsetof(CBattleState, m_usedItems) == 1408);
    static_assert(offsetof(CBattleState, m_round) == 1424 &&
                  offsetof(CBattleState, m_attackerStrength) == 1432);
    static_assert(offsetof(CBattleState, m_defenderStrength) == 1440 &&
                  offsetof(CBattleState, m_flagsA) == 1448);
    static_assert(offsetof(CBattleState, m_flagsC) == 1450);
};

namespace {

constexpr uint8_t kBattleStateTurnStartPending = 0x02;

} // namespace

void CBattleState::Reset() {
    for (CBattleUnitEntry& entry : m_units)
        entry = CBattleUnitEntry();
    for (CBattleQueueSlot& slot : m_queue)
        slot = CBattleQueueSlot();
    m_attackerGroup = CNorvastID();
    m_defenderGroup = CNorvastID();
    for (int i = 0; i < kPositionCount; ++i) {
        m_attackerPositions[i] = CNorvastID();
        m_defenderPositions[i] = CNorvastID();
    }
    for (CNorvastID& id : m_resultIds)
        id = CNorvastID();
    for (CNorvastID& id : m_usedItems)
        id = CNorvastID();
    // CBattleDriver::Step calls StartBattle only while the round is 0.
    m_round = 0;
    m_attackerStrength = 0.0;
    m_defenderStrength = 0.0;
    m_flagsA = 0;
    // Unlike the other two flag bytes this one does not start at zero: a new battle begins with
    // its first turn start still due.
    m_flagsB = kBattleStateTurnStartPending;
    m_flagsC = 0;
}

const CBattleUnitEntry* CBattleState::FindUnit(const CNorvastID& unit) const {
    // Without this check an empty id could match an entry whose own id is empty.
    if (unit.IsEmpty()) return nullptr;
    for (const CBattleUnitEntry& entry : m_units)
        if (entry.unitId == unit) return &entry;
    return nullptr;
}

CBattleUnitEntry* CBattleState::FindUnitEntry(const CNorvastID& unit) {
    return const_cast<CBattleUnitEntry*>(static_cast<const CBattleState*>(this)->FindUnit(unit));
}

bool CBattleState::HasStatus(const CNorvastID& unit, int status) const {
    const CBattleUnitEntry* entry = FindUnit(unit);
    // The mask has 64 bits, and shifting by a negative amount or by 64 and more is undefined.
    if (!entry || status < 0 || status > 63) return false;
    return (entry->status >> status) & 1u;
}

void CBattleState::SetStatus(const CNorvastID& unit, int status, bool on) {
    CBattleUnitEntry* entry = FindUnitEntry(unit);
    if (!entry || status < 0 || status > 63) return;
    // The one must be 64 bits wide, or statuses from 32 up would overflow the shift. Status 3
    // gives 0x8, which is or-ed in to set it and masked out to clear it.
    const uint64_t bit = uint64_t{1} << status;
    entry->status = on ? (entry->status | bit) : (entry->status & ~bit);
}

// Adding a unit twice leaves its first entry untouched. A missing map, an unknown unit or a full
// record also changes nothing, and the caller gets no signal.
void CBattleState::AddUnit(const INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& group) {
    if (!map || unit.IsEmpty() || HasUnit(unit)) return;
    const CNorUnit* object = GetUnit(map, unit);
    if (!object) return;
    CBattleUnitEntry* free = nullptr;
    for (CBattleUnitEntry& entry : m_units)
        if (entry.IsFree()) {
            free = &entry;
            break;
        }
    if (!free) return;
    const CNorUnitGroup* holderGroup = GetUnitGroupOf(map, group);
    const int32_t position = holderGroup ? holderGroup->GetUnitPosition(unit) : -1;
    // The entry is built aside and copied over the free one at the end, so nothing of the slot's
    // former content remains.
    CBattleUnitEntry entry;
    entry.unitId = unit;
    entry.disablerId = unit;
    entry.hitPoints = static_cast<uint16_t>(object->GetHitPoints() & 0xFFFF);
    entry.flags = static_cast<uint8_t>(position >= 0 ? (position & CBattleUnitEntry::kPositionMask) : 0);
    // The side is fixed here, from the attacker group as it stands at the time of the call.
    if (!group.IsEmpty() && group == m_attackerGroup) entry.flags |= CBattleUnitEntry::kAttackerBit;
    // A unit already dead on joining gets both bits at once, so its death is marked as counted
    // from the start.
    if (!object->IsAlive())
        entry.status = (uint64_t{1} << kStatusDeathCounted) | (uint64_t{1} << kStatusDead);
    *free = entry;
}
