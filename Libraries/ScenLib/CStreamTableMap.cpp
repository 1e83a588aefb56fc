/*
 * Finds the open stream for a table name and a list of key values, hashing at both levels. A
 * look-up turns the name into two words, tries the small set of tables found before, then the hash
 * table, and last probes the table's own slots by the key hash. One that finds nothing leaves a
 * Place, from which Insert can go on without repeating that work. Pointers to a table's Streams
 * are kept in both, and hold until Clear, which releases the streams and passes the emptied
 * vectors to the thread's spares.
 */
#include "ScenLib/CStreamTableMap.h"

#include "ScenLib/INorvastStream.h"
#include "ScenLib/ThreadKept.h"

#include <algorithm>
#include <cassert>
#include <cstring>

// The counts are compared first, so the loop never asks b for a key it lacks. Values compare as
// text, not as numbers: "10" comes before "9".
bool StreamKeyListLess::operator()(const CStreamKeys& a, const CStreamKeys& b) const {
    if (a.GetCount() != b.GetCount()) return a.GetCount() < b.GetCount();
    for (int32_t i = 0; i < a.GetCount(); ++i) {
        const int order = std::strcmp(a.GetKey(i)->value.c_str(), b.GetKey(i)->value.c_str());
        if (order != 0) return order < 0;
    }
    return false;
}

CStreamTableMap::CStreamTableMap() : m_tables(kInitialBuckets) {}

CStreamTableMap::~CStreamTableMap() {
    Clear();
}

bool CStreamTableMap::IsValidTableName(const char* table) {
    return table && std::strlen(table) <= kMaxTableName;
}

namespace {

constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// The low bits of a product depend only on the low bits of its factors, and slots are picked by
// the low bits. Folding the high half down lets higher bits of the word reach them.
uint64_t Mix(uint64_t hash, uint64_t word) {
    hash = (hash ^ word) * kGolden;
    return hash ^ (hash >> 32);
}

} // namespace

// A transfer makes a map of a few dozen tables and clears it when it closes: the vectors of their
// streams go, emptied, to the thread's spares for the next map. Only small ones are kept, and so
// many; no stream or key list passes from one map to the next.
struct CStreamTableMap::Spares {
    static constexpr size_t kKept = 128;
    static constexpr size_t kRoom = 256;
    std::vector<std::vector<Entry>> entries;
    std::vector<std::vector<uint32_t>> slots;

    // An emptied vector's room for a vector without any.
    template <class T>
    static void Take(std::vector<std::vector<T>>& kept, std::vector<T>& into) {
        if (kept.empty()) return;
        into = std::move(kept.back());
        kept.pop_back();
    }
    // Empties `from` and keeps its room, or frees it.
    template <class T>
    static void Give(std::vector<std::vector<T>>& kept, std::vector<T>& from) {
        from.clear();
        if (from.capacity() == 0 || from.capacity() > kRoom || kept.size() == kKept) {
            std::vector<T>().swap(from);
            return;
        }
        kept.push_back(std::move(from));
        from = std::vector<T>();
    }
};

CStreamTableMap::Spares* CStreamTableMap::ThreadSpares() {
    return ThreadKept<Spares>();
}

bool CStreamTableMap::SameValues(const CStreamKeys& a, const CStreamKeys& b) {
    const int32_t count = a.GetCount();
    if (count != b.GetCount()) return false;
    for (int32_t i = 0; i < count; ++i)
        if (a.GetKey(i)->value.view() != b.GetKey(i)->value.view()) return false;
    return true;
}

uint64_t CStreamTableMap::KeyHash(const CStreamKeys& keys) {
    const int32_t count = keys.GetCount();
    uint64_t hash = Mix(kGolden, static_cast<uint64_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const auto& value = keys.GetKey(i)->value;
        const size_t size = value.size();
        // The length goes in before the characters, so the lists "ab", "c" and "a", "bc" are mixed
        // differently.
        hash = Mix(hash, size);
        // The whole words, then the rest with zeros after it (none when the words took it all).
        size_t word = 0;
        // A value of 10 characters gives Word(0) here and its last two characters as Word(1)
        // below.
        for (; word < size / 8; ++word)
            hash = Mix(hash, value.Word(word));
        hash = Mix(hash, value.Word(word));
    }
    return hash ^ (hash >> 29);
}

// Probes linearly from the hash's slot: with 16 slots and a hash ending in binary 0101 it tries
// slot 5, then 6, wrapping from 15 to 0. A free slot ends the search, and there is one because at
// most half are taken.
uint32_t CStreamTableMap::FindEntry(const Streams& streams, const CStreamKeys& keys, uint64_t hash) {
    if (streams.slots.empty()) return kNoEntry;
    const size_t mask = streams.slots.size() - 1;
    for (size_t slot = static_cast<size_t>(hash) & mask;; slot = (slot + 1) & mask) {
        const uint32_t taken = streams.slots[slot];
        if (taken == 0) return kNoEntry;
        const Entry& entry = streams.entries[taken - 1];
        if (entry.hash == hash && SameValues(entry.keys, keys)) return taken - 1;
    }
}

