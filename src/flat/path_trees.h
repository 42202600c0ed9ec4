// A multimap from port pairs to port sequences, stored as prefix trees.
//
// The paths of one first port share their beginnings: a path found by the
// path search is a stored path followed by one port.  So the entries whose
// key starts at port f are nodes of one tree: a node is (its parent, its
// last port), 8 bytes, node 0 is the empty sequence, and an entry is the
// number of its node, 4 bytes.  A prefix that is not itself an entry is a
// node but no entry.  The entry's key is (f, the node's last port); an entry
// whose key does not end in its sequence's last port (only a hand-made file
// holds one) gets a marker node of its own below the sequence's node, which
// carries the key and adds no port.
//
// Order and results are those of a multimap: ascending keys, equal keys in
// insertion order, a new entry after the existing ones of its key.  A
// sequence is spelled out only where one is read: an iterator spells the
// entry it points at when it is dereferenced (key() and spell() are the
// cheap ways to get at less).
//
// Insertion finds the prefix through a map of (node, port) to child that a
// tree gets when it is first inserted into and loses when an insertion goes
// to a later tree (an in-order fill keeps one map at a time) or at seal().
// Iterators are invalidated by every change, as with the flat relations.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

namespace ufm_flat {

template <class Pair, class Seq>
class tpath_trees {
 public:
  using port_type = typename Seq::value_type;
  using key_type = Pair;
  using size_type = std::size_t;

  // What an iterator shows: the key and the spelled-out sequence.
  struct value_type {
    Pair first;
    Seq second;
    friend bool operator==(const value_type&, const value_type&) = default;
    operator std::pair<Pair, Seq>() const { return {first, second}; }
  };

  static constexpr std::uint32_t kMarker = 1u << 31;   // in tnode::parent: a key marker
  static constexpr std::uint32_t kNone = kMarker - 1;  // parent of node 0

  struct tnode {
    std::uint32_t parent;  // node number in the same tree, kMarker set on a marker
    port_type port;        // the last port; a marker's: the key's second port
  };

  struct ttree {
    port_type from{};
    std::vector<tnode> nodes{tnode{kNone, port_type{}}};
    std::vector<std::uint32_t> entries;  // node numbers in entry order, unless dense
    // Dense: the entries are the nodes from this one on, in entry order (the
    // nodes before it are prefixes and no entries), and `entries` is empty.
    std::uint32_t dense_from = 0;

    std::size_t entry_count() const { return dense_from != 0 ? nodes.size() - dense_from : entries.size(); }
    std::uint32_t entry_node(std::size_t entry) const {
      return dense_from != 0 ? dense_from + static_cast<std::uint32_t>(entry) : entries[entry];
    }
    // While filled: each node's first child, and the other children by
    // (node, port).
    std::vector<std::uint32_t> first_child;
    absl::flat_hash_map<std::uint64_t, std::uint32_t> children;
    bool indexed = false;  // first_child and children hold every node

