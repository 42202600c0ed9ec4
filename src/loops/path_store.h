// The paths of RO while the loops are cut: every entry numbered in order of
// insertion, with lists of the entries that start at, end at and pass each
// watched port.  RO order is ascending key, equal keys in order of
// insertion; the entries of RO are numbered in RO order and later ones after
// them, so RO order is (key, number).
//
// The entries of RO stay in RO's trees, which must not change otherwise
// until restore(): an entry's sequence is spelled from its tree where it is
// read, until a change gives it one of its own; a removed entry is only
// marked dead, and added entries are kept here.  Dead entries leave the lists when the lists are next read.
//
// A copy of a path with one or two ports put before or after it (what a
// cut adds for the new register's ports) shares the ports of the path it
// copies: a path whose ports are lent out gets new ones when it next
// changes, and the copy gets its own only when it is copied in turn.
//
// A register inserted in front of a port puts its two ports before every
// pass through that port.  Such a pass rule is recorded once, not written
// into the millions of paths it concerns: each entry knows how many rules
// its sequence already holds, and the others are applied when its sequence
// is next read (copied, written, restored), in one walk over its ports.  Applying the
// rules late gives the sequences that applying each at once would give: a
// rule puts its ports before a pass unless its own second port is already
// there, and the walk sees each pass with everything earlier rules put
// before it.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "flat/chunked_array.h"
#include "loops/port_slots.h"
#include "model/types.h"
#include "model/writer.h"

class tpathstore : public tro_source {
 public:
  using tidx = std::uint32_t;

  // What a watched port is asked for: kFirst (a first end of a cut
  // connection) the paths ending there, kSecond (a second end) the paths
  // starting at and passing it.
  static constexpr std::uint8_t kFirst = 1, kSecond = 2;

  // `roles` by slot of the watched ports.  O(|RO| + L) for L ports on all
  // paths.
  // `threads` list RO's entries on a large RO and decide which of many
  // entries a pass rule changes (0: by the cores there are).
  tpathstore(tro& RO, const tportslots& watched, std::vector<std::uint8_t> roles, unsigned threads = 0);

  // Removes the dead entries from RO and adds the new ones, in RO order,
  // every sequence with all its rules: O(|RO| + L + k log |RO|) for k
  // entries added or removed.
  void restore(tro& RO);
  // Writes RO as restore() would leave it, without changing anything: the
  // rules are applied to each sequence as it is written.  O(|RO| + L +
  // k log k) for k entries added.
  void print_ro(tufm_writer& w) override;

  const tpair& key(tidx e) const { return entries_[e].key; }
  // The entries numbered below this one are those of RO, in RO order.
  tidx taken() const { return taken_; }
  // Every entry's number is below this one.
  tidx entries() const { return static_cast<tidx>(entries_.size()); }

  // A new entry, after every existing one of the same key.
  void add(tpair key, tsequence seq);
  // A new entry, after every existing one of the same key, whose sequence
  // is that of `from` with `extra` (one or two ports) before it or after it.
  // Unless `listed`, it is not yet on the lists of the ports of `from`'s
  // sequence: list_copies() puts it there.
  void add_copy(tpair key, tidx from, std::initializer_list<tid> extra, bool after, bool listed = true);
  void remove(tidx e);

  // What add_copy() from each of many entries needs, worked out ahead by
  // several threads (prepare() only reads the store): the entry's sequence
  // with every rule where add_copy() would build it anew, and the watched
  // second ends on its sequence.  take_prepared() then brings the entry up
  // to date with them (taking the sequence over), so that its copies need
  // neither.
  struct tprepared {
    struct titem {
      bool built;
      std::uint32_t seq;            // in `seqs`, when built
      std::uint32_t slots, nslots;  // in `slots`
    };
    std::vector<titem> items;
    std::vector<tsequence> seqs;
    std::vector<std::uint32_t> slots;
    tsequence scratch;
    void clear() {
      items.clear();
      seqs.clear();
      slots.clear();
    }
  };
  // Appends the items of ids[from, to) to `out`.
  void prepare(const std::vector<tidx>& ids, std::size_t from, std::size_t to, tprepared& out) const;
  void take_prepared(tidx e, tprepared& p, const tprepared::titem& item);
  // The copies numbered first .. first + n - 1, made unlisted from the
  // entry of `item`, go on the lists of the watched ports on its sequence:
  // for many copies at once by several threads, each taking a share of the
  // ports.
  struct tcopies {
    const tprepared* prepared;
    const tprepared::titem* item;
    tidx first;
    std::uint32_t n;
  };
  void list_copies(const std::vector<tcopies>& copies, unsigned threads);

