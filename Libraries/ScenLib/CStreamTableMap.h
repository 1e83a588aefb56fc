#pragma once
// The open record streams of a table environment: per table name (at most 12 characters, as every
// scenario table's file name), a map from key list, by its values, to the stream opened for it. The hash
// table is the engine's: 203 buckets that grow to 2n + 1 past three quarters full, so its layout is
// the one the rest of the engine has, though no caller walks it.
#include "KyBase/KyHashMap.h"
#include "KyBase/quick_string.h"
#include "KyBase/refcount_ptr.h"
#include "KyDbf/CDBcodeBaseTable.h"
#include "ScenLib/CStreamKeys.h"

#include <array>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class INorvastStream;

// A field name of up to 15 characters as two words: its characters, the first lowest, then zeros.
// False for a longer name. The two words are read whole: not for a name within 16 bytes of the end
// of a page (pages are 4096 bytes or more), where the characters are taken one by one.
KY_DBF_READS_WORDS inline bool StreamNameWords(const char* name, uint64_t (&words)[2]) {
    if (reinterpret_cast<uintptr_t>(name) % 4096 > 4096 - 16) [[unlikely]] {
        char bytes[16] = {};
        for (size_t i = 0; i < sizeof bytes; ++i) {
            if (name[i] == '\0') {
                std::memcpy(words, bytes, sizeof bytes);
                return true;
            }
            bytes[i] = name[i];
        }
        return false;
    }
    const char* at = name;
    asm("" : "+r"(at)); // the compiler is not to reason about the object behind `at`
    uint64_t word[2];
    std::memcpy(word, at, sizeof word);
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    for (int i = 0; i < 2; ++i) {
        // The lowest byte flagged is the first zero byte (a flag above it may be false).
        const uint64_t zeros = (word[i] - kOnes) & ~word[i] & kHighBits;
        if (zeros == 0) continue;
        const int bits = __builtin_ctzll(zeros) - 7; // the first zero byte's lowest bit
        words[i] = word[i] & ((uint64_t(1) << bits) - 1);
        if (i == 0)
            words[1] = 0;
        else
            words[0] = word[0];
        return true;
    }
    return false;
}

// The slot among `1 << bits` of a name whose characters `words` holds (StreamNameWords), for a
// table of names found last. Fibonacci hashing: the top bits of the product depend on every bit
// of the name.
inline size_t StreamNameSlot(const uint64_t (&words)[2], unsigned bits) {
    constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(((words[0] ^ (words[1] * kGolden)) * kGolden) >> (64 - bits));
}

// An open-addressed set of names found, whose entries keep their names' words (`word`) and are
// never dropped: the entry holding `words`, probed from the name's own slot `slot` up to the first
// free entry, which `free` then names (null when the set is full); null when no entry holds them.
// `taken` tells an entry in use from a free one.
template <class Entry, size_t N, class Taken>
Entry* ProbeNameSet(std::array<Entry, N>& set, size_t slot, const uint64_t (&words)[2], Taken taken,
                    Entry*& free) {
    free = nullptr;
    for (size_t tried = 0; tried < N; ++tried) {
        Entry& entry = set[(slot + tried) % N];
        if (!taken(entry)) {
            free = &entry;
            return nullptr;
        }
        if (entry.word[0] == words[0] && entry.word[1] == words[1]) return &entry;
    }
    return nullptr;
}

// The order of key lists: fewer keys first; lists of one length by their values in order (strcmp);
// the names take no part, so lists that differ only in names are one key.
struct StreamKeyListLess {
    bool operator()(const CStreamKeys& a, const CStreamKeys& b) const;
};

class CStreamTableMap {
    struct Streams;

public:
    static constexpr size_t kMaxTableName = 12;
    static constexpr size_t kInitialBuckets = 203;

    // Where a look-up that found nothing puts the stream of its table and key list: the table's
    // streams (none while the table has none), the key list looked up, which must outlive the
    // Insert, and its hash.
    struct Place {
        bool valid = false; // a valid table name
        const CStreamKeys* keys = nullptr;
        Streams* streams = nullptr;
        uint64_t hash = 0;
        uint64_t added = 0; // how many streams the map had taken at the look-up
    };

    CStreamTableMap();
    // Clears; the streams only the map held go with it.
    ~CStreamTableMap();
    CStreamTableMap(const CStreamTableMap&) = delete;
    CStreamTableMap& operator=(const CStreamTableMap&) = delete;

