#pragma once
// The whole state of one battle between two unit groups: the unit entries (side, position, battle
// statuses and values), the turn queue, the header ids and the battle-wide switches. It is a plain
// value of a fixed 1456-byte image (the battle messages carry it whole), so it holds only ids and
// small numbers; the units themselves stay in the object map. An operation on a unit looks it up by
// id among the entries; for a unit without an entry (and for the empty id, which names no entry and
// no slot) a getter answers 0, false or the empty id and a setter does nothing, except WasRevived
// and SkipsNextInitiative, which answer true.
#include "BattleRecord/BatActionCodes.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"

#include <cstddef>
#include <cstdint>

class CNorUnitGroup;
class INorvastObjectMap;
class LAttackClass;
class LAttackSource;
class CBattleState;

// The rules' strength estimate of one side that Init stores: object map, the side's group id, the
// side (true for the attacker), the side's unit group, the number of living units of the other group
// and the record being built. The record library sits below the rules, so the caller passes it in.
using BattleStrengthEstimator = double (*)(const INorvastObjectMap* map, const CNorvastID& groupId,
                                           bool attackerSide, const CNorUnitGroup* group, int enemyCount,
                                           const CBattleState* battle);

// One unit's entry (56 bytes in the image); an entry whose unit id is empty is free.
struct CBattleUnitEntry {
    // Bits of `flags`.
    static constexpr uint8_t kPositionMask = 0x07;
    static constexpr uint8_t kAttackerBit = 0x08;
    static constexpr uint8_t kWaitedBit = 0x10;
    static constexpr uint8_t kSecondActionBit = 0x20;
    static constexpr uint8_t kRevivedBit = 0x40;
    static constexpr uint8_t kSkipInitiativeBit = 0x80;
    // Bit of `hidden`.
    static constexpr uint8_t kHiddenBit = 0x01;

    CNorvastID unitId;
    CNorvastID disablerId;
    uint64_t status = 0;
    uint64_t savedStatus = 0;
    CNorvastID poisonAttackId;
    CNorvastID frostbiteAttackId;
    uint8_t sourceWards = 0;
    uint8_t padding1[3] = {};
    uint32_t classWards = 0;
    uint16_t hitPoints = 0;
    uint16_t experience = 0;
    uint8_t flags = 0;
    uint8_t hidden = 0;
    uint8_t disableRound = 0;
    uint8_t poisonRound = 0;
    uint8_t frostbiteRound = 0;
    uint8_t transformRound = 0;
    uint8_t padding2[2] = {};
    CNorvastID summonerId;

    bool IsFree() const { return unitId.IsEmpty(); }
    int GetPosition() const { return flags & kPositionMask; }
    bool IsAttacker() const { return (flags & kAttackerBit) != 0; }
    bool IsHidden() const { return (hidden & kHiddenBit) != 0; }
};

// One slot of the turn queue (8 bytes in the image): a unit and the actions it has left.
struct CBattleQueueSlot {
    CNorvastID unitId;
    uint8_t actions = 0;
    uint8_t padding[3] = {};
};

class CBattleState {
public:
    // The battle statuses of a unit (bits of its status set), named as members.
    using enum EBatStatus;

    static constexpr int kUnitEntryCount = 22;
    static constexpr int kQueueSlotCount = 13;
    static constexpr int kPositionCount = 6;
    static constexpr int kResultIdCount = 2;
    static constexpr int kUsedItemCount = 4;
    static constexpr size_t kRecordSize = 1456;
    // Bit 31 of the saved status set: a copy is held.
    static constexpr int kSavedStatusHeldBit = 31;
    // The highest status bit with a meaning.
    static constexpr int kLastStatus = kStatusUnsummoned;

    CBattleState() { Reset(); }
    // A byte copy of the whole record, padding included.
    CBattleState(const CBattleState& other) = default;
    CBattleState& operator=(const CBattleState& other) = default;

    // Every entry and slot free and zeroed, every header id but the owners empty, round 0, both
    // strengths 0, flags A 0, flags B only "turn start pending", flags C 0. The owner ids are left
    // alone: only Init writes them.
    void Reset();
    // Resets, stores the two groups and their owners, gives every unit of the attacker group and then
    // of the defender group (each from its last listed unit to its first) an entry, records the
    // positions and stores each side's strength from `estimator` (both stay 0 without one). A group id
    // that names no group adds no units.
    void Init(const INorvastObjectMap* map, const CNorvastID& attackerGroup, const CNorvastID& defenderGroup,
              BattleStrengthEstimator estimator);

    // The image: every field written little-endian at its offset, padding written as zero.
    void WriteImage(uint8_t (&image)[kRecordSize]) const;
    // Reads an image field by field exactly as it stands (padding ignored): a peer's record may break
    // the invariants, and every operation here stays safe on it; Repair restores them. False, and
    // nothing changed, when `size` is not kRecordSize or `data` is null.
    bool ReadImage(const uint8_t* data, size_t size);
    // Whether the invariants hold: each unit in at most one entry, entries and occupied slots packed
    // from the front, every slot's count at least 1 and its unit with an entry, positions 0..5, no
    // status above 30, duel positions 0..5.
    bool IsWellFormed() const;
    // Restores the invariants on a record read from a peer: a later entry of a duplicate unit and an
    // entry on position 6 or 7 are dropped, entries and slots are closed up, slots with a count of 0
    // or a unit without an entry are dropped, status bits above 30 are cleared and a duel position 6
    // or 7 becomes 2 (the leaders' duel position). Answers whether anything changed.
    bool Repair();

