#pragma once
// A computer player's memory of the foreign stacks that blocked its stacks' routes, ordered by how
// often each blocked a different own stack, largest first. Shared by the strategic and tactical
// layers and saved with the game; a record leaves it only through Forget.
#include "GlobalData/CNorvastID.h"

#include <cstdint>
#include <vector>

class CKyStream;
class INorvastObjectMap;

class CAiBlockingStacks {
public:
    struct Record {
        CNorvastID blocker;
        // The last own stack it blocked.
        CNorvastID blocked;
        int32_t count = 0;
        int32_t turn = 0;
        friend bool operator==(const Record&, const Record&) = default;
    };

    virtual ~CAiBlockingStacks() = default;

    // The blocker stopped the own stack's route this turn: its count rises by one when it blocked
    // another own stack before, a new blocker counts 1. Nothing is kept for a blocker inside a
    // fortification or one that names no stack.
    void RecordBlocker(const INorvastObjectMap* map, const CNorvastID& ownStack, const CNorvastID& blocker);
    // Erases the record of that blocker.
    void Forget(const CNorvastID& blocker);
    // The record's count, 0 without one.
    int32_t CountFor(const CNorvastID& blocker) const;
    // The blocker of the first record, the empty id when there is none.
    CNorvastID TopBlocker() const;
    // Puts the record before the first one whose count is not larger than its own.
    void Insert(const Record& record);
    // A 32-bit count, then per record the blocker, the blocked stack, the count and the turn;
    // reading inserts each record in its sorted place and keeps what is there.
    bool Stream(CKyStream& stream, int32_t version);
    const std::vector<Record>& GetRecords() const { return m_records; }

private:
    std::vector<Record> m_records;
};
