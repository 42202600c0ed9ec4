// The indexed scans against the plain walks of scan_reference.h on random
// models: the same transcript, the same cut list and the same model after
// each scan.  The models use small id ranges so that ports are shared,
// paths close at registers and pass other registers, keys repeat and chains
// of both parities occur; some are inconsistent in the ways the reader lets
// through (ports of several elements or of none, RO sequences that do not
// match their key, empty and one-port sequences, registers without ports).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "loops/element_paths.h"
#include "loops/port_owners.h"
#include "loops/ro_index.h"
#include "loops/scan_reference.h"
#include "loops/scans.h"

namespace {

struct tshape {
  int ports;
  int elements;
  int paths;
  int maxlen;    // longest consistent sequence
  bool odd_ids;  // ids 0 and -1 as well
};

class tgenerator {
 public:
  explicit tgenerator(unsigned seed) : rng_(seed) {}

  tuua model(const tshape& sh) {
    tuua u;
    const int lo = sh.odd_ids ? -1 : 1;
    for (tid e = lo; e <= sh.elements; ++e) {
      u.E.insert(e);
      if (chance(35)) u.R.insert(e);
    }
    if (chance(20)) u.R.insert(sh.elements + 1);  // a register without ports
    for (tid p = lo; p <= sh.ports; ++p) {
      const int owners = chance(8) ? 0 : chance(10) ? 2 : 1;
      for (int k = 0; k < owners; ++k) u.PSI[pick(lo, sh.elements)].insert(p);
      const int dir = pick(0, 9);
      if (dir < 4 || dir == 8) u.INP.insert(p);
      if ((dir >= 4 && dir < 8) || dir == 8) u.OUTP.insert(p);
    }
    std::vector<std::pair<tpair, tsequence>> made;
    for (int i = 0; i < sh.paths; ++i) {
      const int kind = pick(0, 19);
      std::pair<tpair, tsequence> e;
      if (kind == 0 && !made.empty()) {
        e = made[pick(0, static_cast<int>(made.size()) - 1)];  // the same path again
      } else if (kind <= 2 && !made.empty()) {
        const tpair k = made[pick(0, static_cast<int>(made.size()) - 1)].first;
        e = {k, consistent(k, sh, lo)};  // another path of a known pair
      } else if (kind == 3) {
        e = {tpair{port(sh, lo), port(sh, lo)}, {}};  // unrelated to its key
        for (int n = pick(0, 3); n > 0; --n) e.second.push_back(port(sh, lo));
      } else {
        const tpair k{port(sh, lo), port(sh, lo)};
        e = {k, consistent(k, sh, lo)};
      }
      made.push_back(e);
      u.RO.insert(e);
    }
    return u;
  }

  // A cut list the run would not give the scans, with copies of RO paths.
  tro cut_list(const tuua& u, const tshape& sh) {
    tro cut;
    if (!chance(30)) return cut;
    for (const auto& e : u.RO) {
      if (chance(20)) cut.insert(e);
    }
    for (int n = pick(0, 2); n > 0; --n) cut.insert({tpair{port(sh, 1), port(sh, 1)}, {port(sh, 1)}});
    return cut;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int pct) { return pick(0, 99) < pct; }
  tid port(const tshape& sh, int lo) { return pick(lo, sh.ports); }

  tsequence consistent(const tpair& k, const tshape& sh, int lo) {
    tsequence seq{k.f};
    for (int n = pick(0, sh.maxlen - 2); n > 0; --n) seq.push_back(port(sh, lo));
    seq.push_back(k.s);
    return seq;
  }

