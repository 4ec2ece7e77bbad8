// `InsertionOrderedMap`: a map by key whose walk follows the order in which keys were first
// inserted. The board keeps its coin views in one: the solver announces coins in its own order
// (c0, c1, c2, ... c10), and every choice that takes "the first" of equals (the bot's tie break
// among candidate shots, the fallback coin) must follow that order, not the keys' spelling
// ("c10" sorts before "c2").
// Lookups are linear: a board holds a few dozen bodies, so a scan is cheaper than keeping an index
// in step with erasures.
//
// Thread safety: none; the owner's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

template <typename Key, typename Value>
class InsertionOrderedMap {
  public:
    using value_type = std::pair<Key, Value>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    iterator find(const Key& key) {
        return std::find_if(entries_.begin(), entries_.end(), [&](const value_type& e) { return e.first == key; });
    }
    const_iterator find(const Key& key) const {
        return std::find_if(entries_.begin(), entries_.end(), [&](const value_type& e) { return e.first == key; });
    }
    std::size_t count(const Key& key) const { return find(key) == end() ? 0 : 1; }

    // A key already present keeps its place; a new one goes last.
    Value& operator[](const Key& key) {
        auto it = find(key);
        if (it != end()) return it->second;
        entries_.emplace_back(key, Value{});
        return entries_.back().second;
    }

    // The rest keep their order.
    iterator erase(const_iterator it) { return entries_.erase(it); }
    std::size_t erase(const Key& key) {
        auto it = find(key);
        if (it == end()) return 0;
        entries_.erase(it);
        return 1;
    }

  private:
    std::vector<value_type> entries_;
};