    port_type last_port(std::size_t entry) const { return nodes[entry_node(entry)].port; }
    // The sequence of node `n` (a marker: that of its node) into `out`.
    void spell(std::uint32_t n, Seq& out) const {
      out.clear();
      if (nodes[n].parent & kMarker) n = nodes[n].parent & ~kMarker;
      for (; n != 0; n = nodes[n].parent) out.push_back(nodes[n].port);
      std::reverse(out.begin(), out.end());
    }
    std::size_t length(std::uint32_t n) const {
      if (nodes[n].parent & kMarker) n = nodes[n].parent & ~kMarker;
      std::size_t len = 0;
      for (; n != 0; n = nodes[n].parent) ++len;
      return len;
    }
    // For every node the length of its sequence (a marker: its node's)
    // and, where `first` is given, the first port of it: O(nodes), in any
    // order of the nodes.
    void lengths(std::vector<std::uint32_t>& length, std::vector<port_type>* first = nullptr) const {
      length.assign(nodes.size(), kNone);
      length[0] = 0;
      if (first != nullptr) first->assign(nodes.size(), port_type{});
      std::vector<std::uint32_t> up;
      for (std::size_t i = 1; i < nodes.size(); ++i) {
        // Up to a node whose length is known, then down again.
        for (auto k = static_cast<std::uint32_t>(i); length[k] == kNone; k = nodes[k].parent & ~kMarker)
          up.push_back(k);
        for (; !up.empty(); up.pop_back()) {
          const std::uint32_t u = up.back(), parent = nodes[u].parent & ~kMarker;
          const bool marker = (nodes[u].parent & kMarker) != 0;
          length[u] = marker ? length[parent] : length[parent] + 1;
          if (first != nullptr) (*first)[u] = marker || parent != 0 ? (*first)[parent] : nodes[u].port;
        }
      }
    }
  };

  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = typename tpath_trees::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    const_iterator(const const_iterator& o) : t_(o.t_), tree_(o.tree_), entry_(o.entry_) {}
    const_iterator& operator=(const const_iterator& o) {
      if (this == &o) return *this;
      t_ = o.t_;
      tree_ = o.tree_;
      entry_ = o.entry_;
      cached_ = false;
      return *this;
    }

    Pair key() const { return t_->key_at(tree_, entry_); }
    void spell(Seq& out) const { t_->trees_[tree_].spell(node(), out); }
    std::size_t length() const { return t_->trees_[tree_].length(node()); }
    std::size_t tree() const { return tree_; }
    std::size_t entry() const { return entry_; }
    std::uint32_t node() const { return t_->trees_[tree_].entry_node(entry_); }

    reference operator*() const {
      if (!cached_) {
        cache_.first = key();
        spell(cache_.second);
        cached_ = true;
      }
      return cache_;
    }
    pointer operator->() const { return &**this; }

    const_iterator& operator++() {
      cached_ = false;
      ++entry_;
      t_->settle(tree_, entry_);
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator r(*this);
      ++*this;
      return r;
    }
    const_iterator& operator--() {
      cached_ = false;
      while (entry_ == 0) {
        --tree_;
        entry_ = t_->trees_[tree_].entry_count();
      }
      --entry_;
      return *this;
    }
    const_iterator operator--(int) {
      const_iterator r(*this);
      --*this;
      return r;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.tree_ == b.tree_ && a.entry_ == b.entry_;
    }

   private:
    friend class tpath_trees;
    const_iterator(const tpath_trees* t, std::size_t tree, std::size_t entry) : t_(t), tree_(tree), entry_(entry) {
      t_->settle(tree_, entry_);
    }
    const tpath_trees* t_ = nullptr;
    std::size_t tree_ = 0, entry_ = 0;
    mutable value_type cache_{};
    mutable bool cached_ = false;
  };
  using iterator = const_iterator;

  tpath_trees() = default;
  tpath_trees(std::initializer_list<std::pair<Pair, Seq>> il) {
    for (const auto& [k, s] : il) insert(k, s);
  }
  template <class It>
  tpath_trees(It first, It last) {
    for (; first != last; ++first) insert(first->first, first->second);
  }

