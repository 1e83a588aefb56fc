#pragma once
// The engine's chained hash map. Its order is part of what the engine relies on (tables written in
// iteration order, "first found" look-ups), so it is fixed here:
// - the bucket of a key is (hash with bit 31 cleared) % bucket count;
// - a new entry goes to the front of its bucket's chain; keys are unique;
// - when an insertion makes the number of entries exceed bucket count * 0.75 (truncated), the table
//   is rebuilt with 2 * buckets + 1 buckets;
// - iteration runs over the buckets in index order and, inside a bucket, newest entry first. Each
//   entry carries an insertion stamp so that this still holds after a rebuild has brought entries
//   of several old buckets into one new bucket.
// Nodes and the bucket array come from the allocator the map holds.
#include "KyBase/KyAllocNew.h"
#include "KyBase/StrHash.h"
#include "KyBase/b_s.h"
#include "KyBase/os_exception.h"
#include "KyBase/quick_string.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

// Hash of a key: integers (and enumerations) are their own value; texts are StrHash of their bytes.
template <class K, class Enable = void>
struct KyHash;

template <class K>
struct KyHash<K, std::enable_if_t<std::is_integral_v<K> || std::is_enum_v<K>>> {
    uint32_t operator()(K key) const noexcept {
        if constexpr (sizeof(K) > 4) {
            // Wider keys fold their upper half in; values below 2^32 still hash to themselves.
            auto v = static_cast<uint64_t>(key);
            return static_cast<uint32_t>(v ^ (v >> 32));
        } else {
            return static_cast<uint32_t>(key);
        }
    }
};

template <class T>
struct KyHash<T*, std::enable_if_t<!std::is_same_v<std::remove_cv_t<T>, char>>> {
    uint32_t operator()(T* key) const noexcept {
        return KyHash<uintptr_t>()(reinterpret_cast<uintptr_t>(key));
    }
};

template <>
struct KyHash<const char*> {
    uint32_t operator()(const char* key) const noexcept {
        return key ? StrHash(key, static_cast<int>(std::strlen(key))) : 0u;
    }
};
template <>
struct KyHash<char*> : KyHash<const char*> {};
template <>
struct KyHash<b_s> {
    uint32_t operator()(const b_s& key) const noexcept { return StrHash(key.data(), key.length()); }
};
template <>
struct KyHash<std::string> {
    uint32_t operator()(const std::string& key) const noexcept {
        return StrHash(key.data(), static_cast<int>(key.size()));
    }
};
template <>
struct KyHash<std::string_view> {
    uint32_t operator()(std::string_view key) const noexcept {
        return StrHash(key.data(), static_cast<int>(key.size()));
    }
};
template <size_t N>
struct KyHash<quick_string<N>> {
    uint32_t operator()(const quick_string<N>& key) const noexcept {
        return StrHash(key.data(), key.length());
    }
};

// Key equality: operator==; C strings compare by their characters (a null text equals only null).
template <class K>
struct KyEqual {
    bool operator()(const K& a, const K& b) const { return a == b; }
};
template <>
struct KyEqual<const char*> {
    bool operator()(const char* a, const char* b) const noexcept {
        return a == b || (a && b && std::strcmp(a, b) == 0);
    }
};
template <>
struct KyEqual<char*> : KyEqual<const char*> {};

template <class K, class V, class Hash = KyHash<K>, class Eq = KyEqual<K>>
class KyHashMap {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<const K, V>;
    using size_type = size_t;

    static constexpr size_type kDefaultBuckets = 203;

private:
    struct Node {
        template <class... Args>
        explicit Node(Args&&... args) : value(std::forward<Args>(args)...) {}
        Node* next = nullptr;
        uint32_t hash = 0;  // bit 31 cleared
        uint64_t stamp = 0; // insertion order: larger is newer
        value_type value;
    };

    template <bool Const>
    class Iter {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = KyHashMap::value_type;
        using difference_type = ptrdiff_t;
        using pointer = std::conditional_t<Const, const value_type*, value_type*>;
        using reference = std::conditional_t<Const, const value_type&, value_type&>;

