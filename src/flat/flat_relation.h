// Ordered set, map and multimap stored as a flat sorted base plus an overlay.
//
// A model's big relations arrive in key order (the writer writes them so, the
// path search finds them so) and change little afterwards.  Entries that
// arrive in order are appended to the base, a sorted array that never moves
// (`tchunked_array`); anything else goes to the overlay, an ordered B-tree.
// Erasing a base entry marks it dead.  Iteration merges the two by key; equal
// keys of a multimap come from the base first, then from the overlay, which
// is their insertion order because an entry is only appended to the base
// while no overlay entry has a key as large.
//
// The interface is that of the standard ordered containers, with the
// B-tree's rule that insert and erase invalidate iterators (except the one
// erase returns).  A hint is only a hint: a multimap entry always goes after
// its equal keys, as with the hint end().
//
// Costs (n in the base, k in the overlay): appending in order O(1); find,
// lower_bound, insert, erase O(log n + log k); a step of iteration O(1)
// amortised (dead entries are skipped by `tdead_bits`).
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

#include "flat/chunked_array.h"
#include "flat/dead_bits.h"

namespace ufm_flat {

// Key: the key type; Value: what the container holds (the key itself, or a
// pair of a const key and a value); Overlay: the ordered container for
// entries out of order, with the same value type; Multi: equal keys allowed.
template <class Key, class Value, class Overlay, bool Multi>
class tflat_relation {
  using self = tflat_relation;
  using ov_iter = typename Overlay::iterator;
  using ov_citer = typename Overlay::const_iterator;

 public:
  using key_type = Key;
  using value_type = Value;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using key_compare = std::less<Key>;
  using reference = Value&;
  using const_reference = const Value&;
  static constexpr bool is_map = !std::is_same_v<Key, Value>;

  template <bool Const>
  class titer {
    using owner = std::conditional_t<Const, const self, self>;
    using oiter = std::conditional_t<Const, ov_citer, ov_iter>;
    friend class tflat_relation;
    template <bool>
    friend class titer;

   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    // Set entries are never changed through an iterator.
    using reference = std::conditional_t<Const || !is_map, const Value&, Value&>;
    using pointer = std::remove_reference_t<reference>*;

    titer() = default;
    template <bool C = Const, class = std::enable_if_t<C>>
    titer(const titer<false>& o) : c_(o.c_), b_(o.b_), o_(o.o_), in_base_(o.in_base_) {}

    reference operator*() const { return in_base_ ? c_->base_[b_] : *o_; }
    pointer operator->() const { return &**this; }

    titer& operator++() {
      if (in_base_)
        b_ = c_->next_live(b_ + 1);
      else
        ++o_;
      settle();
      return *this;
    }
    titer operator++(int) {
      titer t = *this;
      ++*this;
      return t;
    }
    // The previous entry is the larger of the previous base and overlay
    // entries; on equal keys the overlay's, which came later.
    titer& operator--() {
      const std::size_t pb = c_->prev_live(b_);
      const bool has_pb = pb != npos;
      const bool has_po = o_ != c_->ov_.begin();
      if (has_po && (!has_pb || !(key_of(*std::prev(o_)) < key_of(c_->base_[pb])))) {
        --o_;
        in_base_ = false;
      } else {
        b_ = pb;
        in_base_ = true;
      }
      return *this;
    }
    titer operator--(int) {
      titer t = *this;
      --*this;
      return t;
    }

    friend bool operator==(const titer& a, const titer& b) { return a.b_ == b.b_ && a.o_ == b.o_; }

   private:
    titer(owner* c, std::size_t b, oiter o) : c_(c), b_(b), o_(o) { settle(); }

    // The base entry is current when there is one and the overlay's is not
    // smaller (equal keys: the base's first).
    void settle() {
      in_base_ = b_ < c_->base_.size() && (o_ == c_->ov_.end() || !(key_of(*o_) < key_of(c_->base_[b_])));
    }

    owner* c_ = nullptr;
    std::size_t b_ = 0;  // the next live base entry, or the base's size
    oiter o_{};          // the next overlay entry
    bool in_base_ = false;
  };

