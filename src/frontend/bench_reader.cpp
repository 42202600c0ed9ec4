/*
 * Builds a one-bit-per-signal netlist from .bench text. tbench_parser first checks the shape of
 * each line and collects inputs, outputs and gates in file order; netlist_from_bench then numbers
 * the signals, adds inputs for undriven signals and the clock, and emits one element per gate,
 * splitting those too wide for a record. Signals get bit numbers from 0 up, while the clock and
 * the outputs of split parts take numbers below zero, so the two never meet. bench_descriptions
 * later goes only by the type names stored in the elements, so the spelling of a type is shared
 * between both halves.
 */
#include "frontend/bench_reader.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include "frontend/joins.h"
#include "frontend/netlist_error.h"
#include "frontend/port_groups.h"

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Carriage returns count as blanks, so a file with CRLF line ends reads like one with plain
// newlines. Text of blanks alone gives "".
std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Refuses the empty string and the characters that have a meaning in the format. The check on
// emptiness is also what turns down "AND(a,,b)" and "AND()", whose splits hold an empty argument.
bool plain_name(const std::string& s) {
  if (s.empty()) return false;
  return std::none_of(s.begin(), s.end(), [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == ',' || c == '=' || c == '#';
  });
}

// "KEYWORD(args)" split into the keyword and its trimmed arguments; false
// when the text has another shape.
bool split_call(const std::string& text, std::string& keyword, std::vector<std::string>& args) {
  // An empty text has no "(", so the first test returns before back() is called on it. Once "(" is
  // found and the last character is ")", the inner length cannot drop below zero.
  std::size_t open = text.find('(');
  if (open == std::string::npos || text.back() != ')') return false;
  keyword = trim(text.substr(0, open));
  std::string inner = text.substr(open + 1, text.size() - open - 2);
  if (inner.find_first_of("()") != std::string::npos) return false;
  args.clear();
  std::size_t at = 0;
  // Cuts at each comma and takes the rest after the last one, so the list has at least one entry:
  // "a, b" gives a and b, and "" gives one empty argument.
  for (;;) {
    std::size_t comma = inner.find(',', at);
    args.push_back(trim(inner.substr(at, comma == std::string::npos ? std::string::npos : comma - at)));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return plain_name(keyword) && std::all_of(args.begin(), args.end(), plain_name);
}

const std::set<std::string>& multi_input_gates() {
  static const std::set<std::string> g = {"AND", "NAND", "OR", "NOR", "XOR", "XNOR"};
  return g;
}

// A parsed gate, with its type already in the form the elements use: NAND with three inputs is
// stored as "NAND3".
struct tbench_gate {
  std::string out, type;
  std::vector<std::string> in;
  int line = 0;
};

// Stops at the first malformed line. It looks at one line at a time, so whether a signal is driven
// twice or not at all is left to netlist_from_bench. The message goes into the caller's string,
// which must outlive the parser.
class tbench_parser {
 public:
  explicit tbench_parser(std::string& why) : why_(why) {}

  bool parse(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
      // Counted before comments and blank lines are skipped, so that the numbers in messages and
      // elements match the text.
      ++line;
      if (std::size_t hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
      std::string s = trim(raw);
      if (s.empty()) continue;
      if (!parse_line(s, line)) return false;
    }
    return true;
  }

  std::vector<std::pair<std::string, int>> inputs, outputs;  // name, line
  std::vector<tbench_gate> gates;

 private:
  bool fail(int line, const std::string& what) {
    why_ = "line " + std::to_string(line) + ": " + what;
    return false;
  }

  bool parse_line(const std::string& s, int line) {
    std::string keyword;
    std::vector<std::string> args;
    // An equals sign alone decides between a gate line and a port line.
    std::size_t eq = s.find('=');
    if (eq == std::string::npos) {
      if (!split_call(s, keyword, args)) return fail(line, "expected INPUT(name), OUTPUT(name) or name = GATE(inputs)");
      std::string k = upper(keyword);
      if ((k != "INPUT" && k != "OUTPUT") || args.size() != 1) {
        return fail(line, "expected INPUT(name) or OUTPUT(name), found " + s);
      }
      (k == "INPUT" ? inputs : outputs).emplace_back(args[0], line);
      return true;
    }
    tbench_gate g;
    g.line = line;
    g.out = trim(s.substr(0, eq));
    if (!plain_name(g.out)) return fail(line, "the signal before \"=\" is no name");
    if (!split_call(trim(s.substr(eq + 1)), keyword, g.in)) return fail(line, "expected name = GATE(inputs)");
    g.type = upper(keyword);
    if (g.type == "DFF" || g.type == "NOT" || g.type == "BUFF" || g.type == "BUF") {
      // Both spellings become one type, so they share one description.
      if (g.type == "BUF") g.type = "BUFF";
      if (g.in.size() != 1) return fail(line, g.type + " takes one input, not " + std::to_string(g.in.size()));
    } else if (multi_input_gates().count(g.type) != 0) {
      // The count becomes part of the type because gates of different widths need different
      // descriptions. One input is accepted and gives, for example, "AND1".
      g.type += std::to_string(g.in.size());
    } else {
      return fail(line, "unknown gate type " + keyword);
    }
    gates.push_back(std::move(g));
    return true;
  }

  std::string& why_;
};

// The port names of a gate of `n` inputs.
std::vector<std::string> input_names(const std::string& type, std::size_t n) {
  if (type == "DFF") return {"D"};
  if (n == 1) return {"A"};
  std::vector<std::string> names;
  for (std::size_t i = 1; i <= n; ++i) names.push_back("A" + std::to_string(i));
  return names;
}

tnlgate gate(const std::string& name, int bit) {
  tnlgate g;
  g.name = name;
  g.width = 1;
  g.bits = {bit};
  return g;
}

}  // namespace

