#pragma once
// The engine's doubly linked list: elements stay in insertion order and never move, so iterators
// and references stay valid until their own element is erased. Nodes come from the allocator the
// list holds (the program heap by default).
#include "KyBase/KyAllocNew.h"
#include "KyBase/os_exception.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <utility>

template <class T>
class KyList {
    struct NodeBase {
        NodeBase* prev;
        NodeBase* next;
    };
    struct Node : NodeBase {
        template <class... Args>
        explicit Node(Args&&... args) : value(std::forward<Args>(args)...) {}
        T value;
    };

    template <bool Const>
    class Iter {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = ptrdiff_t;
        using pointer = std::conditional_t<Const, const T*, T*>;
        using reference = std::conditional_t<Const, const T&, T&>;

        Iter() = default;
        template <bool C = Const, class = std::enable_if_t<C>>
        Iter(const Iter<false>& other) : m_node(other.m_node) {}

        reference operator*() const { return static_cast<Node*>(m_node)->value; }
        pointer operator->() const { return &static_cast<Node*>(m_node)->value; }
        Iter& operator++() {
            m_node = m_node->next;
            return *this;
        }
        Iter operator++(int) {
            Iter old = *this;
            m_node = m_node->next;
            return old;
        }
        Iter& operator--() {
            m_node = m_node->prev;
            return *this;
        }
        Iter operator--(int) {
            Iter old = *this;
            m_node = m_node->prev;
            return old;
        }
        friend bool operator==(const Iter& a, const Iter& b) { return a.m_node == b.m_node; }

    private:
        friend class KyList;
        friend class Iter<!Const>;
        explicit Iter(NodeBase* node) : m_node(node) {}
        NodeBase* m_node = nullptr;
    };

public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    KyList() noexcept : KyList(nullptr) {}
    explicit KyList(IKyAllocator* alloc) noexcept : m_alloc(alloc ? alloc : KyDefaultAllocator()) { Reset(); }
    template <std::input_iterator It>
    KyList(It first, It last, IKyAllocator* alloc = nullptr) : KyList(alloc) {
        insert(end(), first, last);
    }
    KyList(std::initializer_list<T> items, IKyAllocator* alloc = nullptr)
        : KyList(items.begin(), items.end(), alloc) {}
    // A copy allocates from the same allocator as its source.
    KyList(const KyList& other) : KyList(other.begin(), other.end(), other.m_alloc) {}
    KyList(KyList&& other) noexcept : KyList(other.m_alloc) { TakeNodes(other); }
    ~KyList() { clear(); }

    KyList& operator=(const KyList& other) {
        if (this != &other) {
            KyList copy(other.begin(), other.end(), m_alloc);
            clear();
            TakeNodes(copy);
        }
        return *this;
    }
    // The moved-to list takes the nodes together with the allocator that made them.
    KyList& operator=(KyList&& other) noexcept {
        if (this != &other) {
            clear();
            m_alloc = other.m_alloc;
            TakeNodes(other);
        }
        return *this;
    }

    IKyAllocator* get_allocator() const noexcept { return m_alloc; }

