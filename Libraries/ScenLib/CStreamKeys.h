#pragma once
// The key list that, with a stream name, identifies a stream: an owner that streams a list of its
// own opens the list's stream with one key naming itself ("INV_ID" = the inventory's identifier).
// Copies share the same entries.
//
// Nearly every list an object streams opens its stream with one key, so a key keeps its name and
// value in place and a list keeps its first key in the block its copies share: adding that key
// allocates the block and nothing else.
#include "KyBase/b_s.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class CNorvastID;

// A key's name or value: at most `kCapacity` characters, kept in place and zero-terminated.
template <size_t kCapacity>
class CStreamKeyText {
public:
    // Only the word of the terminator is set: the characters behind it are never read.
    CStreamKeyText() { Assign(nullptr, 0); }
    CStreamKeyText(const CStreamKeyText& other) { Assign(other.m_text, other.m_length); }
    CStreamKeyText& operator=(const CStreamKeyText& other) {
        Assign(other.m_text, other.m_length);
        return *this;
    }

    // Keeps the first kCapacity characters of the text (none of a null one).
    void Assign(const char* text) { Assign(text, text ? strnlen(text, kCapacity) : 0); }

    // Makes the text `length` characters long (at most kCapacity) and answers where they go: the
    // caller writes them and the zero behind them.
    char* Prepare(size_t length) {
        const uint64_t zeros = 0;
        std::memcpy(m_text + (length & ~size_t(7)), &zeros, sizeof zeros);
        m_length = length;
        return m_text;
    }

    const char* c_str() const { return m_text; }
    size_t size() const { return m_length; }
    int32_t length() const { return static_cast<int32_t>(m_length); }
    bool empty() const { return m_length == 0; }
    std::string_view view() const { return std::string_view(m_text, m_length); }
    // The characters' word `index`: the eight from 8 * index, the first in the lowest byte, zeros
    // past the end (for hashes and compares a word at a time).
    uint64_t Word(size_t index) const {
        if (index * 8 > m_length || index >= kRoom / 8) return 0;
        uint64_t word;
        std::memcpy(&word, m_text + index * 8, sizeof word);
        return word;
    }

    friend bool operator==(const CStreamKeyText& a, const b_s& b) { return a.view() == b.view(); }
    friend bool operator==(const b_s& a, const CStreamKeyText& b) { return a.view() == b.view(); }

private:
    // The room up to the end of the terminator's word.
    static constexpr size_t kRoom = (kCapacity / 8 + 1) * 8;

    // The terminator's word is cleared first: the bytes past the terminator in it are zeros (Word).
    void Assign(const char* text, size_t length) {
        const uint64_t zeros = 0;
        std::memcpy(m_text + (length & ~size_t(7)), &zeros, sizeof zeros);
        if (length) std::memcpy(m_text, text, length);
        m_length = length;
    }

    size_t m_length = 0;
    char m_text[kRoom];
};

struct CStreamKey {
    static constexpr int32_t kMaxName = 10;
    static constexpr int32_t kMaxValue = 256;

    CStreamKeyText<kMaxName> name;
    CStreamKeyText<kMaxValue> value;
};

class CStreamKeys {
public:
    CStreamKeys() = default;
    // Copies share the block; its count is a plain one, as the streams of one transfer run on one
    // thread, and an opener copies its keys for every stream.
    CStreamKeys(const CStreamKeys& other) : m_keys(other.m_keys) {
        if (m_keys) ++m_keys->shares;
    }
    CStreamKeys& operator=(const CStreamKeys& other) {
        if (other.m_keys) ++other.m_keys->shares;
        Release();
        m_keys = other.m_keys;
        return *this;
    }
    ~CStreamKeys() { Release(); }
    // Leaves the list empty.
    void Clear() { Release(); }

    // Appends a key whose value is the identifier's ten-character text ("INVALID-ID" for the
    // invalid identifier).
    void AddId(const char* name, const CNorvastID& id);
    // Appends a key with a text value. Names beyond 10 and values beyond 256 characters are cut.
    void AddString(const char* name, const char* value);

    int32_t GetCount() const { return m_keys ? m_keys->count : 0; }
    // The key at `index`, or null when the index is not below the count.
    const CStreamKey* GetKey(int32_t index) const {
        if (index < 0 || index >= GetCount()) return nullptr;
        return index == 0 ? &m_keys->first : &m_keys->more[static_cast<size_t>(index - 1)];
    }
    // Whether both lists hold the same keys in the same order. Copies of one list, and two empty
    // lists, answer without a call.
    bool SameKeys(const CStreamKeys& other) const { return m_keys == other.m_keys || SameEntries(other); }
    // Per key in order: the name, "=", the value and one blank.
    b_s ToText() const;
    // The same text, appended to `text`.
    void AppendText(std::string& text) const;

    // The key blocks a thread keeps for reuse.
    struct FreeBlocks;

private:
    struct Entries {
        // User-provided, so that making the block does not clear the characters first.
        Entries() {}

        int32_t shares = 1;
        int32_t count = 0;
        CStreamKey first;
        std::vector<CStreamKey> more; // the keys after the first
    };

    // Appends a key for the caller to fill.
    CStreamKey& AppendKey();
    bool SameEntries(const CStreamKeys& other) const;
    void Release() {
        if (m_keys && --m_keys->shares == 0) Recycle(m_keys);
        m_keys = nullptr;
    }
    // Blocks are kept for reuse on their thread: every object of a transfer opens its lists'
    // streams with a fresh key list.
    static Entries* TakeEntries();
    static void Recycle(Entries* entries);

    Entries* m_keys = nullptr;
};