    // The stream of this table and key list, or null (also for a name no table can have).
    INorvastStream* Find(const char* table, const CStreamKeys& keys) const;
    // The same, which when it finds nothing fills `place` for the Insert below: an opener looks a
    // stream up, then opens and inserts it, and the key list's hash and table are found once.
    INorvastStream* Find(const char* table, const CStreamKeys& keys, Place& place);
    // The same for a name of at most 12 characters, which `word` holds (StreamNameWords).
    INorvastStream* Find(const char* table, const uint64_t (&word)[2], const CStreamKeys& keys, Place& place);
    // Insert of the table and key list of a look-up that found nothing (the map was not cleared
    // since); the stream stays with the caller when it is not taken.
    bool Insert(const char* table, Place& place, std::unique_ptr<INorvastStream>& stream);
    // False when a stream is there already for this table and key list, for a null stream, and for
    // a name longer than 12 characters (or null).
    bool Insert(const char* table, const CStreamKeys& keys, const refcount_ptr<INorvastStream>& stream);
    // The same for a stream the map alone holds; a stream not taken stays with the caller.
    bool Insert(const char* table, const CStreamKeys& keys, std::unique_ptr<INorvastStream>& stream);
    // Insert of a stream the map holds nothing under yet for this table and the key list of
    // `place` (the caller knows: a write that replays another's opens, which had their duplicates
    // refused), with no search for a duplicate. `place` holds the key list, its KeyHash (also for
    // no keys), and the table's streams an earlier InsertNew of the same table left there, or
    // null; the Insert leaves them there. False for a null stream and for a name no table can have.
    bool InsertNew(const char* table, Place& place, std::unique_ptr<INorvastStream>& stream);
    // Releases every stream; the bucket count stays.
    void Clear();

    static bool IsValidTableName(const char* table);
    // A hash of the key values that lists of one key share: taken a word at a time and mixed by
    // multiplication.
    static uint64_t KeyHash(const CStreamKeys& keys);
    size_t GetTableCount() const { return m_tables.size(); }
    size_t GetBucketCount() const { return m_tables.bucket_count(); }

private:
    using Name = quick_string<kMaxTableName + 1>;
    // A stream, shared with others or the map's alone (a transfer's own streams need no count), with
    // its key list (a copy, which shares the list's block: a list is not changed once a stream is
    // opened with it, as the stream keeps the same copy) and the list's hash.
    struct Entry {
        Entry(const CStreamKeys& k, uint64_t h) : keys(k), hash(h) {}

        refcount_ptr<INorvastStream> shared;
        std::unique_ptr<INorvastStream> own;
        CStreamKeys keys;
        uint64_t hash = 0;
        INorvastStream* get() const { return own ? own.get() : shared.get(); }
    };
    // A table's streams by their key values: a transfer looks a stream up for every object it
    // streams, among thousands of one table. The entries in the order they came, found through an
    // open-addressed index of their hashes.
    struct Streams {
        std::vector<Entry> entries;
        // 1 + the entry's index, 0 for a free slot; a power of two of them, at most half taken.
        std::vector<uint32_t> slots;
        // The stream without keys, also among the entries: an object's own record goes there, and
        // every object of a kind looks it up.
        INorvastStream* keyless = nullptr;
    };
    static constexpr uint32_t kNoEntry = UINT32_MAX;
    // Emptied vectors of the tables' streams, which the thread keeps for its next map; null before
    // the thread's are made and after they are gone.
    struct Spares;
    static Spares* ThreadSpares();
    Streams* UseTable(const char* table);
    // Whether two key lists are one key: the same values in the same order.
    static bool SameValues(const CStreamKeys& a, const CStreamKeys& b);
    // The entry of the key list in the table's streams, or kNoEntry.
    static uint32_t FindEntry(const Streams& streams, const CStreamKeys& keys, uint64_t hash);
    // Adds the stream under the key list (not there yet) to the table's streams.
    Entry& AddEntry(Streams& streams, const CStreamKeys& keys, uint64_t hash);
    // Room in the table's streams for one more entry.
    static void MakeRoom(Streams& streams);
    // The streams of a table, or null.
    Streams* FindTable(const char* table) const;
    // The same for a valid name whose characters `word` holds, zeros after them.
    Streams* FindTable(const char* table, const uint64_t (&word)[2]) const;
    // A name's characters as two words, zeros after them; false for a name no table can have.
    static bool NameWords(const char* table, uint64_t (&word)[2]) {
        return table && StreamNameWords(table, word) && (word[1] >> 32) == 0;
    }

    KyHashMap<Name, Streams> m_tables;
    // How many streams the map has taken in all, which a look-up's place keeps (Place::added).
    uint64_t m_added = 0;
    // The tables found, by their names, in an open-addressed set that keeps them until the map is
    // cleared: an object's streams go to a few tables in turn, whose names may share a slot, and
    // callers pass the names from buffers of their own. A name of at most 12 characters is kept as
    // its bytes padded with zeros to two words, so two names are equal exactly when the words are.
    // The map's entries stay where they are until it is cleared.
    struct Recent {
        uint64_t word[2] = {0, 0};
        Streams* streams = nullptr;
    };
    static constexpr size_t kRecentTables = 64;
    mutable std::array<Recent, kRecentTables> m_recent;
    // FindTable for a name that is not in its own slot `slot` of the recent ones: found at a later
    // slot, or, once the map has the table, set into the first free one.
    [[gnu::noinline]] Streams* FindTableNotRecent(const char* table, const uint64_t (&word)[2],
                                                  size_t slot) const;
};
