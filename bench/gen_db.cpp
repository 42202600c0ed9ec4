// Generates a synthetic circuit database of a chosen size for benchmarks,
// with the element descriptions and the exception list of its types.
//
//   gen_db PREFIX [--gates N] [--fanout F] [--clock-fanout K] [--seed S]
//
// Writes PREFIX.prv, .brn, .spj, .spi, .vhc and .exc.  The unit has a clock
// input, 64 data inputs and 64 outputs.  Elements (DFF, AND2, INV, MUX2)
// are added until the database holds at least N gates; every data input of
// an element is driven by a random output, at most F inputs per net (8), so
// loops through registers and through plain cells occur.  The registers'
// CLK inputs (exceptions) hang on a tree of clock buffers that drive K gates
// each (16), fed by the unit's clock.  Every net has one width, 1, 8, 16 or
// 32.  A net of k gates puts k x k pairs into the model's connections, so
// large K makes the model, not only the files, larger.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "import/dbwriter.h"

namespace {

struct ttype {
  const char* name;
  std::vector<const char*> in;  // data inputs; a DFF's CLK is handled apart
  const char* out;
};

const ttype kTypes[] = {
    {"DFF", {"D"}, "Q"}, {"AND2", {"A", "B"}, "Y"}, {"INV", {"A"}, "Y"}, {"MUX2", {"A", "B", "S"}, "Y"}};
// Shares in percent of the types above.
const int kShare[] = {20, 30, 20, 30};

const char* const kDescriptions =
    "element(\"DFF\", 'T', [[[\"D\",\"Q\"],[\"CLK\",==^]]])\n"
    "element(\"AND2\", 'C', [[[\"A\",\"Y\"],[\"B\",1]], [[\"B\",\"Y\"],[\"A\",1]]])\n"
    "element(\"INV\", 'I', [[[\"A\",\"Y\"],[\"A\",0]]])\n"
    "element(\"MUX2\", 'C', [[[\"A\",\"Y\"],[\"S\",0]], [[\"B\",\"Y\"],[\"S\",1]]])\n"
    "element(\"CKBUF\", 'C', [[[\"A\",\"Y\"],[\"A\",1]]])\n";

// "I" and 3 -> "I3"
std::string numbered(const char* prefix, long n) {
  std::string s = prefix;
  s += std::to_string(n);
  return s;
}

class tgen {
 public:
  tgen(long gates, std::size_t fanout, std::size_t clock_fanout, unsigned seed)
      : want_(gates), fanout_(fanout), clock_fanout_(clock_fanout), rng_(seed) {}

  tcircuitdb run() {
    db_.id = 4711;
    db_.date = "2026-01-01";
    db_.name = "generated";
    clk_ = gate(db_.gates.in, "CLK");
    std::vector<tid> sinks;  // element data inputs and unit outputs, to be wired
    for (int i = 0; i < 64; ++i) driver(gate(db_.gates.in, numbered("I", i)));
    for (int i = 0; i < 64; ++i) sinks.push_back(gate(db_.gates.out, numbered("O", i)));

    std::vector<tid> clocks;  // the registers' CLK inputs
    while (next_gate_ <= want_) {
      const ttype& t = kTypes[pick_type()];
      tdbelement& e = element(t.name);
      for (const char* in : t.in) sinks.push_back(gate(e.gates.in, in));
      if (&t == &kTypes[0]) clocks.push_back(gate(e.gates.in, "CLK"));
      driver(gate(e.gates.out, t.out));
    }

    // A tree of clock buffers, each driving up to clock_fanout_ gates.
    std::vector<tid> level = std::move(clocks);
    while (level.size() > clock_fanout_) {
      std::vector<tid> up;
      for (std::size_t k = 0; k < level.size(); k += clock_fanout_) {
        tdbelement& b = element("CKBUF");
        up.push_back(gate(b.gates.in, "A"));
        std::vector<tid> net{gate(b.gates.out, "Y")};
        net.insert(net.end(), level.begin() + static_cast<long>(k),
                   level.begin() + static_cast<long>(std::min(level.size(), k + clock_fanout_)));
        db_.nets.push_back(std::move(net));
      }
      level = std::move(up);
    }
    std::vector<tid> clock_net{clk_};
    clock_net.insert(clock_net.end(), level.begin(), level.end());
    db_.nets.push_back(std::move(clock_net));

    for (tid s : sinks) {
      std::size_t n = rng_() % drivers_.size();
      // The next net with room; when none has room, the first one tried.
      for (std::size_t tries = 0; tries < drivers_.size() && db_.nets[drivers_[n]].size() > fanout_; ++tries) {
        n = (n + 1) % drivers_.size();
      }
      db_.nets[drivers_[n]].push_back(s);
    }
    set_widths();
    return std::move(db_);
  }

