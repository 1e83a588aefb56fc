/*
 * Keeps small per-player tables and moves them through the save stream. Each Stream method serves
 * both directions: it passes a count first, then the fixed-size records, and the stream's
 * direction decides whether the fields are filled or written out. Reading collects into a local
 * container and touches the member only after the last record succeeds, so a failed read leaves
 * the earlier contents as they were. The strategic and outcome tables add what they read to what
 * they hold, while the legacy list is replaced.
 */
#include "ai/AiSavedRecords.h"

#include "ai/AiStreamFields.h"

#include <algorithm>

void AiStratMemory::Set(const CNorvastID& target, int32_t value, int32_t kind) {
    for (Record& record : m_records)
        if (record.target == target && record.kind == kind) {
            record.value = value;
            return;
        }
    m_records.push_back(Record{value, target, kind});
}

int32_t AiStratMemory::Get(const CNorvastID& target, int32_t kind) const {
    for (const Record& record : m_records)
        if (record.target == target && record.kind == kind) return record.value;
    return 0;
}

int32_t AiStratMemory::MaxValue(int32_t kind) const {
    int32_t best = 0;
    // The flag lets a negative value win over the starting 0: a kind whose only record holds -5
    // gives -5, not 0.
    bool found = false;
    for (const Record& record : m_records)
        if (record.kind == kind && (!found || record.value > best)) {
            best = record.value;
            found = true;
        }
    return best;
}

bool AiStratMemory::Stream(CKyStream& stream) {
    auto count = static_cast<int32_t>(m_records.size());
    // Each record takes 12 bytes, three fields of 4; a field added to the loop must raise this
    // number too.
    if (!AiStreamCount(stream, count, 12)) return false;
    // Reading appends what it read, once all of it was read.
    std::vector<Record> read(stream.IsReading() ? static_cast<size_t>(count) : 0);
    for (Record& record : stream.IsReading() ? read : m_records)
        if (!AiStreamInt32(stream, record.value) || !AiStreamId(stream, record.target) ||
            !AiStreamInt32(stream, record.kind))
            return false;
    // When writing, the local vector is empty and this adds nothing. When reading, records already
    // held stay in front, and Get returns the first match.
    m_records.insert(m_records.end(), read.begin(), read.end());
    return true;
}

int32_t AiOutcomeHistory::Lookup(const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell,
                                 int32_t turn) const {
    const auto found = m_entries.find(Key{stack.GetRaw(), target.GetRaw(), cell.x, cell.y, turn});
    return found == m_entries.end() ? 0 : found->second;
}

void AiOutcomeHistory::Record(const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell,
                              int32_t turn, int32_t code) {
    // The turn is part of the key, so assigning alone would leave the older turn's entry beside
    // the new one. Recording turn 7 after turn 5 for the same stack, target and cell first erases
    // the entry of turn 5. The loop must stop after the erase, because the iterator is no longer
    // valid.
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        const auto& [s, t, x, y, oldTurn] = it->first;
        if (s == stack.GetRaw() && t == target.GetRaw() && x == cell.x && y == cell.y) {
            static_cast<void>(oldTurn);
            m_entries.erase(it);
            break;
        }
    }
    m_entries[Key{stack.GetRaw(), target.GetRaw(), cell.x, cell.y, turn}] = code;
}

void AiOutcomeHistory::Purge(int32_t turn) {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // Purge(10) keeps turns 9 and later unless their code is 1. The subtraction is done in 64
        // bits so that the smallest turn can't overflow.
        if (it->second == 1 || int64_t(std::get<4>(it->first)) < int64_t(turn) - 1)
            it = m_entries.erase(it);
        else
            ++it;
    }
}

bool AiOutcomeHistory::Stream(CKyStream& stream) {
    auto count = static_cast<int32_t>(m_entries.size());
    if (!AiStreamCount(stream, count, 24)) return false;
    if (stream.IsReading()) {
        std::map<Key, int32_t> read;
        for (int32_t i = 0; i < count; ++i) {
            int32_t turn = 0, x = 0, y = 0, code = 0;
            CNorvastID stack, target;
            if (!AiStreamInt32(stream, turn) || !AiStreamId(stream, stack) || !AiStreamId(stream, target) ||
                !AiStreamInt32(stream, x) || !AiStreamInt32(stream, y) || !AiStreamInt32(stream, code))
                return false;
            read.emplace(Key{stack.GetRaw(), target.GetRaw(), x, y, turn}, code);
        }
        // Only keys not yet present move over, so an entry already held wins over one read with
        // the same key.
        m_entries.merge(read);
        return true;
    }
    for (const auto& [key, value] : m_entries) {
        // The key is copied because map keys are const and the stream helpers take references they
        // may write to.
        auto [stackRaw, targetRaw, x, y, turn] = key;
        CNorvastID stack(stackRaw), target(targetRaw);
        int32_t code = value;
        if (!AiStreamInt32(stream, turn) || !AiStreamId(stream, stack) || !AiStreamId(stream, target) ||
            !AiStreamInt32(stream, x) || !AiStreamInt32(stream, y) || !AiStreamInt32(stream, code))
            return false;
    }
    return true;
}

bool AiTacticLegacyList::Stream(CKyStream& stream) {
    auto count = static_cast<int32_t>(m_entries.size());
    if (!AiStreamCount(stream, count, 16)) return false;
    std::vector<Entry> read(stream.IsReading() ? static_cast<size_t>(count) : 0);
    for (Entry& entry : stream.IsReading() ? read : m_entries)
        if (!AiStreamInt32(stream, entry.first) || !AiStreamId(stream, entry.a) ||
            !AiStreamId(stream, entry.b) || !AiStreamInt32(stream, entry.second))
            return false;
    if (stream.IsReading()) m_entries = std::move(read);
    return true;
}
