/*
 * Holds the state of a running battle in one fixed-size record: unit entries, the turn queue,
 * position tables, used items and packed flag bytes. Init fills it from two groups; after that the
 * per-unit methods find an entry by id through FindUnit, and the setters do nothing for a unit
 * without one. StreamFields lists the fields once for reading and writing, and comparison and
 * Repair work on the byte image it produces. Entries and queue slots belong packed at the front:
 * IsWellFormed tests this and Repair restores it, while ReadImage checks nothing but the size.
 */
#include "BattleRecord/CBattleState.h"

#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/UnitGroupHolders.h"
#include "GlobalData/AttackClassTraits.h"
#include "GlobalData/LEnumerations.h"

#include <cstring>

#include <type_traits>

// The record is copied whole into and out of the battle messages: its layout is the wire layout.
struct CBattleStateLayout {
    // These checks tie the compiler's layout to the offsets StreamFields reaches by counting. A
    // field added, widened or moved must change both places, or the build stops here.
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
    static_assert(std::is_standard_layout_v<CBattleState> && std::is_trivially_copyable_v<CBattleState>);
    static_assert(sizeof(CBattleState) == CBattleState::kRecordSize);
    // The offsets follow from the element sizes: 1232 is 22 entries of 56 bytes, and the 104 bytes
    // from there to 1336 are 13 queue slots of 8.
    static_assert(offsetof(CBattleState, m_queue) == 1232 && offsetof(CBattleState, m_attackerGroup) == 1336);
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

// Bit 1 of m_flagsB. The two leader positions take bits 2 to 4 and 5 to 7 of the same byte, so
// this value leaves both at 0.
constexpr uint8_t kBattleStateTurnStartPending = 0x02;
// Sets the bits 0 to kLastStatus: if the last status were 3, the mask would be 0x0F. It works only
// while kLastStatus is below 63, since a shift by 64 is undefined.
constexpr uint64_t kBattleStateMeaningfulStatuses = (uint64_t{1} << (CBattleState::kLastStatus + 1)) - 1;

// Limits instead of wrapping: 70000 is stored as 65535 and -5 as 0.
uint16_t BattleStateClamp16(int value) {
    return static_cast<uint16_t>(value < 0 ? 0 : (value > 0xFFFF ? 0xFFFF : value));
}

// Writes the fields of the image in order; every field lands at the offset the running position
// reaches, so the order of the calls is the layout.
class CBattleStateImageWriter {
public:
    // The writer knows no buffer size, so the caller must provide room for everything StreamFields
    // puts out, padding included.
    explicit CBattleStateImageWriter(uint8_t* out) : m_out(out) {}
    void Id(const CNorvastID& id) { Unsigned(id.GetRaw(), 4); }
    void U8(const uint8_t& v) { Unsigned(v, 1); }
    void U16(const uint16_t& v) { Unsigned(v, 2); }
    void U32(const uint32_t& v) { Unsigned(v, 4); }
    void U64(const uint64_t& v) { Unsigned(v, 8); }
    // The bit pattern is copied, not the number converted, so a double comes back exactly as it
    // was.
    void F64(const double& v) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        Unsigned(bits, 8);
    }
    // Padding is written as zeros so that two records with equal fields give equal images,
    // whatever the gaps in memory hold.
    void Pad(size_t count) {
        std::memset(m_out + m_at, 0, count);
        m_at += count;
    }
    size_t Position() const { return m_at; }

private:
    // Lowest byte first on any machine: 0x1234 with width 2 becomes 34 12.
    void Unsigned(uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            m_out[m_at++] = static_cast<uint8_t>(value >> (8 * i));
    }
    uint8_t* m_out;
    size_t m_at = 0;
};

