// Identifier and container types of the unit model.
//
// Every container the model uses is named here and nowhere else, so the
// representation can change without touching the code that uses it.  The
// ordered containers are B-trees, and the big relations flat relations
// (below): both keep the iteration order of the standard ordered containers
// (ascending keys; equal keys of a multimap in insertion order, a new entry
// after the existing ones) at a fraction of their memory, which matters for
// DELTA with one entry per pair of ports.
//
// Unlike std::map, both invalidate their iterators on insert and erase:
// code that changes a container while walking it re-seeks with lower_bound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <absl/container/btree_map.h>
#include <absl/container/btree_set.h>

#include "flat/flat_relation.h"
#include "flat/path_trees.h"
#include "model/pool.h"

// Identifier of an element or a port; valid identifiers are greater than 0.
using tid = std::int32_t;

// Distance of DELTA that stands for "no path".
inline constexpr std::int32_t kNoPath = 2147483647;

// Pair ordered by f, then s.
template <class A, class B>
struct tmpair {
  A f{};
  B s{};

  tmpair() = default;
  tmpair(A first, B second) : f(std::move(first)), s(std::move(second)) {}

  friend bool operator==(const tmpair&, const tmpair&) = default;
  friend bool operator<(const tmpair& a, const tmpair& b) { return a.f < b.f || (!(b.f < a.f) && a.s < b.s); }
};

using tpair = tmpair<tid, tid>;
using tidstrpair = tmpair<tid, std::string>;

template <class K>
using tbtree_set = absl::btree_set<K, std::less<K>, tpool_allocator<K>>;
template <class K, class V>
using tbtree_map = absl::btree_map<K, V, std::less<K>, tpool_allocator<std::pair<const K, V>>>;
template <class K, class V>
using tbtree_multimap = absl::btree_multimap<K, V, std::less<K>, tpool_allocator<std::pair<const K, V>>>;

// The big relations: a flat sorted base for what arrives in key order (a
// model file, the path search) and a B-tree overlay for the rest
// (`src/flat/flat_relation.h`).  Same order and results as the B-trees.
template <class K>
using tflat_set = ufm_flat::tflat_relation<K, K, tbtree_set<K>, false>;
template <class K, class V>
using tflat_map = ufm_flat::tflat_relation<K, std::pair<const K, V>, tbtree_map<K, V>, false>;
template <class K, class V>
using tflat_multimap = ufm_flat::tflat_relation<K, std::pair<const K, V>, tbtree_multimap<K, V>, true>;

using telset = tbtree_set<tid>;
using tpairset = tflat_set<tpair>;
// A path's ports: tens of millions of small arrays on large units, so they
// come from the model's pool too.
using tsequence = std::vector<tid, tpool_allocator<tid>>;
// The paths: a prefix tree of the paths of each first port
// (`src/flat/path_trees.h`), about 12 bytes a path.
using tro = ufm_flat::tpath_trees<tpair, tsequence>;
using tdelta = tflat_map<tpair, std::int32_t>;
using tgnames = tbtree_map<tid, std::string>;
using tpairstrmap = tbtree_map<tpair, std::string>;
using tidintmap = tbtree_map<tid, std::int32_t>;
using tidsetmap = tflat_map<tid, telset>;
using tmiel = tbtree_set<tidstrpair>;
using tmi = tbtree_multimap<tpair, tmiel>;
using tidmap = tbtree_map<tid, tid>;