  // Records the rule: before every pass through `port` not directly behind
  // `q`, the path now runs through `p` and `q` (the ports of a register
  // inserted in front of `port`; `q` is a port no path holds yet).  Appends
  // the live entries whose sequences this changes, in ascending number.
  void pass_through(tid port, tid p, tid q, std::vector<tidx>& changed);

  // Append the live entries, each once, whose key starts at / ends at /
  // whose sequence passes the watched port `port`.  O(k log k) for k
  // entries on the port's list.
  void starting(tid port, std::vector<tidx>& out) { collect(starting_, kSecond, port, out); }
  void ending(tid port, std::vector<tidx>& out) { collect(ending_, kFirst, port, out); }
  void passing(tid port, std::vector<tidx>& out) { collect(passing_, kSecond, port, out); }

 private:
  // The hot state of an entry (whether it is live, whether a rule it lacks
  // changes it, how many rules it holds) is kept apart from the rest, in
  // arrays read in order: a cut at a busy port asks it of millions.
  struct tentry {
    tpair key;
    tsequence* seq;  // in added_; none: the node of RO's tree below
    std::uint32_t tree = 0, node = 0;
    tid extra[2] = {0, 0};    // a copy's own ports, before or after *seq
    std::uint8_t nextra = 0;  // how many; 0 for a path of its own
    bool after = false;
    bool lent = false;  // copies share *seq
  };
  struct trule {
    tid port, p, q;
  };
  using tlists = std::vector<std::vector<tidx>>;  // by slot of the watched port
  // One bit per entry.
  struct tbits {
    std::vector<std::uint64_t> words;
    bool test(tidx e) const { return (words[e >> 6] >> (e & 63) & 1) != 0; }
    void set(tidx e) { words[e >> 6] |= std::uint64_t{1} << (e & 63); }
    void reset(tidx e) { words[e >> 6] &= ~(std::uint64_t{1} << (e & 63)); }
    void cover(std::size_t n) { words.resize((n + 63) / 64, 0); }
  };

