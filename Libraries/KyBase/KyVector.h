/*
 * Keeps the elements in one block whose front part is constructed and whose rest is raw memory, so
 * getting room and constructing elements are separate steps. Calls that add elements get a
 * capacity from Grown, change to a larger block if needed, construct the new elements behind the
 * old ones and only then raise the count. Insertion in the middle is an append followed by a
 * rotation. A change of block runs Relocate and then ReplaceBlock, so the old elements stay until
 * the new block is filled. Inserting calls turn positions into indexes first, because a change of
 * block leaves iterators dangling.
 */
#pragma once
// The engine's contiguous growable array. Storage comes from the allocator the vector holds (the
// program heap by default). Positions out of range throw os_out_of_range through at(); growing
// beyond max_size() throws os_length_error.
#include "KyBase/KyAllocNew.h"
#include "KyBase/os_exception.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

template <class T>
class KyVector {
public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    // Element counts stay within 32-bit signed range, like every size the engine stores.
    static constexpr size_type kMaxSize =
        std::min<size_type>(INT32_MAX, static_cast<size_type>(-1) / sizeof(T));

    KyVector() noexcept : m_alloc(KyDefaultAllocator()) {}
    explicit KyVector(IKyAllocator* alloc) noexcept : m_alloc(alloc ? alloc : KyDefaultAllocator()) {}
    // The delegated constructor has finished before resize runs, so if resize throws, the
    // destructor still runs and gives the block back.
    explicit KyVector(size_type count, IKyAllocator* alloc = nullptr) : KyVector(alloc) { resize(count); }
    KyVector(size_type count, const T& value, IKyAllocator* alloc = nullptr) : KyVector(alloc) {
        assign(count, value);
    }
    // The iterator constraint keeps a call with two integers, such as (5, 3), from landing here
    // instead of in the count and value constructor.
    template <std::input_iterator It>
    KyVector(It first, It last, IKyAllocator* alloc = nullptr) : KyVector(alloc) {
        assign(first, last);
    }
    KyVector(std::initializer_list<T> items, IKyAllocator* alloc = nullptr) : KyVector(alloc) {
        assign(items.begin(), items.end());
    }
    // A copy allocates from the same allocator as its source.
    KyVector(const KyVector& other) : KyVector(other.m_alloc) { assign(other.begin(), other.end()); }
    // The source keeps its allocator and is left empty with no block, so it can be filled again.
    KyVector(KyVector&& other) noexcept
        : m_alloc(other.m_alloc), m_data(other.m_data), m_size(other.m_size), m_capacity(other.m_capacity) {
        other.m_data = nullptr;
        other.m_size = other.m_capacity = 0;
    }
    ~KyVector() { Free(); }

    // Only the elements are copied: assign builds with this vector's own allocator, unlike the
    // copy constructor and move assignment, which take over the other's.
    KyVector& operator=(const KyVector& other) {
        if (this != &other) assign(other.begin(), other.end());
        return *this;
    }
    // The moved-to vector takes the storage together with the allocator that made it.
    KyVector& operator=(KyVector&& other) noexcept {
        if (this != &other) {
            // Must come before m_alloc changes, because the old block has to go back to the
            // allocator that made it.
            Free();
            m_alloc = other.m_alloc;
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
        }
        return *this;
    }
    KyVector& operator=(std::initializer_list<T> items) {
        assign(items.begin(), items.end());
        return *this;
    }

    void assign(size_type count, const T& value) {
        if (count > kMaxSize) ThrowLengthError();
        T copy(value); // the value may live in this vector
        clear();
        // The vector is empty by now, so a change of block has no old elements to move. The count
        // is set after the fill, so a throwing copy leaves the vector empty.
        reserve(count);
        std::uninitialized_fill_n(m_data, count, copy);
        m_size = count;
    }
    template <std::input_iterator It>
    void assign(It first, It last) {
        if constexpr (std::forward_iterator<It>) {
            // Build apart first: the range may lie inside this vector.
            KyVector fresh(m_alloc);
            fresh.reserve(CheckedCount(std::distance(first, last)));
            fresh.m_size =
                static_cast<size_type>(std::uninitialized_copy(first, last, fresh.m_data) - fresh.m_data);
            // The old elements go with `fresh` at the end of the scope. If a copy threw earlier,
            // this vector was not touched.
            swap(fresh);
        } else {
            // A single-pass range cannot be measured in advance, so its elements are appended one
            // by one and the block grows on the way.
            clear();
            for (; first != last; ++first)
                emplace_back(*first);
        }
    }
    void assign(std::initializer_list<T> items) { assign(items.begin(), items.end()); }

    IKyAllocator* get_allocator() const noexcept { return m_alloc; }

