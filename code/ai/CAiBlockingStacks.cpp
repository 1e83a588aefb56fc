/*
 * Keeps blocker records in a vector sorted by falling count, so the front record is the top
 * blocker. The binary searches rely on that order, which is why an update removes the old record
 * and inserts a new one instead of raising the count in place. Saving and loading share Stream,
 * but loading places equal counts differently from Insert.
 */
#include "ai/CAiBlockingStacks.h"

#include "ai/AiStreamFields.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CScenarioInfo.h"

#include <algorithm>

void CAiBlockingStacks::RecordBlocker(const INorvastObjectMap* map, const CNorvastID& ownStack,
                                      const CNorvastID& blocker) {
    const CNorStack* stack = map ? GetStack(map, blocker) : nullptr;
    if (!stack || stack->IsInside()) return;
    const CScenarioInfo* info = GetScenarioInfo(map);
    Record record{blocker, ownStack, 1, info ? info->GetCurrentTurn().Get() : 0};
    const auto found = std::find_if(m_records.begin(), m_records.end(),
                                    [&](const Record& other) { return other.blocker == blocker; });
    if (found != m_records.end()) {
        // Only the last blocked stack is remembered, so blocks of A, A, B, A give counts 1, 1, 2,
        // 3. The turn is renewed even when the count stays. The old count must be read before the
        // erase, which invalidates the iterator.
        record.count = found->count + (found->blocked != ownStack ? 1 : 0);
        m_records.erase(found);
    }
    Insert(record);
}

void CAiBlockingStacks::Forget(const CNorvastID& blocker) {
    const auto found = std::find_if(m_records.begin(), m_records.end(),
                                    [&](const Record& record) { return record.blocker == blocker; });
    if (found != m_records.end()) m_records.erase(found);
}

int32_t CAiBlockingStacks::CountFor(const CNorvastID& blocker) const {
    for (const Record& record : m_records)
        if (record.blocker == blocker) return record.count;
    return 0;
}

CNorvastID CAiBlockingStacks::TopBlocker() const {
    return m_records.empty() ? CNorvastID() : m_records.front().blocker;
}

void CAiBlockingStacks::Insert(const Record& record) {
    // Among equal counts the newest leads: a new 2 put into 3, 2, 2 lands at index 1.
    const auto place = std::partition_point(m_records.begin(), m_records.end(),
                                            [&](const Record& other) { return other.count > record.count; });
    m_records.insert(place, record);
}

bool CAiBlockingStacks::Stream(CKyStream& stream, int32_t) {
    auto count = static_cast<int32_t>(m_records.size());
    if (!AiStreamCount(stream, count, 16)) return false;
    // Reading inserts the records once all of them were read.
    std::vector<Record> read(stream.IsReading() ? static_cast<size_t>(count) : 0);
    // A failed read returns before m_records is touched. When writing, the temporary vector is
    // empty and the loop at the end does nothing.
    for (Record& record : stream.IsReading() ? read : m_records)
        if (!AiStreamId(stream, record.blocker) || !AiStreamId(stream, record.blocked) ||
            !AiStreamInt32(stream, record.count) || !AiStreamInt32(stream, record.turn))
            return false;
    // The records were written in their order: each goes after those of its count already there, so
    // that of equal counts the one that led before the save leads again.
    for (const Record& record : read) {
        const auto place = std::partition_point(m_records.begin(), m_records.end(), [&](const Record& other) {
            return other.count >= record.count;
        });
        m_records.insert(place, record);
    }
    return true;
}
