#pragma once
// The records the computer players' layers keep across turns and save with the game: the strategic
// memory of when an action of a kind last ran on a target, the tactical outcome history, and the
// tactical list older saves carry. Reading refuses a count that needs more bytes than the stream
// holds.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

class CKyStream;

class AiStratMemory {
public:
    struct Record {
        int32_t value = 0;
        CNorvastID target;
        int32_t kind = 0;
        friend bool operator==(const Record&, const Record&) = default;
    };

    // Replaces the value of the record of that target and kind, or appends one.
    void Set(const CNorvastID& target, int32_t value, int32_t kind);
    // 0 when there is none.
    int32_t Get(const CNorvastID& target, int32_t kind) const;
    // The largest value of the kind's records, 0 when there is none.
    int32_t MaxValue(int32_t kind) const;
    // A 32-bit count, then per record its value, the target's raw 32 bits and its kind; reading
    // appends.
    bool Stream(CKyStream& stream);
    const std::vector<Record>& GetRecords() const { return m_records; }

private:
    std::vector<Record> m_records;
};

class AiOutcomeHistory {
public:
    // Stack, target, cell x, cell y, turn; ids ordered as unsigned 32-bit values.
    using Key = std::tuple<uint32_t, uint32_t, int32_t, int32_t, int32_t>;

    // 0 when the exact key has no entry.
    int32_t Lookup(const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell,
                   int32_t turn) const;
    // One entry per (stack, target, cell): it takes the turn and the code of its last record.
    void Record(const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell, int32_t turn,
                int32_t code);
    // Erases the entries of code 1 and those of turns below `turn` - 1.
    void Purge(int32_t turn);
    // A 32-bit count, then per entry in key order its turn, the stack's and the target's raw 32 bits,
    // x, y and the code.
    bool Stream(CKyStream& stream);
    const std::map<Key, int32_t>& GetEntries() const { return m_entries; }

private:
    std::map<Key, int32_t> m_entries;
};

// The tactical list saves before version 34 carry: read and kept, used by nothing, never written
// by newer versions.
class AiTacticLegacyList {
public:
    struct Entry {
        int32_t first = 0;
        CNorvastID a;
        CNorvastID b;
        int32_t second = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // A 32-bit count, then per entry a value, two ids and a value.
    bool Stream(CKyStream& stream);
    std::vector<Entry>& GetEntries() { return m_entries; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};