// Offers the same method names as the writer, which is what lets StreamFields take either one.
// Every width here must match the writer's, or all later fields shift.
class CBattleStateImageReader {
public:
    explicit CBattleStateImageReader(const uint8_t* in) : m_in(in) {}
    void Id(CNorvastID& id) { id = CNorvastID(static_cast<uint32_t>(Unsigned(4))); }
    void U8(uint8_t& v) { v = static_cast<uint8_t>(Unsigned(1)); }
    void U16(uint16_t& v) { v = static_cast<uint16_t>(Unsigned(2)); }
    void U32(uint32_t& v) { v = static_cast<uint32_t>(Unsigned(4)); }
    void U64(uint64_t& v) { v = Unsigned(8); }
    void F64(double& v) {
        const uint64_t bits = Unsigned(8);
        std::memcpy(&v, &bits, sizeof v);
    }
    // Skipped bytes are not checked, so non-zero padding in the input is accepted and lost.
    void Pad(size_t count) { m_at += count; }
    size_t Position() const { return m_at; }

private:
    uint64_t Unsigned(int width) {
        uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value |= uint64_t{m_in[m_at++]} << (8 * i);
        return value;
    }
    const uint8_t* m_in;
    size_t m_at = 0;
};

// The sources in the order that numbers their ward bits.
const LAttackSource* const kBattleStateSources[] = {
    &LAttackSource::L_WEAPON, &LAttackSource::L_MIND,  &LAttackSource::L_LIFE, &LAttackSource::L_DEATH,
    &LAttackSource::L_FIRE,   &LAttackSource::L_WATER, &LAttackSource::L_AIR,  &LAttackSource::L_EARTH,
};
// An unresolved constant matches nothing: before the tables are loaded every constant holds the same
// value, and a ward must not be taken for another.
template <class L, size_t N>
int BattleStateWardIndex(const L* const (&list)[N], const L& constant) {
    if (!constant.IsResolved()) return 0;
    for (size_t i = 0; i < N; ++i)
        if (list[i]->IsResolved() && *list[i] == constant) return static_cast<int>(i);
    return 0;
}

} // namespace

// State is deduced as const when writing and as non-const when reading, so one list of fields
// serves both and the two cannot drift apart. The Pad calls stand for the gaps alignment leaves in
// the struct.
template <class Io, class State>
void CBattleState::StreamFields(Io& io, State& state) {
    for (auto& entry : state.m_units) {
        io.Id(entry.unitId);
        io.Id(entry.disablerId);
        io.U64(entry.status);
        io.U64(entry.savedStatus);
        io.Id(entry.poisonAttackId);
        io.Id(entry.frostbiteAttackId);
        io.U8(entry.sourceWards);
        // One byte of wards ends at offset 33 of the entry; three more bring classWards to 36, the
        // offset checked above.
        io.Pad(3);
        io.U32(entry.classWards);
        io.U16(entry.hitPoints);
        io.U16(entry.experience);
        io.U8(entry.flags);
        io.U8(entry.hidden);
        io.U8(entry.disableRound);
        io.U8(entry.poisonRound);
        io.U8(entry.frostbiteRound);
        io.U8(entry.transformRound);
        // The six single bytes from offset 44 end at 50, and two more put summonerId at 52.
        io.Pad(2);
        io.Id(entry.summonerId);
    }
    for (auto& slot : state.m_queue) {
        io.Id(slot.unitId);
        io.U8(slot.actions);
        io.Pad(3);
    }
    io.Id(state.m_attackerGroup);
    io.Id(state.m_defenderGroup);
    io.Id(state.m_attackerPlayer);
    io.Id(state.m_defenderPlayer);
    for (auto& id : state.m_attackerPositions)
        io.Id(id);
    for (auto& id : state.m_defenderPositions)
        io.Id(id);
    for (auto& id : state.m_resultIds)
        io.Id(id);
    for (auto& id : state.m_usedItems)
        io.Id(id);
    io.U8(state.m_round);
    // The round at 1424 is one byte, and the doubles that follow start at 1432.
    io.Pad(7);
    io.F64(state.m_attackerStrength);
    io.F64(state.m_defenderStrength);
    io.U8(state.m_flagsA);
    io.U8(state.m_flagsB);
    io.U8(state.m_flagsC);
    io.Pad(5);
}

void CBattleState::WriteImage(uint8_t (&image)[kRecordSize]) const {
    CBattleStateImageWriter writer(image);
    StreamFields(writer, *this);
}

