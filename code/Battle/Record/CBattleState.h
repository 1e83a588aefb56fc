#pragma once
// The whole state of one battle between two unit groups: the unit entries (side, position, battle
// statuses and values), the turn queue, the header ids and the battle-wide switches. It is a plain
// value of a fixed 1456-byte layout (the battle messages carry it whole), so it holds only ids and
// small numbers; the units themselves stay in the object map. An operation on a unit looks it up by
// id among the entries; for a unit without an entry a getter answers 0, false or the empty id and a
// setter does nothing.
#include "GlobalData/CNorvastID.h"

#include <cstddef>
#include <cstdint>

class INorvastObjectMap;

// One unit's entry (56 bytes); an entry whose unit id is empty is free.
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
};

// One slot of the turn queue (8 bytes): a unit and the actions it has left.
struct CBattleQueueSlot {
    CNorvastID unitId;
    uint8_t actions = 0;
    uint8_t padding[3] = {};
};

class CBattleState {
public:
    static constexpr int kUnitEntryCount = 22;
    static constexpr int kQueueSlotCount = 13;
    static constexpr int kPositionCount = 6;
    static constexpr int kResultIdCount = 2;
    static constexpr int kUsedItemCount = 4;
    static constexpr size_t kRecordSize = 1456;

    // The battle statuses of a unit (bits of its status set) that callers outside the engine name.
    enum EStatus : int {
        kStatusDeathCounted = 0,
        kStatusDead = 1,
        kStatusTransformedByOther = 20,
        kStatusRetreated = 26,
        kStatusRetreating = 27,
        kStatusKeptOut = 28,
    };

    CBattleState() { Reset(); }
    // A byte copy of the whole record, padding included.
    CBattleState(const CBattleState& other) = default;
    CBattleState& operator=(const CBattleState& other) = default;

    // Every entry and slot free and zeroed, every header id empty, round 0, both strengths 0, flags A
    // 0, flags B only "turn start pending", flags C 0. The owner ids are left alone.
    void Reset();

    const CNorvastID& GetAttackerGroupId() const { return m_attackerGroup; }
    const CNorvastID& GetDefenderGroupId() const { return m_defenderGroup; }
    const CNorvastID& GetAttackerPlayerId() const { return m_attackerPlayer; }
    const CNorvastID& GetDefenderPlayerId() const { return m_defenderPlayer; }

    // The unit's entry; null when it has none.
    const CBattleUnitEntry* FindUnit(const CNorvastID& unit) const;
    bool HasUnit(const CNorvastID& unit) const { return FindUnit(unit) != nullptr; }
    // One bit (0..63) of the unit's status set; false for a unit without an entry or a bit outside.
    bool HasStatus(const CNorvastID& unit, int status) const;
    void SetStatus(const CNorvastID& unit, int status, bool on);
    // Gives a unit that joins during the battle an entry on the group's side (the attacker's when the
    // group is the attacker group), at its position in that group, with the initial values of a new
    // battle. Nothing happens for an empty id, a unit that already has an entry, a unit the map lacks
    // or when all entries are taken.
    void AddUnit(const INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& group);

private:
    CBattleUnitEntry* FindUnitEntry(const CNorvastID& unit);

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
    uint8_t m_padding1[7] = {};
    double m_attackerStrength = 0.0;
    double m_defenderStrength = 0.0;
    uint8_t m_flagsA = 0;
    uint8_t m_flagsB = 0;
    uint8_t m_flagsC = 0;
    uint8_t m_padding2[5] = {};

    friend struct CBattleStateLayout;
};