void CStreamTableMap::MakeRoom(Streams& streams) {
    Spares* spares =
        streams.slots.capacity() == 0 || streams.entries.capacity() == 0 ? ThreadSpares() : nullptr;
    // With 16 slots the eighth entry still fits, as 8 * 2 is 16; the ninth needs 18 and takes the
    // index to 64. Starting at 16 and growing fourfold keeps the size a power of two, as the masks
    // need.
    if ((streams.entries.size() + 1) * 2 > streams.slots.size()) {
        // Four times the room, and every entry placed again from its hash: a table of a transfer
        // holds one stream or thousands.
        if (spares && streams.slots.capacity() == 0) Spares::Take(spares->slots, streams.slots);
        std::vector<uint32_t>& slots = streams.slots;
        slots.assign(std::max<size_t>(16, slots.size() * 4), 0);
        const size_t mask = slots.size() - 1;
        for (size_t i = 0; i < streams.entries.size(); ++i) {
            size_t slot = static_cast<size_t>(streams.entries[i].hash) & mask;
            while (slots[slot] != 0)
                slot = (slot + 1) & mask;
            slots[slot] = static_cast<uint32_t>(i + 1);
        }
    }
    // The entries grow as the slots do, so that few of them move.
    if (spares && streams.entries.capacity() == 0) Spares::Take(spares->entries, streams.entries);
    // Growing moves the entries but not the streams they hold, so the keyless pointer and streams
    // handed out earlier stay good; a reference to an Entry does not.
    if (streams.entries.size() == streams.entries.capacity())
        streams.entries.reserve(std::max<size_t>(8, streams.entries.capacity() * 4));
}

// The caller has made sure the key list is new, and must set own or shared in the returned entry,
// which has no stream yet. Counting m_added tells older Places that their look-up may be out of
// date.
CStreamTableMap::Entry& CStreamTableMap::AddEntry(Streams& streams, const CStreamKeys& keys, uint64_t hash) {
    ++m_added;
    if ((streams.entries.size() + 1) * 2 > streams.slots.size() ||
        streams.entries.size() == streams.entries.capacity()) [[unlikely]]
        MakeRoom(streams);
    const size_t mask = streams.slots.size() - 1;
    size_t slot = static_cast<size_t>(hash) & mask;
    while (streams.slots[slot] != 0)
        slot = (slot + 1) & mask;
    Entry& entry = streams.entries.emplace_back(keys, hash);
    streams.slots[slot] = static_cast<uint32_t>(streams.entries.size());
    return entry;
}

// Only for a valid table name (IsValidTableName).
static_assert(CStreamTableMap::kMaxTableName < 16);
CStreamTableMap::Streams* CStreamTableMap::FindTable(const char* table) const {
    uint64_t word[2];
    return NameWords(table, word) ? FindTable(table, word) : nullptr;
}

CStreamTableMap::Streams* CStreamTableMap::FindTable(const char* table, const uint64_t (&word)[2]) const {
    const size_t slot = StreamNameSlot(word, 6);
    const Recent& recent = m_recent[slot];
    // A free entry holds zero words, as an empty name would give, so streams is tested too.
    if (recent.streams && recent.word[0] == word[0] && recent.word[1] == word[1]) [[likely]]
        return recent.streams;
    return FindTableNotRecent(table, word, slot);
}

CStreamTableMap::Streams* CStreamTableMap::FindTableNotRecent(const char* table, const uint64_t (&word)[2],
                                                              size_t slot) const {
    // Tables are not dropped until the map is cleared.
    Recent* free = nullptr;
    if (const Recent* found = ProbeNameSet(
            m_recent, slot, word, [](const Recent& recent) { return recent.streams != nullptr; }, free))
        return found->streams;
    auto node = m_tables.find(Name(table));
    // A missing table is not remembered among the recent ones, so one that UseTable makes later is
    // found.
    if (node == m_tables.end()) return nullptr;
    // The map is this object's own: a const look-up hands out its entry for Insert too.
    Streams* streams = const_cast<Streams*>(&node->second);
    if (free) *free = Recent{{word[0], word[1]}, streams};
    return streams;
}

INorvastStream* CStreamTableMap::Find(const char* table, const CStreamKeys& keys) const {
    uint64_t word[2];
    if (!NameWords(table, word)) return nullptr;
    const Streams* streams = FindTable(table, word);
    if (!streams) return nullptr;
    if (keys.GetCount() == 0) return streams->keyless;
    const uint32_t entry = FindEntry(*streams, keys, KeyHash(keys));
    return entry == kNoEntry ? nullptr : streams->entries[entry].get();
}

INorvastStream* CStreamTableMap::Find(const char* table, const CStreamKeys& keys, Place& place) {
    place.valid = false;
    uint64_t word[2];
    if (!NameWords(table, word)) return nullptr;
    return Find(table, word, keys, place);
}