    // Header.
    const CNorvastID& GetAttackerGroupId() const { return m_attackerGroup; }
    const CNorvastID& GetDefenderGroupId() const { return m_defenderGroup; }
    const CNorvastID& GetAttackerPlayerId() const { return m_attackerPlayer; }
    const CNorvastID& GetDefenderPlayerId() const { return m_defenderPlayer; }
    // The unit on the side's position 0..5 at the battle's start; empty outside 0..5.
    CNorvastID GetPositionUnitId(bool attackerSide, int index) const;
    double GetStrength(bool attackerSide) const {
        return attackerSide ? m_attackerStrength : m_defenderStrength;
    }
    bool IsAttackerUnit(const CNorvastID& unit) const;
    bool GetUnitFlag3(const CNorvastID& unit) const { return IsAttackerUnit(unit); }

    // Entries.
    const CBattleUnitEntry* FindUnit(const CNorvastID& unit) const;
    bool HasUnit(const CNorvastID& unit) const { return FindUnit(unit) != nullptr; }
    // Empties the list, then appends a copy of every occupied entry in entry order.
    void CollectUnits(KyVector<CBattleUnitEntry>& list, bool skipHidden) const;
    // One bit (0..63) of the unit's status set; false for a bit outside.
    bool HasStatus(const CNorvastID& unit, int status) const;
    void SetStatus(const CNorvastID& unit, int status, bool on);
    void SaveStatus(const CNorvastID& unit);
    void RestoreStatus(const CNorvastID& unit);
    bool HasSavedStatus(const CNorvastID& unit) const;
    bool IsUnitActive(const CNorvastID& unit) const;
    void SetUnitActive(const CNorvastID& unit, bool active);

    CNorvastID GetDisablerId(const CNorvastID& unit) const;
    void SetDisablerId(const CNorvastID& unit, const CNorvastID& id);
    CNorvastID GetPoisonAttackId(const CNorvastID& unit) const;
    void SetPoisonAttackId(const CNorvastID& unit, const CNorvastID& id);
    CNorvastID GetFrostbiteAttackId(const CNorvastID& unit) const;
    void SetFrostbiteAttackId(const CNorvastID& unit, const CNorvastID& id);
    CNorvastID GetSummonerId(const CNorvastID& unit) const;
    void SetSummonerId(const CNorvastID& unit, const CNorvastID& id);

    // 16-bit values: a value below 0 is stored as 0, one above 65535 as 65535.
    int GetUnitHp(const CNorvastID& unit) const;
    void SetUnitHp(const CNorvastID& unit, int hitPoints);
    int GetUnitXp(const CNorvastID& unit) const;
    void SetUnitXp(const CNorvastID& unit, int experience);

    int GetDisableRound(const CNorvastID& unit) const;
    void SetDisableRound(const CNorvastID& unit, int round);
    int GetPoisonRound(const CNorvastID& unit) const;
    void SetPoisonRound(const CNorvastID& unit, int round);
    int GetFrostbiteRound(const CNorvastID& unit) const;
    void SetFrostbiteRound(const CNorvastID& unit, int round);
    int GetTransformRound(const CNorvastID& unit) const;
    void SetTransformRound(const CNorvastID& unit, int round);

    bool HasWaited(const CNorvastID& unit) const;
    void SetWaited(const CNorvastID& unit, bool on);
    bool IsSecondActionPending(const CNorvastID& unit) const;
    void SetSecondActionPending(const CNorvastID& unit, bool on);
    bool WasRevived(const CNorvastID& unit) const;
    void SetRevived(const CNorvastID& unit, bool on);
    bool SkipsNextInitiative(const CNorvastID& unit) const;
    void SetSkipNextInitiative(const CNorvastID& unit, bool on);

    // Once-only wards: the bit of the source's place in its enumeration's list of constants, or the
    // ward bit of the class's row in AttackClassList.h (never a table value). A source outside the
    // list uses bit 0; a class without a row has no ward (index -1: never used, never marked).
    static int SourceWardIndex(const LAttackSource& source);
    static int ClassWardIndex(const LAttackClass& attackClass);
    bool IsSourceWardUsed(const CNorvastID& unit, const LAttackSource& source) const;
    void MarkSourceWardUsed(const CNorvastID& unit, const LAttackSource& source);
    bool IsClassWardUsed(const CNorvastID& unit, const LAttackClass& attackClass) const;
    void MarkClassWardUsed(const CNorvastID& unit, const LAttackClass& attackClass);

