#include "graph/register_graph.h"

#include <algorithm>
#include <cstdint>

#include <absl/container/flat_hash_map.h>

std::size_t tregister_graph::self_loops() const {
  return static_cast<std::size_t>(
      std::count_if(edges.begin(), edges.end(), [](auto e) { return e.first == e.second; }));
}

namespace {

// The bitsets of one slice take at most this many bytes.
constexpr std::size_t kSliceBytes = std::size_t{64} << 20;

// The dependency graph: a node per port (for a register's port, the value it
// gives), one more per register input (the value it takes) and one per
// non-register element, with its edges in compressed rows.
struct tdependency_graph {
  // Port -> node: by offset from `base` for the ports of P, whose ids are
  // mostly dense, in `index` for the rest.
  tid base = 0;
  std::vector<int> dense;
  absl::flat_hash_map<tid, int> index;
  std::vector<int> owner;  // port node -> register vertex, -1 for none
  std::vector<int> sink;   // port node -> node of the values it takes, -1: the same
  std::vector<std::pair<int, int>> arcs;
  std::vector<int> start, next;  // compressed rows of `arcs`
  int nodes = 0;

  void number(const telset& ports) {
    if (ports.empty()) return;
    base = *ports.begin();
    const auto range = static_cast<std::size_t>(static_cast<std::int64_t>(*ports.rbegin()) - base) + 1;
    if (range <= 4 * ports.size() + 1024) dense.assign(range, -1);
    for (tid p : ports) port(p);
  }
  int port(tid p) {
    const std::int64_t off = static_cast<std::int64_t>(p) - base;
    int* slot = nullptr;
    if (off >= 0 && static_cast<std::size_t>(off) < dense.size()) {
      slot = &dense[static_cast<std::size_t>(off)];
    } else {
      slot = &index.try_emplace(p, -1).first->second;
    }
    if (*slot < 0) {
      *slot = nodes++;
      owner.push_back(-1);
      sink.push_back(-1);
    }
    return *slot;
  }
  int fresh_node() {
    ++nodes;
    owner.push_back(-1);
    sink.push_back(-1);
    return nodes - 1;
  }
  void compress() {
    start.assign(static_cast<std::size_t>(nodes) + 1, 0);
    for (auto [a, b] : arcs) ++start[static_cast<std::size_t>(a) + 1];
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    next.resize(arcs.size());
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (auto [a, b] : arcs) next[static_cast<std::size_t>(fill[static_cast<std::size_t>(a)]++)] = b;
    arcs.clear();
    arcs.shrink_to_fit();
  }
};

// The strongly connected components, numbered in topological order (every
// arc goes from a component to itself or to a later one).  Tarjan's
// algorithm, iterative: it finds the components in reverse topological order.
std::vector<int> components(const tdependency_graph& g, int& count) {
  const auto n = static_cast<std::size_t>(g.nodes);
  std::vector<int> order(n, -1), low(n, 0), comp(n, -1), stack, path;
  std::vector<int> edge(n, 0);
  int counter = 0;
  count = 0;
  for (std::size_t root = 0; root < n; ++root) {
    if (order[root] >= 0) continue;
    path.push_back(static_cast<int>(root));
    order[root] = low[root] = counter++;
    edge[root] = g.start[root];
    stack.push_back(static_cast<int>(root));
    while (!path.empty()) {
      const auto v = static_cast<std::size_t>(path.back());
      if (edge[v] < g.start[v + 1]) {
        const auto w = static_cast<std::size_t>(g.next[static_cast<std::size_t>(edge[v]++)]);
        if (order[w] < 0) {
          order[w] = low[w] = counter++;
          edge[w] = g.start[w];
          stack.push_back(static_cast<int>(w));
          path.push_back(static_cast<int>(w));
        } else if (comp[w] < 0) {
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      path.pop_back();
      if (!path.empty()) {
        const auto u = static_cast<std::size_t>(path.back());
        low[u] = std::min(low[u], low[v]);
      }
      if (low[v] == order[v]) {
        int w;
        do {
          w = stack.back();
          stack.pop_back();
          comp[static_cast<std::size_t>(w)] = count;
        } while (w != static_cast<int>(v));
        ++count;
      }
    }
  }
  for (int& c : comp) c = count - 1 - c;  // reverse: topological order
  return comp;
}

}  // namespace

tregister_graph register_graph(const tuua& u, const tcell_dependencies& finer) {
  tregister_graph g;
  g.registers.assign(u.R.begin(), u.R.end());
  tdependency_graph d;
  d.number(u.P);
  for (std::size_t r = 0; r < g.registers.size(); ++r) {
    auto it = u.PSI.find(g.registers[r]);
    if (it == u.PSI.end()) continue;
    for (tid p : it->second) d.owner[static_cast<std::size_t>(d.port(p))] = static_cast<int>(r);
  }
  // Port node -> kInput | kOutput, for the directions outside CI.
  constexpr std::uint8_t kInput = 1, kOutput = 2;
  std::vector<std::uint8_t> dir(static_cast<std::size_t>(d.nodes), 0);
  auto mark = [&](const telset& ports, std::uint8_t bit) {
    for (tid p : ports) {
      const auto i = static_cast<std::size_t>(d.port(p));
      if (i >= dir.size()) dir.resize(i + 1, 0);
      dir[i] |= bit;
    }
  };
  mark(u.INP, kInput);
  mark(u.OUTP, kOutput);
  for (tid p : u.CI) {
    const auto i = static_cast<std::size_t>(d.port(p));
    if (i < dir.size()) dir[i] = 0;
  }
  // A register's port in CI that conditions one of its transfers at a level
  // (an enable, a reset, set or clear) takes a value like its data input;
  // only its clocks (the edge conditions) and ports that condition nothing
  // stay out.
  for (const auto& [transfer, conditions] : u.MI) {
    const int r = d.owner[static_cast<std::size_t>(d.port(transfer.f))];
    if (r < 0) continue;
    for (const tidstrpair& c : conditions) {
      if (c.s == "==^" || c.s == "==v" || !u.CI.contains(c.f)) continue;
      const auto i = static_cast<std::size_t>(d.port(c.f));
      if (d.owner[i] != r) continue;
      if (i >= dir.size()) dir.resize(i + 1, 0);
      dir[i] |= kInput;
    }
  }
  const auto ports = dir.size();  // nodes from here on are no ports
  auto has = [&](int i, std::uint8_t bit) {
    return static_cast<std::size_t>(i) < ports && (dir[static_cast<std::size_t>(i)] & bit) != 0;
  };
  // The node that takes a value arriving at port node i: the port's own
  // node, or one of its own for a register's port and a port of both
  // directions, so that a value taken there goes on only through the element.
  auto taker = [&](int i) {
    const auto k = static_cast<std::size_t>(i);
    if (d.owner[k] < 0 && dir[k] != (kInput | kOutput)) return i;
    if (d.sink[k] < 0) {
      const int s = d.fresh_node();
      d.sink[k] = s;
    }
    return d.sink[k];
  };
  for (const tpair& w : u.C) {
    if (w.f == w.s) continue;
    const int a = d.port(w.f), b = d.port(w.s);
    if (has(a, kOutput) && has(b, kInput)) d.arcs.emplace_back(a, taker(b));
    if (has(b, kOutput) && has(a, kInput)) d.arcs.emplace_back(b, taker(a));
  }
  std::vector<tpair> pairs;
  for (tid e : u.E) {
    if (u.R.contains(e)) continue;
    auto it = u.PSI.find(e);
    if (it == u.PSI.end()) continue;
    pairs.clear();
    if (finer && finer(u, e, pairs)) {
      for (const tpair& t : pairs) {
        if (!it->second.contains(t.f) || !it->second.contains(t.s)) continue;
        const int a = d.port(t.f), b = d.port(t.s);
        if (has(a, kInput) && has(b, kOutput)) d.arcs.emplace_back(taker(a), b);
      }
      continue;
    }
    const int node = d.fresh_node();
    for (tid p : it->second) {
      const int i = d.port(p);
      if (has(i, kInput)) d.arcs.emplace_back(taker(i), node);
      if (has(i, kOutput)) d.arcs.emplace_back(node, i);
    }
  }
  d.compress();

  int count = 0;
  const std::vector<int> comp = components(d, count);
  // The nodes of each component, component after component.
  std::vector<int> first_member(static_cast<std::size_t>(count) + 1, 0), members(static_cast<std::size_t>(d.nodes));
  for (int c : comp) ++first_member[static_cast<std::size_t>(c) + 1];
  for (std::size_t c = 1; c < first_member.size(); ++c) first_member[c] += first_member[c - 1];
  {
    std::vector<int> fill(first_member.begin(), first_member.end() - 1);
    for (int v = 0; v < d.nodes; ++v)
      members[static_cast<std::size_t>(fill[static_cast<std::size_t>(comp[static_cast<std::size_t>(v)])]++)] = v;
  }

  // The registers' outputs: (node, vertex).
  std::vector<std::pair<int, int>> sources, sinks;
  for (std::size_t r = 0; r < g.registers.size(); ++r) {
    auto it = u.PSI.find(g.registers[r]);
    if (it == u.PSI.end()) continue;
    for (tid p : it->second) {
      const int i = d.port(p);
      if (d.owner[static_cast<std::size_t>(i)] != static_cast<int>(r)) continue;
      if (has(i, kOutput)) sources.emplace_back(i, static_cast<int>(r));
      if (has(i, kInput) && d.sink[static_cast<std::size_t>(i)] >= 0)
        sinks.emplace_back(d.sink[static_cast<std::size_t>(i)], static_cast<int>(r));
    }
  }

  // A component with one component before it and no register output in it
  // is reached by what reaches that one, and shares its bitset (the ports
  // along a wire, a gate of one input).
  constexpr int kNone = -1, kMany = -2;
  std::vector<int> before(static_cast<std::size_t>(count), kNone);
  for (int v = 0; v < d.nodes; ++v) {
    const int c = comp[static_cast<std::size_t>(v)];
    for (int k = d.start[static_cast<std::size_t>(v)]; k < d.start[static_cast<std::size_t>(v) + 1]; ++k) {
      const int to = comp[static_cast<std::size_t>(d.next[static_cast<std::size_t>(k)])];
      int& b = before[static_cast<std::size_t>(to)];
      if (to != c && b != c) b = b == kNone ? c : kMany;
    }
  }
  for (auto [node, r] : sources) before[static_cast<std::size_t>(comp[static_cast<std::size_t>(node)])] = kMany;
  std::vector<int> row_of(static_cast<std::size_t>(count));
  std::size_t rows = 0;
  for (int c = 0; c < count; ++c) {
    const int b = before[static_cast<std::size_t>(c)];
    row_of[static_cast<std::size_t>(c)] = b >= 0 ? row_of[static_cast<std::size_t>(b)] : static_cast<int>(rows++);
  }

  const std::size_t registers = g.registers.size();
  const std::size_t words_all = (registers + 63) / 64;
  const std::size_t slice_words = std::clamp<std::size_t>(
      kSliceBytes / (std::max<std::size_t>(rows, 1) * sizeof(std::uint64_t)), 1, std::max<std::size_t>(words_all, 1));
  std::vector<std::uint64_t> reach;
  for (std::size_t first = 0; first < words_all; first += slice_words) {
    const std::size_t words = std::min(slice_words, words_all - first);
    reach.assign(rows * words, 0);
    auto row = [&](int c) {
      return reach.data() + static_cast<std::size_t>(row_of[static_cast<std::size_t>(c)]) * words;
    };
    for (auto [node, r] : sources) {
      const std::size_t word = static_cast<std::size_t>(r) / 64;
      if (word < first || word >= first + words) continue;
      row(comp[static_cast<std::size_t>(node)])[word - first] |= std::uint64_t{1} << (r % 64);
    }
    for (int c = 0; c < count; ++c) {
      const std::uint64_t* from = row(c);
      if (std::all_of(from, from + words, [](std::uint64_t x) { return x == 0; })) continue;
      for (int m = first_member[static_cast<std::size_t>(c)]; m < first_member[static_cast<std::size_t>(c) + 1]; ++m) {
        const auto vi = static_cast<std::size_t>(members[static_cast<std::size_t>(m)]);
        for (int k = d.start[vi]; k < d.start[vi + 1]; ++k) {
          std::uint64_t* into = row(comp[static_cast<std::size_t>(d.next[static_cast<std::size_t>(k)])]);
          if (into == from) continue;  // the same component, or one that shares its bitset
          for (std::size_t w = 0; w < words; ++w) into[w] |= from[w];
        }
      }
    }
    for (auto [node, s] : sinks) {
      const std::uint64_t* bits = row(comp[static_cast<std::size_t>(node)]);
      for (std::size_t w = 0; w < words; ++w) {
        for (std::uint64_t x = bits[w]; x != 0; x &= x - 1) {
          const auto r = static_cast<int>((first + w) * 64 + static_cast<std::size_t>(__builtin_ctzll(x)));
          g.edges.emplace_back(r, s);
        }
      }
    }
  }
  std::sort(g.edges.begin(), g.edges.end());
  g.edges.erase(std::unique(g.edges.begin(), g.edges.end()), g.edges.end());
  return g;
}