// Works in a fixed order: ports, then the outputs of all gates, then undriven signals, then the
// clock, then the elements. A parse error leaves nl as it was, and a failure in complete_netlist
// empties it; its content is meaningful only with ERR_OK.
terr netlist_from_bench(const std::string& text, const std::string& name, tnetlist& nl, std::string& why) {
  tbench_parser p(why);
  if (!p.parse(text)) return ERR_FORMAT;
  nl = tnetlist{};
  nl.circuit.name = name.substr(0, kNameMaxLen);
  nl.circuit.full_name = name;
  nl.circuit.type = "Circuit";
  if (name.size() > kNameMaxLen) nl.notes.push_back("the circuit " + name + " is named " + nl.circuit.name);

  // Signals numbered as they are met; each driven once, by an INPUT or a gate.
  std::unordered_map<std::string, int> bit;
  std::unordered_map<std::string, int> driver_line;
  // The size is taken before the insertion, so a new signal gets the next free number from 0 and a
  // known one keeps its own.
  auto bit_of = [&](const std::string& s) { return bit.try_emplace(s, static_cast<int>(bit.size())).first->second; };
  auto drive = [&](const std::string& s, int line) {
    // The line of the first driver stays in the map, both for the message and for the line of the
    // signal later on.
    auto [it, fresh] = driver_line.try_emplace(s, line);
    if (!fresh) {
      why = "line " + std::to_string(line) + ": signal " + s + " is driven already (line " +
            std::to_string(it->second) + ")";
      return false;
    }
    return true;
  };
  std::set<std::string> port_names;
  for (const auto& [s, line] : p.inputs) {
    if (!drive(s, line)) return ERR_FORMAT;
    nl.circuit.in.push_back(gate(s, bit_of(s)));
    port_names.insert(s);
  }
  // An OUTPUT only reads its signal, so it is not entered as a driver.
  for (const auto& [s, line] : p.outputs) {
    nl.circuit.out.push_back(gate(s, bit_of(s)));
    port_names.insert(s);
  }
  // All gate outputs are entered before any use is checked, since a gate may read a signal that is
  // defined further down.
  for (const tbench_gate& g : p.gates) {
    if (!drive(g.out, g.line)) return ERR_FORMAT;
  }
  // A signal used and never driven (s400 has one) is taken as one more
  // input of the circuit, as test tools do.
  std::set<std::string> implied;
  auto driven = [&](const std::string& s) {
    // The insertion into the set lets each undriven signal through once, however many gates read
    // it, so it gets one port and one note.
    if (driver_line.count(s) || !implied.insert(s).second) return;
    nl.notes.push_back("signal " + s + " is used and never driven; it is taken as an input of the circuit");
    nl.circuit.in.push_back(gate(s, bit_of(s)));
    port_names.insert(s);
  };
  for (const auto& po : p.outputs) driven(po.first);
  for (const tbench_gate& g : p.gates) {
    for (const std::string& s : g.in) driven(s);
  }
  const bool clocked = std::any_of(p.gates.begin(), p.gates.end(), [](const auto& g) { return g.type == "DFF"; });
  // Signals are numbered from 0, which leaves the negative numbers free.
  const int clock_bit = -1;  // a bit no signal has
  if (clocked) {
    std::string clock = "CK";
    // Starts with CK and, while a port has the name, tries CK_1, CK_2 and so on. Implied inputs
    // are in port_names by now, so they are avoided as well.
    for (int k = 1; port_names.count(clock); ++k) clock = "CK_" + std::to_string(k);
    // The clock must stay the last input until its signal is added below, where its name is read
    // from the back of the list.
    nl.circuit.in.push_back(gate(clock, clock_bit));
  }
  tid next = 0;
  int fresh_bit = clock_bit;  // the bits of the parts of wide gates, below the clock's
  for (const tbench_gate& g : p.gates) {
    tnlowner e;
    // The gate takes its number before its parts do, although the parts are put into the element
    // list ahead of it.
    e.id = ++next;
    e.name = g.out;
    e.type = g.type;
    e.line = g.line;
    std::vector<int> in_bits;
    for (const std::string& s : g.in) in_bits.push_back(bit_of(s));
    // A NAND of 600 inputs becomes parts AND255, AND255 and AND90 under a NAND3. The inversion is
    // left to the outer gate, since inverting in the parts too would change the function.
    if (in_bits.size() > kOwnerMaxGates) {
      // A gate wider than a record: its inputs in parts of at most 255, each
      // a gate of the same kind that does not invert, and the gate itself
      // over the parts.  Every input still passes to the output when all the
      // others are at the passing value, through the same kind of gate.
      const std::string kind = g.type.substr(0, g.type.find_first_of("0123456789"));
      const std::string part_kind = kind == "NAND" ? "AND" : kind == "NOR" ? "OR" : kind == "XNOR" ? "XOR" : kind;
      int parts = 0;
      // One round is enough up to 255 * 255 = 65025 inputs. Beyond that the outputs of the parts
      // are themselves too many and are grouped again.
      while (in_bits.size() > kOwnerMaxGates) {
        std::vector<int> outer;
        for (std::size_t at = 0; at < in_bits.size(); at += kOwnerMaxGates) {
          const std::size_t n = std::min(kOwnerMaxGates, in_bits.size() - at);
          // A single leftover input goes straight to the next level: 256 inputs give one part of
          // 255 and an outer gate of two.
          if (n == 1) {
            outer.push_back(in_bits[at]);
            continue;
          }
          tnlowner part;
          part.id = ++next;
          // The counter runs on across rounds, and names that a driven signal already has are
          // passed over, so G5$2 is used if the netlist itself drives G5$1.
          do part.name = g.out + "$" + std::to_string(++parts);
          while (driver_line.count(part.name));
          part.type = part_kind + std::to_string(n);
          part.line = g.line;
          std::vector<std::string> names = input_names(part.type, n);
          for (std::size_t i = 0; i < n; ++i) part.in.push_back(gate(names[i], in_bits[at + i]));
          // Decremented before use: the clock holds -1, so the first part gets -2.
          part.out.push_back(gate("Y", --fresh_bit));
          outer.push_back(fresh_bit);
          nl.elements.push_back(std::move(part));
        }
        in_bits = std::move(outer);
      }
      // The width in the type must be that of the remaining inputs and no longer that of the
      // source line, because bench_descriptions reads the port count from it.
      e.type = kind + std::to_string(in_bits.size());
      nl.notes.push_back("gate " + g.out + " of " + std::to_string(g.in.size()) + " inputs is a " + e.type + " over " +
                         std::to_string(parts) + " gates " + part_kind + " of up to 255 inputs each");
    }
    std::vector<std::string> names = input_names(e.type, in_bits.size());
    for (std::size_t i = 0; i < in_bits.size(); ++i) e.in.push_back(gate(names[i], in_bits[i]));
    if (g.type == "DFF") {
      // Every flip-flop shares the one clock bit, which ties it to the implied input of the
      // circuit.
      e.in.push_back(gate("CLK", clock_bit));
      e.out.push_back(gate("Q", bit_of(g.out)));
      ++nl.registers;
    } else {
      e.out.push_back(gate("Y", bit_of(g.out)));
    }
    nl.elements.push_back(std::move(e));
  }
  // The nets as the signals of the gates, with the lines that drive them.
  for (const auto& [net, b] : bit) {
    tnlsignal sig;
    sig.name = net;
    sig.bits = {b};
    if (auto d = driver_line.find(net); d != driver_line.end()) sig.line = d->second;
    nl.signals.push_back(std::move(sig));
  }
  if (clocked) nl.signals.push_back({nl.circuit.in.back().name, {clock_bit}, 0, "", 0});
  // The first number from 0 up that no signal of the text holds.
  nl.next_bit = static_cast<int>(bit.size());
  if (group_circuit_ports(nl)) insert_joins(nl);
  try {
    // Its exception is turned into the error code and message here, and the half-built netlist is
    // dropped.
    complete_netlist(nl);
  } catch (const tbad_netlist& e) {
    why = e.what();
    nl = tnetlist{};
    return ERR_FORMAT;
  }
  return ERR_OK;
}