    reference at(size_type i) {
        if (i >= m_size) ThrowOutOfRange();
        return m_data[i];
    }
    const_reference at(size_type i) const {
        if (i >= m_size) ThrowOutOfRange();
        return m_data[i];
    }
    // Unchecked, like front(), back() and pop_back(): the index must be below size(), and on an
    // empty vector m_size - 1 would wrap around.
    reference operator[](size_type i) noexcept { return m_data[i]; }
    const_reference operator[](size_type i) const noexcept { return m_data[i]; }
    reference front() noexcept { return m_data[0]; }
    const_reference front() const noexcept { return m_data[0]; }
    reference back() noexcept { return m_data[m_size - 1]; }
    const_reference back() const noexcept { return m_data[m_size - 1]; }
    T* data() noexcept { return m_data; }
    const T* data() const noexcept { return m_data; }

    iterator begin() noexcept { return m_data; }
    const_iterator begin() const noexcept { return m_data; }
    const_iterator cbegin() const noexcept { return m_data; }
    iterator end() noexcept { return m_data + m_size; }
    const_iterator end() const noexcept { return m_data + m_size; }
    const_iterator cend() const noexcept { return m_data + m_size; }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    bool empty() const noexcept { return m_size == 0; }
    size_type size() const noexcept { return m_size; }
    static constexpr size_type max_size() noexcept { return kMaxSize; }
    size_type capacity() const noexcept { return m_capacity; }

    // Reserves exactly `count`, without doubling. Code that appends passes its target through
    // Grown first, so that repeated appends don't reallocate each time.
    void reserve(size_type count) {
        if (count > kMaxSize) ThrowLengthError();
        if (count > m_capacity) Reallocate(count);
    }
    void shrink_to_fit() {
        // For an empty vector this asks for capacity 0, which frees the block and leaves m_data
        // null.
        if (m_capacity > m_size) Reallocate(m_size);
    }

    void clear() noexcept {
        std::destroy_n(m_data, m_size);
        m_size = 0;
    }

    iterator insert(const_iterator pos, const T& value) { return emplace(pos, value); }
    iterator insert(const_iterator pos, T&& value) { return emplace(pos, std::move(value)); }
    iterator insert(const_iterator pos, size_type count, const T& value) {
        size_type at = Index(pos);
        if (count == 0) return m_data + at;
        // The value may live in this vector, and reserve may free the block it lies in.
        T copy(value);
        size_type old = m_size;
        reserve(Grown(CheckedAdd(count)));
        std::uninitialized_fill_n(m_data + m_size, count, copy);
        m_size += count;
        // Turns the appended run into an insertion. Inserting two x at index 1 of a b c first
        // gives a b c x x; rotating from index 1 with the old end, 3, as the middle gives a x x b
        // c.
        std::rotate(m_data + at, m_data + old, m_data + m_size);
        return m_data + at;
    }
    template <std::input_iterator It>
    iterator insert(const_iterator pos, It first, It last) {
        size_type at = Index(pos);
        KyVector items(first, last, m_alloc); // the range may lie inside this vector
        if (items.empty()) return m_data + at;
        size_type old = m_size;
        reserve(Grown(CheckedAdd(items.size())));
        std::uninitialized_move(items.begin(), items.end(), m_data + m_size);
        m_size += items.size();
        std::rotate(m_data + at, m_data + old, m_data + m_size);
        return m_data + at;
    }
    iterator insert(const_iterator pos, std::initializer_list<T> items) {
        return insert(pos, items.begin(), items.end());
    }
    template <class... Args>
    iterator emplace(const_iterator pos, Args&&... args) {
        size_type at = Index(pos);
        if (at == m_size) {
            emplace_back(std::forward<Args>(args)...);
        } else {
            T item(std::forward<Args>(args)...); // built first: the arguments may refer into this vector
            emplace_back(std::move(item));
            std::rotate(m_data + at, m_data + m_size - 1, m_data + m_size);
        }
        return m_data + at;
    }