  std::mt19937 rng_;
};

// What the reference runs met, to tell when the generator stops reaching a
// behaviour.
struct tseen {
  long loops = 0;        // register loops printed
  long forward = 0;      // virtual loops recorded forward
  long backward = 0;     // and backward
  long found_again = 0;  // recorded loops already on the cut list
};

long count_of(const std::string& text, const std::string& what) {
  long n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

testing::AssertionResult same_run(const tuua& model, const tro& cut, tseen& seen) {
  tuua u = model, ref = model;
  tro c = cut, refc = cut;
  std::ostringstream out, refout;
  scan_register_loops(u, c, out);
  reference::scan_register_loops(ref, refc, refout);
  if (out.str() != refout.str()) {
    return testing::AssertionFailure() << "register scan:\n" << out.str() << "\nexpected:\n" << refout.str();
  }
  if (c != refc) return testing::AssertionFailure() << "cut list after the register scan";
  if (u != ref) return testing::AssertionFailure() << "model after the register scan";
  const std::size_t before = c.size();

  std::ostringstream vout, vrefout;
  scan_virtual_loops(u, c, vout);
  reference::scan_virtual_loops(ref, refc, vrefout);
  if (vout.str() != vrefout.str()) {
    return testing::AssertionFailure() << "virtual scan:\n" << vout.str() << "\nexpected:\n" << vrefout.str();
  }
  if (c != refc) return testing::AssertionFailure() << "cut list after the virtual scan";
  if (u != ref) return testing::AssertionFailure() << "model after the virtual scan";

  const std::string& text = vrefout.str();
  const long recorded = count_of(text, " E");
  seen.loops += count_of(refout.str(), " -> RO>(");
  seen.forward += count_of(text, " -> RO>(");
  seen.backward += count_of(text, " -> revRO>(");
  seen.found_again += static_cast<long>(before) + recorded - static_cast<long>(c.size());
  return testing::AssertionSuccess();
}

struct tbatch {
  const char* name;
  tshape shape;
  unsigned models;
};

void PrintTo(const tbatch& b, std::ostream* os) { *os << b.name; }

class RandomModels : public testing::TestWithParam<tbatch> {};

TEST_P(RandomModels, IndexedScansMatchThePlainWalks) {
  const tbatch& b = GetParam();
  tseen seen;
  for (unsigned seed = 1; seed <= b.models; ++seed) {
    tgenerator gen(seed);
    const tuua model = gen.model(b.shape);
    const tro cut = gen.cut_list(model, b.shape);
    ASSERT_TRUE(same_run(model, cut, seen)) << "seed " << seed;
  }
  EXPECT_GT(seen.loops, 0);
  EXPECT_GT(seen.forward, 0);
  EXPECT_GT(seen.backward, 0);
  EXPECT_GT(seen.found_again, 0);
}

// Models with RO large enough that the registers are searched by two
// threads; the transcript and the cut list must still be those of one
// search after the other.
TEST(RandomModelsLarge, RegistersSearchedByTwoThreadsInOrder) {
  tseen seen;
  for (unsigned seed = 1; seed <= 2; ++seed) {
    tgenerator gen(seed);
    const tshape shape{500, 120, 4500, 8, false};
    const tuua model = gen.model(shape);
    ASSERT_GE(model.RO.size(), 4096u);
    ASSERT_TRUE(same_run(model, gen.cut_list(model, shape), seen)) << "seed " << seed;
  }
  EXPECT_GT(seen.forward, 0);
  EXPECT_GT(seen.backward, 0);
}

// The elements' lists of paths, built by several threads (chunks of
// elements joined in order), are those built by one.
TEST(RandomModelsLarge, ElementPathsByThreadsAsByOne) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    tgenerator gen(seed);
    const tuua model = gen.model({300, 400, 6000, 8, seed % 2 == 0});
    const tportowners owners(model.PSI);
    const troindex ro(model.RO);
    const telementpaths one(model.PSI, ro, owners, 1);
    for (unsigned threads : {2u, 5u}) {
      const telementpaths many(model.PSI, ro, owners, threads);
      ASSERT_EQ(many.size(), one.size());
      for (telementpaths::tindex i = 0; i < static_cast<telementpaths::tindex>(one.size()); ++i) {
        ASSERT_EQ(many.element(i), one.element(i));
        const auto a = one.steps(i), b = many.steps(i);
        ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end(),
                               [](const auto& x, const auto& y) {
                                 return x.entry == y.entry && x.forward == y.forward && x.backward == y.backward;
                               }))
            << "seed " << seed << ", element " << one.element(i) << ", " << threads << " threads";
      }
      for (std::uint32_t e = 0; e < ro.entries().size(); ++e) {
        ASSERT_EQ(many.owner_first(e), one.owner_first(e));
        ASSERT_EQ(many.owner_last(e), one.owner_last(e));
      }
    }
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Shapes, RandomModels,
                         testing::Values(tbatch{"Tiny", {6, 3, 8, 4, false}, 4000},
                                         tbatch{"Small", {14, 6, 25, 6, false}, 4000},
                                         tbatch{"OddIds", {10, 4, 20, 5, true}, 3000},
                                         tbatch{"Medium", {60, 20, 150, 8, false}, 400}),
                         [](const testing::TestParamInfo<tbatch>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
