/*
 * Threads each follow a contiguous range of element records through gate, connection and index
 * files, and store what they find in a range of their own. Joined in range order, the results
 * equal one sequential pass. A cursor then walks them in step with a reader that asks for one
 * connection after another, and gives up for good at the first mismatch.
 */
#include "import/gate_lists.h"

#include <algorithm>
#include <array>

#include "common/parts.h"

tgate_lists::tgate_lists(const trecfile& prv, const trecfile& brn, const trecfile& spj, const trecfile& spi,
                         unsigned threads) {
  // Record 0 is the header, record 1 the circuit, the elements follow.
  const std::int64_t records = prv.size() / tprvek::kSize;
  // Without a circuit record the object stays incomplete, with zero counts.
  if (records < 2) return;
  const std::int64_t units = records - 1;
  const auto n = static_cast<unsigned>(std::clamp<std::int64_t>(threads, 1, units));
  ranges_.resize(n);
  // Chars, not vector<bool>, whose packed bits could not be written by several threads at once.
  std::vector<char> ok(n, 0);
  std::vector<int> gates(n, 0);
  run_ranges(n, static_cast<std::size_t>(units), [&](unsigned t, std::size_t from, std::size_t to) {
    // Units count from 0 but records from 1, past the header: units 0 to 5 are records 1 to 5.
    const auto first = 1 + static_cast<std::int64_t>(from), last = 1 + static_cast<std::int64_t>(to);
    ok[t] = read_range(prv, brn, spj, spi, first, last, ranges_[t], gates[t]) ? 1 : 0;
  });
  complete_ = std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; });
  std::int64_t total = 0;
  for (int g : gates) total += g;
  if (!complete_ || units > INT32_MAX || total > INT32_MAX) {
    complete_ = false;
    return;
  }
  records_ = static_cast<int>(units);
  gates_ = static_cast<int>(total);
}

bool tgate_lists::read_range(const trecfile& prv, const trecfile& brn, const trecfile& spj, const trecfile& spi,
                             std::int64_t first, std::int64_t last, trange& out, int& gates) const {
  // Each call seeks in views of its own, so threads don't move one another's position.
  trecfile fprv = prv.view(), fbrn = brn.view(), fspj = spj.view(), fspi = spi.view();
  std::array<tid, 3 * 255> list;
  for (std::int64_t u = first; u < last; ++u) {
    fprv.seek(u * tprvek::kSize);
    tprvek p;
    read_prvek(fprv, p);
    if (!fprv.good() || (u == 1 && passtr2stl(p.typ) != "Circuit")) return false;
    // An element's gates lie one after another, so one seek serves them all.
    fbrn.seek(p.iprv * tbrana::kSize);
    const int count = p.pvst + p.pvsvy + p.pvyst;
    for (int k = 0; k < count; ++k) {
      tbrana g;
      read_brana(fbrn, g);
      fspj.seek(g.ispoje * tspoj::kSize);
      tspoj s;
      read_spoj(fspj, s);
      fspi.seek(s.iprv * kSpiSize);
      // Three byte counts sum to at most 765, the size of the buffer.
      const int entries = s.podkud + s.podkam + s.pkam;
      if (read_spi_list(fspi, list.data(), entries) != entries || !fbrn.good() || !fspj.good() || !fspi.good()) {
        return false;
      }
      std::sort(list.begin(), list.begin() + entries);
      // List offsets are 32 bits wide; stopping here keeps them from wrapping.
      if (out.entries.size() > UINT32_MAX - list.size()) return false;
      out.gates.push_back(
          {g.ispoje, g.cislo, static_cast<std::uint32_t>(out.entries.size()), static_cast<std::uint16_t>(entries)});
      out.entries.insert(out.entries.end(), list.begin(), list.begin() + entries);
      if (++gates == INT32_MAX) return false;
    }
  }
  return true;
}

bool tgate_lists::tcursor::next(longint ispoje) {
  if (lost_) return false;
  const auto& ranges = lists_.ranges_;
  // A loop, since ranges without gates can follow one another.
  while (range_ < ranges.size() && at_ == ranges[range_].gates.size()) {
    ++range_;
    at_ = 0;
  }
  if (range_ == ranges.size() || ranges[range_].gates[at_].ispoje != ispoje) {
    lost_ = true;
    return false;
  }
  ++at_;
  return true;
}
