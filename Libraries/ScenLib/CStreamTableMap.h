#pragma once
// The open record streams of a table environment: per table name (at most 12 characters, as every
// scenario table's file name), a map from key list, by its values, to the stream opened for it. The hash
// table is the engine's: 203 buckets that grow to 2n + 1 past three quarters full, so its layout is
// the one the rest of the engine has, though no caller walks it.
#include "KyBase/KyHashMap.h"
#include "KyBase/quick_string.h"
#include "KyBase/refcount_ptr.h"
#include "ScenLib/CStreamKeys.h"

#include <array>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class INorvastStream;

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
    // streams (none while the table has none) and the key values' text.
    struct Place {
        bool valid = false; // a valid table name
        bool keyless = false;
        Streams* streams = nullptr;
        std::string text;
    };

    CStreamTableMap();
    // Clears; the streams only the map held go with it.
    ~CStreamTableMap();
    CStreamTableMap(const CStreamTableMap&) = delete;
    CStreamTableMap& operator=(const CStreamTableMap&) = delete;

    // The stream of this table and key list, or null (also for a name no table can have).
    INorvastStream* Find(const char* table, const CStreamKeys& keys) const;
    // The same, which when it finds nothing fills `place` for the Insert below: an opener looks a
    // stream up, then opens and inserts it, and the key text and table are found once.
    INorvastStream* Find(const char* table, const CStreamKeys& keys, Place& place);
    // Insert of the table and key list of a look-up that found nothing (the map was not cleared
    // since); the stream stays with the caller when it is not taken.
    bool Insert(const char* table, Place& place, std::unique_ptr<INorvastStream>& stream);
    // False when a stream is there already for this table and key list, for a null stream, and for
    // a name longer than 12 characters (or null).
    bool Insert(const char* table, const CStreamKeys& keys, const refcount_ptr<INorvastStream>& stream);
    // The same for a stream the map alone holds; a stream not taken stays with the caller.
    bool Insert(const char* table, const CStreamKeys& keys, std::unique_ptr<INorvastStream>& stream);
    // Releases every stream; the bucket count stays.
    void Clear();

    static bool IsValidTableName(const char* table);
    size_t GetTableCount() const { return m_tables.size(); }
    size_t GetBucketCount() const { return m_tables.bucket_count(); }

private:
    using Name = quick_string<kMaxTableName + 1>;
    // The key texts are short (an identifier's is 14 characters): taken a word at a time and
    // mixed by multiplication, in place of the library's byte hash. No caller walks the map, so
    // its order does not matter.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const {
            constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;
            uint64_t h = s.size() * kGolden;
            size_t i = 0;
            for (; i + 8 <= s.size(); i += 8) {
                uint64_t word;
                std::memcpy(&word, s.data() + i, sizeof word);
                h = (h ^ word) * kGolden;
                h ^= h >> 32;
            }
            uint64_t rest = 0;
            for (size_t k = 0; i + k < s.size(); ++k)
                rest |= uint64_t(static_cast<unsigned char>(s[i + k])) << (8 * k);
            h = (h ^ rest) * kGolden;
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };
    // A stream, shared with others or the map's alone (a transfer's own streams need no count).
    struct Entry {
        refcount_ptr<INorvastStream> shared;
        std::unique_ptr<INorvastStream> own;
        INorvastStream* get() const { return own ? own.get() : shared.get(); }
    };
    // A table's streams by the text of their key values: a transfer looks a stream up for every
    // object it streams, among thousands of one table.
    struct Streams {
        std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> byText;
        // The stream without keys, also in byText: an object's own record goes there, and every
        // object of a kind looks it up.
        INorvastStream* keyless = nullptr;
    };
    Streams* UseTable(const char* table);
    // The key values as one text that two key lists share exactly when the order holds neither
    // before the other: the count, then per value its length and its characters.
    static std::string_view KeyText(const CStreamKeys& keys, std::string& scratch);
    // The streams of a table, or null.
    Streams* FindTable(const char* table) const;
    // The same for a valid name whose characters `word` holds, zeros after them.
    Streams* FindTable(const char* table, const uint64_t (&word)[2]) const;
    // A name's characters as two words, zeros after them; false for a name no table can have.
    static bool NameWords(const char* table, uint64_t (&word)[2]);

    KyHashMap<Name, Streams> m_tables;
    // The tables found last, by their names: an object's streams go to a few tables in turn, and
    // callers pass the names from buffers of their own. A name of at most 12 characters is kept as
    // its bytes padded with zeros to two words, so two names are equal exactly when the words are.
    // The map's entries stay where they are until it is cleared.
    struct Recent {
        uint64_t word[2] = {0, 0};
        Streams* streams = nullptr;
    };
    static constexpr size_t kRecentTables = 64;
    mutable std::array<Recent, kRecentTables> m_recent;
    mutable std::string m_scratch;
};