        Iter() = default;
        template <bool C = Const, class = std::enable_if_t<C>>
        Iter(const Iter<false>& other) : m_map(other.m_map), m_node(other.m_node), m_bucket(other.m_bucket) {}

        reference operator*() const { return m_node->value; }
        pointer operator->() const { return &m_node->value; }
        Iter& operator++() {
            if (m_node->next) {
                m_node = m_node->next;
            } else {
                m_node = m_map->FirstFrom(m_bucket + 1, &m_bucket);
            }
            return *this;
        }
        Iter operator++(int) {
            Iter old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const Iter& a, const Iter& b) { return a.m_node == b.m_node; }

    private:
        friend class KyHashMap;
        friend class Iter<!Const>;
        Iter(const KyHashMap* map, Node* node, size_type bucket)
            : m_map(map), m_node(node), m_bucket(bucket) {}
        const KyHashMap* m_map = nullptr;
        Node* m_node = nullptr; // null: end
        size_type m_bucket = 0;
    };

public:
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    // A bucket count of 0 is taken as 1. The bucket array is allocated at the first insertion.
    explicit KyHashMap(size_type buckets = kDefaultBuckets, IKyAllocator* alloc = nullptr) noexcept
        : m_alloc(alloc ? alloc : KyDefaultAllocator()), m_bucketCount(buckets ? buckets : 1),
          m_threshold(Threshold(m_bucketCount)) {}
    KyHashMap(const KyHashMap& other)
        : m_alloc(other.m_alloc), m_bucketCount(other.m_bucketCount), m_threshold(other.m_threshold),
          m_hash(other.m_hash), m_eq(other.m_eq) {
        CopyFrom(other);
    }
    KyHashMap(KyHashMap&& other) noexcept
        : m_alloc(other.m_alloc), m_bucketCount(other.m_bucketCount), m_threshold(other.m_threshold),
          m_hash(other.m_hash), m_eq(other.m_eq) {
        Steal(other);
    }
    ~KyHashMap() { Free(); }

    KyHashMap& operator=(const KyHashMap& other) {
        if (this != &other) {
            KyHashMap copy(other);
            swap(copy);
        }
        return *this;
    }
    KyHashMap& operator=(KyHashMap&& other) noexcept {
        if (this != &other) {
            Free();
            m_alloc = other.m_alloc;
            m_bucketCount = other.m_bucketCount;
            m_threshold = other.m_threshold;
            m_hash = other.m_hash;
            m_eq = other.m_eq;
            Steal(other);
        }
        return *this;
    }

    IKyAllocator* get_allocator() const noexcept { return m_alloc; }

    iterator begin() noexcept {
        size_type b = 0;
        Node* n = FirstFrom(0, &b);
        return iterator(this, n, b);
    }
    const_iterator begin() const noexcept {
        size_type b = 0;
        Node* n = FirstFrom(0, &b);
        return const_iterator(this, n, b);
    }
    const_iterator cbegin() const noexcept { return begin(); }
    iterator end() noexcept { return iterator(this, nullptr, m_bucketCount); }
    const_iterator end() const noexcept { return const_iterator(this, nullptr, m_bucketCount); }
    const_iterator cend() const noexcept { return end(); }

    bool empty() const noexcept { return m_size == 0; }
    size_type size() const noexcept { return m_size; }
    size_type bucket_count() const noexcept { return m_bucketCount; }
    // The number of entries above which the next insertion rebuilds the table.
    size_type threshold() const noexcept { return m_threshold; }
    // The bucket a key falls into.
    size_type bucket(const K& key) const { return HashOf(key) % m_bucketCount; }

    iterator find(const K& key) {
        size_type b = 0;
        Node* n = Lookup(key, &b);
        return n ? iterator(this, n, b) : end();
    }
    const_iterator find(const K& key) const {
        size_type b = 0;
        Node* n = Lookup(key, &b);
        return n ? const_iterator(this, n, b) : end();
    }
    bool contains(const K& key) const { return Lookup(key, nullptr) != nullptr; }
    size_type count(const K& key) const { return contains(key) ? 1 : 0; }

