#pragma once
// The engine's ordered maps over the red-black tree core: KyMap with unique keys and KyMultiMap,
// in which elements with equal keys keep their insertion order. Keys ascend in the order of Less
// (KyLess: integers compare as unsigned numbers). Nodes come from the allocator the map holds.
#include "KyBase/KyOrderedTree.h"

#include <initializer_list>
#include <iterator>
#include <tuple>
#include <utility>

struct KyKeyOfPair {
    template <class P>
    const typename P::first_type& operator()(const P& p) const {
        return p.first;
    }
};

template <class K, class V, class Less = KyLess<K>>
class KyMap : public KyOrderedTree<K, std::pair<const K, V>, KyKeyOfPair, Less, false> {
    using Base = KyOrderedTree<K, std::pair<const K, V>, KyKeyOfPair, Less, false>;

public:
    using mapped_type = V;
    using typename Base::const_iterator;
    using typename Base::iterator;
    using typename Base::value_type;

    KyMap() : Base() {}
    explicit KyMap(IKyAllocator* alloc, const Less& less = Less()) : Base(alloc, less) {}
    KyMap(std::initializer_list<value_type> items, IKyAllocator* alloc = nullptr) : Base(alloc) {
        insert(items.begin(), items.end());
    }

    // An equal key refuses the insertion: answers (existing element, false).
    std::pair<iterator, bool> insert(const value_type& value) {
        return this->EmplaceKeyed(value.first, value);
    }
    std::pair<iterator, bool> insert(value_type&& value) {
        return this->EmplaceKeyed(value.first, std::move(value));
    }
    template <std::input_iterator It>
    void insert(It first, It last) {
        for (; first != last; ++first)
            insert(*first);
    }
    template <class KK, class... Args>
    std::pair<iterator, bool> try_emplace(KK&& key, Args&&... args) {
        const K& k = key;
        return this->EmplaceKeyed(k, std::piecewise_construct, std::forward_as_tuple(std::forward<KK>(key)),
                                  std::forward_as_tuple(std::forward<Args>(args)...));
    }
    template <class... Args>
    std::pair<iterator, bool> emplace(Args&&... args) {
        return this->EmplaceBuilt(std::forward<Args>(args)...);
    }
    template <class M>
    std::pair<iterator, bool> insert_or_assign(const K& key, M&& value) {
        auto r = try_emplace(key, std::forward<M>(value));
        if (!r.second) r.first->second = std::forward<M>(value);
        return r;
    }

    V& operator[](const K& key) { return try_emplace(key).first->second; }
    V& operator[](K&& key) { return try_emplace(std::move(key)).first->second; }
    // at() of a missing key throws os_invalid_argument("key not found").
    V& at(const K& key) {
        auto it = this->find(key);
        if (it == this->end()) ThrowKeyNotFound();
        return it->second;
    }
    const V& at(const K& key) const {
        auto it = this->find(key);
        if (it == this->end()) ThrowKeyNotFound();
        return it->second;
    }
};

template <class K, class V, class Less = KyLess<K>>
class KyMultiMap : public KyOrderedTree<K, std::pair<const K, V>, KyKeyOfPair, Less, true> {
    using Base = KyOrderedTree<K, std::pair<const K, V>, KyKeyOfPair, Less, true>;

public:
    using mapped_type = V;
    using typename Base::const_iterator;
    using typename Base::iterator;
    using typename Base::value_type;

    KyMultiMap() : Base() {}
    explicit KyMultiMap(IKyAllocator* alloc, const Less& less = Less()) : Base(alloc, less) {}
    KyMultiMap(std::initializer_list<value_type> items, IKyAllocator* alloc = nullptr) : Base(alloc) {
        insert(items.begin(), items.end());
    }

    // The new element goes behind every element with an equal key.
    iterator insert(const value_type& value) { return this->EmplaceKeyed(value.first, value).first; }
    iterator insert(value_type&& value) { return this->EmplaceKeyed(value.first, std::move(value)).first; }
    template <std::input_iterator It>
    void insert(It first, It last) {
        for (; first != last; ++first)
            insert(*first);
    }
    template <class... Args>
    iterator emplace(Args&&... args) {
        return this->EmplaceBuilt(std::forward<Args>(args)...).first;
    }
};
