#pragma once
// The shared body of KyMap, KyMultiMap and KySet: element nodes over the tree core, search,
// insertion, erasure, iteration and copying. Insertion searches from the root, going left when the
// new key is less than the node's key and right otherwise; with unique keys the node that would
// precede the new one is then compared with it and an equal key refuses the insertion; with equal
// keys allowed the new element goes behind the equal ones, so they keep their insertion order.
#include "KyBase/KyAllocNew.h"
#include "KyBase/KyTreeCore.h"
#include "KyBase/os_exception.h"

#include <cstddef>
#include <functional>
#include <iterator>
#include <type_traits>
#include <utility>

// The engine's default key order: integer and enumeration keys compare as unsigned numbers (so a
// negative int sorts after every positive one), pointers by address, everything else with operator<.
template <class K>
struct KyLess {
    bool operator()(const K& a, const K& b) const {
        if constexpr (std::is_integral_v<K> && !std::is_same_v<K, bool>) {
            using U = std::make_unsigned_t<K>;
            return static_cast<U>(a) < static_cast<U>(b);
        } else if constexpr (std::is_enum_v<K>) {
            using U = std::make_unsigned_t<std::underlying_type_t<K>>;
            return static_cast<U>(a) < static_cast<U>(b);
        } else if constexpr (std::is_pointer_v<K>) {
            return std::less<K>()(a, b);
        } else {
            return a < b;
        }
    }
};

template <class Key, class Value, class KeyOf, class Less, bool Multi>
class KyOrderedTree {
protected:
    struct Node : KyTreeNode {
        template <class... Args>
        explicit Node(Args&&... args) : value(std::forward<Args>(args)...) {}
        Value value;
    };

    template <bool Const>
    class Iter {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = Value;
        using difference_type = ptrdiff_t;
        using pointer = std::conditional_t<Const, const Value*, Value*>;
        using reference = std::conditional_t<Const, const Value&, Value&>;

        Iter() = default;
        template <bool C = Const, class = std::enable_if_t<C>>
        Iter(const Iter<false>& other) : m_node(other.m_node), m_nil(other.m_nil) {}

        reference operator*() const { return static_cast<Node*>(m_node)->value; }
        pointer operator->() const { return &static_cast<Node*>(m_node)->value; }
        Iter& operator++() {
            m_node = TreeNext(m_node, m_nil);
            return *this;
        }
        Iter operator++(int) {
            Iter old = *this;
            ++*this;
            return old;
        }
        Iter& operator--() {
            m_node = TreePrev(m_node, m_nil);
            return *this;
        }
        Iter operator--(int) {
            Iter old = *this;
            --*this;
            return old;
        }
        friend bool operator==(const Iter& a, const Iter& b) { return a.m_node == b.m_node; }

    private:
        friend class KyOrderedTree;
        friend class Iter<!Const>;
        Iter(KyTreeNode* node, KyTreeNode* nil) : m_node(node), m_nil(nil) {}
        KyTreeNode* m_node = nullptr;
        KyTreeNode* m_nil = nullptr;
    };

public:
    using key_type = Key;
    using value_type = Value;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using key_compare = Less;
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    explicit KyOrderedTree(IKyAllocator* alloc = nullptr, const Less& less = Less()) : m_less(less) {
        m_tree.alloc = alloc ? alloc : KyDefaultAllocator();
        m_tree.multi = Multi;
        TreeInitEmpty(m_tree);
    }
    // A copy allocates from the same allocator as its source and keeps its order of equal keys.
    KyOrderedTree(const KyOrderedTree& other) : KyOrderedTree(other.m_tree.alloc, other.m_less) {
        CopyFrom(other);
    }
    // The moved-from container is empty and stays usable.
    KyOrderedTree(KyOrderedTree&& other) noexcept : m_tree(other.m_tree), m_less(other.m_less) {
        other.m_tree.header = other.m_tree.nil = nullptr;
        other.m_tree.count = 0;
    }
    ~KyOrderedTree() {
        clear();
        TreeFreeEmpty(m_tree);
    }

    KyOrderedTree& operator=(const KyOrderedTree& other) {
        if (this != &other) {
            KyOrderedTree copy(m_tree.alloc, other.m_less);
            copy.CopyFrom(other);
            swap(copy);
        }
        return *this;
    }
    KyOrderedTree& operator=(KyOrderedTree&& other) noexcept {
        if (this != &other) {
            clear();
            TreeFreeEmpty(m_tree);
            m_tree = other.m_tree;
            m_less = other.m_less;
            other.m_tree.header = other.m_tree.nil = nullptr;
            other.m_tree.count = 0;
        }
        return *this;
    }