std::string bench_descriptions(const tnetlist& nl) {
  // The set gives one line per type and the ascending order.
  std::set<std::string> types;
  for (const tnlowner& e : nl.elements) types.insert(e.type);
  std::ostringstream out;
  for (const std::string& t : types) {
    out << "element(\"" << t << "\", ";
    if (t == "DFF") {
      out << "'T', [[[\"D\",\"Q\"],[\"CLK\",==^]]])  flip-flop on the implied clock\n";
      continue;
    }
    // Tested before the split into kind and width, as these types have a description of their own.
    // The 12 characters skipped besides the type are element(" and the closing quote, comma and
    // space, which have been written already.
    if (t.rfind("$join", 0) == 0) {
      out << join_description(std::stoul(t.substr(5))).substr(t.size() + 12) << "\n";
      continue;
    }
    if (t == "NOT" || t == "BUFF") {
      out << (t == "NOT" ? "'I'" : "'C'") << ", [[[\"A\",\"Y\"],[\"A\",x]]])  " << (t == "NOT" ? "inverts" : "passes A")
          << "\n";
      continue;
    }
    // "NAND3" splits into NAND and 3. Types without digits have been dealt with above, so a width
    // is present here.
    std::size_t digits = t.find_first_of("0123456789");
    std::string kind = t.substr(0, digits);
    std::size_t n = std::stoul(t.substr(digits));
    const bool ones = kind == "AND" || kind == "NAND" || kind == "XNOR";  // the others' passing value
    const bool inverts = kind == "NAND" || kind == "NOR";
    out << (inverts ? "'I'" : "'C'") << ", [";
    std::vector<std::string> names = input_names(t, n);
    // Writes one transfer per input, with the passing value of each other input as its condition.
    // NAND2 gives 'I', [[["A1","Y"],["A2",1]], [["A2","Y"],["A1",1]]].
    for (std::size_t i = 0; i < n; ++i) {
      out << (i ? ", " : "") << "[[\"" << names[i] << "\",\"Y\"]";
      for (std::size_t j = 0; j < n; ++j) {
        if (j != i) out << ",[\"" << names[j] << "\"," << (ones ? "1" : "0") << "]";
      }
      // A transfer needs a condition: a gate of one input passes it always.
      if (n == 1) out << ",[\"" << names[i] << "\",x]";
      out << "]";
    }
    out << "])  " << kind << " of " << n << (n == 1 ? " input" : " inputs") << "; passes an input when every other is "
        << (ones ? "1" : "0") << "\n";
  }
  return out.str();
}

// The name must match the clock port that netlist_from_bench gives a DFF and that the DFF
// description uses.
std::string bench_exceptions() { return "\"CLK\"\n"; }