// Only the pointer and the exact size are tested here. The values are taken as they come, so a
// record whose content is in doubt needs IsWellFormed or Repair afterwards. On failure this record
// stays as it was.
bool CBattleState::ReadImage(const uint8_t* data, size_t size) {
    if (!data || size != kRecordSize) return false;
    CBattleState read;
    CBattleStateImageReader reader(data);
    StreamFields(reader, read);
    *this = read;
    return true;
}

// Comparing images rather than memory leaves struct padding out of the result. Strengths are
// compared by their bits, so 0.0 and -0.0 count as different.
bool operator==(const CBattleState& a, const CBattleState& b) {
    uint8_t left[CBattleState::kRecordSize];
    uint8_t right[CBattleState::kRecordSize];
    a.WriteImage(left);
    b.WriteImage(right);
    return std::memcmp(left, right, sizeof left) == 0;
}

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
    m_round = 0;
    m_attackerStrength = 0.0;
    m_defenderStrength = 0.0;
    m_flagsA = 0;
    // A fresh record starts with the turn start pending and with 0 as the old leader position of
    // both sides.
    m_flagsB = kBattleStateTurnStartPending;
    m_flagsC = 0;
}

// The order matters: Reset clears the entries first, because AddEntry fills free places only and
// skips units already present, and the estimator comes last because it receives this record and
// may read the finished entries. Without a map no entry is made and the players stay empty.
void CBattleState::Init(const INorvastObjectMap* map, const CNorvastID& attackerGroup,
                        const CNorvastID& defenderGroup, BattleStrengthEstimator estimator) {
    Reset();
    m_attackerGroup = attackerGroup;
    m_defenderGroup = defenderGroup;
    m_attackerPlayer = map ? GetOwnerIdOf(map, attackerGroup) : CNorvastID();
    m_defenderPlayer = map ? GetOwnerIdOf(map, defenderGroup) : CNorvastID();
    const CNorUnitGroup* attackers = map ? GetUnitGroupOf(map, attackerGroup) : nullptr;
    const CNorUnitGroup* defenders = map ? GetUnitGroupOf(map, defenderGroup) : nullptr;
    for (const CNorUnitGroup* group : {attackers, defenders}) {
        if (!group) continue;
        const KyVector<CNorvastID>& units = group->GetUnits();
        // Each list is walked from its end, so units A, B, C are entered as C, B, A, with the
        // attackers' entries before the defenders'. Code that goes through the entries in order
        // sees this sequence.
        for (size_t i = units.size(); i-- > 0;)
            AddEntry(map, units[i], group, group == attackers);
    }
    for (int i = 0; i < kPositionCount; ++i) {
        m_attackerPositions[i] = attackers ? attackers->GetUnitIdByPosition(i) : CNorvastID();
        m_defenderPositions[i] = defenders ? defenders->GetUnitIdByPosition(i) : CNorvastID();
    }
    // Without an estimator both strengths keep the 0.0 from Reset. Each side is estimated against
    // the number of living units on the other side.
    if (!estimator) return;
    m_attackerStrength =
        estimator(map, attackerGroup, true, attackers, CountLivingUnits(map, defenders), this);
    m_defenderStrength =
        estimator(map, defenderGroup, false, defenders, CountLivingUnits(map, attackers), this);
}

// One entry with the initial values of a battle, in the first free place; a unit already entered, a
// unit the map lacks and a full record add nothing.
void CBattleState::AddEntry(const INorvastObjectMap* map, const CNorvastID& unit, const CNorUnitGroup* group,
                            bool attackerSide) {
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
    // A unit without a group, or without a place in it, has position -1 here and is entered at
    // position 0.
    const int32_t position = group ? group->GetUnitPosition(unit) : -1;
    CBattleUnitEntry entry;
    entry.unitId = unit;
    // The disabler starts as the unit's own id, not as an empty one.
    entry.disablerId = unit;
    entry.hitPoints = static_cast<uint16_t>(object->GetHitPoints() & 0xFFFF);
    entry.flags = static_cast<uint8_t>(position >= 0 ? (position & CBattleUnitEntry::kPositionMask) : 0);
    if (attackerSide) entry.flags |= CBattleUnitEntry::kAttackerBit;
    // A unit that is already dead when entered gets both bits, so it also counts as death-counted
    // from the start.
    if (!object->IsAlive())
        entry.status = (uint64_t{1} << kStatusDeathCounted) | (uint64_t{1} << kStatusDead);
    *free = entry;
}