    IKyAllocator* get_allocator() const noexcept { return m_tree.alloc; }
    key_compare key_comp() const { return m_less; }
    // The tree the core routines work on, for diagnostics (its header is null once moved from).
    const KyTree& TreeCore() const noexcept { return m_tree; }

    iterator begin() noexcept { return MakeIter(m_tree.header ? m_tree.header->left : nullptr); }
    const_iterator begin() const noexcept { return MakeIter(m_tree.header ? m_tree.header->left : nullptr); }
    const_iterator cbegin() const noexcept { return begin(); }
    iterator end() noexcept { return MakeIter(m_tree.header); }
    const_iterator end() const noexcept { return MakeIter(m_tree.header); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    bool empty() const noexcept { return m_tree.count == 0; }
    size_type size() const noexcept { return m_tree.count; }

    void clear() noexcept {
        if (!m_tree.header) return;
        FreeSubtree(m_tree.header->parent);
        m_tree.header->parent = m_tree.nil;
        m_tree.header->left = m_tree.header->right = m_tree.header;
        m_tree.count = 0;
    }

    // The first element whose key is not less than `key`.
    iterator lower_bound(const Key& key) { return MakeIter(LowerBound(key)); }
    const_iterator lower_bound(const Key& key) const { return MakeIter(LowerBound(key)); }
    // The first element whose key is greater than `key`.
    iterator upper_bound(const Key& key) { return MakeIter(UpperBound(key)); }
    const_iterator upper_bound(const Key& key) const { return MakeIter(UpperBound(key)); }
    std::pair<iterator, iterator> equal_range(const Key& key) { return {lower_bound(key), upper_bound(key)}; }
    std::pair<const_iterator, const_iterator> equal_range(const Key& key) const {
        return {lower_bound(key), upper_bound(key)};
    }
    // With equal keys, the first of them in insertion order.
    iterator find(const Key& key) { return MakeIter(Find(key)); }
    const_iterator find(const Key& key) const { return MakeIter(Find(key)); }
    bool contains(const Key& key) const { return Find(key) != m_tree.header; }
    size_type count(const Key& key) const {
        if constexpr (!Multi) {
            return contains(key) ? 1 : 0;
        } else {
            size_type n = 0;
            for (auto r = equal_range(key); r.first != r.second; ++r.first)
                ++n;
            return n;
        }
    }

    // Answers the element after the erased one; erasing end() does nothing.
    iterator erase(const_iterator pos) noexcept {
        KyTreeNode* n = pos.m_node;
        if (!n || n == m_tree.header) return end();
        KyTreeNode* next = TreeNext(n, m_tree.nil);
        DestroyNode(static_cast<Node*>(TreeEraseRebalance(n, m_tree.header, m_tree.nil)));
        --m_tree.count;
        return MakeIter(next);
    }
    iterator erase(iterator pos) noexcept { return erase(const_iterator(pos)); }
    iterator erase(const_iterator first, const_iterator last) noexcept {
        while (first != last)
            first = erase(first);
        return MakeIter(last.m_node);
    }
    // Erases every element with this key; answers how many.
    size_type erase(const Key& key) {
        auto range = equal_range(key);
        size_type n = 0;
        while (range.first != range.second) {
            range.first = erase(range.first);
            ++n;
        }
        return n;
    }

    void swap(KyOrderedTree& other) noexcept {
        std::swap(m_tree, other.m_tree);
        std::swap(m_less, other.m_less);
    }

    friend bool operator==(const KyOrderedTree& a, const KyOrderedTree& b) {
        if (a.size() != b.size()) return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (!(*i == *j)) return false;
        return true;
    }

protected:
    static const Key& KeyOfNode(const KyTreeNode* n) { return KeyOf()(static_cast<const Node*>(n)->value); }

    iterator MakeIter(KyTreeNode* n) const noexcept { return iterator(n, m_tree.nil); }

    void EnsureInit() {
        if (!m_tree.header) TreeInitEmpty(m_tree);
    }

    KyTreeNode* LowerBound(const Key& key) const {
        KyTreeNode* y = m_tree.header;
        if (!y) return nullptr;
        KyTreeNode* x = y->parent;
        while (x != m_tree.nil) {
            if (!m_less(KeyOfNode(x), key)) {
                y = x;
                x = x->left;
            } else {
                x = x->right;
            }
        }
        return y;
    }
    KyTreeNode* UpperBound(const Key& key) const {
        KyTreeNode* y = m_tree.header;
        if (!y) return nullptr;
        KyTreeNode* x = y->parent;
        while (x != m_tree.nil) {
            if (m_less(key, KeyOfNode(x))) {
                y = x;
                x = x->left;
            } else {
                x = x->right;
            }
        }
        return y;
    }
    KyTreeNode* Find(const Key& key) const {
        KyTreeNode* j = LowerBound(key);
        return (j == m_tree.header || m_less(key, KeyOfNode(j))) ? m_tree.header : j;
    }

    // Where a new key goes: its parent and side. With unique keys, answers the element with an equal
    // key when there is one (nothing is to be inserted then), else null.
    KyTreeNode* InsertPos(const Key& key, KyTreeNode*& parent, bool& left) {
        EnsureInit();
        KyTreeNode* y = m_tree.header;
        // A key above every element goes behind the largest, where the search from the root would
        // end: keys inserted in ascending order need no search.
        if (m_tree.count > 0 && m_less(KeyOfNode(y->right), key)) {
            parent = y->right;
            left = false;
            return nullptr;
        }
        KyTreeNode* x = y->parent;
        bool less = true;
        while (x != m_tree.nil) {
            y = x;
            less = m_less(key, KeyOfNode(x));
            x = less ? x->left : x->right;
        }
        parent = y;
        left = less;
        if constexpr (Multi) {
            return nullptr;
        } else {
            KyTreeNode* before = y;
            if (less) {
                if (before == m_tree.header->left) return nullptr; // would become the smallest
                before = TreePrev(before, m_tree.nil);
            }
            return m_less(KeyOfNode(before), key) ? nullptr : before;
        }
    }

    iterator Link(Node* n, KyTreeNode* parent, bool left) noexcept {
        TreeInsertRebalance(left, parent, n, m_tree.header, m_tree.nil);
        ++m_tree.count;
        return MakeIter(n);
    }

    // Insertion with the key known before the element is built: nothing is allocated for a refused key.
    template <class... Args>
    std::pair<iterator, bool> EmplaceKeyed(const Key& key, Args&&... args) {
        KyTreeNode* parent;
        bool left;
        if (KyTreeNode* same = InsertPos(key, parent, left)) return {MakeIter(same), false};
        Node* n = KyAllocNew<Node>(m_tree.alloc, std::forward<Args>(args)...);
        return {Link(n, parent, left), true};
    }
    // Insertion that builds the element first to learn its key; a refused element is dropped again.
    template <class... Args>
    std::pair<iterator, bool> EmplaceBuilt(Args&&... args) {
        Node* n = KyAllocNew<Node>(m_tree.alloc, std::forward<Args>(args)...);
        KyTreeNode* parent;
        bool left;
        KyTreeNode* same;
        try {
            same = InsertPos(KeyOf()(n->value), parent, left);
        } catch (...) {
            DestroyNode(n);
            throw;
        }
        if (same) {
            DestroyNode(n);
            return {MakeIter(same), false};
        }
        return {Link(n, parent, left), true};
    }

    void DestroyNode(Node* n) noexcept { KyAllocDelete(m_tree.alloc, n); }

    void FreeSubtree(KyTreeNode* n) noexcept {
        // Recursion only on the right: the depth is at most the tree's height.
        while (n != m_tree.nil) {
            FreeSubtree(n->right);
            KyTreeNode* left = n->left;
            DestroyNode(static_cast<Node*>(n));
            n = left;
        }
    }

    // Fills an empty container from elements whose keys are strictly ascending, building the tree at
    // once (TreeBuildFromChain). False, changing nothing, when the container is not empty or a key
    // is not greater than the one before it. The nodes are made first, chained through their right
    // links, so that a failed allocation frees them and leaves the container empty.
    template <class It>
    bool BuildFromSorted(It first, It last) {
        if (m_tree.count != 0) return false;
        size_t count = 0;
        for (It prev = first, it = first; it != last; prev = it, ++it, ++count)
            if (count != 0 && !m_less(KeyOf()(*prev), KeyOf()(*it))) return false;
        if (count == 0) return true;
        EnsureInit();
        KyTreeNode* chain = nullptr;
        KyTreeNode** tail = &chain;
        try {
            for (It it = first; it != last; ++it) {
                Node* n = KyAllocNew<Node>(m_tree.alloc, *it);
                *tail = n;
                tail = &n->right;
            }
        } catch (...) {
            *tail = nullptr;
            while (KyTreeNode* n = chain) {
                chain = n->right;
                DestroyNode(static_cast<Node*>(n));
            }
            throw;
        }
        TreeBuildFromChain(chain, count, m_tree.header, m_tree.nil);
        m_tree.count = count;
        return true;
    }

    // Appends the elements of `other` (already in order) at the largest end.
    void CopyFrom(const KyOrderedTree& other) {
        if (!other.m_tree.header) return;
        EnsureInit();
        for (auto it = other.begin(); it != other.end(); ++it) {
            Node* n = KyAllocNew<Node>(m_tree.alloc, *it);
            KyTreeNode* parent = m_tree.header->right; // the largest node, or the header when empty
            Link(n, parent, false);
        }
    }

    KyTree m_tree;
    [[no_unique_address]] Less m_less;
};