INorvastStream* CStreamTableMap::Find(const char* table, const uint64_t (&word)[2], const CStreamKeys& keys,
                                      Place& place) {
    place.valid = true;
    place.keys = &keys;
    place.added = m_added;
    place.streams = FindTable(table, word);
    if (keys.GetCount() == 0) {
        // The keyless stream is found without a hash, and Insert works it out when it adds one.
        // InsertNew, by contrast, expects the true hash in its place.
        place.hash = 0;
        return place.streams ? place.streams->keyless : nullptr;
    }
    place.hash = KeyHash(keys);
    if (!place.streams) return nullptr;
    const uint32_t entry = FindEntry(*place.streams, keys, place.hash);
    return entry == kNoEntry ? nullptr : place.streams->entries[entry].get();
}

bool CStreamTableMap::Insert(const char* table, Place& place, std::unique_ptr<INorvastStream>& stream) {
    if (!stream || !place.valid) return false;
    const CStreamKeys& keys = *place.keys;
    // The table may have been made since the look-up, and UseTable finds it then. If m_added was 5
    // at the look-up and still is, the stream goes straight in; at 6 the search is repeated, as
    // the newcomer may have the same keys.
    Streams* streams = place.streams ? place.streams : UseTable(table);
    const bool keyless = keys.GetCount() == 0;
    // Nothing was added since the look-up found nothing: there is no duplicate to search for.
    if (place.added != m_added &&
        (keyless ? streams->keyless != nullptr : FindEntry(*streams, keys, place.hash) != kNoEntry))
        return false;
    // The keyless stream gets its true hash as well, since the other Inserts look for duplicates
    // among the entries.
    Entry& entry = AddEntry(*streams, keys, keyless ? KeyHash(keys) : place.hash);
    entry.own = std::move(stream);
    if (keyless) streams->keyless = entry.own.get();
    return true;
}

bool CStreamTableMap::Insert(const char* table, const CStreamKeys& keys,
                             const refcount_ptr<INorvastStream>& stream) {
    if (!stream || !IsValidTableName(table)) return false;
    Streams* streams = UseTable(table);
    const uint64_t hash = KeyHash(keys);
    if (FindEntry(*streams, keys, hash) != kNoEntry) return false;
    AddEntry(*streams, keys, hash).shared = stream;
    if (keys.GetCount() == 0) streams->keyless = stream.get();
    return true;
}

bool CStreamTableMap::Insert(const char* table, const CStreamKeys& keys,
                             std::unique_ptr<INorvastStream>& stream) {
    if (!stream || !IsValidTableName(table)) return false;
    Streams* streams = UseTable(table);
    const uint64_t hash = KeyHash(keys);
    if (FindEntry(*streams, keys, hash) != kNoEntry) return false;
    Entry& entry = AddEntry(*streams, keys, hash);
    // Moved only after the last refusal, so a caller told false still has its stream.
    entry.own = std::move(stream);
    if (keys.GetCount() == 0) streams->keyless = entry.own.get();
    return true;
}

// Uses the keys, hash and streams of the place, not valid or added. A caller going on to another
// table must set streams back to null, because the name is not looked at while streams is set.
bool CStreamTableMap::InsertNew(const char* table, Place& place, std::unique_ptr<INorvastStream>& stream) {
    if (!stream) return false;
    if (!place.streams) {
        if (!IsValidTableName(table)) return false;
        place.streams = UseTable(table);
    }
    Streams& streams = *place.streams;
    const CStreamKeys& keys = *place.keys;
    // With NDEBUG defined these two checks vanish, and a duplicate would be added unnoticed.
    assert(place.hash == KeyHash(keys));
    assert(FindEntry(streams, keys, place.hash) == kNoEntry);
    Entry& entry = AddEntry(streams, keys, place.hash);
    entry.own = std::move(stream);
    if (keys.GetCount() == 0) streams.keyless = entry.own.get();
    return true;
}

// Callers check the name first: an invalid one is not found either, and would go on to make a
// table.
CStreamTableMap::Streams* CStreamTableMap::UseTable(const char* table) {
    Streams* streams = FindTable(table);
    return streams ? streams : &m_tables[Name(table)];
}

void CStreamTableMap::Clear() {
    // These pointers lead into m_tables, so they are dropped before the streams go, and once more
    // after the tables are gone, in case any were set meanwhile.
    m_recent.fill(Recent{});
    // Emptied table by table first, each table's streams in the order they came, so a stream's
    // destructor never runs while the hash table is being taken apart.
    for (auto& node : m_tables) {
        Streams& streams = node.second;
        streams.keyless = nullptr;
        std::vector<Entry> entries = std::move(streams.entries);
        streams.entries.clear();
        // Released one by one, because the order in which a vector destroys its elements is not
        // fixed.
        for (Entry& entry : entries) {
            entry.own.reset();
            entry.shared.reset();
        }
        if (Spares* spares = ThreadSpares()) {
            Spares::Give(spares->slots, streams.slots);
            Spares::Give(spares->entries, entries);
        } else {
            streams.slots.clear();
        }
    }
    m_tables.clear();
    m_recent.fill(Recent{});
}