// The side comes from comparing group ids. The empty test is needed because an unset attacker
// group would otherwise equal an empty argument and make the unit an attacker. The position tables
// are not changed.
void CBattleState::AddUnit(const INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& group) {
    if (!map) return;
    AddEntry(map, unit, GetUnitGroupOf(map, group), !group.IsEmpty() && group == m_attackerGroup);
}

// The entries behind the removed one move up a place, which keeps them packed and in order: A, B,
// C without A becomes B, C. Pointers from FindUnit taken before this call may then name another
// unit.
void CBattleState::RemoveUnit(const CNorvastID& unit) {
    if (unit.IsEmpty()) return;
    for (int i = 0; i < kUnitEntryCount; ++i) {
        if (m_units[i].unitId != unit) continue;
        for (int j = i; j + 1 < kUnitEntryCount; ++j)
            m_units[j] = m_units[j + 1];
        m_units[kUnitEntryCount - 1] = CBattleUnitEntry();
        break;
    }
    // Each call removes a slot or lowers a count, so this ends.
    while (QueueConsume(unit)) {
    }
}

// Tests without changing anything: no used entry after a free one, positions in range, no status
// bit above kLastStatus, no unit twice, and no queue slot that has zero actions, follows a gap or
// names a unit without an entry.
bool CBattleState::IsWellFormed() const {
    bool sawFree = false;
    for (int i = 0; i < kUnitEntryCount; ++i) {
        const CBattleUnitEntry& entry = m_units[i];
        if (entry.IsFree()) {
            sawFree = true;
            continue;
        }
        if (sawFree || entry.GetPosition() >= kPositionCount ||
            (entry.status & ~kBattleStateMeaningfulStatuses))
            return false;
        for (int j = 0; j < i; ++j)
            if (m_units[j].unitId == entry.unitId) return false;
    }
    bool sawFreeSlot = false;
    for (const CBattleQueueSlot& slot : m_queue) {
        if (slot.unitId.IsEmpty()) {
            sawFreeSlot = true;
            continue;
        }
        if (sawFreeSlot || slot.actions == 0 || !HasUnit(slot.unitId)) return false;
    }
    // Each old position is stored in three bits and so can read as 6 or 7, which name no position.
    return GetLeaderOldPosition(true) < kPositionCount && GetLeaderOldPosition(false) < kPositionCount;
}

// Entries are rebuilt before the queue because the queue keeps only slots whose unit still has an
// entry. Of two entries for one unit the first wins: A, free, B, A becomes A, B. The result is
// true when the image changed, so a second call in a row returns false.
bool CBattleState::Repair() {
    uint8_t before[kRecordSize];
    WriteImage(before);
    CBattleUnitEntry kept[kUnitEntryCount];
    int keptCount = 0;
    for (const CBattleUnitEntry& entry : m_units) {
        if (entry.IsFree() || entry.GetPosition() >= kPositionCount) continue;
        bool duplicate = false;
        for (int j = 0; j < keptCount; ++j)
            duplicate = duplicate || kept[j].unitId == entry.unitId;
        if (duplicate) continue;
        kept[keptCount] = entry;
        kept[keptCount].status &= kBattleStateMeaningfulStatuses;
        ++keptCount;
    }
    for (int i = 0; i < kUnitEntryCount; ++i)
        m_units[i] = i < keptCount ? kept[i] : CBattleUnitEntry();
    CBattleQueueSlot slots[kQueueSlotCount];
    int slotCount = 0;
    for (const CBattleQueueSlot& slot : m_queue)
        if (slot.actions != 0 && HasUnit(slot.unitId)) slots[slotCount++] = slot;
    for (int i = 0; i < kQueueSlotCount; ++i)
        m_queue[i] = i < slotCount ? slots[i] : CBattleQueueSlot();
    // An old leader position of 6 or 7 is replaced by 2; valid ones stay.
    for (bool attacker : {true, false})
        if (GetLeaderOldPosition(attacker) >= kPositionCount) SetLeaderOldPosition(attacker, 2);
    uint8_t after[kRecordSize];
    WriteImage(after);
    return std::memcmp(before, after, sizeof before) != 0;
}