 private:
  std::size_t pick_type() {
    int r = static_cast<int>(rng_() % 100);
    std::size_t k = 0;
    while (r >= kShare[k]) r -= kShare[k++];
    return k;
  }
  tdbelement& element(const char* type) {
    tid n = static_cast<tid>(db_.elements.size()) + 1;
    db_.elements.push_back({n, numbered("e", n), type, {}});
    return db_.elements.back();
  }
  tid gate(std::vector<tdbgate>& group, const std::string& name) {
    group.push_back({next_gate_, name, 1});
    return next_gate_++;
  }
  // A new net driven by gate `g`.
  void driver(tid g) {
    drivers_.push_back(db_.nets.size());
    db_.nets.push_back({g});
  }
  void set_widths() {
    static const int widths[] = {1, 8, 16, 32};
    std::vector<int> width(static_cast<std::size_t>(next_gate_), 1);
    for (const auto& net : db_.nets) {
      int w = widths[rng_() % 4];
      for (tid g : net) width[static_cast<std::size_t>(g)] = w;
    }
    auto apply = [&](tdbgates& gs) {
      for (auto* group : {&gs.in, &gs.inout, &gs.out}) {
        for (tdbgate& g : *group) g.width = width[static_cast<std::size_t>(g.cislo)];
      }
    };
    apply(db_.gates);
    for (tdbelement& e : db_.elements) apply(e.gates);
  }

  long want_;
  std::size_t fanout_;
  std::size_t clock_fanout_;
  std::mt19937 rng_;
  tcircuitdb db_;
  tid next_gate_ = 1;
  tid clk_ = 0;
  std::vector<std::size_t> drivers_;  // nets with a driver that data inputs may join
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: gen_db PREFIX [--gates N] [--fanout F] [--clock-fanout K] [--seed S]\n";
    return 1;
  }
  std::string prefix = argv[1];
  long gates = 1000000, fanout = 8, clock_fanout = 16, seed = 1;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    long v = i + 1 < argc ? std::atol(argv[++i]) : 0L;
    if (a == "--gates")
      gates = v;
    else if (a == "--fanout")
      fanout = v;
    else if (a == "--clock-fanout")
      clock_fanout = v;
    else if (a == "--seed")
      seed = v;
    else {
      std::cerr << "gen_db: unknown option " << a << "\n";
      return 1;
    }
  }
  const long most = static_cast<long>(kMaxNetGates) - 1;
  if (gates < 1 || fanout < 1 || fanout > most || clock_fanout < 2 || clock_fanout > most) {
    std::cerr << "gen_db: --gates must be at least 1, --fanout between 1 and " << most
              << ", --clock-fanout between 2 and " << most << "\n";
    return 1;
  }

  tcircuitdb db =
      tgen(gates, static_cast<std::size_t>(fanout), static_cast<std::size_t>(clock_fanout), static_cast<unsigned>(seed))
          .run();
  std::string why;
  if (WriteCircuitDB(db, prefix, &why) != ERR_OK) {
    std::cerr << "gen_db: " << why << "\n";
    return 1;
  }
  std::ofstream(prefix + ".vhc") << kDescriptions;
  std::ofstream(prefix + ".exc") << "\"CLK\"\n";
  std::size_t ngates = 0;
  for (const auto& net : db.nets) ngates += net.size();
  std::cout << prefix << ": " << db.elements.size() << " elements, " << ngates << " gates, " << db.nets.size()
            << " nets\n";
  return 0;
}