    // Passing end() throws, because pos + 1 then fails the range check in Index.
    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        size_type from = Index(first), to = Index(last);
        if (from > to) ThrowOutOfRange();
        if (from == to) return m_data + from;
        // Closes the gap by moving the tail down. Erasing indexes 1 and 2 of a b c d e moves d and
        // e to slots 1 and 2; newEnd is slot 3, and the moved-from slots 3 and 4 are destroyed.
        // The capacity stays.
        T* newEnd = std::move(m_data + to, m_data + m_size, m_data + from);
        std::destroy(newEnd, m_data + m_size);
        m_size = static_cast<size_type>(newEnd - m_data);
        return m_data + from;
    }

    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    template <class... Args>
    reference emplace_back(Args&&... args) {
        if (m_size < m_capacity) {
            ::new (static_cast<void*>(m_data + m_size)) T(std::forward<Args>(args)...);
        } else {
            // Construct the new element in the new block before the old elements move: the
            // arguments may refer to one of them.
            size_type newCapacity = Grown(CheckedAdd(1));
            T* block = KyAllocArray<T>(m_alloc, newCapacity);
            try {
                ::new (static_cast<void*>(block + m_size)) T(std::forward<Args>(args)...);
            } catch (...) {
                KyFreeArray(m_alloc, block, newCapacity);
                throw;
            }
            try {
                Relocate(block);
            } catch (...) {
                // Relocate cleans up only what it constructed itself, so the new element must be
                // destroyed here. The vector still has its old block and count.
                block[m_size].~T();
                KyFreeArray(m_alloc, block, newCapacity);
                throw;
            }
            ReplaceBlock(block, newCapacity);
        }
        // The count rises only here, after construction has succeeded on either path.
        return m_data[m_size++];
    }
    void pop_back() noexcept { m_data[--m_size].~T(); }

    void resize(size_type count) {
        if (count <= m_size) {
            std::destroy(m_data + count, m_data + m_size);
        } else {
            // May reserve more than asked: going from capacity 4 to 5 elements reserves 8.
            reserve(Grown(count));
            // Value construction sets plain numbers and pointers to zero rather than leaving them
            // undefined.
            std::uninitialized_value_construct(m_data + m_size, m_data + count);
        }
        m_size = count;
    }
    void resize(size_type count, const T& value) {
        if (count <= m_size) {
            std::destroy(m_data + count, m_data + m_size);
        } else {
            T copy(value);
            reserve(Grown(count));
            std::uninitialized_fill(m_data + m_size, m_data + count, copy);
        }
        m_size = count;
    }

    // Exchanges allocators along with blocks, so each block stays with the one that made it. No
    // element moves, so iterators stay valid but now belong to the other vector.
    void swap(KyVector& other) noexcept {
        std::swap(m_alloc, other.m_alloc);
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    friend bool operator==(const KyVector& a, const KyVector& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    // Accepts end() as a position. The index it returns stays usable after the block changes,
    // which the iterator does not.
    size_type Index(const_iterator pos) const {
        if (pos < m_data || pos > m_data + m_size) ThrowOutOfRange();
        return static_cast<size_type>(pos - m_data);
    }
    static size_type CheckedCount(ptrdiff_t count) {
        if (count < 0 || static_cast<size_type>(count) > kMaxSize) ThrowLengthError();
        return static_cast<size_type>(count);
    }
    size_type CheckedAdd(size_type count) const {
        // Compared by subtraction so that a huge `count` cannot overflow the sum; m_size never
        // exceeds kMaxSize, so the difference cannot wrap.
        if (count > kMaxSize - m_size) ThrowLengthError();
        return m_size + count;
    }
    // The capacity to reserve for `needed` elements: at least double the current one.
    size_type Grown(size_type needed) const {
        if (needed > kMaxSize) ThrowLengthError();
        if (needed <= m_capacity) return m_capacity;
        // Growing one by one from empty gives capacities 4, 8, 16. A larger need wins: 40 elements
        // at capacity 8 reserve 40. Above half of kMaxSize, doubling would pass the limit, so the
        // limit itself is used.
        size_type doubled = m_capacity > kMaxSize / 2 ? kMaxSize : std::max<size_type>(m_capacity * 2, 4);
        return std::max(needed, doubled);
    }
    // Moves (or copies, when moving could throw and copying cannot be avoided) the elements into
    // `block`; the old elements are left for the caller to destroy.
    void Relocate(T* block) {
        // A move that threw halfway would leave the old block with some elements already emptied.
        // Copying keeps them intact, so the caller can drop the new block and go on with the old
        // one.
        if constexpr (std::is_nothrow_move_constructible_v<T> || !std::is_copy_constructible_v<T>)
            std::uninitialized_move(m_data, m_data + m_size, block);
        else
            std::uninitialized_copy(m_data, m_data + m_size, block);
    }
    // Call it only once `block` holds the m_size elements. The old block is freed with its old
    // capacity, so both fields are overwritten afterwards.
    void ReplaceBlock(T* block, size_type capacity) noexcept {
        std::destroy_n(m_data, m_size);
        KyFreeArray(m_alloc, m_data, m_capacity);
        m_data = block;
        m_capacity = capacity;
    }
    // `capacity` must be at least m_size, because Relocate fills that many slots.
    void Reallocate(size_type capacity) {
        T* block = capacity ? KyAllocArray<T>(m_alloc, capacity) : nullptr;
        try {
            Relocate(block);
        } catch (...) {
            KyFreeArray(m_alloc, block, capacity);
            throw;
        }
        ReplaceBlock(block, capacity);
    }
    void Free() noexcept {
        std::destroy_n(m_data, m_size);
        KyFreeArray(m_alloc, m_data, m_capacity);
        m_data = nullptr;
        m_size = m_capacity = 0;
    }

    IKyAllocator* m_alloc;
    // Null while m_capacity is 0.
    T* m_data = nullptr;
    // Slots below this count hold constructed objects; those from here up to m_capacity are raw
    // memory, to be constructed in place and not assigned to.
    size_type m_size = 0;
    size_type m_capacity = 0;
};