CNorvastID CBattleState::GetPositionUnitId(bool attackerSide, int index) const {
    if (index < 0 || index >= kPositionCount) return CNorvastID();
    return attackerSide ? m_attackerPositions[index] : m_defenderPositions[index];
}

const CBattleUnitEntry* CBattleState::FindUnit(const CNorvastID& unit) const {
    // Free entries carry the empty id, so without this test an empty argument would find the first
    // free entry.
    if (unit.IsEmpty()) return nullptr;
    for (const CBattleUnitEntry& entry : m_units)
        if (entry.unitId == unit) return &entry;
    return nullptr;
}

CBattleUnitEntry* CBattleState::FindUnitEntry(const CNorvastID& unit) {
    // The cast back is allowed because this method is non-const and so the entry belongs to a
    // non-const object.
    return const_cast<CBattleUnitEntry*>(static_cast<const CBattleState*>(this)->FindUnit(unit));
}

bool CBattleState::IsAttackerUnit(const CNorvastID& unit) const {
    const CBattleUnitEntry* entry = FindUnit(unit);
    return entry && entry->IsAttacker();
}

// The list is emptied first, unlike in GetQueuedUnits and GetResultIds, which append. It receives
// copies, so changing them does not change the battle.
void CBattleState::CollectUnits(KyVector<CBattleUnitEntry>& list, bool skipHidden) const {
    list.clear();
    for (const CBattleUnitEntry& entry : m_units)
        if (!entry.IsFree() && !(skipHidden && entry.IsHidden())) list.push_back(entry);
}

bool CBattleState::HasStatus(const CNorvastID& unit, int status) const {
    const CBattleUnitEntry* entry = FindUnit(unit);
    // Numbers outside 0 to 63 are refused before the shift, which would be undefined for them. An
    // unknown unit answers false, the same as a status that is not set.
    if (!entry || status < 0 || status > 63) return false;
    return (entry->status >> status) & 1u;
}

// Numbers above kLastStatus are accepted up to 63, but a record with such a bit is no longer well
// formed.
void CBattleState::SetStatus(const CNorvastID& unit, int status, bool on) {
    CBattleUnitEntry* entry = FindUnitEntry(unit);
    if (!entry || status < 0 || status > 63) return;
    const uint64_t bit = uint64_t{1} << status;
    entry->status = on ? (entry->status | bit) : (entry->status & ~bit);
}

// The extra bit marks that a save exists, which tells a saved status of 0 from no save at all. A
// second save replaces the first.
void CBattleState::SaveStatus(const CNorvastID& unit) {
    if (CBattleUnitEntry* entry = FindUnitEntry(unit))
        entry->savedStatus = entry->status | (uint64_t{1} << kSavedStatusHeldBit);
}

// The mark is removed before the copy so that it never reaches the live status. HasSavedStatus
// should be asked first: with no save held, the live status is still overwritten by whatever
// savedStatus contains.
void CBattleState::RestoreStatus(const CNorvastID& unit) {
    if (CBattleUnitEntry* entry = FindUnitEntry(unit)) {
        entry->savedStatus &= ~(uint64_t{1} << kSavedStatusHeldBit);
        entry->status = entry->savedStatus;
    }
}

bool CBattleState::HasSavedStatus(const CNorvastID& unit) const {
    const CBattleUnitEntry* entry = FindUnit(unit);
    return entry && ((entry->savedStatus >> kSavedStatusHeldBit) & 1u);
}

bool CBattleState::IsUnitActive(const CNorvastID& unit) const {
    const CBattleUnitEntry* entry = FindUnit(unit);
    return entry && !entry->IsHidden();
}

// The entry stores the opposite, a hidden bit, so making a unit active clears it. The entry itself
// stays, and FindUnit still returns it.
void CBattleState::SetUnitActive(const CNorvastID& unit, bool active) {
    if (CBattleUnitEntry* entry = FindUnitEntry(unit))
        SetBits(entry->hidden, CBattleUnitEntry::kHiddenBit, !active);
}