    // at() of a missing key throws os_invalid_argument("key not found").
    V& at(const K& key) {
        Node* n = Lookup(key, nullptr);
        if (!n) ThrowKeyNotFound();
        return n->value.second;
    }
    const V& at(const K& key) const {
        Node* n = Lookup(key, nullptr);
        if (!n) ThrowKeyNotFound();
        return n->value.second;
    }
    V& operator[](const K& key) { return try_emplace(key).first->second; }
    V& operator[](K&& key) { return try_emplace(std::move(key)).first->second; }

    // Refuses a key that is present: answers (existing entry, false).
    std::pair<iterator, bool> insert(const value_type& value) {
        return try_emplace(value.first, value.second);
    }
    std::pair<iterator, bool> insert(value_type&& value) {
        return try_emplace(std::move(const_cast<K&>(value.first)), std::move(value.second));
    }
    template <class KK, class... Args>
    std::pair<iterator, bool> try_emplace(KK&& key, Args&&... args) {
        const uint32_t hash = HashOf(key);
        size_type b = 0;
        if (Node* n = Lookup(key, &b, hash)) return {iterator(this, n, b), false};
        Node* n =
            KyAllocNew<Node>(m_alloc, std::piecewise_construct, std::forward_as_tuple(std::forward<KK>(key)),
                             std::forward_as_tuple(std::forward<Args>(args)...));
        try {
            return {Add(n, hash), true};
        } catch (...) {
            KyAllocDelete(m_alloc, n);
            throw;
        }
    }
    // Builds the entry first; it is dropped again when its key is present.
    template <class... Args>
    std::pair<iterator, bool> emplace(Args&&... args) {
        Node* n = KyAllocNew<Node>(m_alloc, std::forward<Args>(args)...);
        const uint32_t hash = HashOf(n->value.first);
        size_type b = 0;
        if (Node* found = Lookup(n->value.first, &b, hash)) {
            KyAllocDelete(m_alloc, n);
            return {iterator(this, found, b), false};
        }
        try {
            return {Add(n, hash), true};
        } catch (...) {
            KyAllocDelete(m_alloc, n);
            throw;
        }
    }

    // Answers the number of entries removed (0 or 1).
    size_type erase(const K& key) {
        size_type b = 0;
        Node* n = Lookup(key, &b);
        if (!n) return 0;
        Remove(n, b);
        return 1;
    }
    // Answers the entry after the erased one. Erasing end() does nothing.
    iterator erase(const_iterator pos) {
        if (!pos.m_node) return end();
        iterator next(this, pos.m_node, pos.m_bucket);
        ++next;
        Remove(pos.m_node, pos.m_bucket);
        return next;
    }
    iterator erase(iterator pos) { return erase(const_iterator(pos)); }

    // Removes every entry; the bucket count stays.
    void clear() noexcept {
        if (m_buckets) {
            for (size_type b = 0; b < m_bucketCount; ++b) {
                Node* n = m_buckets[b];
                while (n) {
                    Node* next = n->next;
                    KyAllocDelete(m_alloc, n);
                    n = next;
                }
                m_buckets[b] = nullptr;
            }
        }
        m_size = 0;
    }

    void swap(KyHashMap& other) noexcept {
        std::swap(m_alloc, other.m_alloc);
        std::swap(m_buckets, other.m_buckets);
        std::swap(m_bucketCount, other.m_bucketCount);
        std::swap(m_size, other.m_size);
        std::swap(m_threshold, other.m_threshold);
        std::swap(m_nextStamp, other.m_nextStamp);
        std::swap(m_hash, other.m_hash);
        std::swap(m_eq, other.m_eq);
    }

private:
    static size_type Threshold(size_type buckets) noexcept {
        // buckets * 0.75 truncated, in integers.
        return buckets / 4 * 3 + (buckets % 4) * 3 / 4;
    }
    uint32_t HashOf(const K& key) const { return static_cast<uint32_t>(m_hash(key)) & 0x7FFFFFFFu; }

