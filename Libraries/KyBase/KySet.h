#pragma once
// The engine's ordered set over the red-black tree core: unique keys, ascending in the order of Less
// (KyLess: integers compare as unsigned numbers). Elements are read-only through its iterators.
// Nodes come from the allocator the set holds.
#include "KyBase/KyOrderedTree.h"

#include <initializer_list>
#include <iterator>
#include <utility>

struct KyKeyIdentity {
    template <class K>
    const K& operator()(const K& k) const {
        return k;
    }
};

template <class K, class Less = KyLess<K>>
class KySet : public KyOrderedTree<K, K, KyKeyIdentity, Less, false> {
    using Base = KyOrderedTree<K, K, KyKeyIdentity, Less, false>;

public:
    using iterator = typename Base::const_iterator;
    using const_iterator = typename Base::const_iterator;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    KySet() : Base() {}
    explicit KySet(IKyAllocator* alloc, const Less& less = Less()) : Base(alloc, less) {}
    KySet(std::initializer_list<K> items, IKyAllocator* alloc = nullptr) : Base(alloc) {
        insert(items.begin(), items.end());
    }

    iterator begin() const noexcept { return Base::begin(); }
    iterator end() const noexcept { return Base::end(); }
    iterator cbegin() const noexcept { return Base::begin(); }
    iterator cend() const noexcept { return Base::end(); }
    reverse_iterator rbegin() const noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() const noexcept { return reverse_iterator(begin()); }
    iterator find(const K& key) const { return Base::find(key); }
    iterator lower_bound(const K& key) const { return Base::lower_bound(key); }
    iterator upper_bound(const K& key) const { return Base::upper_bound(key); }
    std::pair<iterator, iterator> equal_range(const K& key) const { return Base::equal_range(key); }

    // An equal key refuses the insertion: answers (existing element, false).
    std::pair<iterator, bool> insert(const K& key) { return this->EmplaceKeyed(key, key); }
    std::pair<iterator, bool> insert(K&& key) { return this->EmplaceKeyed(key, std::move(key)); }
    template <std::input_iterator It>
    void insert(It first, It last) {
        for (; first != last; ++first)
            insert(*first);
    }
    // Fills an empty set from keys in strictly ascending order, with no search and no rebalancing:
    // what a large sorted batch is cheapest inserted with. False, changing nothing, when the set is
    // not empty or the keys are not strictly ascending.
    template <std::forward_iterator It>
    bool AssignSorted(It first, It last) {
        return this->BuildFromSorted(first, last);
    }
    template <class... Args>
    std::pair<iterator, bool> emplace(Args&&... args) {
        return this->EmplaceBuilt(std::forward<Args>(args)...);
    }
};