// Generates a getter and a setter for one id field. A unit without an entry reads as the empty id,
// which callers cannot tell from a field that was never set, and writing to it does nothing.
#define KY_BATTLE_STATE_ID_FIELD(Name, field)                                                                \
    CNorvastID CBattleState::Get##Name(const CNorvastID& unit) const {                                       \
        const CBattleUnitEntry* entry = FindUnit(unit);                                                      \
        return entry ? entry->field : CNorvastID();                                                          \
    }                                                                                                        \
    void CBattleState::Set##Name(const CNorvastID& unit, const CNorvastID& id) {                             \
        if (CBattleUnitEntry* entry = FindUnitEntry(unit)) entry->field = id;                                \
    }
KY_BATTLE_STATE_ID_FIELD(DisablerId, disablerId)
KY_BATTLE_STATE_ID_FIELD(PoisonAttackId, poisonAttackId)
KY_BATTLE_STATE_ID_FIELD(FrostbiteAttackId, frostbiteAttackId)
KY_BATTLE_STATE_ID_FIELD(SummonerId, summonerId)
#undef KY_BATTLE_STATE_ID_FIELD

#define KY_BATTLE_STATE_NUMBER_FIELD(Name, field, store)                                                     \
    int CBattleState::Get##Name(const CNorvastID& unit) const {                                              \
        const CBattleUnitEntry* entry = FindUnit(unit);                                                      \
        return entry ? entry->field : 0;                                                                     \
    }                                                                                                        \
    void CBattleState::Set##Name(const CNorvastID& unit, int value) {                                        \
        if (CBattleUnitEntry* entry = FindUnitEntry(unit)) entry->field = store(value);                      \
    }
#define KY_BATTLE_STATE_BYTE(value) static_cast<uint8_t>(value)
KY_BATTLE_STATE_NUMBER_FIELD(UnitHp, hitPoints, BattleStateClamp16)
KY_BATTLE_STATE_NUMBER_FIELD(UnitXp, experience, BattleStateClamp16)
KY_BATTLE_STATE_NUMBER_FIELD(DisableRound, disableRound, KY_BATTLE_STATE_BYTE)
KY_BATTLE_STATE_NUMBER_FIELD(PoisonRound, poisonRound, KY_BATTLE_STATE_BYTE)
KY_BATTLE_STATE_NUMBER_FIELD(FrostbiteRound, frostbiteRound, KY_BATTLE_STATE_BYTE)
KY_BATTLE_STATE_NUMBER_FIELD(TransformRound, transformRound, KY_BATTLE_STATE_BYTE)
#undef KY_BATTLE_STATE_BYTE
#undef KY_BATTLE_STATE_NUMBER_FIELD

// A unit without an entry answers `missing`.
#define KY_BATTLE_STATE_FLAG(Getter, Setter, bit, missing)                                                   \
    bool CBattleState::Getter(const CNorvastID& unit) const {                                                \
        const CBattleUnitEntry* entry = FindUnit(unit);                                                      \
        return entry ? (entry->flags & (bit)) != 0 : (missing);                                              \
    }                                                                                                        \
    void CBattleState::Setter(const CNorvastID& unit, bool on) {                                             \
        if (CBattleUnitEntry* entry = FindUnitEntry(unit)) SetBits(entry->flags, (bit), on);                 \
    }
KY_BATTLE_STATE_FLAG(HasWaited, SetWaited, CBattleUnitEntry::kWaitedBit, false)
KY_BATTLE_STATE_FLAG(IsSecondActionPending, SetSecondActionPending, CBattleUnitEntry::kSecondActionBit, false)
KY_BATTLE_STATE_FLAG(WasRevived, SetRevived, CBattleUnitEntry::kRevivedBit, true)
KY_BATTLE_STATE_FLAG(SkipsNextInitiative, SetSkipNextInitiative, CBattleUnitEntry::kSkipInitiativeBit, true)
#undef KY_BATTLE_STATE_FLAG

int CBattleState::SourceWardIndex(const LAttackSource& source) {
    return BattleStateWardIndex(kBattleStateSources, source);
}

// Answers -1 for a class without traits, so callers must test the bit before they shift by it.
int CBattleState::ClassWardIndex(const LAttackClass& attackClass) {
    const AttackClassTraits* traits = FindAttackClassTraits(attackClass);
    return traits ? traits->wardBit : -1;
}