  using iterator = titer<false>;
  using const_iterator = titer<true>;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  tflat_relation() = default;
  tflat_relation(std::initializer_list<Value> il) { insert(il.begin(), il.end()); }
  template <class It>
  tflat_relation(It first, It last) {
    insert(first, last);
  }
  tflat_relation(const tflat_relation&) = default;
  tflat_relation(tflat_relation&& o) noexcept
      : base_(std::move(o.base_)), dead_(std::move(o.dead_)), ov_(std::move(o.ov_)) {
    o.dead_.clear();
    o.ov_.clear();
  }
  tflat_relation& operator=(const tflat_relation& o) {
    if (this != &o) *this = tflat_relation(o);
    return *this;
  }
  tflat_relation& operator=(tflat_relation&& o) noexcept {
    swap(o);
    o.clear();
    return *this;
  }
  tflat_relation& operator=(std::initializer_list<Value> il) {
    clear();
    insert(il.begin(), il.end());
    return *this;
  }

  void swap(tflat_relation& o) noexcept {
    base_.swap(o.base_);
    std::swap(dead_, o.dead_);
    ov_.swap(o.ov_);
  }
  friend void swap(tflat_relation& a, tflat_relation& b) noexcept { a.swap(b); }

  // --- iteration -----------------------------------------------------------