    iterator begin() noexcept { return iterator(m_head.next); }
    const_iterator begin() const noexcept { return const_iterator(m_head.next); }
    const_iterator cbegin() const noexcept { return begin(); }
    iterator end() noexcept { return iterator(&m_head); }
    const_iterator end() const noexcept { return const_iterator(const_cast<NodeBase*>(&m_head)); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    bool empty() const noexcept { return m_size == 0; }
    size_type size() const noexcept { return m_size; }

    // front and back of an empty list throw os_out_of_range.
    reference front() { return Checked(m_head.next); }
    const_reference front() const { return Checked(m_head.next); }
    reference back() { return Checked(m_head.prev); }
    const_reference back() const { return Checked(m_head.prev); }

    void clear() noexcept {
        NodeBase* n = m_head.next;
        while (n != &m_head) {
            NodeBase* next = n->next;
            KyAllocDelete(m_alloc, static_cast<Node*>(n));
            n = next;
        }
        Reset();
    }

    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    void push_front(const T& value) { emplace_front(value); }
    void push_front(T&& value) { emplace_front(std::move(value)); }
    template <class... Args>
    reference emplace_back(Args&&... args) {
        return *emplace(end(), std::forward<Args>(args)...);
    }
    template <class... Args>
    reference emplace_front(Args&&... args) {
        return *emplace(begin(), std::forward<Args>(args)...);
    }
    // pop of an empty list does nothing.
    void pop_back() noexcept {
        if (m_size) erase(const_iterator(m_head.prev));
    }
    void pop_front() noexcept {
        if (m_size) erase(const_iterator(m_head.next));
    }

    // Inserts before `pos`; answers the new element.
    template <class... Args>
    iterator emplace(const_iterator pos, Args&&... args) {
        Node* node = KyAllocNew<Node>(m_alloc, std::forward<Args>(args)...);
        Link(pos.m_node, node);
        return iterator(node);
    }
    iterator insert(const_iterator pos, const T& value) { return emplace(pos, value); }
    iterator insert(const_iterator pos, T&& value) { return emplace(pos, std::move(value)); }
    iterator insert(const_iterator pos, size_type count, const T& value) {
        KyList items(m_alloc);
        for (; count; --count)
            items.emplace_back(value);
        return splice_all(pos, items);
    }
    // Answers the first inserted element, or `pos` when the range is empty.
    template <std::input_iterator It>
    iterator insert(const_iterator pos, It first, It last) {
        KyList items(m_alloc); // all or nothing: built apart, then linked in
        for (; first != last; ++first)
            items.emplace_back(*first);
        return splice_all(pos, items);
    }
    iterator insert(const_iterator pos, std::initializer_list<T> items) {
        return insert(pos, items.begin(), items.end());
    }

    // Erasing end() does nothing and answers end().
    iterator erase(const_iterator pos) noexcept {
        NodeBase* n = pos.m_node;
        if (n == &m_head) return end();
        NodeBase* next = n->next;
        Unlink(n);
        KyAllocDelete(m_alloc, static_cast<Node*>(n));
        return iterator(next);
    }
    iterator erase(const_iterator first, const_iterator last) noexcept {
        while (first != last)
            first = erase(first);
        return iterator(last.m_node);
    }

    // Removes every element equal to `value` / for which `pred` holds; answers how many.
    size_type remove(const T& value) {
        return remove_if([&value](const T& item) { return item == value; });
    }
    template <class Pred>
    size_type remove_if(Pred pred) {
        size_type removed = 0;
        for (auto it = begin(); it != end();) {
            if (pred(*it)) {
                it = erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
        return removed;
    }

    // Moves every element of `other` before `pos`, keeping their order; `other` ends empty. Nodes
    // move as they are when both lists share an allocator, otherwise elements are moved one by one.
    void splice(const_iterator pos, KyList& other) {
        if (&other == this || other.empty()) return;
        if (other.m_alloc == m_alloc) {
            splice_all(pos, other);
        } else {
            KyList moved(m_alloc);
            for (T& item : other)
                moved.emplace_back(std::move(item));
            other.clear();
            splice_all(pos, moved);
        }
    }

    void swap(KyList& other) noexcept {
        KyList tmp(std::move(other));
        other = std::move(*this);
        *this = std::move(tmp);
    }

    friend bool operator==(const KyList& a, const KyList& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    T& Checked(NodeBase* n) {
        if (!m_size) ThrowOutOfRange();
        return static_cast<Node*>(n)->value;
    }
    const T& Checked(NodeBase* n) const {
        if (!m_size) ThrowOutOfRange();
        return static_cast<const Node*>(n)->value;
    }

    void Reset() noexcept {
        m_head.prev = m_head.next = &m_head;
        m_size = 0;
    }
    void Link(NodeBase* before, NodeBase* n) noexcept {
        n->next = before;
        n->prev = before->prev;
        before->prev->next = n;
        before->prev = n;
        ++m_size;
    }
    void Unlink(NodeBase* n) noexcept {
        n->prev->next = n->next;
        n->next->prev = n->prev;
        --m_size;
    }
    // Links all nodes of `other` (same allocator) before `pos`; answers the first of them.
    iterator splice_all(const_iterator pos, KyList& other) noexcept {
        if (other.empty()) return iterator(pos.m_node);
        NodeBase* before = pos.m_node;
        NodeBase* first = other.m_head.next;
        NodeBase* last = other.m_head.prev;
        first->prev = before->prev;
        last->next = before;
        before->prev->next = first;
        before->prev = last;
        m_size += other.m_size;
        other.Reset();
        return iterator(first);
    }
    // Takes the nodes of `other`, which must share this list's allocator; this list must be empty.
    void TakeNodes(KyList& other) noexcept { splice_all(end(), other); }

    IKyAllocator* m_alloc;
    NodeBase m_head; // sentinel: end()
    size_type m_size = 0;
};