    Node* Lookup(const K& key, size_type* bucketOut) const { return Lookup(key, bucketOut, HashOf(key)); }
    Node* Lookup(const K& key, size_type* bucketOut, uint32_t hash) const {
        if (!m_buckets) return nullptr;
        size_type b = hash % m_bucketCount;
        for (Node* n = m_buckets[b]; n; n = n->next) {
            if (n->hash == hash && m_eq(n->value.first, key)) {
                if (bucketOut) *bucketOut = b;
                return n;
            }
        }
        return nullptr;
    }

    Node* FirstFrom(size_type b, size_type* bucketOut) const noexcept {
        if (m_buckets) {
            for (; b < m_bucketCount; ++b) {
                if (m_buckets[b]) {
                    *bucketOut = b;
                    return m_buckets[b];
                }
            }
        }
        *bucketOut = m_bucketCount;
        return nullptr;
    }

    // Links a new node. The table grows before the node is linked when the insertion would make the
    // count exceed the threshold; the result is the same as linking first and rebuilding after (the
    // new node is the newest of its bucket either way), and a failed rebuild leaves the map as it was.
    iterator Add(Node* n, uint32_t hash) {
        if (!m_buckets) m_buckets = NewBuckets(m_bucketCount);
        if (m_size + 1 > m_threshold) Rebuild();
        n->hash = hash;
        n->stamp = m_nextStamp++;
        size_type b = hash % m_bucketCount;
        n->next = m_buckets[b];
        m_buckets[b] = n;
        ++m_size;
        return iterator(this, n, b);
    }

    void Remove(Node* n, size_type b) noexcept {
        Node** link = &m_buckets[b];
        while (*link != n)
            link = &(*link)->next;
        *link = n->next;
        KyAllocDelete(m_alloc, n);
        --m_size;
    }

    Node** NewBuckets(size_type count) {
        Node** buckets = KyAllocArray<Node*>(m_alloc, count);
        for (size_type i = 0; i < count; ++i)
            buckets[i] = nullptr;
        return buckets;
    }

    void Rebuild() {
        if (m_bucketCount > (static_cast<size_type>(INT32_MAX) - 1) / 2) return; // stays at its largest size
        const size_type count = m_bucketCount * 2 + 1;
        Node** fresh = NewBuckets(count);
        for (size_type b = 0; b < m_bucketCount; ++b) {
            Node* n = m_buckets[b];
            while (n) {
                Node* next = n->next;
                // Keep each new chain ordered newest first.
                Node** link = &fresh[n->hash % count];
                while (*link && (*link)->stamp > n->stamp)
                    link = &(*link)->next;
                n->next = *link;
                *link = n;
                n = next;
            }
        }
        KyFreeArray(m_alloc, m_buckets, m_bucketCount);
        m_buckets = fresh;
        m_bucketCount = count;
        m_threshold = Threshold(count);
    }

    void CopyFrom(const KyHashMap& other) {
        if (!other.m_buckets) return;
        m_buckets = NewBuckets(m_bucketCount);
        try {
            for (size_type b = 0; b < m_bucketCount; ++b) {
                Node** tail = &m_buckets[b];
                for (Node* src = other.m_buckets[b]; src; src = src->next) {
                    Node* n = KyAllocNew<Node>(m_alloc, src->value);
                    n->hash = src->hash;
                    n->stamp = src->stamp;
                    *tail = n;
                    tail = &n->next;
                    ++m_size;
                }
            }
        } catch (...) {
            Free();
            throw;
        }
        m_nextStamp = other.m_nextStamp;
    }

    void Steal(KyHashMap& other) noexcept {
        m_buckets = std::exchange(other.m_buckets, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_nextStamp = std::exchange(other.m_nextStamp, 0);
    }

    void Free() noexcept {
        clear();
        KyFreeArray(m_alloc, m_buckets, m_bucketCount);
        m_buckets = nullptr;
    }

    IKyAllocator* m_alloc;
    Node** m_buckets = nullptr;
    size_type m_bucketCount;
    size_type m_size = 0;
    size_type m_threshold;
    uint64_t m_nextStamp = 0;
    Hash m_hash{};
    Eq m_eq{};
};
