// Identifiers grouped by a key, held as two sorted vectors: the inverse
// lookups of the analysis (the ports of each element from the owner map
// IPSI, the keys of TIR or TOR whose set names a register) built once, where
// answering one key at a time would walk a whole map per question.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "model/types.h"

class tid_groups {
 public:
  // From (key, member) entries in any order: O(n log n).
  explicit tid_groups(std::vector<std::pair<tid, tid>> entries);

  // The members entered under `key`, ascending.  O(log n).
  std::span<const tid> of(tid key) const;

 private:
  std::vector<tid> keys_;     // ascending; equal keys in ascending member order
  std::vector<tid> members_;  // the member of each entry of keys_
};

// The ports of every element that are in `filter`: of(el) lists the ports p
// with IPSI[p] = el, as get_psi(el, filter) does.  O(|IPSI| log |filter|).
tid_groups ports_by_owner(const tidmap& IPSI, const telset& filter);

// For every register named in the sets of `sets`, the keys whose set holds
// it: of(r) lists every key t with r in sets[t].
tid_groups holders_by_member(const tidsetmap& sets);