bool CBattleState::IsSourceWardUsed(const CNorvastID& unit, const LAttackSource& source) const {
    const CBattleUnitEntry* entry = FindUnit(unit);
    return entry && ((entry->sourceWards >> SourceWardIndex(source)) & 1u);
}

// The source's index in the table above is its bit: fire is index 4 and sets 0x10. Moving a source
// in that table changes the meaning of stored and sent records.
void CBattleState::MarkSourceWardUsed(const CNorvastID& unit, const LAttackSource& source) {
    if (CBattleUnitEntry* entry = FindUnitEntry(unit))
        entry->sourceWards = static_cast<uint8_t>(entry->sourceWards | (1u << SourceWardIndex(source)));
}

bool CBattleState::IsClassWardUsed(const CNorvastID& unit, const LAttackClass& attackClass) const {
    const CBattleUnitEntry* entry = FindUnit(unit);
    const int bit = ClassWardIndex(attackClass);
    return entry && bit >= 0 && ((entry->classWards >> bit) & 1u);
}

void CBattleState::MarkClassWardUsed(const CNorvastID& unit, const LAttackClass& attackClass) {
    const int bit = ClassWardIndex(attackClass);
    // The entry is not even looked up when the class has no ward bit, so marking such a class
    // changes nothing and IsClassWardUsed keeps answering false for it.
    if (CBattleUnitEntry* entry = bit >= 0 ? FindUnitEntry(unit) : nullptr)
        entry->classWards |= uint32_t{1} << bit;
}

// Free slots are passed over, so a queue with a gap at the front still gives its first unit.
CNorvastID CBattleState::GetFirstQueuedUnit() const {
    for (const CBattleQueueSlot& slot : m_queue)
        if (!slot.unitId.IsEmpty()) return slot.unitId;
    return CNorvastID();
}

// Appends one id per slot whatever its action count, so a unit with two slots appears twice.
void CBattleState::GetQueuedUnits(KyVector<CNorvastID>& list) const {
    for (const CBattleQueueSlot& slot : m_queue)
        if (!slot.unitId.IsEmpty()) list.push_back(slot.unitId);
}

int CBattleState::CountQueuedSlots() const {
    int count = 0;
    for (const CBattleQueueSlot& slot : m_queue)
        count += slot.unitId.IsEmpty() ? 0 : 1;
    return count;
}

// An index out of range gives a reference to a shared empty slot that lives as long as the
// program. Otherwise the reference names a place in the queue, not a unit, and shows another unit
// once the queue moves.
const CBattleQueueSlot& CBattleState::GetQueueSlot(int index) const {
    static const CBattleQueueSlot kFree;
    return index >= 0 && index < kQueueSlotCount ? m_queue[index] : kFree;
}

// Takes the first free slot and does not merge with a slot the unit already has. A count of 300 is
// stored as 255, and a full queue drops the request without notice.
void CBattleState::QueueAppend(const CNorvastID& unit, int count) {
    if (unit.IsEmpty() || count < 1) return;
    for (CBattleQueueSlot& slot : m_queue)
        if (slot.unitId.IsEmpty()) {
            slot = CBattleQueueSlot();
            slot.unitId = unit;
            slot.actions = static_cast<uint8_t>(count > 255 ? 255 : count);
            return;
        }
}

bool CBattleState::QueueConsume(const CNorvastID& unit) {
    if (unit.IsEmpty()) return false;
    int index = 0;
    while (index < kQueueSlotCount && m_queue[index].unitId != unit)
        ++index;
    // Answering false for a unit that is no longer queued is what ends the loop in RemoveUnit.
    if (index == kQueueSlotCount) return false;
    // A count of 0 (only in a peer's record) goes like a count of 1 rather than wrapping to 255.
    if (m_queue[index].actions > 1) {
        --m_queue[index].actions;
    } else {
        for (int i = index; i + 1 < kQueueSlotCount; ++i)
            m_queue[i] = m_queue[i + 1];
    }
    m_queue[kQueueSlotCount - 1] = CBattleQueueSlot();
    return true;
}

