// The path store's lists of RO's entries, made by one thread and by
// several (each a range of entries, joined in range order), on random paths:
// the same entries at every watched port, and the same answer to a pass rule
// (which reads when each port came on a path).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/tuning.h"
#include "loops/path_store.h"

namespace {

struct tlisted {
  std::vector<std::vector<tpathstore::tidx>> starting, ending, passing, changed;
  friend bool operator==(const tlisted&, const tlisted&) = default;
};

// On a copy of RO: the rules may bring a path's sequence up to date in RO.
// The rules' new ports are watched as second ends too: the entries a rule
// changes are listed as passing them.
tlisted listed(tro RO, const std::vector<tid>& ports, const std::vector<std::uint8_t>& roles, unsigned threads) {
  constexpr tid kFresh = 1'000'000;
  std::vector<tid> all = ports;
  for (std::size_t i = 0; i < 2 * ports.size(); ++i) all.push_back(kFresh + static_cast<tid>(i));
  const tportslots watched(all);
  std::vector<std::uint8_t> by_slot(watched.size(), 0);
  for (std::size_t i = 0; i < ports.size(); ++i) by_slot[watched.slot(ports[i])] |= roles[i];
  for (std::size_t i = ports.size(); i < all.size(); ++i) by_slot[watched.slot(all[i])] |= tpathstore::kSecond;
  tpathstore store(RO, watched, by_slot, threads);
  tlisted l;
  for (tid p : ports) {
    const std::uint8_t role = by_slot[watched.slot(p)];
    std::vector<tpathstore::tidx> s, e, pass;
    if (role & tpathstore::kSecond) {
      store.starting(p, s);
      store.passing(p, pass);
    }
    if (role & tpathstore::kFirst) store.ending(p, e);
    l.starting.push_back(s);
    l.ending.push_back(e);
    l.passing.push_back(pass);
  }
  // A rule at each second end, its new ports a path's port and a fresh one
  // by turns: the answer depends on when the port came on a path.
  tid fresh = kFresh;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (!(by_slot[watched.slot(ports[i])] & tpathstore::kSecond)) continue;
    std::vector<tpathstore::tidx> changed;
    const tid q = i % 2 == 0 ? ports[(i + 1) % ports.size()] : fresh++;
    store.pass_through(ports[i], fresh++, q, changed);
    l.changed.push_back(changed);
  }
  for (tid p : all) {
    std::vector<tpathstore::tidx> pass;
    if (by_slot[watched.slot(p)] & tpathstore::kSecond) store.passing(p, pass);
    l.passing.push_back(pass);
  }
  return l;
}

TEST(PathStore, ListsByThreadsAsByOne) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 g(seed);
    auto pick = [&](int n) { return static_cast<int>(g() % static_cast<unsigned>(n)); };
    const int nports = 20 + pick(200);
    // Negative and far ports too, which are noted apart.
    auto port = [&] {
      const int k = pick(100);
      return k < 3 ? -pick(5) : k < 6 ? (1 << 25) + pick(5) : 1 + pick(nports);
    };
    tro RO;
    for (int i = 500 + pick(3000); i > 0; --i) {
      tsequence seq;
      for (int k = pick(8); k >= 0; --k) seq.push_back(port());
      RO.insert({tpair{seq.front(), seq.back()}, seq});
    }
    std::vector<tid> ports;
    std::vector<std::uint8_t> roles;
    for (int i = 1 + pick(30); i > 0; --i) {
      ports.push_back(port());
      roles.push_back(static_cast<std::uint8_t>(1 + pick(3)));
    }
    const tlisted one = listed(RO, ports, roles, 1);
    for (unsigned threads : {2u, 3u, 4u, 7u}) {
      EXPECT_TRUE(listed(RO, ports, roles, threads) == one) << "seed " << seed << ", " << threads << " threads";
    }
  }
}

// A long RO written from the store (blocks of entries formatted by several
// threads, pass rules applied as each is written, copies and removed paths
// in RO order) reads as the RO the store leaves behind.
TEST(PathStore, WritesALongListAsItRestores) {
  tro RO;
  const int n = (1 << 18) + (1 << 14) * 5 + 7;
  for (int i = 0; i < n; ++i) {
    const tid a = i / 4 + 1, b = i % 4 + 1;
    RO.emplace_hint(RO.end(), tpair{a, b}, tsequence{a, 7, b});
  }
  const std::vector<tid> ports = {7, 9, 100};
  const tportslots watched(ports);
  std::vector<std::uint8_t> roles(watched.size(), tpathstore::kFirst | tpathstore::kSecond);
  tpathstore store(RO, watched, roles);
  std::vector<tpathstore::tidx> ids;
  store.pass_through(7, 900001, 900002, ids);  // every path one step longer
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < ids.size(); i += 50) store.remove(ids[i]);
  ids.clear();
  store.starting(100, ids);
  store.remove(ids.front());
  for (tpathstore::tidx e = 0; e < 5000; e += 7) store.add_copy({1, 9}, e, {9}, true);
  store.add({2, 1}, {2, 5, 1});
  std::vector<std::string> written;
  for (unsigned writers : {1u, 2u, 5u}) {
    ttuning t;
    t.list_writers = writers;
    const ttuning_scope scope(t);
    std::string text;
    {
      tsink sink(text);
      tufm_writer w(sink);
      store.print_ro(w);
    }
    written.push_back(text);
  }
  store.restore(RO);
  std::string want;
  {
    tsink sink(want);
    tufm_writer w(sink);
    for (const auto& [key, seq] : RO) w.print_ro_entry(key, seq.data(), seq.data() + seq.size());
  }
  for (const std::string& text : written) EXPECT_TRUE(text == want);
}

}  // namespace
