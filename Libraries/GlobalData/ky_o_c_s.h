#pragma once
// A flat vector of (key, value) pairs kept sorted by key, with unique keys: the container of the
// identifier-keyed tables of global data. Look-ups are lower-bound binary searches. It owns the
// pairs, not what their values point to.
#include "KyBase/KyVector.h"

#include <algorithm>
#include <cstddef>
#include <utility>

template <class P>
class ky_o_c_s {
public:
    using value_type = P;
    using key_type = typename P::first_type;
    using iterator = P*;
    using const_iterator = const P*;

    // Inserts at the pair's sorted place; an equal key refuses it and answers (existing, false).
    // Keys that arrive in ascending order are appended without a search.
    std::pair<iterator, bool> insert(const P& pair) {
        if (m_items.empty() || m_items.back().first < pair.first) {
            m_items.push_back(pair);
            return {m_items.end() - 1, true};
        }
        iterator at = lower_bound(pair.first);
        if (at != end() && !(pair.first < at->first)) return {at, false};
        return {m_items.insert(at, pair), true};
    }

    iterator lower_bound(const key_type& key) {
        return std::lower_bound(begin(), end(), key,
                                [](const P& p, const key_type& k) { return p.first < k; });
    }
    const_iterator lower_bound(const key_type& key) const {
        return std::lower_bound(begin(), end(), key,
                                [](const P& p, const key_type& k) { return p.first < k; });
    }
    // The pair with that key, or end().
    iterator find(const key_type& key) {
        iterator at = lower_bound(key);
        return at != end() && !(key < at->first) ? at : end();
    }
    const_iterator find(const key_type& key) const {
        const_iterator at = lower_bound(key);
        return at != end() && !(key < at->first) ? at : end();
    }

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    void reserve(size_t count) { m_items.reserve(count); }
    void clear() { m_items.clear(); }
    // Keeps exactly the present pairs.
    void compact() { m_items.shrink_to_fit(); }

private:
    KyVector<P> m_items;
};
