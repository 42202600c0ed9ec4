// Random Yosys-style netlists with sliced buses: registers and cells whose
// inputs take slices of several sources (register outputs, cell outputs,
// unit inputs) and constants, unit outputs assembled the same way.  Cells
// take only from registers, unit inputs and earlier cells, so every loop
// runs through a register; every output drives something.
#pragma once

#include <map>
#include <random>
#include <string>
#include <vector>

namespace frontend_test {

// Each call of json draws one module from a single random stream and returns it as text. fresh
// hands out new bit numbers for a driver, add_source makes them readable, and mix builds an input
// from the sources known at that moment. The order of those calls decides what can read what: unit
// inputs and register outputs are registered first, a cell joins after its own inputs are drawn,
// and register D inputs and unit outputs are drawn last. mix also notes in used_ which sources
// were read, and the leftovers become the last output.
class trandom_netlist {
 public:
  explicit trandom_netlist(unsigned seed) : rng_(seed) {}

  // At least one input or register must be requested once anything is to be drawn, because mix
  // picks an index into sources_. rng_ and next_ carry on between calls, so a second call yields
  // another netlist with higher bit numbers.
  std::string json(int registers, int cells, int inputs, int outputs) {
    ports_.clear();
    cells_.clear();
    sources_.clear();
    used_.clear();
    ports_.push_back(port("clk", "input", {1}));
    for (int i = 0; i < inputs; ++i) {
      std::vector<int> b = fresh(pick(1, 6));
      ports_.push_back(port("in" + std::to_string(i), "input", b));
      add_source(b);
    }
    std::vector<std::vector<int>> q(static_cast<std::size_t>(registers));
    // The Q bits need to exist before the cells are drawn, although the registers themselves are
    // written last. Cells can so read a register whose D later depends on them.
    for (auto& bits : q) {
      bits = fresh(pick(1, 8));
      add_source(bits);
    }
    std::vector<std::string> cell_text;
    for (int c = 0; c < cells; ++c) {
      std::vector<int> y = fresh(pick(1, 8));
      const char* types[] = {"$mux", "$add", "$not", "$and"};
      std::string type = types[pick(0, 3)];
      std::string conns, dirs;
      if (type == "$mux") {
        conns = "\"A\":" + list(mix(y.size())) + ",\"B\":" + list(mix(y.size())) + ",\"S\":" + list(mix(1));
        dirs = "\"A\":\"input\",\"B\":\"input\",\"S\":\"input\"";
      } else if (type == "$not") {
        conns = "\"A\":" + list(mix(y.size()));
        dirs = "\"A\":\"input\"";
      } else {
        conns = "\"A\":" + list(mix(y.size())) + ",\"B\":" + list(mix(y.size()));
        dirs = "\"A\":\"input\",\"B\":\"input\"";
      }
      // The name imitates one with a source position: cell 3 of type $mux becomes $mux$gen.v:3$3.
      cell_text.push_back("\"$" + type.substr(1) + "$gen.v:" + std::to_string(c) + "$" + std::to_string(c) +
                          "\":{\"type\":\"" + type + "\",\"port_directions\":{" + dirs +
                          ",\"Y\":\"output\"},\"connections\":{" + conns + ",\"Y\":" + list(y) + "}}");
      // Adding Y before the inputs were drawn would let the cell read itself, a loop without a
      // register.
      add_source(y);
    }
    for (int r = 0; r < registers; ++r) {
      const auto& bits = q[static_cast<std::size_t>(r)];
      cell_text.push_back("\"$procdff$" + std::to_string(r) +
                          "\":{\"type\":\"$dff\",\"parameters\":{\"CLK_POLARITY\":\"1\"},"
                          "\"port_directions\":{\"CLK\":\"input\",\"D\":\"input\",\"Q\":\"output\"},"
                          "\"connections\":{\"CLK\":[1],\"D\":" +
                          list(mix(bits.size())) + ",\"Q\":" + list(bits) + "}}");
    }
    for (int o = 0; o < outputs; ++o) ports_.push_back(port("out" + std::to_string(o), "output", mix(pick(1, 8))));
    // Whatever nothing reads leaves on an output of its own.
    std::vector<int> unread;
    for (const auto& s : sources_) {
      // A source counts as read as soon as one slice of it was taken, so only wholly unread
      // sources are collected here, with all their bits.
      if (!used_[s.front()]) unread.insert(unread.end(), s.begin(), s.end());
    }
    if (!unread.empty()) ports_.push_back(port("rest", "output", unread));

    std::string text = "{\"modules\":{\"gen\":{\"ports\":{";
    for (std::size_t i = 0; i < ports_.size(); ++i) text += (i ? "," : "") + ports_[i];
    text += "},\"cells\":{";
    for (std::size_t i = 0; i < cell_text.size(); ++i) text += (i ? "," : "") + cell_text[i];
    return text + "}}}}";
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  std::vector<int> fresh(int n) {
    std::vector<int> b;
    for (int i = 0; i < n; ++i) b.push_back(next_++);
    return b;
  }

  void add_source(const std::vector<int>& bits) { sources_.push_back(bits); }

  // `n` bits made of slices of random sources, now and then a constant.
  std::vector<int> mix(std::size_t n) {
    std::vector<int> out;
    while (out.size() < n) {
      if (pick(0, 9) == 0) {
        out.push_back(-1);  // a constant
        continue;
      }
      const auto& s = sources_[static_cast<std::size_t>(pick(0, static_cast<int>(sources_.size()) - 1))];
      std::size_t from = static_cast<std::size_t>(pick(0, static_cast<int>(s.size()) - 1));
      // The slice stays inside the source and is never empty: with 4 bits and from = 1, len is 1
      // to 3. The loop below cuts it short once n bits are reached.
      std::size_t len = static_cast<std::size_t>(pick(1, static_cast<int>(s.size() - from)));
      for (std::size_t i = from; i < from + len && out.size() < n; ++i) out.push_back(s[i]);
      // The first bit identifies the source, since fresh never gives a number twice.
      used_[s.front()] = true;
    }
    return out;
  }

  static std::string list(const std::vector<int>& bits) {
    std::string t = "[";
    for (std::size_t i = 0; i < bits.size(); ++i) {
      t += i ? "," : "";
      // Nets are written as numbers and constants as strings, which is how Yosys JSON tells them
      // apart.
      t += bits[i] < 0 ? std::string("\"0\"") : std::to_string(bits[i]);
    }
    return t + "]";
  }

  static std::string port(const std::string& name, const char* dir, const std::vector<int>& bits) {
    return "\"" + name + "\":{\"direction\":\"" + dir + "\",\"bits\":" + list(bits) + "}";
  }

  std::mt19937 rng_;
  // Bit 1 is the clock, which is no source, so data never reads it.
  int next_ = 2;
  std::vector<std::string> ports_;
  std::vector<std::string> cells_;
  std::vector<std::vector<int>> sources_;
  std::map<int, bool> used_;
};

}  // namespace frontend_test