// Raises only the unit's first slot and does nothing if the unit is not queued. It stops at 255,
// since wrapping to 0 would make a slot IsWellFormed refuses.
void CBattleState::QueueAddAction(const CNorvastID& unit) {
    if (unit.IsEmpty()) return;
    for (CBattleQueueSlot& slot : m_queue)
        if (slot.unitId == unit) {
            if (slot.actions < 255) ++slot.actions;
            return;
        }
}

// Inserting X at 1 turns A, B, C into A, X, B, C. The index should not exceed the number of used
// slots, or a gap remains before the new one. In a full queue the last slot falls out.
void CBattleState::QueueInsertAt(const CNorvastID& unit, int count, int index) {
    if (unit.IsEmpty() || count < 1 || index < 0 || index >= kQueueSlotCount) return;
    // Copying runs from the back so that each slot is read before it is overwritten.
    for (int i = kQueueSlotCount - 1; i > index; --i)
        m_queue[i] = m_queue[i - 1];
    m_queue[index] = CBattleQueueSlot();
    m_queue[index].unitId = unit;
    m_queue[index].actions = static_cast<uint8_t>(count > 255 ? 255 : count);
}

void CBattleState::QueueClear() {
    for (CBattleQueueSlot& slot : m_queue)
        slot = CBattleQueueSlot();
}

// The round is a single byte, so 255 is followed by 0. Hidden units keep their waited mark through
// the change.
void CBattleState::NewRound() {
    ++m_round;
    for (CBattleUnitEntry& entry : m_units)
        if (!entry.IsFree() && !entry.IsHidden()) SetBits(entry.flags, CBattleUnitEntry::kWaitedBit, false);
}

// The attacker's plan takes bits 1 and 2 and the defender's bits 3 and 4. With m_flagsA at 0x0C
// the attacker has plan 2 and the defender plan 1.
int CBattleState::GetAiPlan(bool attackerSide) const {
    return (m_flagsA >> (attackerSide ? 1 : 3)) & 0x03;
}

// Only the side's two bits change. A plan above 3 loses its higher bits: 5 is stored as 1.
void CBattleState::SetAiPlan(bool attackerSide, int plan) {
    const int shift = attackerSide ? 1 : 3;
    m_flagsA = static_cast<uint8_t>((m_flagsA & ~(0x03 << shift)) | ((plan & 0x03) << shift));
}

int CBattleState::GetLeaderOldPosition(bool attackerSide) const {
    return (m_flagsB >> (attackerSide ? 2 : 5)) & 0x07;
}

// Only the side's three bits change, so the turn-start bit survives: from 0x02, position 3 for the
// attacker gives 0x0E, and position 5 for the defender then gives 0xAE.
void CBattleState::SetLeaderOldPosition(bool attackerSide, int position) {
    const int shift = attackerSide ? 2 : 5;
    m_flagsB = static_cast<uint8_t>((m_flagsB & ~(0x07 << shift)) | ((position & 0x07) << shift));
}

bool CBattleState::IsItemUsed(const CNorvastID& item) const {
    // Unused places hold the empty id, so without this test an empty argument would count as used.
    if (item.IsEmpty()) return false;
    for (const CNorvastID& id : m_usedItems)
        if (id == item) return true;
    return false;
}

// One pass is enough because places fill from the front: an item already present is met before the
// first free place. When all places are taken, a further item is not recorded.
void CBattleState::MarkItemUsed(const CNorvastID& item) {
    if (item.IsEmpty()) return;
    for (CNorvastID& id : m_usedItems) {
        if (id == item) return;
        if (id.IsEmpty()) {
            id = item;
            return;
        }
    }
}

// Every place is rewritten, so ids from an earlier call do not linger: a short list is filled up
// with empty ids, and those beyond kResultIdCount are dropped.
void CBattleState::SetResultIds(const KyVector<CNorvastID>& list) {
    for (int i = 0; i < kResultIdCount; ++i)
        m_resultIds[i] = static_cast<size_t>(i) < list.size() ? list[i] : CNorvastID();
}

// Empty places are skipped, so an index in the list need not match the place in the record.
void CBattleState::GetResultIds(KyVector<CNorvastID>& list) const {
    for (const CNorvastID& id : m_resultIds)
        if (!id.IsEmpty()) list.push_back(id);
}