    // Gives a unit that joins during the battle an entry on the group's side (the attacker's when the
    // group is the attacker group), at its position in that group, with the initial values of Init.
    // Nothing happens for an empty id, a unit that already has an entry, a unit the map lacks or when
    // all entries are taken.
    void AddUnit(const INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& group);
    // Removes the unit's entry (later entries close up) and every queue slot of the unit.
    void RemoveUnit(const CNorvastID& unit);

    // Turn queue.
    CNorvastID GetFirstQueuedUnit() const;
    void GetQueuedUnits(KyVector<CNorvastID>& list) const;
    int CountQueuedSlots() const;
    const CBattleQueueSlot& GetQueueSlot(int index) const;
    // The first free slot takes the unit; dropped when all slots are taken, for the empty id and for
    // a count below 1 (a count above 255 is stored as 255).
    void QueueAppend(const CNorvastID& unit, int count);
    // One action of the unit's first slot used; the slot goes when none is left. Slot 12 is freed in
    // every case. False when the unit has no slot.
    bool QueueConsume(const CNorvastID& unit);
    // One more action on the unit's first slot (255 at most).
    void QueueAddAction(const CNorvastID& unit);
    // Slots index..11 move down one place (the unit in slot 12 is dropped) and slot `index` takes the
    // unit. Nothing happens for an index outside 0..12, the empty id or a count below 1.
    void QueueInsertAt(const CNorvastID& unit, int count, int index);
    void QueueClear();

    // Battle-wide values.
    int GetRound() const { return m_round; }
    void SetRound(int round) { m_round = static_cast<uint8_t>(round); }
    // The round number one higher (as a byte); every entry that is not hidden forgets its wait.
    void NewRound();

    bool IsAiPlanChecked() const { return (m_flagsA & 0x01) != 0; }
    void SetAiPlanChecked(bool on) { SetBits(m_flagsA, 0x01, on); }
    int GetAiPlan(bool attackerSide) const;
    void SetAiPlan(bool attackerSide, int plan);
    bool IsHealingRound() const { return (m_flagsA & 0x20) != 0; }
    void SetHealingRound(bool on) { SetBits(m_flagsA, 0x20, on); }
    bool IsAutoBattle() const { return (m_flagsA & 0x40) != 0; }
    void SetAutoBattle(bool on) { SetBits(m_flagsA, 0x40, on); }
    bool IsResolve() const { return (m_flagsA & 0x80) != 0; }
    // Writes the auto and resolve bits together.
    void SetResolve(bool on) { SetBits(m_flagsA, 0xC0, on); }

    bool IsOpeningPhase() const { return (m_flagsB & 0x01) != 0; }
    void SetOpeningPhase(bool on) { SetBits(m_flagsB, 0x01, on); }
    bool IsTurnStartPending() const { return (m_flagsB & 0x02) != 0; }
    void SetTurnStartPending(bool on) { SetBits(m_flagsB, 0x02, on); }
    // A duel's leader position from before the battle, 0..7 as stored.
    int GetLeaderOldPosition(bool attackerSide) const;
    void SetLeaderOldPosition(bool attackerSide, int position);

    bool IsDuel() const { return (m_flagsC & 0x01) != 0; }
    void SetDuel(bool on) { SetBits(m_flagsC, 0x01, on); }

    bool IsItemUsed(const CNorvastID& item) const;
    // The first slot that holds the item or is free takes it; a fifth item is not recorded.
    void MarkItemUsed(const CNorvastID& item);
    // The first two ids of the list, in order (missing ones empty).
    void SetResultIds(const KyVector<CNorvastID>& list);
    // Appends the non-empty result ids.
    void GetResultIds(KyVector<CNorvastID>& list) const;

    // Whole-record equality, field by field (padding ignored).
    friend bool operator==(const CBattleState& a, const CBattleState& b);

private:
    CBattleUnitEntry* FindUnitEntry(const CNorvastID& unit);
    static void SetBits(uint8_t& byte, uint8_t mask, bool on) {
        byte = on ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
    }
    void AddEntry(const INorvastObjectMap* map, const CNorvastID& unit, const CNorUnitGroup* group,
                  bool attackerSide);
    template <class Io, class State>
    static void StreamFields(Io& io, State& state);

    CBattleUnitEntry m_units[kUnitEntryCount];
    CBattleQueueSlot m_queue[kQueueSlotCount];
    CNorvastID m_attackerGroup;
    CNorvastID m_defenderGroup;
    CNorvastID m_attackerPlayer;
    CNorvastID m_defenderPlayer;
    CNorvastID m_attackerPositions[kPositionCount];
    CNorvastID m_defenderPositions[kPositionCount];
    CNorvastID m_resultIds[kResultIdCount];
    CNorvastID m_usedItems[kUsedItemCount];
    uint8_t m_round = 0;
    [[maybe_unused]] uint8_t m_padding1[7] = {};
    double m_attackerStrength = 0.0;
    double m_defenderStrength = 0.0;
    uint8_t m_flagsA = 0;
    uint8_t m_flagsB = 0;
    uint8_t m_flagsC = 0;
    [[maybe_unused]] uint8_t m_padding2[5] = {};

    friend struct CBattleStateLayout;
};
