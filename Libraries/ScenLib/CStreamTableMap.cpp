#include "ScenLib/CStreamTableMap.h"

#include "ScenLib/INorvastStream.h"

#include <cstring>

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

std::string_view CStreamTableMap::KeyText(const CStreamKeys& keys, std::string& scratch) {
    const int32_t count = keys.GetCount();
    size_t size = 2;
    for (int32_t i = 0; i < count; ++i)
        size += 2 + keys.GetKey(i)->value.size();
    // Sized once and filled in place: a transfer makes one for every stream it looks up.
    scratch.resize(size);
    char* out = scratch.data();
    *out++ = static_cast<char>(count & 0xFF);
    *out++ = static_cast<char>(count >> 8);
    for (int32_t i = 0; i < count; ++i) {
        const auto& value = keys.GetKey(i)->value;
        // A value holds at most 256 characters and no zero byte, as strcmp reads it.
        *out++ = static_cast<char>(value.size() & 0xFF);
        *out++ = static_cast<char>(value.size() >> 8);
        std::memcpy(out, value.c_str(), value.size());
        out += value.size();
    }
    return scratch;
}

// Only for a valid table name (IsValidTableName).
static_assert(CStreamTableMap::kMaxTableName < 16);
CStreamTableMap::Streams* CStreamTableMap::FindTable(const char* table) const {
    uint64_t word[2];
    return NameWords(table, word) ? FindTable(table, word) : nullptr;
}

bool CStreamTableMap::NameWords(const char* table, uint64_t (&word)[2]) {
    if (!table) return false;
    const size_t length = strnlen(table, kMaxTableName + 1);
    if (length > kMaxTableName) return false;
    char bytes[16] = {};
    std::memcpy(bytes, table, length);
    std::memcpy(word, bytes, sizeof word);
    return true;
}

CStreamTableMap::Streams* CStreamTableMap::FindTable(const char* table, const uint64_t (&word)[2]) const {
    // Fibonacci hashing: the top bits of the product depend on every bit of the name.
    constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;
    Recent& recent = m_recent[static_cast<size_t>(((word[0] ^ (word[1] * kGolden)) * kGolden) >> 58)];
    if (recent.streams && recent.word[0] == word[0] && recent.word[1] == word[1]) return recent.streams;
    auto node = m_tables.find(Name(table));
    if (node == m_tables.end()) return nullptr;
    // The map is this object's own: a const look-up hands out its entry for Insert too.
    recent.streams = const_cast<Streams*>(&node->second);
    recent.word[0] = word[0];
    recent.word[1] = word[1];
    return recent.streams;
}

INorvastStream* CStreamTableMap::Find(const char* table, const CStreamKeys& keys) const {
    uint64_t word[2];
    if (!NameWords(table, word)) return nullptr;
    const Streams* streams = FindTable(table, word);
    if (!streams) return nullptr;
    if (keys.GetCount() == 0) return streams->keyless;
    auto entry = streams->byText.find(KeyText(keys, m_scratch));
    return entry == streams->byText.end() ? nullptr : entry->second.get();
}

INorvastStream* CStreamTableMap::Find(const char* table, const CStreamKeys& keys, Place& place) {
    place.valid = false;
    uint64_t word[2];
    if (!NameWords(table, word)) return nullptr;
    place.valid = true;
    place.streams = FindTable(table, word);
    place.keyless = keys.GetCount() == 0;
    if (place.streams && place.keyless && place.streams->keyless) return place.streams->keyless;
    KeyText(keys, place.text);
    if (!place.streams || place.keyless) return nullptr;
    auto entry = place.streams->byText.find(place.text);
    return entry == place.streams->byText.end() ? nullptr : entry->second.get();
}

bool CStreamTableMap::Insert(const char* table, Place& place, std::unique_ptr<INorvastStream>& stream) {
    if (!stream || !place.valid) return false;
    Streams* streams = place.streams ? place.streams : UseTable(table);
    auto [entry, added] = streams->byText.try_emplace(std::move(place.text));
    if (!added) return false;
    entry->second.own = std::move(stream);
    if (place.keyless) streams->keyless = entry->second.own.get();
    return true;
}

bool CStreamTableMap::Insert(const char* table, const CStreamKeys& keys,
                             const refcount_ptr<INorvastStream>& stream) {
    if (!stream || !IsValidTableName(table)) return false;
    Streams* streams = UseTable(table);
    if (!streams->byText.try_emplace(std::string(KeyText(keys, m_scratch)), Entry{stream, nullptr}).second)
        return false;
    if (keys.GetCount() == 0) streams->keyless = stream.get();
    return true;
}

bool CStreamTableMap::Insert(const char* table, const CStreamKeys& keys,
                             std::unique_ptr<INorvastStream>& stream) {
    if (!stream || !IsValidTableName(table)) return false;
    Streams* streams = UseTable(table);
    auto [entry, added] = streams->byText.try_emplace(std::string(KeyText(keys, m_scratch)));
    if (!added) return false;
    entry->second.own = std::move(stream);
    if (keys.GetCount() == 0) streams->keyless = entry->second.own.get();
    return true;
}

CStreamTableMap::Streams* CStreamTableMap::UseTable(const char* table) {
    Streams* streams = FindTable(table);
    return streams ? streams : &m_tables[Name(table)];
}

void CStreamTableMap::Clear() {
    m_recent.fill(Recent{});
    // Emptied table by table first, so a stream's destructor never runs while the hash table is
    // being taken apart.
    for (auto& node : m_tables) {
        node.second.keyless = nullptr;
        node.second.byText.clear();
    }
    m_tables.clear();
    m_recent.fill(Recent{});
}