  const_iterator begin() const { return const_iterator(this, 0, 0); }
  const_iterator end() const { return const_iterator(this, trees_.size(), 0); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() {
    trees_.clear();
    size_ = 0;
    open_ = kNoTree;
    keep_maps_ = false;
  }

  // The trees in ascending first port; some may hold no entry.
  const std::vector<ttree>& trees() const { return trees_; }
  // Nodes and entries held, for what they take.
  std::size_t nodes() const {
    std::size_t n = 0;
    for (const ttree& t : trees_) n += t.nodes.size();
    return n;
  }
  static constexpr std::size_t kNodeBytes = sizeof(tnode), kEntryBytes = sizeof(std::uint32_t);
  // The ports of every entry's sequence, added up: O(nodes).
  std::uint64_t ports() const {
    std::uint64_t n = 0;
    std::vector<std::uint32_t> length;
    for (const ttree& t : trees_) {
      t.lengths(length);
      for (std::size_t e = 0; e < t.entry_count(); ++e) n += length[t.entry_node(e)];
    }
    return n;
  }

  // A new entry after the existing ones of `key`.
  const_iterator insert(const Pair& key, const Seq& seq) { return insert_range(key, seq.begin(), seq.end()); }
  const_iterator insert(const std::pair<Pair, Seq>& kv) { return insert(kv.first, kv.second); }
  template <class It>
  const_iterator insert_range(const Pair& key, It first, It last) {
    const std::size_t t = tree_for(key.f);
    ttree& tree = trees_[t];
    listed(tree);  // new nodes are no entries of a dense tree
    std::uint32_t n = 0;
    port_type back{};
    bool any = false;
    for (; first != last; ++first) {
      back = *first;
      any = true;
      n = child(tree, n, back);
    }
    if (!any || back != key.s) {
      n = push_node(tree, n | kMarker, key.s);
    }
    return place(t, n);
  }
  const_iterator emplace(const Pair& key, const Seq& seq) { return insert(key, seq); }
  const_iterator emplace_hint(const_iterator, const Pair& key, const Seq& seq) { return insert(key, seq); }

  // A whole tree for first port `from`, dense from node `dense_from` on
  // (node 0 the empty sequence; the entries in entry order: ascending last
  // port, equal ones in their order of making).  Appended when `from` is
  // beyond every first port held; otherwise its entries are inserted one by
  // one.
  void append_tree(port_type from, std::vector<tnode>&& nodes, std::uint32_t dense_from) {
    ttree t;
    t.from = from;
    t.nodes = std::move(nodes);
    t.dense_from = dense_from;
    take(std::move(t));
  }
  // The same with the entries listed.
  void append_tree(port_type from, std::vector<tnode> nodes, std::vector<std::uint32_t>&& entries) {
    ttree t;
    t.from = from;
    t.nodes = std::move(nodes);
    t.entries = std::move(entries);
    take(std::move(t));
  }

  // Moves the entries of `o` after those of this one (as inserts in o's
  // order); whole trees are taken over where their first port is beyond
  // every one held.
  void append(tpath_trees&& o) {
    for (ttree& t : o.trees_) take(std::move(t));
    o.clear();
  }

  // Drops the prefix maps: what insertion keeps beside the trees.
  void seal() {
    for (ttree& t : trees_) forget(t);
    open_ = kNoTree;
    keep_maps_ = false;
  }

  const_iterator lower_bound(const Pair& k) const { return bound(k, false); }
  const_iterator upper_bound(const Pair& k) const { return bound(k, true); }
  std::pair<const_iterator, const_iterator> equal_range(const Pair& k) const {
    return {lower_bound(k), upper_bound(k)};
  }
  const_iterator find(const Pair& k) const {
    const_iterator it = lower_bound(k);
    return it != end() && it.key() == k ? it : end();
  }
  std::size_t count(const Pair& k) const {
    const auto [a, b] = equal_range(k);
    if (a.tree_ != b.tree_) return trees_[a.tree_].entry_count() - a.entry_;
    return b.entry_ - a.entry_;
  }
  bool contains(const Pair& k) const { return find(k) != end(); }

  // Removes one entry: its node stays (a prefix of others, or unused).
  const_iterator erase(const_iterator it) {
    ttree& t = trees_[it.tree_];
    listed(t);
    t.entries.erase(t.entries.begin() + static_cast<std::ptrdiff_t>(it.entry_));
    --size_;
    return const_iterator(this, it.tree_, it.entry_);
  }
  std::size_t erase(const Pair& k) {
    auto [a, b] = equal_range(k);
    std::size_t n = 0;
    if (a == b) return 0;
    ttree& t = trees_[a.tree_];
    listed(t);
    const std::size_t to = a.tree_ == b.tree_ ? b.entry_ : t.entries.size();
    n = to - a.entry_;
    t.entries.erase(t.entries.begin() + static_cast<std::ptrdiff_t>(a.entry_),
                    t.entries.begin() + static_cast<std::ptrdiff_t>(to));
    size_ -= n;
    return n;
  }

  friend bool operator==(const tpath_trees& a, const tpath_trees& b) {
    if (a.size() != b.size()) return false;
    Seq sa, sb;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
      if (!(i.key() == j.key())) return false;
      i.spell(sa);
      j.spell(sb);
      if (sa != sb) return false;
    }
    return true;
  }