  tidx push(const tentry& en, bool alive, std::uint32_t rules);
  bool live(tidx e) const { return !dead_.test(e); }
  void list(tlists& lists, std::uint8_t role, tid port, tidx e);
  void list_run(tlists& lists, std::uint8_t role, tid port, const std::vector<tidx>& es, std::size_t from);
  // Appends the slots of the watched second ends on `seq`, in its order.
  void second_slots(std::span<const tid> seq, std::vector<std::uint32_t>& out) const;
  unsigned pass_threads(std::size_t n) const;
  // Appends `e` to a list unless it is the last one there already.
  static void append_once(std::vector<tidx>& ids, tidx e) {
    if (ids.empty() || ids.back() != e) ids.push_back(e);
  }
  void index(tidx e, bool listed = true);
  // index() of every entry of RO, by several threads on a large RO.
  void index_ro(unsigned threads);
  void collect(tlists& lists, std::uint8_t role, tid port, std::vector<tidx>& out);
  // Gives `e` every rule, in a sequence of its own where a rule changes it;
  // a path of RO's tree stays there when `keep_tree`.
  void materialize(tidx e, bool keep_tree = true);
  // Whether a copy of `from` with `extra` may share its place in the tree.
  bool copy_keeps_tree(tidx from, std::initializer_list<tid> extra, bool after) const;
  // Builds the sequence of `e` with every rule in `out`.
  void build(tidx e, tsequence& out) const;
  // The sequence `en` shares (without its own ports): valid until the
  // next call on the same thread.
  std::span<const tid> shared_seq(const tentry& en) const {
    if (en.seq != nullptr) return *en.seq;
    thread_local tsequence spelled;
    ro_->trees()[en.tree].spell(en.node, spelled);
    return spelled;
  }
  // A path of RO that is still where the tree holds it (no ports of its own).
  static bool lazy(const tentry& en) { return en.seq == nullptr && en.nextra == 0; }
  // Whether the rule changes the sequence of `e` as it stands, with the
  // rules it lacks put in.
  bool changes_as_it_stands(tidx e, const trule& r) const;
  // Whether the rule `r`, recorded as number `now`, changes `e`; `fresh`:
  // its `q` came on a path no earlier than `now`.
  bool changed_by(tidx e, const trule& r, std::uint32_t now, bool fresh) const;
  // Whether two entries share one sequence.
  static bool same_seq(const tentry& a, const tentry& b) {
    return a.seq == b.seq && (a.seq != nullptr || (a.tree == b.tree && a.node == b.node));
  }
  // Calls f(port) for each port of the sequence of `en` as it stands.
  template <class F>
  void each_port(const tentry& en, F&& f) const {
    if (!en.after) {
      for (std::uint8_t i = 0; i < en.nextra; ++i) f(en.extra[i]);
    }
    for (tid p : shared_seq(en)) f(p);
    if (en.after) {
      for (std::uint8_t i = 0; i < en.nextra; ++i) f(en.extra[i]);
    }
  }
  // Calls put(port) for each port of the sequence of `e` with every rule.
  template <class F>
  void walk(tidx e, F&& put) const;
  // The same, the rules looked for only where one changes `e`: an entry no
  // rule changed since it last took its rules is as it stands (the rules it
  // lacks would put nothing before its passes).
  template <class F>
  void as_it_stands(tidx e, F&& put) const {
    if (pending_.test(e)) {
      walk(e, put);
    } else {
      each_port(entries_[e], put);
    }
  }
  // The live entries in RO order.
  std::vector<tidx> live_order() const;
  // Hands `port` to `put`, preceded by the ports of the rules from `first`
  // on that concern it; `last` is the port handed over last, if any.
  template <class F>
  void emit(F& put, std::optional<tid>& last, tid port, std::uint32_t first) const;
  // Whether the rule changes the (complete) sequence `s`.
  static bool changes(std::span<const tid> s, const trule& r);
  void note_ports(std::span<const tid> s);
  void note(tid port);
  // Counts `bytes` that the store grew by; at every kCheckEvery of them,
  // throws tlimit_error when kRoom more would not fit in the limit (the
  // next entries and what the cutting makes beside them, which is not
  // counted here).
  void grew(std::uint64_t bytes);
  // The number of rules recorded when `port` first came on a path, or kNever.
  std::uint32_t first_on_path(tid port) const;

  const tro* ro_;  // as it was given: the trees the entries of RO refer to
  const tportslots& watched_;
  std::vector<std::uint8_t> roles_;  // by slot
  unsigned threads_;                 // as given: 0 by the cores there are
  // Grow by millions: blocks that are not copied when they do.
  ufm_flat::tchunked_array<tentry> entries_;
  ufm_flat::tchunked_array<std::uint32_t> rules_of_;  // the rules its sequence holds: the first so many
  tbits dead_;                                        // removed
  tbits pending_;                                     // a rule beyond rules_of_ changes it
  tidx taken_ = 0;                                    // the entries before this number are in RO
  std::deque<tsequence> added_;                       // the paths of the later ones
  static constexpr std::uint64_t kCheckEvery = std::uint64_t{4} << 20, kRoom = 4 * kCheckEvery;
  std::uint64_t grown_ = 0;                 // bytes of entries and sequences made, estimated
  std::uint64_t next_check_ = kCheckEvery;  // grown_ at the next check of the limit
  tlists starting_, ending_, passing_;
  std::vector<trule> rules_;
  absl::flat_hash_map<tid, std::uint32_t> last_as_q_;  // the last rule each port is the q of
  std::vector<std::vector<std::uint32_t>> rules_at_;   // rule numbers by slot of their port
  std::vector<std::uint32_t> rules_end_;               // by slot: one past its last rule's number, 0 for none
  // For each port some path holds (or held), the number of rules recorded
  // when it first came on a path: a table for the usual numbers, a hash map
  // for the rest.
  static constexpr tid kTable = tid{1} << 24;
  static constexpr std::uint32_t kNever = UINT32_MAX;
  std::vector<std::uint32_t> first_on_path_;
  absl::flat_hash_map<tid, std::uint32_t> far_first_on_path_;
  tsequence scratch_;
  // The watched second ends on the sequence indexed last for a copy.
  std::optional<tentry> listed_seq_;
  std::vector<std::uint32_t> listed_;
};