  iterator begin() { return iterator(this, next_live(0), ov_.begin()); }
  iterator end() { return iterator(this, base_.size(), ov_.end()); }
  const_iterator begin() const { return const_iterator(this, next_live(0), ov_.begin()); }
  const_iterator end() const { return const_iterator(this, base_.size(), ov_.end()); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  std::size_t size() const { return base_.size() - dead_.count() + ov_.size(); }
  bool empty() const { return size() == 0; }

  void clear() {
    base_.clear();
    dead_.clear();
    ov_.clear();
  }

  // --- lookup --------------------------------------------------------------

  iterator find(const Key& k) { return find_in(*this, k); }
  const_iterator find(const Key& k) const { return find_in(*this, k); }
  bool contains(const Key& k) const {
    if constexpr (!Multi) {
      const std::size_t i = base_lower(k);
      if (i < base_.size() && !(k < key_of(base_[i]))) return !dead(i);
      return ov_.contains(k);
    } else {
      return find(k) != end();
    }
  }
  std::size_t count(const Key& k) const {
    if constexpr (!Multi) {
      return contains(k) ? 1 : 0;
    } else {
      std::size_t n = ov_.count(k);
      for (std::size_t i = base_lower(k), e = base_upper(k); i < e; ++i) n += dead(i) ? 0 : 1;
      return n;
    }
  }
  iterator lower_bound(const Key& k) { return iterator(this, next_live(base_lower(k)), ov_.lower_bound(k)); }
  const_iterator lower_bound(const Key& k) const {
    return const_iterator(this, next_live(base_lower(k)), ov_.lower_bound(k));
  }
  iterator upper_bound(const Key& k) { return iterator(this, next_live(base_upper(k)), ov_.upper_bound(k)); }
  const_iterator upper_bound(const Key& k) const {
    return const_iterator(this, next_live(base_upper(k)), ov_.upper_bound(k));
  }
  std::pair<iterator, iterator> equal_range(const Key& k) { return {lower_bound(k), upper_bound(k)}; }
  std::pair<const_iterator, const_iterator> equal_range(const Key& k) const { return {lower_bound(k), upper_bound(k)}; }

  // --- insertion -----------------------------------------------------------

  auto insert(const Value& v) { return emplace_value(Value(v)); }
  auto insert(Value&& v) { return emplace_value(std::move(v)); }
  template <class P, class = std::enable_if_t<is_map && std::is_constructible_v<Value, P&&>>>
  auto insert(P&& p) {
    return emplace_value(Value(std::forward<P>(p)));
  }
  iterator insert(const_iterator, const Value& v) { return result_iterator(insert(v)); }
  iterator insert(const_iterator, Value&& v) { return result_iterator(insert(std::move(v))); }
  template <class It>
  void insert(It first, It last) {
    for (; first != last; ++first) emplace_value(Value(*first));
  }
  void insert(std::initializer_list<Value> il) { insert(il.begin(), il.end()); }

  template <class... A>
  auto emplace(A&&... a) {
    return emplace_value(Value(std::forward<A>(a)...));
  }
  // A reader that fills a relation in key order: the entry given by its key
  // is appended, built in place, when it belongs at the end (as
  // emplace_hint(end(), ...) would put it there); false, and nothing done,
  // when it does not.  No iterator is made, which is most of the cost of
  // an append.
  template <class... A>
  bool try_append(const Key& k, A&&... a) {
    if (!appends(k)) return false;
    base_.emplace_back(k, std::forward<A>(a)...);
    if (!dead_.empty()) dead_.cover(base_.size());
    return true;
  }
  // Readers and searches fill a relation in key order with the hint end():
  // an entry given by its key that belongs at the end is built in place.
  template <class A0, class... A>
  iterator emplace_hint(const_iterator, A0&& a0, A&&... a) {
    if constexpr (std::is_same_v<std::remove_cvref_t<A0>, Key>) {
      if (appends(a0)) return append_base(std::forward<A0>(a0), std::forward<A>(a)...);
    }
    return result_iterator(emplace_value(Value(std::forward<A0>(a0), std::forward<A>(a)...)));
  }

  // Maps: entries (key, value) given in key order, equal keys in their
  // order, each entered as emplace(key, value) would enter it (a key there
  // already keeps its value), in one forward pass: the base is searched on
  // from where the last key was, the overlay is given the place after the
  // last entry it took as a hint.  O(n + m log) for n entries given, m of
  // them between the base's entries, against n binary searches of the base.
  template <class It, bool M = is_map, class = std::enable_if_t<M && !Multi>>
  void insert_sorted(It first, It last) {
    std::size_t from = 0;
    ov_iter hint = ov_.begin();
    for (; first != last; ++first) {
      const Key& k = first->first;
      if (appends(k)) {
        append_base(k, first->second);
        continue;
      }
      const std::size_t i = base_lower_from(from, k);
      from = i;
      if (i < base_.size() && !(k < key_of(base_[i]))) {
        if (!dead(i)) continue;
        base_.rebuild(i, k, first->second);
        revive(i);
        continue;
      }
      hint = std::next(ov_.insert(hint, Value(k, first->second)));
    }
  }

  // Maps: the value of key k, a default one inserted when there is none.
  template <bool M = is_map, class = std::enable_if_t<M && !Multi>>
  auto& operator[](const Key& k) {
    iterator it = find(k);
    if (it == end())
      it = emplace_value(Value(std::piecewise_construct, std::forward_as_tuple(k), std::tuple<>())).first;
    return it->second;
  }
  template <bool M = is_map, class = std::enable_if_t<M && !Multi>>
  auto& at(const Key& k) {
    iterator it = find(k);
    if (it == end()) throw std::out_of_range("flat map: no such key");
    return it->second;
  }
  template <bool M = is_map, class = std::enable_if_t<M && !Multi>>
  const auto& at(const Key& k) const {
    const_iterator it = find(k);
    if (it == end()) throw std::out_of_range("flat map: no such key");
    return it->second;
  }

  // --- erasure -------------------------------------------------------------

  iterator erase(const_iterator pos) {
    if (pos.in_base_) {
      mark_dead(pos.b_);
      return iterator(this, next_live(pos.b_ + 1), ov_iterator(pos.o_));
    }
    return iterator(this, pos.b_, ov_.erase(pos.o_));
  }
  iterator erase(iterator pos) { return erase(const_iterator(pos)); }
  iterator erase(const_iterator first, const_iterator last) {
    // Overlay iterators do not survive an erase: count, then erase in turn.
    std::size_t n = static_cast<std::size_t>(std::distance(first, last));
    iterator it(this, first.b_, ov_iterator(first.o_));
    while (n-- > 0) it = erase(it);
    return it;
  }
  std::size_t erase(const Key& k) {
    std::size_t n = ov_.erase(k);
    for (std::size_t i = base_lower(k), e = base_upper(k); i < e; ++i) {
      if (!dead(i)) {
        mark_dead(i);
        ++n;
      }
    }
    return n;
  }

  // --- comparison ----------------------------------------------------------

  friend bool operator==(const tflat_relation& a, const tflat_relation& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

  // Calls f(entry) for the live base entries at places [first, last), in
  // order: with an empty overlay, the entries of the relation in its order,
  // without the cost of an iterator that merges the two.
  template <class F>
  void for_each_in_base(std::size_t first, std::size_t last, F&& f) const {
    last = std::min(last, base_.size());
    if (dead_.empty()) {
      for (std::size_t i = first; i < last; ++i) f(base_[i]);
    } else {
      for (std::size_t i = first; i < last; ++i) {
        if (!dead(i)) f(base_[i]);
      }
    }
  }

  // Entries of the base never move until clear(), compact(), append() or
  // assignment: the place of one is a handle that survives inserting and
  // erasing (an erased entry is dead there, and may come alive again when
  // its key is inserted anew).  The base place of the entry at `it`, or
  // kNoPlace when it is in the overlay or `it` is the end.
  static constexpr std::size_t kNoPlace = static_cast<std::size_t>(-1);
  std::size_t base_place(const_iterator it) const { return it.in_base_ ? it.b_ : kNoPlace; }
  // The entry at a base place, when it is live; nullptr otherwise.
  Value* live_at(std::size_t place) { return place < base_.size() && !dead(place) ? &base_[place] : nullptr; }
  // Asks the processor to fetch the entry at a base place ahead of its use.
  void prefetch(std::size_t place) const {
    if (place < base_.size()) __builtin_prefetch(&base_[place], 1);
  }

  // Entries in the base, dead among them, and in the overlay: for tests and
  // benchmarks of the representation.
  std::size_t base_entries() const { return base_.size(); }
  std::size_t dead_entries() const { return dead_.count(); }
  std::size_t overlay_entries() const { return ov_.size(); }

  // Inserts every entry of `from` in its order, each as with the hint end();
  // `from` is empty afterwards, and its memory is taken over or freed as
  // its entries move, so that the two never hold them twice.
  void append(tflat_relation&& from) {
    using tbase = tchunked_array<Value>;
    if (from.ov_.empty() && from.dead_.empty() && base_.size() >= tbase::kBlock && from.base_.size() >= tbase::kBlock &&
        appends(key_of(from.base_[0]))) {
      // Large and in order: the blocks of `from` move over as they are.  The
      // rest of this base's last block is filled with erased copies of its
      // last key (with default values), so that the base stays sorted.
      const std::size_t n = base_.size();
      const std::size_t pad = (tbase::kBlock - n % tbase::kBlock) % tbase::kBlock;
      const Key last = key_of(base_.back());
      for (std::size_t i = 0; i < pad; ++i) {
        if constexpr (is_map)
          base_.emplace_back(std::piecewise_construct, std::forward_as_tuple(last), std::tuple<>());
        else
          base_.emplace_back(last);
      }
      base_.splice_back(std::move(from.base_));
      dead_.cover(base_.size());
      for (std::size_t i = n; i < n + pad; ++i) dead_.set(i);
      from.clear();
      return;
    }
    if (from.ov_.empty() && from.dead_.empty()) {
      from.base_.drain([&](Value&& v) { emplace_value(std::move(v)); });
      from.clear();
      return;
    }
    for (iterator it = from.begin(), e = from.end(); it != e; ++it) emplace_value(std::move(mutable_ref(*it)));
    from.clear();
  }

  // Moves every entry into the base: the overlay and the dead entries are
  // gone afterwards.  O(n + k).
  void compact() {
    if (ov_.empty() && dead_.empty()) return;
    tchunked_array<Value> merged;
    merged.reserve_first(size());
    for (iterator it = begin(), e = end(); it != e; ++it) merged.emplace_back(std::move(mutable_ref(*it)));
    clear();
    base_.swap(merged);
  }

 private:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  template <bool C>
  friend class titer;

  static const Key& key_of(const Value& v) {
    if constexpr (is_map)
      return v.first;
    else
      return v;
  }
  // The stored entry, for moving it out while the container is emptied.
  static Value& mutable_ref(const Value& v) { return const_cast<Value&>(v); }

  // The overlay's iterator for a const one: erasing the empty range there
  // returns it.
  ov_iter ov_iterator(ov_citer it) { return ov_.erase(it, it); }

  bool dead(std::size_t i) const { return dead_.test(i); }
  void mark_dead(std::size_t i) {
    dead_.cover(base_.size());
    dead_.set(i);
  }
  void revive(std::size_t i) { dead_.reset(i); }

  // The first live base entry at i or after, or the base's size.
  std::size_t next_live(std::size_t i) const {
    const std::size_t n = base_.size();
    if (dead_.empty() || i >= n) return std::min(i, n);
    return std::min(dead_.next_live(i), n);
  }
  // The last live base entry before i, or npos.
  std::size_t prev_live(std::size_t i) const { return dead_.prev_live(std::min(i, base_.size())); }

  std::size_t base_lower(const Key& k) const {
    std::size_t lo = 0, n = base_.size();
    while (n > 0) {
      const std::size_t half = n / 2;
      if (key_of(base_[lo + half]) < k) {
        lo += half + 1;
        n -= half + 1;
      } else {
        n = half;
      }
    }
    return lo;
  }
  // base_lower(k) for a key whose lower bound is `from` or after: the
  // distance is found in doubling steps, then searched.
  std::size_t base_lower_from(std::size_t from, const Key& k) const {
    const std::size_t n = base_.size();
    std::size_t lo = from, hi = from, step = 1;
    while (hi < n && key_of(base_[hi]) < k) {
      lo = hi + 1;
      hi = from + step;
      step *= 2;
    }
    hi = std::min(hi, n);
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (key_of(base_[mid]) < k) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }
  std::size_t base_upper(const Key& k) const {
    std::size_t lo = 0, n = base_.size();
    while (n > 0) {
      const std::size_t half = n / 2;
      if (!(k < key_of(base_[lo + half]))) {
        lo += half + 1;
        n -= half + 1;
      } else {
        n = half;
      }
    }
    return lo;
  }

  template <class C>
  static auto find_in(C& c, const Key& k) {
    const std::size_t i = c.base_lower(k);
    const std::size_t live = c.next_live(i);
    if (live < c.base_.size() && !(k < key_of(c.base_[live])))
      return decltype(c.begin())(&c, live, c.ov_.lower_bound(k));
    auto o = c.ov_.find(k);
    if (o == c.ov_.end()) return c.end();
    return decltype(c.begin())(&c, c.next_live(c.base_upper(k)), o);
  }

  static iterator result_iterator(iterator it) { return it; }
  static iterator result_iterator(std::pair<iterator, bool> r) { return r.first; }

  // Whether an entry of key k belongs at the end of the base: beyond
  // (multimap: not before) the base's last key.  Every overlay key is below
  // that last key (the overlay only takes what does not append, and is
  // emptied whenever the base is), so the entry is beyond the overlay too.
  bool appends(const Key& k) const {
    if (base_.empty()) return true;
    return Multi ? !(k < key_of(base_.back())) : key_of(base_.back()) < k;
  }

  template <class... A>
  iterator append_base(A&&... a) {
    base_.emplace_back(std::forward<A>(a)...);
    if (!dead_.empty()) dead_.cover(base_.size());
    iterator it;
    it.c_ = this;
    it.b_ = base_.size() - 1;
    it.o_ = ov_.end();
    it.in_base_ = true;
    return it;
  }

  auto emplace_value(Value&& v) {
    const Key& k = key_of(v);
    if (appends(k)) {
      iterator it = append_base(std::move(v));
      if constexpr (Multi)
        return it;
      else
        return std::pair<iterator, bool>(it, true);
    }
    if constexpr (Multi) {
      ov_iter o = ov_.insert(std::move(v));
      return iterator(this, next_live(base_upper(key_of(*o))), o);
    } else {
      const std::size_t i = base_lower(k);
      if (i < base_.size() && !(k < key_of(base_[i]))) {
        if (!dead(i)) return std::pair<iterator, bool>(iterator(this, i, ov_.lower_bound(k)), false);
        base_.rebuild(i, std::move(v));
        revive(i);
        return std::pair<iterator, bool>(iterator(this, i, ov_.lower_bound(key_of(base_[i]))), true);
      }
      auto [o, fresh] = ov_.insert(std::move(v));
      return std::pair<iterator, bool>(iterator(this, next_live(i), o), fresh);
    }
  }

  tchunked_array<Value> base_;
  tdead_bits dead_;  // the erased base entries
  Overlay ov_;
};

}  // namespace ufm_flat