 private:
  static constexpr std::size_t kNoTree = std::numeric_limits<std::size_t>::max();

  // Appends a whole tree when its first port is beyond every one held,
  // made dense where it can be; otherwise inserts its entries one by one.
  void take(ttree&& t) {
    if (t.entry_count() == 0) return;
    if (trees_.empty() || trees_.back().from < t.from) {
      drop_open();
      forget(t);
      size_ += t.entry_count();
      trees_.push_back(std::move(t));
      return;
    }
    Seq seq;
    for (std::size_t e = 0; e < t.entry_count(); ++e) {
      t.spell(t.entry_node(e), seq);
      insert(Pair{t.from, t.last_port(e)}, seq);
    }
  }

  Pair key_at(std::size_t tree, std::size_t entry) const {
    const ttree& t = trees_[tree];
    return Pair{t.from, t.last_port(entry)};
  }
  // Moves (tree, entry) on to the next entry there is, or to end().
  void settle(std::size_t& tree, std::size_t& entry) const {
    while (tree < trees_.size() && entry >= trees_[tree].entry_count()) {
      ++tree;
      entry = 0;
    }
    if (tree >= trees_.size()) {
      tree = trees_.size();
      entry = 0;
    }
  }
  const_iterator bound(const Pair& k, bool upper) const {
    auto t = std::lower_bound(trees_.begin(), trees_.end(), k.f,
                              [](const ttree& a, const port_type& f) { return a.from < f; });
    const auto ti = static_cast<std::size_t>(t - trees_.begin());
    if (t == trees_.end() || k.f < t->from) return const_iterator(this, ti, 0);
    const ttree& tr = *t;
    std::size_t lo = 0, hi = tr.entry_count();
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      const port_type p = tr.last_port(mid);
      if (upper ? !(k.s < p) : p < k.s)
        lo = mid + 1;
      else
        hi = mid;
    }
    return const_iterator(this, ti, lo);
  }
  static std::uint64_t child_key(std::uint32_t n, port_type p) {
    return std::uint64_t{n} << 32 | static_cast<std::uint32_t>(p);
  }
  static void forget(ttree& t) {
    absl::flat_hash_map<std::uint64_t, std::uint32_t>().swap(t.children);
    std::vector<std::uint32_t>().swap(t.first_child);
    t.indexed = false;
    compact(t);
  }
  // A dense tree's entries listed again, before they change.
  static void listed(ttree& t) {
    if (t.dense_from == 0) return;
    t.entries.resize(t.entry_count());
    for (std::size_t e = 0; e < t.entries.size(); ++e) t.entries[e] = t.dense_from + static_cast<std::uint32_t>(e);
    t.dense_from = 0;
  }
  // Makes a tree dense where every node is at most one entry: the nodes
  // that are no entries first (node 0 stays the empty sequence), then the
  // entries in their order; 4 bytes an entry less.  O(nodes).
  static void compact(ttree& t) {
    if (t.dense_from != 0 || t.entries.empty()) return;
    const std::size_t n = t.nodes.size();
    std::vector<std::uint32_t> to(n, kNone);
    for (std::uint32_t e : t.entries) {
      if (e == 0 || to[e] != kNone) return;  // an entry twice: stays listed
      to[e] = 0;
    }
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (to[i] == kNone) to[i] = next++;
    }
    const std::uint32_t dense_from = next;
    for (std::uint32_t e : t.entries) to[e] = next++;
    std::vector<tnode> nodes(n);
    for (std::size_t i = 0; i < n; ++i) {
      tnode nd = t.nodes[i];
      if (i != 0) nd.parent = (nd.parent & kMarker) | to[nd.parent & ~kMarker];
      nodes[to[i]] = nd;
    }
    t.nodes = std::move(nodes);
    std::vector<std::uint32_t>().swap(t.entries);
    t.dense_from = dense_from;
  }
  void drop_open() {
    if (open_ != kNoTree && open_ < trees_.size() && !keep_maps_) forget(trees_[open_]);
    open_ = kNoTree;
  }
  std::size_t tree_for(port_type f) {
    auto it = std::lower_bound(trees_.begin(), trees_.end(), f,
                               [](const ttree& a, const port_type& x) { return a.from < x; });
    auto t = static_cast<std::size_t>(it - trees_.begin());
    if (it == trees_.end() || f < it->from) {
      if (it != trees_.end()) keep_maps_ = true;  // out of order: keep every map until seal()
      if (!keep_maps_) drop_open();
      it = trees_.insert(it, ttree{});
      it->from = f;
      if (open_ != kNoTree && open_ >= t) ++open_;
    } else if (t != open_) {
      if (open_ != kNoTree && t < open_) keep_maps_ = true;
      if (!keep_maps_) drop_open();
    }
    open_ = t;
    return t;
  }
  std::uint32_t push_node(ttree& t, std::uint32_t parent, port_type port) {
    if (t.nodes.size() >= kNone) throw std::length_error("path tree: more than 2^31 nodes under one port");
    t.nodes.push_back(tnode{parent, port});
    if (t.indexed) t.first_child.push_back(kNone);
    return static_cast<std::uint32_t>(t.nodes.size() - 1);
  }
  std::uint32_t child(ttree& t, std::uint32_t n, port_type p) {
    if (!t.indexed) {
      t.first_child.assign(t.nodes.size(), kNone);
      for (std::uint32_t i = 1; i < t.nodes.size(); ++i) {
        const std::uint32_t parent = t.nodes[i].parent;
        if (parent & kMarker) continue;
        if (t.first_child[parent] == kNone) {
          t.first_child[parent] = i;
        } else {
          t.children.emplace(child_key(parent, t.nodes[i].port), i);
        }
      }
      t.indexed = true;
    }
    // Most nodes have one child: it is looked at first.
    const std::uint32_t first = t.first_child[n];
    if (first == kNone) {
      const std::uint32_t c = push_node(t, n, p);
      t.first_child[n] = c;
      return c;
    }
    if (t.nodes[first].port == p) return first;
    auto [it, fresh] = t.children.try_emplace(child_key(n, p), 0);
    if (fresh) it->second = push_node(t, n, p);
    return it->second;
  }
  const_iterator place(std::size_t ti, std::uint32_t n) {
    ttree& t = trees_[ti];
    listed(t);
    const port_type s = t.nodes[n].port;
    std::size_t at = t.entries.size();
    if (!t.entries.empty() && s < t.last_port(t.entries.size() - 1)) {
      std::size_t lo = 0, hi = t.entries.size();
      while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (!(s < t.last_port(mid)))
          lo = mid + 1;
        else
          hi = mid;
      }
      at = lo;
    }
    t.entries.insert(t.entries.begin() + static_cast<std::ptrdiff_t>(at), n);
    ++size_;
    return const_iterator(this, ti, at);
  }

  std::vector<ttree> trees_;
  std::size_t size_ = 0;
  std::size_t open_ = kNoTree;  // the tree inserted into last
  bool keep_maps_ = false;      // an insertion went back: maps stay until seal()
};

}  // namespace ufm_flat
