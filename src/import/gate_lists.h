// The gate list of every gate's connection, read ahead by several threads.
//
// Loading a database follows, for every gate, its connection record and
// from there its gate list: two reads at places all over the connection and
// index files, which cost more than everything else of the load.  Here they
// are made ahead, each thread taking a range of element records (the
// circuit record with the first), and kept in reading order: the circuit's
// gates, then each element's gates, each with its connection record number
// and its gate list, sorted.  What a gate's connection gives depends on
// nothing but that number, so a reader that meets the same gate in the same
// place may take the list from here instead of reading it.
#pragma once

#include <cstdint>
#include <vector>

#include "import/records.h"
#include "model/types.h"

class tgate_lists {
 public:
  struct tgate {
    longint ispoje;      // the connection record number, as stored
    tid from;            // the gate's number
    std::uint32_t list;  // its first entry in the range's entries
    std::uint16_t n;     // the entries of its list
  };
  struct trange {
    std::vector<tgate> gates;
    std::vector<tid> entries;
  };

  // Reads the database after its header records by `threads` ranges.
  // complete() tells whether every record was there and read whole: the
  // circuit record, every element record, every gate of each, every
  // connection record and every gate list.
  tgate_lists(const trecfile& prv, const trecfile& brn, const trecfile& spj, const trecfile& spi, unsigned threads);

  bool complete() const { return complete_; }
  // Element records with the circuit record, and gates: those a reading of
  // the whole database counts.
  int records() const { return records_; }
  int gates() const { return gates_; }
  const std::vector<trange>& ranges() const { return ranges_; }

  // Calls f(gate, first entry, past the last) for every gate in order.
  template <class F>
  void for_each(F&& f) const {
    for (const trange& r : ranges_) {
      for (const tgate& g : r.gates) f(g, r.entries.data() + g.list, r.entries.data() + g.list + g.n);
    }
  }

  // Where a reader stands in the gates, in order.
  class tcursor {
   public:
    explicit tcursor(const tgate_lists& lists) : lists_(lists) {}
    // Whether the next gate leads to connection `ispoje`: then it is
    // passed.  After one that does not, no other is asked.
    bool next(longint ispoje);

   private:
    const tgate_lists& lists_;
    std::size_t range_ = 0, at_ = 0;
    bool lost_ = false;
  };

 private:
  bool read_range(const trecfile& prv, const trecfile& brn, const trecfile& spj, const trecfile& spi,
                  std::int64_t first, std::int64_t last, trange& out, int& gates) const;

  std::vector<trange> ranges_;
  bool complete_ = false;
  int records_ = 0, gates_ = 0;
};
